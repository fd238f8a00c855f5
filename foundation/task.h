// SPDX-License-Identifier: GPL-3.0-or-later
// Self-contained long pieces of work: a TTask carries its own progress
// context and reports success or failure through `state` instead of
// exceptions; runForeground runs one behind the progress dialog.
#pragma once

#include <memory>
#include <string>

#include <QProgressBar>

#include "foundation/longoperation.h"
#include "foundation/progress.h"

class TTask
{
public:
    TTask() = default;
    virtual ~TTask() = default;
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    // UTF-8. `name` is the progress dialog's title in a foreground run;
    // `description` (for instance the file worked on) is not shown there.
    std::string name;
    std::string description;
    // 0 not started, 1 running, 2 failed (with errorText), 3 done. Written
    // on the worker thread during a foreground run, read after it.
    int state = 0;
    std::string errorText;
    // Nothing in the program sets it.
    std::shared_ptr<TTask> owner;
    // The task's own progress. Its check throws cancel_error once
    // context.canceled is set; a foreground run replaces it for good by
    // DefaultCancelChecker.
    ProgressMeter::TContext context;

    // The work: reports progress through `context` and ends by setting
    // state 3, or state 2 together with errorText.
    virtual void execute() = 0;
};

// Runs a TTask as a long operation. The wrapper shares ownership of the task
// for its own lifetime.
class TLongTaskWrapper : public TLongTask
{
public:
    explicit TLongTaskWrapper(std::shared_ptr<TTask> task);

    // Worker thread: state 1, the task's check replaced by
    // DefaultCancelChecker, the task's execute; then returns when the task
    // reached state 3, and otherwise throws cancel_error (Cancel was pressed)
    // or std::runtime_error(task's errorText).
    void execute() override;
    // The task's own progress times 100, truncated (not the global one).
    int progressMeter() override;
    bool hasProgress() override { return true; }

    std::shared_ptr<TTask> task;
};

// Runs the task behind the progress dialog and returns when it is done.
// Throws std::runtime_error: "Uninitialized Task" for an empty pointer
// (without showing the dialog), the task's errorText when it failed, "The
// operation was canceled by user." when it was cancelled. GUI thread.
void runForeground(std::shared_ptr<TTask> task);

// A small progress bar for work that runs without the modal dialog: hidden,
// no text, value 50, 100 pixels wide. Nothing in the program creates one.
class TBackgroundTaskPanel : public QProgressBar
{
    Q_OBJECT
public:
    explicit TBackgroundTaskPanel(QWidget* parent);
};
