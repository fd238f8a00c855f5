// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the events of one type that reach an object (shows, hides, paints
// of a window) from its making on. GUI thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

namespace ruvo::test {

class EventCount : public QObject
{
public:
    EventCount(QObject* watched, QEvent::Type type) : mWatched(watched), mType(type)
    {
        watched->installEventFilter(this);
    }
    ~EventCount() override
    {
        if (mWatched)
            mWatched->removeEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == mType;
        return false;
    }

private:
    QPointer<QObject> mWatched;
    QEvent::Type mType;
};

}  // namespace ruvo::test
