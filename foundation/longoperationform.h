// SPDX-License-Identifier: GPL-3.0-or-later
// The modal progress dialog of long operations (see foundation/longoperation.h).
//
// Made once at start-up and kept hidden between runs. One run at a time:
// ProcessTask starts the worker thread, polls the task every 50 ms while the
// dialog is modal, and after the worker's posted end has closed the dialog it
// joins the worker, finalises the task and rethrows its failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include <QDialog>
#include <QString>

class QEventLoop;
class QTimer;
class TLongTask;

namespace Ui {
class TiLongOperationForm;
}

class TLongOperationForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLongOperationForm(QWidget* parent = nullptr);
    ~TLongOperationForm() override;

    // Runs the task behind the modal dialog; see the run's steps in the
    // source. Throws std::runtime_error(errorText) when the task failed.
    // GUI thread; refuses (std::logic_error) to start while a run is going.
    // Virtual, so that the long-operation service calls it without making
    // every program that runs a task link the dialog.
    virtual void ProcessTask(TLongTask* task);

    // Sets the running task's paused flag. Nothing in the program calls it.
    void setPaused(bool paused);
    // Global progress 0, Cancel enabled, bar 0. Nothing in the program calls it.
    void resetState();

    // A series of runs in the dialog shown once (see
    // foundation/progressseries.h): begin shows it application-modal with
    // the title and description, end hides it. Between them each run waits
    // in the shown dialog, and a Cancel (in a run or between runs) cancels
    // the series. Virtual for the reason ProcessTask is.
    virtual void beginSeries(const QString& title, const QString& description);
    virtual void endSeries();
    // Between runs: the description shown, the bar and comment cleared.
    virtual void seriesCheckpoint(const QString& description);
    virtual bool seriesCanceled() const { return mSeriesCanceled; }

public slots:
    // Closes the dialog once the work has finished, marking the task
    // cancelled (its finalize decides what that means for finished work);
    // before that it turns the request into a cancellation (Cancel disabled,
    // pause cleared) and the dialog stays until the work notices it at its
    // next cancel check. The worker's end closes the dialog without this.
    void reject() override;
    void onGUITimer();
    void onPauseBtnClicked();

private:
    friend class TLongTask;
    friend void SetLongOperationComment(const char*);

    // Posted by the worker when its work has ended. `run` identifies the
    // run it belongs to: an end that arrives after that run is over (the
    // dialog was closed by a Cancel at the same moment, or the next run has
    // started) is dropped.
    virtual void postWorkerEnd();
    // Runs a brief task's dialog beside the window in use, which keeps the
    // activation (TLongTask::brief).
    void runBeside();
    // Makes the dialog's window for a brief run (not modal, shown without
    // activation) or for a modal one.
    void makeWindowFor(bool brief);
    void onWorkerEnd(std::uint64_t run);
    // Waits in the series' shown dialog until the run's end, or a Cancel
    // after the work's end, quits the wait.
    void runInSeries();
    // Whether runs go in the series' shown dialog.
    bool seriesShown() const { return mSeriesOpen && isVisible(); }
    // The dialog's title and texts, the Pause button's text; the additional
    // information's row shown only when there is some.
    void setTexts(const QString& title, const QString& comment, const QString& description,
                  const QString& additionalInfo);

    Ui::TiLongOperationForm* ui;
    std::thread worker;
    QTimer* guiTimer;
    TLongTask* task = nullptr;
    // Counts runs; written by the GUI thread before a worker starts.
    std::uint64_t runSerial = 0;
    // The comment sent by SetLongOperationComment, under
    // LongOperationCommentMutex; `commentChanged` is tested without the lock.
    QString pendingComment;
    std::atomic<bool> commentChanged{false};
    // The series (GUI thread): open, cancelled, the wait of the run going on
    // and whether that run's end has come.
    bool mSeriesOpen = false;
    bool mSeriesCanceled = false;
    QEventLoop* mRunLoop = nullptr;
    bool mRunEnded = false;
};
