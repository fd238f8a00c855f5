// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed to the GUI thread: it runs there, in the order of the posts,
// after what the posting thread did before (run under ThreadSanitizer too),
// and not once its context is gone.
#include "foundation/guithread.h"

#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

TEST(GuiThread, PostsFromAWorkerRunOnTheGuiThreadInOrderAfterTheWorkersWrites)
{
    QObject context;
    std::vector<int> written(100, 0);  // plain memory: only the hand-over orders it
    std::vector<int> seen;
    bool allOnGuiThread = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            written[static_cast<std::size_t>(i)] = i + 1;
            gui::postToGuiThread(&context, [&, i] {
                seen.push_back(written[static_cast<std::size_t>(i)]);
                allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
            });
        }
    });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs before the event loop does";
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 100; }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    EXPECT_TRUE(allOnGuiThread);
}

TEST(GuiThread, NothingRunsForAContextThatIsGone)
{
    auto gone = std::make_unique<QObject>();
    QObject kept;
    std::vector<const char*> ran;
    gui::postToGuiThread(gone.get(), [&] { ran.push_back("gone"); });
    gui::postToGuiThread(&kept, [&] { ran.push_back("kept"); });
    gone.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<const char*>{"kept"});
}
