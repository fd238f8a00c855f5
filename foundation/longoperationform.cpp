// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/longoperationform.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QEventLoop>
#include <QStyle>
#include <QTimer>

#include "foundation/appservices.h"
#include "foundation/dialoghelpers.h"
#include "foundation/drawing.h"
#include "foundation/guithread.h"
#include "foundation/longoperation.h"
#include "foundation/progress.h"
#include "foundation/progressseries.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "ui_longoperationform.h"

namespace {

constexpr int kGuiTimerMs = 50;
constexpr int kInfoIconSize = 32;

// While it lives, the person's input reaches only `window` and modal
// windows: keys, shortcuts, clicks, the wheel and closing by the window
// manager meant for the program's other windows are dropped.
class TInputHold : public QObject
{
public:
    explicit TInputHold(QWidget* window) : mWindow(window) { qApp->installEventFilter(this); }
    ~TInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            break;
        case QEvent::Close:
            if (!event->spontaneous())
                return false;
            break;
        default:
            return false;
        }
        const QWidget* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched)->window() : nullptr;
        const bool allowed = widget && (widget == mWindow || widget->isModal());
        return !allowed;
    }

private:
    QWidget* mWindow;
};

}  // namespace

TLongOperationForm::TLongOperationForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::TiLongOperationForm), guiTimer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowIcon(QApplication::windowIcon());
    ui->InfoIconLabel->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(kInfoIconSize, kInfoIconSize));
    gui::dialogs::setFixedNoHints(this);
    connect(guiTimer, &QTimer::timeout, this, &TLongOperationForm::onGUITimer);
    connect(ui->btnPause, &QPushButton::clicked, this, &TLongOperationForm::onPauseBtnClicked);
    guiTimer->setInterval(kGuiTimerMs);

    // From now on computations check Pause and Cancel of the current long
    // operation instead of the global context's own flag.
    ProgressMeter::GlobalContext.cancelCheck = DefaultCancelChecker;
}

TLongOperationForm::~TLongOperationForm()
{
    // A run always joins its worker before it returns; this is only reached
    // with a worker still going if the dialog is destroyed from inside a run.
    if (worker.joinable())
        worker.join();
    {
        std::lock_guard<std::mutex> lock(LongOperationCommentMutex);
        if (iLongOperationForm == this)
            iLongOperationForm = nullptr;
    }
    delete ui;
}

void TLongOperationForm::ProcessTask(TLongTask* t)
{
    if (task)
        throw std::logic_error("A long operation is already running");
    // A cancelled series starts nothing more.
    if (mSeriesOpen && mSeriesCanceled)
        throw operation_canceled(LLL("The operation was canceled by user.", 10154));

    setTexts(QString::fromStdString(t->title), QString::fromStdString(t->comment),
             QString::fromStdString(t->description), QString::fromStdString(t->additionalInfo));

    // The size is fixed, so hidden rows leave their space empty; the layout
    // is activated so that the labels have their widths before eliding.
    adjustSize();
    layout()->activate();
    QTUtil::elideLabel(ui->CommentLabel, Qt::ElideMiddle);
    QTUtil::elideLabel(ui->LDescription, Qt::ElideMiddle);

    commentChanged = false;
    task = t;

    ProgressMeter::resetProgress();
    ui->btnCancel->setEnabled(true);
    ui->ProgressBar->setValue(0);

    CurrentLongTask = t;
    t->form = this;

    ++runSerial;
    worker = std::thread(&TLongTask::_runthread, t);
    guiTimer->start();

    if (seriesShown() && !t->brief) {
        runInSeries();
    } else {
        makeWindowFor(t->brief);
        if (t->brief)
            runBeside();
        else
            gui::dialogs::executeAsModal(this);
    }

    // The modal loop ends only through reject() after the worker has set
    // `finished`, so this join does not wait for long.
    worker.join();
    Application::resetTitleBar();
    guiTimer->stop();

    struct RunEnd
    {
        TLongOperationForm* form;
        ~RunEnd()
        {
            CurrentLongTask = nullptr;
            form->task = nullptr;
        }
    };
    {
        RunEnd end{this};
        t->finalize();
    }

    if (t->failed && t->canceled)
        throw operation_canceled(t->errorText);
    if (t->failed)
        throw std::runtime_error(t->errorText);
}

void TLongOperationForm::setTexts(const QString& title, const QString& comment, const QString& description,
                                  const QString& additionalInfo)
{
    setWindowTitle(title);
    ui->btnPause->setText(QLL("Pause", 10157));
    ui->CommentLabel->setText(comment);
    ui->LDescription->setText(description);
    ui->AdditionalInfoLabel->setText(additionalInfo);
    const bool info = !additionalInfo.isEmpty();
    ui->AdditionalInfoLabel->setVisible(info);
    ui->DividerLine->setVisible(info);
    ui->InfoIconLabel->setVisible(info);
}

