// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/progressseries.h"

#include <utility>

#include <QApplication>

#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/translation.h"

namespace {

TProgressSeries::StepHook& stepHook()
{
    // A function-local static, built on first use, so the hook exists before any series or test
    // installs one; it stays empty until setStepHook.
    static TProgressSeries::StepHook hook;
    return hook;
}

}  // namespace

TProgressSeries::TProgressSeries(const std::string& title, const std::string& description)
{
    if (iLongOperationForm)
        iLongOperationForm->beginSeries(QString::fromStdString(title), QString::fromStdString(description));
}

TProgressSeries::~TProgressSeries()
{
    if (iLongOperationForm)
        iLongOperationForm->endSeries();
}

void TProgressSeries::checkpoint(const std::string& description)
{
    if (iLongOperationForm)
        iLongOperationForm->seriesCheckpoint(QString::fromStdString(description));
    // What the person did while the program was busy reaches the window now.
    QApplication::processEvents();
    notifyStep(description, nullptr);
    // A second pass after the hook, so that what the hook did, as the person would at this
    // checkpoint, reaches the window before canceled() is read.
    QApplication::processEvents();
    if (canceled())
        throw operation_canceled(LLL("The operation was canceled by user.", 10154));
}

bool TProgressSeries::canceled() const
{
    // False without the progress window, so a series without one is never cancelled here.
    return iLongOperationForm && iLongOperationForm->seriesCanceled();
}

TProgressSeries::StepHook TProgressSeries::setStepHook(StepHook hook)
{
    // The old hook is moved out before the new one goes in, so the caller can put it back later.
    StepHook previous = std::move(stepHook());
    stepHook() = std::move(hook);
    return previous;
}

void TProgressSeries::notifyStep(const std::string& description, const TLongTask* run)
{
    if (stepHook())
        stepHook()(description, run);
}
