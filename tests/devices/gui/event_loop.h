// SPDX-License-Identifier: GPL-3.0-or-later
// Running the Qt event loop in tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace ruvo::test {

// Runs the event loop until `done` holds or `timeoutMs` pass; the result of
// `done` at the end.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
    return done();
}

// Runs the event loop for `ms` milliseconds.
inline void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
}

// Deletes the objects whose deleteLater has run.
inline void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace ruvo::test
