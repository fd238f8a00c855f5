// SPDX-License-Identifier: GPL-3.0-or-later
// Long operations: work that runs on a worker thread while the GUI thread
// shows the one modal progress dialog (TLongOperationForm).
//
// The caller writes a TLongTask, hands it to TLongOperator::takeOperation and
// gets control back when the work has ended; a failure or a cancellation comes
// back as one std::runtime_error carrying the translated text. The work never
// touches widgets: it reports progress through ProgressMeter, texts through
// SetLongOperationComment, and learns of Pause and Cancel through the cancel
// check the progress meter runs (DefaultCancelChecker).
#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

class TLongOperationForm;

// One long operation. The caller owns the task (usually a local object of
// the concrete type) and destroys it as that type.
class TLongTask
{
public:
    // Texts, UTF-8. The dialog shows title, description, comment (replaced
    // during the run by SetLongOperationComment) and additionalInfo (rich
    // text with links, hidden when empty); `details` is not shown.
    std::string title;
    std::string description;
    std::string comment;
    std::string additionalInfo;
    std::string details;
    // A wait of a moment behind what the user does in the window in use
    // (a slowed piece behind Play): the dialog shows without taking the
    // activation, so that the window keeps its keys when it goes.
    bool brief = false;

    // Written by the GUI thread (Cancel, Pause/Resume), read by the worker.
    std::atomic<bool> canceled{false};
    std::atomic<bool> paused{false};
    // Written by the worker before it posts its end; read by the GUI thread
    // after the join.
    bool failed = false;
    // The dialog running the task; set at the start of the run.
    TLongOperationForm* form = nullptr;
    // Set by the worker when the work has ended, before it posts the end.
    std::atomic<bool> finished{false};
    // The text the caller's exception carries when `failed` is set.
    std::string errorText;

    // The work; runs on the worker thread.
    virtual void execute() = 0;
    // Runs on the GUI thread after the worker has ended and before a failure
    // is rethrown; in every case.
    virtual void finalize() {}
    // The bar's maximum.
    virtual int progressMaximum() { return 100; }
    // The bar's value: the global progress times 100, truncated. Called on
    // the GUI thread while the work runs.
    virtual int progressMeter();
    // Whether the dialog shows progress at all (bar and title percentage).
    virtual bool hasProgress() { return false; }

    // failed = true, errorText = text.
    void setExceptionText(const char* text);
    // The worker thread's entry: runs execute, turns whatever it throws into
    // failed/errorText, sets finished and posts the end to the dialog.
    static void _runthread(TLongTask* task);

protected:
    TLongTask() = default;
    ~TLongTask() = default;
    TLongTask(const TLongTask&) = delete;
    TLongTask& operator=(const TLongTask&) = delete;
};

// What takeOperation throws when the user cancelled the run: a
// std::runtime_error with "The operation was canceled by user.", told apart
// from a failure by its type.
class operation_canceled : public std::runtime_error
{
public:
    explicit operation_canceled(const std::string& text) : std::runtime_error(text) {}
};

class TLongOperator
{
public:
    // Runs the task in iLongOperationForm and returns when it has ended.
    // Throws std::runtime_error(errorText) when the task failed, and
    // operation_canceled when it was cancelled. GUI thread.
    static void takeOperation(TLongTask* task);
};

// The task being run, or null. Set and cleared by the GUI thread around a
// run; read by the cancel check on the worker thread.
extern std::atomic<TLongTask*> CurrentLongTask;

// The one progress dialog, made by the application shell at start-up.
extern TLongOperationForm* iLongOperationForm;

// Guards the progress dialog's pending comment and its changed flag.
extern std::mutex LongOperationCommentMutex;

// The cancel check of ProgressMeter::GlobalContext (installed when the
// progress dialog is made). Outside a long operation it returns at once.
// Throws cancel_error when the current task is cancelled; holds the calling
// (worker) thread in 200 ms sleeps while the task is paused.
void DefaultCancelChecker();

// Replaces the progress dialog's comment line; any thread. The dialog shows
// the last text sent before each 50 ms tick. Does nothing while there is no
// progress dialog.
void SetLongOperationComment(const char* text);
