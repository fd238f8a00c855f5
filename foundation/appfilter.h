// SPDX-License-Identifier: GPL-3.0-or-later
// Application-wide event filters that exist at most once: each is a child of
// the application under its own name, so that installing it again is
// harmless and it can be taken away by that name.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>

namespace gui::appfilter {

inline QObject* installed(const char* name)
{
    QCoreApplication* application = QCoreApplication::instance();
    return application ? application->findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)
                       : nullptr;
}

// Filter has a constructor taking its parent, and names itself Filter::kName.
template <class Filter>
void installOnce()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installed(Filter::kName))
        return;
    application->installEventFilter(new Filter(application));
}

inline void remove(const char* name)
{
    delete installed(name);
}

}  // namespace gui::appfilter
