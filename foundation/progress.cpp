// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/progress.h"

namespace ProgressMeter {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
// Width given to a stage whose ends coincide.
constexpr double kMinimalStage = 0.001;
}  // namespace

TContext GlobalContext;

TContext::TContext()
    : cancelCheck([this] {
          // Reads the flag of the object that built this lambda, so a check moved into another
          // context would still consult this one.
          if (canceled.load(kRelaxed))
              throw cancel_error();
      })
{
}

void TContext::checkCancel()
{
    if (cancelCheck)
        cancelCheck();
}

void TContext::setProgressAndCheckCancel(double p)
{
    // Stored first: a cancelled computation still shows its last value.
    setProgress(p);
    checkCancel();
}

void TContext::setLocalBoundaries(double lo, double hi)
{
    localLow.store(lo, kRelaxed);
    // Example: lo = hi = 0.5 gives the range 0.5..0.501, so setLocalProgress(1) moves the progress
    // to 0.501 instead of leaving a stage with no width.
    localHigh.store(hi == lo ? lo + kMinimalStage : hi, kRelaxed);
}

void TContext::setLocalProgress(double x)
{
    const double lo = localLow.load(kRelaxed);
    const double hi = localHigh.load(kRelaxed);
    // Example: range 0.2..0.6 and x = 0.5 give 0.4; an x outside 0..1 lands outside the range.
    setProgress(lo + (hi - lo) * x);
}

void TContext::setLocalProgressAndCheckCancel(double x)
{
    setLocalProgress(x);
    checkCancel();
}

void TContext::setNextMilestone(double m)
{
    const double p = getProgress();
    // The stage starts at the progress already stored: progress 0.3 and m = 0.7 make
    // setLocalProgress(0.5) store 0.5.
    localLow.store(p, kRelaxed);
    localHigh.store(m == p ? p + kMinimalStage : m, kRelaxed);
}

void setProgress(double p) { GlobalContext.setProgress(p); }
void resetProgress() { GlobalContext.setProgress(0.0); }
double getProgress() { return GlobalContext.getProgress(); }
void setProgressAndCheckCancel(double p) { GlobalContext.setProgressAndCheckCancel(p); }
void setLocalBoundaries(double lo, double hi) { GlobalContext.setLocalBoundaries(lo, hi); }
void setLocalProgress(double x) { GlobalContext.setLocalProgress(x); }
void setLocalProgressAndCheckCancel(double x) { GlobalContext.setLocalProgressAndCheckCancel(x); }
void setNextMilestone(double m) { GlobalContext.setNextMilestone(m); }

}  // namespace ProgressMeter
