// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that ask a process to end (SIGTERM: a plain kill or a
// shut-down without a session manager; SIGHUP: the terminal or session went
// away; SIGINT: Ctrl+C) as a call on the main thread's event loop.
//
// The signal handler does only what is safe in a handler: it writes the
// signal's number into a pipe (the self-pipe pattern). A QSocketNotifier on
// the pipe's other end calls the function from the event loop, where the
// program may store its settings and end in order. A second signal (the
// program did not manage to end after the first) ends the process at once,
// as the signal would have without a handler.
//
// One watcher at a time in a process. Made, used and destroyed on the main
// thread, which runs a Qt event loop.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace pal {

class TerminationSignals : public QObject
{
public:
    // Installs the handlers; `onSignal` gets the first signal's number from
    // the event loop.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    // Puts the handlers back that were there before.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be made (the signals then
    // act as they did before).
    bool isWatching() const { return mWatching; }

private:
    void readSignals();

    std::function<void(int)> mOnSignal;
    QSocketNotifier* mNotifier = nullptr;
    bool mWatching = false;
};

}  // namespace pal
