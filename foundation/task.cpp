// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/task.h"

#include <stdexcept>
#include <utility>

TLongTaskWrapper::TLongTaskWrapper(std::shared_ptr<TTask> t) : task(std::move(t))
{
    title = task->name;
}

void TLongTaskWrapper::execute()
{
    task->state = 1;
    // The task reports through its own context; with this check its reports
    // honour the dialog's Pause and Cancel, which act on this wrapper as the
    // current long task.
    task->context.cancelCheck = DefaultCancelChecker;
    task->execute();
    if (task->state == 3)
        return;
    // A task that never checks for cancellation runs to its end; a Cancel
    // pressed meanwhile still counts unless the task reports success.
    if (canceled)
        throw cancel_error();
    throw std::runtime_error(task->errorText);
}

int TLongTaskWrapper::progressMeter() { return static_cast<int>(task->context.getProgress() * 100); }

void runForeground(std::shared_ptr<TTask> task)
{
    if (!task)
        throw std::runtime_error("Uninitialized Task");
    TLongTaskWrapper wrapper(std::move(task));
    TLongOperator::takeOperation(&wrapper);
}

TBackgroundTaskPanel::TBackgroundTaskPanel(QWidget* parent) : QProgressBar(parent)
{
    hide();
    setTextVisible(false);
    setValue(50);
    setFixedWidth(100);
}
