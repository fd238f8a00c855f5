// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/dialoghelpers.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QLayout>

#include "foundation/help.h"
#include "foundation/uiseams.h"

namespace gui::dialogs {

namespace {

// Keeps a fixed widget at the larger of its designed size and what its
// layout needs now: texts set later (a translation, a larger font, filled
// lists) ask for room through a layout request.
class TFixedSizeKeeper : public QObject
{
public:
    static constexpr const char* kName = "ruvo_fixedSizeKeeper";

    TFixedSizeKeeper(QWidget* widget, QSize designed) : QObject(widget), mWidget(widget), mDesigned(designed)
    {
        setObjectName(kName);
        widget->installEventFilter(this);
        apply();
    }

    void setDesigned(QSize designed)
    {
        mDesigned = designed;
        apply();
    }

    void apply()
    {
        QSize size = mDesigned;
        if (QLayout* layout = mWidget->layout()) {
            size = size.expandedTo(layout->totalMinimumSize());
            if (layout->hasHeightForWidth())
                size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
        }
        if (mWidget->minimumSize() != size || mWidget->maximumSize() != size)
            mWidget->setFixedSize(size);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mWidget && event->type() == QEvent::LayoutRequest)
            apply();
        return false;
    }

private:
    QWidget* mWidget;
    QSize mDesigned;
};

}  // namespace

void setDesignedSize(QWidget* widget, QSize designed)
{
    if (QObject* keeper =
            widget->findChild<QObject*>(QString::fromLatin1(TFixedSizeKeeper::kName), Qt::FindDirectChildrenOnly))
        static_cast<TFixedSizeKeeper*>(keeper)->setDesigned(designed);
    else
        widget->setFixedSize(designed);
}

void setFixedNoHints(QWidget* widget)
{
    // Called again: the size now is the designed one.
    delete widget->findChild<QObject*>(QString::fromLatin1(TFixedSizeKeeper::kName), Qt::FindDirectChildrenOnly);
    new TFixedSizeKeeper(widget, widget->geometry().size());
    widget->setWindowFlags(widget->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

int executeAsModal(QDialog* dialog)
{
    const Qt::WindowModality modality = dialog->windowModality();
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = ui::runModal(dialog);
    dialog->setWindowModality(modality);
    return result;
}

void makeModal(QWidget* widget, bool on)
{
    widget->setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
}

void setHelpButton(QDialog* dialog, QAbstractButton* help)
{
    if (help)
        QObject::connect(help, &QAbstractButton::clicked, dialog, [dialog] { help::showHelp(dialog); });
}

void setBasicButtons(QDialog* dialog, QAbstractButton* ok, QAbstractButton* cancel, QAbstractButton* help)
{
    if (ok)
        QObject::connect(ok, &QAbstractButton::clicked, dialog, &QDialog::accept);
    if (cancel)
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    setHelpButton(dialog, help);
}

void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace gui::dialogs
