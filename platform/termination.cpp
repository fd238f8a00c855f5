// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/termination.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pal {
namespace {

// gPrevious[i] keeps the action kSignals[i] had before the constructor replaced it.
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gPipe[2] = {-1, -1};
struct sigaction gPrevious[3];
// Set by the handler at the first signal; the program is ending from then.
volatile std::sig_atomic_t gPending = 0;

// Touches only the flag, errno and the pipe. A later signal restores the default action and raises
// itself again; it is blocked while the handler runs, so it takes effect once the handler returns.
void handleSignal(int number)
{
    if (gPending) {
        // The program did not end after the first: as without a handler.
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    gPending = 1;
    // write may change errno, and the interrupted code must find errno as it was.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // The write end is nonblocking, so a full pipe drops the byte rather than stall the handler.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), mOnSignal(std::move(onSignal))
{
    // A pipe already open means another watcher exists; this one then stays inert, and its
    // destructor does nothing.
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gPending = 0;
    mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = &handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    mWatching = true;
    for (int i = 0; i < 3; ++i)
        if (::sigaction(kSignals[i], &action, &gPrevious[i]) != 0)
            mWatching = false;
}

TerminationSignals::~TerminationSignals()
{
    if (!mNotifier)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    delete mNotifier;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char byte = 0;
    // Drains every queued byte; the read end is nonblocking, so the loop stops once the pipe is
    // empty.
    while (::read(gPipe[0], &byte, 1) == 1) {
        if (mOnSignal)
            mOnSignal(byte);
    }
}

}  // namespace pal
