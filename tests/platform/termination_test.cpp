// SPDX-License-Identifier: GPL-3.0-or-later
// The termination signals as a call on the event loop: each of the three
// reaches it (not the handler's own context), the handlers from before
// come back, and a second signal ends the process as without a handler.
#include "platform/termination.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

volatile std::sig_atomic_t gMarked = 0;
void markSignal(int) { gMarked = 1; }

// The event loop needs an application object; this test program has none.
std::unique_ptr<QCoreApplication> application()
{
    if (QCoreApplication::instance())
        return nullptr;
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

TEST(TerminationSignals, EachSignalReachesTheEventLoopAndTheOldHandlerComesBack)
{
    const auto app = application();
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        struct sigaction marker {}, saved {};
        marker.sa_handler = &markSignal;
        sigemptyset(&marker.sa_mask);
        ASSERT_EQ(::sigaction(number, &marker, &saved), 0);
        std::vector<int> received;
        {
            pal::TerminationSignals watcher([&received](int n) { received.push_back(n); });
            ASSERT_TRUE(watcher.isWatching());
            ASSERT_EQ(std::raise(number), 0);
            EXPECT_TRUE(received.empty()) << "not called from the handler";
            const QDeadlineTimer deadline(30000);
            while (received.empty() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            EXPECT_EQ(received, std::vector<int>{number});
            EXPECT_EQ(gMarked, 0);
        }
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_EQ(gMarked, 1) << "the handler from before is back";
        gMarked = 0;
        ::sigaction(number, &saved, nullptr);
    }
}

TEST(TerminationSignalsDeathTest, ASecondSignalEndsTheProcess)
{
    EXPECT_EXIT(
        {
            const auto app = application();
            pal::TerminationSignals watcher([](int) {});
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}