void TLongOperationForm::runBeside()
{
    // Not modal: the toolkit hands a modal window the activation whenever
    // the window it blocks is focused. Input for the program's other
    // windows is held back meanwhile, as modality would (a key pressed
    // during the wait does nothing).
    TInputHold hold(this);
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    disconnect(done);
}

void TLongOperationForm::runInSeries()
{
    mRunEnded = false;
    TProgressSeries::notifyStep(task->description, task);
    if (mRunEnded)
        return;
    QEventLoop loop;
    mRunLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    mRunLoop = nullptr;
}

void TLongOperationForm::beginSeries(const QString& title, const QString& description)
{
    mSeriesOpen = true;
    mSeriesCanceled = false;
    if (ui::unattended())
        return;
    setTexts(title, QString(), description, QString());
    ui->ProgressBar->setValue(0);
    ui->btnCancel->setEnabled(true);
    makeWindowFor(false);
    show();
    activateWindow();
}

void TLongOperationForm::seriesCheckpoint(const QString& description)
{
    if (!seriesShown())
        return;
    ui->LDescription->setText(description);
    QTUtil::elideLabel(ui->LDescription, Qt::ElideMiddle);
    ui->CommentLabel->clear();
    ui->ProgressBar->setValue(0);
}

void TLongOperationForm::endSeries()
{
    mSeriesOpen = false;
    mSeriesCanceled = false;
    if (isVisible())
        hide();
}

void TLongOperationForm::makeWindowFor(bool brief)
{
    if (brief == (windowModality() == Qt::NonModal))
        return;
    // The window system's window is made anew for the other kind of run:
    // one shown modal stays marked modal there, and a window manager gives
    // a modal window the focus of the window it belongs to.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    setWindowModality(brief ? Qt::NonModal : Qt::ApplicationModal);
    setAttribute(Qt::WA_ShowWithoutActivating, brief);
}

void TLongOperationForm::setPaused(bool paused)
{
    if (task)
        task->paused = paused;
}

void TLongOperationForm::resetState()
{
    ProgressMeter::resetProgress();
    ui->btnCancel->setEnabled(true);
    ui->ProgressBar->setValue(0);
}

void TLongOperationForm::reject()
{
    if (mSeriesOpen) {
        // The series stays in its window until it ends; the run going on
        // ends as cancelled, and so does every later one.
        mSeriesCanceled = true;
        ui->btnCancel->setEnabled(false);
        if (task) {
            task->canceled = true;
            task->paused = false;
            if (task->finished && mRunLoop)
                mRunLoop->quit();
        }
        return;
    }
    if (!task || task->finished) {
        // A Cancel pressed as the work ended is kept on the task: its
        // finalize decides whether the finished work still counts.
        if (task)
            task->canceled = true;
        QDialog::reject();
        return;
    }
    // The Pause button's text is left as it was.
    task->canceled = true;
    task->paused = false;
    ui->btnCancel->setEnabled(false);
}

void TLongOperationForm::onGUITimer()
{
    if (!task)
        return;
    if (task->hasProgress()) {
        const int meter = task->progressMeter();
        const int maximum = task->progressMaximum();
        Application::showProgressInTitleBar(meter * 100 / std::max(maximum, 1));
        // Value before maximum: when the maximum is not yet the bar's
        // range, the bar refuses a value outside it until the next tick.
        ui->ProgressBar->setValue(meter);
        ui->ProgressBar->setMaximum(maximum);
    }
    if (commentChanged) {
        std::lock_guard<std::mutex> lock(LongOperationCommentMutex);
        ui->CommentLabel->setText(pendingComment);
        commentChanged = false;
    }
}

void TLongOperationForm::onPauseBtnClicked()
{
    if (!task)
        return;
    const bool paused = !task->paused;
    task->paused = paused;
    ui->btnPause->setText(paused ? QLL("Resume", 10156) : QLL("Pause", 10157));
}

void TLongOperationForm::postWorkerEnd()
{
    // Called on the worker thread. runSerial was written before the worker
    // started and does not change until it has been joined.
    const std::uint64_t run = runSerial;
    gui::postToGuiThread(this, [this, run] { onWorkerEnd(run); });
}

void TLongOperationForm::onWorkerEnd(std::uint64_t run)
{
    if (run != runSerial || !task)
        return;
    if (seriesShown()) {
        mRunEnded = true;
        if (mRunLoop)
            mRunLoop->quit();
        return;
    }
    QDialog::reject();
}
