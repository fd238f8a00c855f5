// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/typedbox.h"

#include <QStackedWidget>
#include <QTabWidget>

#include "foundation/uiseams.h"

namespace typedbox {

QString numberPart(const QString& text, const QString& prefix, const QString& suffix)
{
    QString part = text;
    if (!prefix.isEmpty() && part.startsWith(prefix))
        part.remove(0, prefix.size());
    if (!suffix.isEmpty() && part.endsWith(suffix))
        part.chop(suffix.size());
    return part.trimmed();
}

void refuse(QAbstractSpinBox* box, const QString& message)
{
    // The tab pages that hold the box, inside its window, come forward and
    // the box has the keys before the message shows over it: the person
    // sees which number is meant while reading why.
    for (QWidget* w = box; w && !w->isWindow(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
    }
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    ui::warning(box->window(), box->window()->windowTitle(), message);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

}  // namespace typedbox
