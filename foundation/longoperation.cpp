// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/longoperation.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

#include "foundation/longoperationform.h"
#include "foundation/progress.h"
#include "foundation/translation.h"

std::atomic<TLongTask*> CurrentLongTask{nullptr};
TLongOperationForm* iLongOperationForm = nullptr;
std::mutex LongOperationCommentMutex;

// The bar's default maximum is 100, so the truncation drops fractions of a percent: a global
// progress of 0.457 shows as 45.
int TLongTask::progressMeter() { return static_cast<int>(ProgressMeter::getProgress() * 100); }

void TLongTask::setExceptionText(const char* text)
{
    failed = true;
    errorText = text;
}

void TLongTask::_runthread(TLongTask* task)
{
    try {
        task->execute();
    } catch (const cancel_error&) {
        // Before std::exception: cancel_error is a runtime_error with an
        // empty text.
        task->setExceptionText(LLL("The operation was canceled by user.", 10154));
    } catch (const std::exception& e) {
        task->setExceptionText(e.what());
    } catch (...) {
        task->setExceptionText(LLL("Unknown Error", 10155));
    }
    // Set before the end is posted, so a Cancel that arrives after this closes the dialog at once
    // instead of waiting for a cancel check.
    task->finished = true;
    if (task->form)
        task->form->postWorkerEnd();
}

void TLongOperator::takeOperation(TLongTask* task)
{
    if (!iLongOperationForm)
        throw std::logic_error("The progress dialog has not been made");
    iLongOperationForm->ProcessTask(task);
}

void DefaultCancelChecker()
{
    TLongTask* task = CurrentLongTask.load();
    if (!task)
        return;
    if (task->canceled)
        throw cancel_error();
    // Cancel clears `paused` together with setting `canceled`, so the loop
    // ends and the next check throws.
    while (task && task->paused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Reloaded on each wait, so the loop stops once the run has ended and CurrentLongTask is
        // cleared.
        task = CurrentLongTask.load();
    }
}

void SetLongOperationComment(const char* text)
{
    // Locked before the null test: the dialog's destructor clears iLongOperationForm under this
    // mutex, so the dialog cannot go between the test and the writes.
    std::lock_guard<std::mutex> lock(LongOperationCommentMutex);
    if (!iLongOperationForm)
        return;
    iLongOperationForm->pendingComment = QString::fromUtf8(text);
    // The flag is set after the text, so the timer tick that sees it takes the new comment.
    iLongOperationForm->commentChanged = true;
}
