// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <QEvent>

#include "foundation/task.h"
#include "tests/foundation/longop_fixture.h"
#include "tests/support/event_count.h"

using ruvo::test::EventCount;
using ruvo::test::Gate;
using ruvo::test::LongOperationTest;

namespace {

// FunctionTask lets each test supply the task's work as a callable and records the state the
// runner left just before execute was called.
class FunctionTask : public TTask
{
public:
    explicit FunctionTask(std::function<void(FunctionTask&)> w) : work(std::move(w)) {}
    void execute() override
    {
        // The tests expect 1 here, so the runner moves a task to state 1 before executing it.
        stateAtStart = state;
        work(*this);
    }
    std::function<void(FunctionTask&)> work;
    int stateAtStart = -1;
};

// The task is shared because runForeground keeps a reference while it runs. One test checks that
// the count drops back to 1 afterwards.
std::shared_ptr<FunctionTask> makeTask(std::function<void(FunctionTask&)> work)
{
    return std::make_shared<FunctionTask>(std::move(work));
}

}  // namespace

using TaskTest = LongOperationTest;

TEST_F(TaskTest, EmptyTaskFailsWithoutTheDialog)
{
    EventCount shows(form.get(), QEvent::Show);
    // A null task fails before any dialog appears, so no Show event is counted.
    EXPECT_EQ(failureOf([] { runForeground(nullptr); }), "error: Uninitialized Task");
    EXPECT_EQ(shows.count, 0);
}

TEST_F(TaskTest, DoneTaskShowsItsNameAndItsOwnProgress)
{
    Gate seen;
    auto task = makeTask([&](FunctionTask& t) {
        // The progress is reported before the task blocks. The bar reaches 42 (0.42 × 100) while
        // the work is still waiting on the gate.
        t.context.setProgressAndCheckCancel(0.42);
        seen.wait();
        t.state = 3;
    });
    task->name = "Slowing down";
    task->description = "song.wav";
    ProgressMeter::resetProgress();
    QString title;
    int value = -1;
    // The title and value are sampled only once the dialog is visible with the bar at 42. Only
    // then is the gate opened, so the task is still running when they are read.
    when([&] { return form->isVisible() && bar()->value() == 42; }, [&] {
        title = form->windowTitle();
        value = bar()->value();
        seen.open();
    });
    EXPECT_EQ(failureOf([&] { runForeground(task); }), "");
    EXPECT_EQ(title, "Slowing down");
    EXPECT_EQ(value, 42);  // the task's context, while the global progress stays 0
    EXPECT_EQ(ProgressMeter::getProgress(), 0.0);
    // The task ends in state 3, so the run reports no failure.
    EXPECT_EQ(task->stateAtStart, 1);
    EXPECT_EQ(task->state, 3);
    EXPECT_EQ(task.use_count(), 1);  // the wrapper let go of it
}

TEST_F(TaskTest, EndStatesDecideTheOutcome)
{
    const struct
    {
        int state;
        const char* errorText;
        std::string expected;
    } cases[] = {
        {3, "", ""},
        {2, "Cannot write the slowed copy", "error: Cannot write the slowed copy"},
        // A task that never reaches 2 or 3 counts as failed with whatever text it holds.
        {1, "stopped half way", "error: stopped half way"},
        {0, "", "error: "},
    };
    // Only state 3 succeeds. Any other end state yields "error: " followed by the task's
    // errorText, even when that text is empty.
    for (const auto& c : cases) {
        auto task = makeTask([&](FunctionTask& t) {
            t.state = c.state;
            t.errorText = c.errorText;
        });
        EXPECT_EQ(failureOf([&] { runForeground(task); }), c.expected) << "state " << c.state;
    }
}

TEST_F(TaskTest, CancelReachesTheTasksOwnChecks)
{
    auto task = makeTask([](FunctionTask& t) {
        // 2000 steps of 5 ms take about 10 s, far longer than the 50 ms before the click. Reaching
        // state 3 would therefore mean the cancel was missed.
        for (int i = 0; i < 2000; ++i) {
            t.context.setLocalProgressAndCheckCancel(i / 2000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        t.state = 3;
    });
    whenShown([&] { QTimer::singleShot(50, [&] { cancelButton()->click(); }); });
    EXPECT_EQ(failureOf([&] { runForeground(task); }), "error: The operation was canceled by user.");
    // The cancel check throws out of the loop before state 3 is set, so the state stays at the
    // runner's 1.
    EXPECT_EQ(task->state, 1);
    EXPECT_FALSE(task->context.canceled);  // the dialog's flag, not the context's

    // The check stays DefaultCancelChecker: outside a long operation even the
    // context's own flag no longer cancels.
    task->context.canceled = true;
    EXPECT_NO_THROW(task->context.setProgressAndCheckCancel(0.5));
}

TEST_F(TaskTest, CancelOfATaskThatNeverChecksCountsUnlessItIsDone)
{
    // The task never checks for cancel. Ending in 3 still counts as done, while ending in 2 is
    // reported as canceled rather than with the task's own errorText.
    for (const int endState : {3, 2}) {
        Gate cancelled;
        auto task = makeTask([&](FunctionTask& t) {
            cancelled.wait();
            t.state = endState;
            t.errorText = "should not be seen";
        });
        whenShown([&] {
            cancelButton()->click();
            cancelled.open();
        });
        const std::string expected =
            endState == 3 ? "" : "error: The operation was canceled by user.";
        EXPECT_EQ(failureOf([&] { runForeground(task); }), expected) << "state " << endState;
        timers.clear();
    }
}

TEST(TTask, FreshContextChecksItsOwnFlag)
{
    FunctionTask task([](FunctionTask&) {});
    // A fresh task starts in state 0 with an empty name and zero progress.
    EXPECT_EQ(task.state, 0);
    EXPECT_TRUE(task.name.empty());
    EXPECT_EQ(task.context.getProgress(), 0.0);
    EXPECT_NO_THROW(task.context.setProgressAndCheckCancel(0.2));
    task.context.canceled = true;
    // Outside a long operation, the context's own canceled flag makes the check throw
    // cancel_error.
    EXPECT_THROW(task.context.setProgressAndCheckCancel(0.3), cancel_error);
    // The progress is stored even though the call threw, so it is set before the cancel check
    // runs.
    EXPECT_EQ(task.context.getProgress(), 0.3);
}

TEST(BackgroundTaskPanel, StartsHiddenHalfFullAndNarrow)
{
    QWidget parent;
    TBackgroundTaskPanel panel(&parent);
    parent.show();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.isTextVisible());
    // The panel starts at 50 with its text hidden and a fixed width of 100.
    EXPECT_EQ(panel.value(), 50);
    EXPECT_EQ(panel.minimumWidth(), 100);
    EXPECT_EQ(panel.maximumWidth(), 100);
}
