// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include "foundation/progress.h"

namespace {

// Restores the global context's check and range after each test so that
// tests do not leak a cancel function into each other.
class GlobalProgress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = ProgressMeter::GlobalContext.cancelCheck;
        ProgressMeter::GlobalContext.cancelCheck = nullptr;
        ProgressMeter::setLocalBoundaries(0.0, 1.0);
        ProgressMeter::resetProgress();
    }
    void TearDown() override
    {
        ProgressMeter::GlobalContext.cancelCheck = saved;
        ProgressMeter::setLocalBoundaries(0.0, 1.0);
        ProgressMeter::resetProgress();
    }
    std::function<void()> saved;
};

TEST_F(GlobalProgress, NestedStagesMapLocalFractions)
{
    ProgressMeter::setLocalBoundaries(0.2, 0.6);
    ProgressMeter::setLocalProgress(0.5);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.4);

    // Coinciding ends are widened by 0.001.
    ProgressMeter::setLocalBoundaries(0.5, 0.5);
    ProgressMeter::setLocalProgress(1.0);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.501);

    ProgressMeter::setProgress(0.3);
    ProgressMeter::setNextMilestone(0.8);
    ProgressMeter::setLocalProgress(0.5);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.55);

    // A milestone equal to the progress still gives a stage of 0.001.
    ProgressMeter::setNextMilestone(0.55);
    ProgressMeter::setLocalProgress(1.0);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.551);

    // Nothing clamps: fractions outside 0..1 leave the stage.
    ProgressMeter::setLocalBoundaries(0.0, 0.5);
    ProgressMeter::setLocalProgress(3.0);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 1.5);

    // resetProgress leaves the local range alone.
    ProgressMeter::resetProgress();
    EXPECT_EQ(ProgressMeter::getProgress(), 0.0);
    ProgressMeter::setLocalProgress(1.0);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.5);
}

TEST_F(GlobalProgress, CheckRunsAfterTheProgressIsStored)
{
    int calls = 0;
    ProgressMeter::GlobalContext.cancelCheck = [&] {
        ++calls;
        throw cancel_error();
    };
    EXPECT_THROW(ProgressMeter::setProgressAndCheckCancel(0.7), cancel_error);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.7);

    ProgressMeter::setLocalBoundaries(0.0, 0.5);
    EXPECT_THROW(ProgressMeter::setLocalProgressAndCheckCancel(0.5), cancel_error);
    EXPECT_DOUBLE_EQ(ProgressMeter::getProgress(), 0.25);

    // The plain setters never run the check.
    ProgressMeter::setProgress(0.1);
    ProgressMeter::setLocalProgress(0.1);
    EXPECT_EQ(calls, 2);

    // Anything the check throws passes through unchanged.
    ProgressMeter::GlobalContext.cancelCheck = [] { throw std::logic_error("paused"); };
    EXPECT_THROW(ProgressMeter::setProgressAndCheckCancel(0.2), std::logic_error);
}

TEST(ProgressContext, DefaultCheckFollowsItsOwnCancelFlag)
{
    ProgressMeter::TContext context;
    EXPECT_EQ(context.getProgress(), 0.0);
    context.setLocalProgressAndCheckCancel(0.25);  // range 0..1 by default
    EXPECT_DOUBLE_EQ(context.getProgress(), 0.25);

    context.canceled = true;
    EXPECT_THROW(context.setProgressAndCheckCancel(0.5), cancel_error);
    EXPECT_DOUBLE_EQ(context.getProgress(), 0.5);
    try {
        context.setLocalProgressAndCheckCancel(1.0);
        FAIL() << "expected cancel_error";
    } catch (const cancel_error& e) {
        EXPECT_STREQ(e.what(), "");
    }

    // An empty check never throws, whatever the flag says.
    context.cancelCheck = nullptr;
    context.setLocalBoundaries(0.0, 0.5);
    EXPECT_NO_THROW(context.setLocalProgressAndCheckCancel(1.0));
    EXPECT_DOUBLE_EQ(context.getProgress(), 0.5);

    // A task's own context does not move the global progress.
    ProgressMeter::resetProgress();
    context.setProgress(0.9);
    EXPECT_EQ(ProgressMeter::getProgress(), 0.0);
}

TEST(ProgressContext, CancelFromAnotherThreadStopsTheWorker)
{
    ProgressMeter::TContext context;
    int steps = 0;
    std::thread worker([&] {
        try {
            for (;;) {
                context.setProgressAndCheckCancel(steps * 1e-6);
                ++steps;
                std::this_thread::yield();
            }
        } catch (const cancel_error&) {
        }
    });
    while (context.getProgress() == 0.0)
        std::this_thread::yield();
    context.canceled = true;
    worker.join();
    EXPECT_GT(steps, 0);
}

}  // namespace
