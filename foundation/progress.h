// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of long computations and the way a cancellation reaches them.
//
// A computation reports a fraction between 0 and 1 (nested stages map their
// own 0..1 into a sub-range, the local boundaries) and calls the cancel check
// at convenient points; the check throws cancel_error once the user has
// cancelled. The free functions work on GlobalContext; tasks that carry their
// own context use the members of TContext.
//
// Threads: the worker of a long operation writes the progress and the local
// range and runs the check; the GUI thread reads the progress every 50 ms
// and sets `canceled`. The values are atomics accessed with relaxed order: a
// reader may see the previous value, which only delays one progress step.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>

// The user cancelled. The message is empty; the long-operation runner turns
// it into "The operation was canceled by user.".
class cancel_error : public std::runtime_error
{
public:
    cancel_error() : std::runtime_error("") {}
};

namespace ProgressMeter {

class TContext
{
public:
    // progress 0, local range 0..1, not canceled, and a check that throws
    // cancel_error when this context's `canceled` is set.
    TContext();
    // The default check refers to this very object, so a context is never
    // copied or moved.
    TContext(const TContext&) = delete;
    TContext& operator=(const TContext&) = delete;

    // The overall progress, nominally 0..1.
    std::atomic<double> progress{0.0};
    // The current local range; setLocalProgress maps 0..1 into it.
    std::atomic<double> localLow{0.0};
    std::atomic<double> localHigh{1.0};
    // A cancellation request, consulted by the default check only.
    std::atomic<bool> canceled{false};
    // Run by the *AndCheckCancel operations after the progress is stored;
    // an empty function means "never cancel". Whatever it throws passes out
    // to the computation's caller. Replaced only while no computation runs.
    std::function<void()> cancelCheck;

    double getProgress() const { return progress.load(std::memory_order_relaxed); }
    void setProgress(double p) { progress.store(p, std::memory_order_relaxed); }
    void setProgressAndCheckCancel(double p);
    // hi == lo widens the range to lo..lo+0.001 so the stage has a width.
    void setLocalBoundaries(double lo, double hi);
    // progress = localLow + (localHigh - localLow) * x; nothing is clamped.
    void setLocalProgress(double x);
    void setLocalProgressAndCheckCancel(double x);
    // The range from the current progress to m (or progress + 0.001 when
    // m equals the progress).
    void setNextMilestone(double m);
    // Runs cancelCheck when it holds a function.
    void checkCancel();
};

// The one process-wide context. The long-operation runner replaces its
// cancelCheck at program start.
extern TContext GlobalContext;

void setProgress(double p);
// progress = 0; the local range is left alone.
void resetProgress();
double getProgress();
void setProgressAndCheckCancel(double p);
void setLocalBoundaries(double lo, double hi);
void setLocalProgress(double x);
void setLocalProgressAndCheckCancel(double x);
void setNextMilestone(double m);

}  // namespace ProgressMeter
