// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>
#include <QTest>
#include <QTranslator>

#include "foundation/appservices.h"
#include "foundation/errors.h"
#include "foundation/longoperation.h"
#include "foundation/progressseries.h"
#include "tests/foundation/longop_fixture.h"
#include "tests/support/event_count.h"

using ruvo::test::EventCount;
using ruvo::test::Gate;
using ruvo::test::LongOperationTest;

namespace {

// A task whose work is a function, recording what the dialog and the run do
// around it.
class TestTask : public TLongTask
{
public:
    std::function<void(TestTask&)> work;
    bool withProgress = true;
    int maximum = 100;
    std::function<int()> meter;

    std::thread::id workThread;
    std::atomic<bool> working{false};
    bool finalized = false;
    bool finalizedOnGuiThread = false;
    bool currentDuringFinalize = false;

    void execute() override
    {
        workThread = std::this_thread::get_id();
        working = true;
        if (work)
            work(*this);
    }
    void finalize() override
    {
        finalized = true;
        finalizedOnGuiThread = std::this_thread::get_id() == guiThread;
        currentDuringFinalize = CurrentLongTask.load() == this;
    }
    int progressMaximum() override { return maximum; }
    int progressMeter() override { return meter ? meter() : TLongTask::progressMeter(); }
    bool hasProgress() override { return withProgress; }

    const std::thread::id guiThread = std::this_thread::get_id();
};

// Checks for cancellation until it is cancelled (cancel_error leaves the
// loop), at most 10 s.
void checkUntilCancelled(std::atomic<int>* checks = nullptr)
{
    for (int i = 0; i < 2000; ++i) {
        ProgressMeter::setProgressAndCheckCancel(0.5);
        if (checks)
            ++*checks;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The main window as the title-bar services see it, registered for one test.
class FakeMainWindow : public QMainWindow, public IMainWindowServices
{
public:
    FakeMainWindow()
    {
        setWindowTitle("RUVO");
        MainWindow = reinterpret_cast<TMainWindow*>(this);
        Application::setMainWindowServices(this);
    }
    ~FakeMainWindow() override
    {
        MainWindow = nullptr;
        Application::setMainWindowServices(nullptr);
    }
    void showStatusTip(const QString&) override {}
    QString caption() const override { return "RUVO"; }
    QWidget* titleWidget() override { return this; }
};

}  // namespace

TEST_F(LongOperationTest, FormIsBuiltAsDesigned)
{
    EXPECT_EQ(form->objectName(), "TiLongOperationForm");
    EXPECT_EQ(form->size(), QSize(570, 232));
    EXPECT_EQ(form->minimumSize(), QSize(570, 232));
    EXPECT_EQ(form->maximumSize(), QSize(570, 232));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(form->property("HelpContext").toString(), "progresswindow");
    EXPECT_EQ(form->windowTitle(), "Processing...");

    auto* grid = form->findChild<QGridLayout*>("MainLayout");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 10);
    EXPECT_EQ(grid->verticalSpacing(), 15);
    EXPECT_EQ(grid->columnStretch(1), 1);
    auto cell = [&](QWidget* w) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        return std::vector<int>{row, column, columnSpan};
    };
    EXPECT_EQ(cell(child<QLabel>("LDescription")), (std::vector<int>{0, 0, 4}));
    EXPECT_EQ(cell(commentLabel()), (std::vector<int>{1, 0, 4}));
    EXPECT_EQ(cell(bar()), (std::vector<int>{2, 0, 4}));
    EXPECT_EQ(cell(pauseButton()), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(cell(cancelButton()), (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(cell(child<QFrame>("DividerLine")), (std::vector<int>{5, 0, 4}));
    EXPECT_EQ(cell(child<QLabel>("InfoIconLabel")), (std::vector<int>{6, 0, 1}));
    EXPECT_EQ(cell(child<QLabel>("AdditionalInfoLabel")), (std::vector<int>{6, 1, 3}));

    EXPECT_EQ(pauseButton()->text(), "Pause");
    EXPECT_EQ(cancelButton()->text(), "Cancel");
    EXPECT_GE(pauseButton()->minimumWidth(), 92);
    EXPECT_FALSE(bar()->isTextVisible());
    EXPECT_EQ(child<QLabel>("InfoIconLabel")->size(), QSize(32, 32));
    EXPECT_FALSE(child<QLabel>("InfoIconLabel")->pixmap(Qt::ReturnByValue).isNull());
    auto* info = child<QLabel>("AdditionalInfoLabel");
    EXPECT_EQ(info->textFormat(), Qt::RichText);
    EXPECT_TRUE(info->wordWrap());
    EXPECT_TRUE(info->openExternalLinks());
}

TEST_F(LongOperationTest, CaptionsAreTranslatedInTheFormsContext)
{
    // A translator that records which contexts ask for which texts.
    class Recorder : public QTranslator
    {
    public:
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            seen.insert(QString(context) + "|" + source);
            return QString();
        }
        bool isEmpty() const override { return false; }
        mutable QSet<QString> seen;
    } recorder;
    QApplication::installTranslator(&recorder);
    TLongOperationForm another;
    QApplication::removeTranslator(&recorder);
    for (const char* caption : {"Processing...", "Pause", "Cancel"})
        EXPECT_TRUE(recorder.seen.contains(QString("TiLongOperationForm|") + caption)) << caption;
    EXPECT_FALSE(recorder.seen.contains("TiLongOperationForm|FileName"));
}

TEST_F(LongOperationTest, NormalRunShowsTheTaskAndFinalizesBeforeReturning)
{
    TestTask task;
    task.title = "Opening audio";
    task.description = "song.wav";
    task.comment = "Reading";
    Gate go;
    task.work = [&](TestTask&) {
        ProgressMeter::setProgress(0.37);
        go.wait();
    };
    QString title, description, comment;
    bool infoShown = true, dividerShown = true, iconShown = true, cancelEnabled = false;
    int barValue = -1;
    bool modal = false;
    whenShown([&] {
        when([&] { return bar()->value() == 37; },
             [&] {
                 title = form->windowTitle();
                 description = child<QLabel>("LDescription")->text();
                 comment = commentLabel()->text();
                 infoShown = child<QLabel>("AdditionalInfoLabel")->isVisible();
                 dividerShown = child<QFrame>("DividerLine")->isVisible();
                 iconShown = child<QLabel>("InfoIconLabel")->isVisible();
                 cancelEnabled = cancelButton()->isEnabled();
                 barValue = bar()->value();
                 modal = form->windowModality() == Qt::ApplicationModal;
                 go.open();
             });
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }), "");

    EXPECT_EQ(title, "Opening audio");
    EXPECT_EQ(description, "song.wav");
    EXPECT_EQ(comment, "Reading");
    EXPECT_FALSE(infoShown);
    EXPECT_FALSE(dividerShown);
    EXPECT_FALSE(iconShown);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(barValue, 37);
    EXPECT_TRUE(modal);

    EXPECT_NE(task.workThread, std::this_thread::get_id());
    EXPECT_TRUE(task.finished);
    EXPECT_FALSE(task.failed);
    EXPECT_EQ(task.form, form.get());
    EXPECT_TRUE(task.finalized);
    EXPECT_TRUE(task.finalizedOnGuiThread);
    EXPECT_TRUE(task.currentDuringFinalize);  // cleared only after finalize
    EXPECT_EQ(CurrentLongTask.load(), nullptr);
    EXPECT_FALSE(form->isVisible());
    // The window modality the dialog was made with is back.
    EXPECT_EQ(form->windowModality(), Qt::WindowModal);
}

// A brief wait (a slowed piece behind Play) is shown beside the window in
// use: not modal, without taking the activation. Keys meant for the
// program's other windows are held back meanwhile, as a modal run would;
// a click on Cancel still works. The next ordinary run is modal again.
TEST_F(LongOperationTest, ABriefWaitLeavesTheWindowInUseAndHoldsItsKeys)
{
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    TestTask task;
    task.brief = true;
    task.work = [](TestTask&) { checkUntilCancelled(); };
    bool modal = true, withoutActivation = false;
    QString typed = "unset";
    whenShown([&] {
        modal = form->windowModality() != Qt::NonModal;
        withoutActivation = form->testAttribute(Qt::WA_ShowWithoutActivating);
        QTest::keyClicks(&other, "abc");
        typed = other.text();
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }),
              "error: The operation was canceled by user.");
    EXPECT_FALSE(modal);
    EXPECT_TRUE(withoutActivation);
    EXPECT_EQ(typed, "");
    QTest::keyClicks(&other, "abc");
    EXPECT_EQ(other.text(), "abc");

    TestTask next;
    Gate seen;
    next.work = [&](TestTask&) { seen.wait(); };
    bool modalAgain = false;
    whenShown([&] {
        modalAgain = form->windowModality() == Qt::ApplicationModal;
        seen.open();
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&next); }), "");
    EXPECT_TRUE(modalAgain);
    EXPECT_FALSE(form->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(LongOperationTest, FailuresReachTheCallerAsOneRuntimeError)
{
    const struct
    {
        const char* name;
        std::function<void(TestTask&)> work;
        std::string expected;
    } cases[] = {
        {"damaged file", [](TestTask&) { throw std::runtime_error("File 'a.wav' is damaged"); },
         "error: File 'a.wav' is damaged"},
        {"cancel_error", [](TestTask&) { throw cancel_error(); },
         "error: The operation was canceled by user."},
        {"other standard exception", [](TestTask&) { throw std::bad_alloc(); },
         std::string("error: ") + std::bad_alloc().what()},
        {"not an exception", [](TestTask&) { throw 42; }, "error: Unknown Error"},
        {"failed without throwing", [](TestTask& t) { t.setExceptionText("Disk full"); },
         "error: Disk full"},
    };
    for (const auto& c : cases) {
        TestTask task;
        task.work = c.work;
        EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }), c.expected) << c.name;
        EXPECT_TRUE(task.failed) << c.name;
        EXPECT_TRUE(task.finalized) << c.name;  // before the throw
        EXPECT_EQ(CurrentLongTask.load(), nullptr);
    }
}

TEST_F(LongOperationTest, CancelDisablesTheButtonAndWaitsForTheNextCheck)
{
    TestTask task;
    Gate cancelled, checkAgain;
    task.work = [&](TestTask&) {
        cancelled.wait();
        // The dialog must still be up, waiting for this check.
        checkAgain.wait();
        checkUntilCancelled();
    };
    bool disabledAtOnce = false, stillOpen = false;
    whenShown([&] {
        cancelButton()->click();
        disabledAtOnce = !cancelButton()->isEnabled();
        cancelled.open();
        // Escape and the close box are refused the same way while working.
        form->close();
        QTimer::singleShot(100, [&] {
            stillOpen = form->isVisible();
            checkAgain.open();
        });
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }),
              "error: The operation was canceled by user.");
    EXPECT_TRUE(disabledAtOnce);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(task.canceled);
}

TEST_F(LongOperationTest, CancelAfterTheLastCheckIsNoFailure)
{
    TestTask task;
    Gate cancelled;
    task.work = [&](TestTask&) { cancelled.wait(); };
    whenShown([&] {
        cancelButton()->click();
        cancelled.open();
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }), "");
    EXPECT_TRUE(task.canceled);
    EXPECT_FALSE(task.failed);
}

TEST_F(LongOperationTest, PauseHoldsTheWorkerUntilResume)
{
    TestTask task;
    std::atomic<int> checks{0};
    std::atomic<bool> stop{false};
    task.work = [&](TestTask&) {
        while (!stop) {
            ProgressMeter::setProgressAndCheckCancel(0.1);
            ++checks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    QString pausedText, resumedText;
    int heldFrom = -1, heldTo = -1;
    bool advancedAfterResume = false;
    when([&] { return form->isVisible() && checks > 3; }, [&] {
        pauseButton()->click();
        pausedText = pauseButton()->text();
        // Give the worker time to reach its check, then watch it stay there.
        QTimer::singleShot(250, [&] {
            heldFrom = checks;
            QTimer::singleShot(500, [&] {
                heldTo = checks;
                pauseButton()->click();
                resumedText = pauseButton()->text();
                const int at = checks;
                when([&, at] { return checks > at + 3; }, [&] {
                    advancedAfterResume = true;
                    stop = true;
                });
            });
        });
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }), "");
    EXPECT_EQ(pausedText, "Resume");
    EXPECT_EQ(resumedText, "Pause");
    EXPECT_EQ(heldFrom, heldTo);
    EXPECT_TRUE(advancedAfterResume);
}

TEST_F(LongOperationTest, CancelWhilePausedEndsThePause)
{
    TestTask task;
    std::atomic<int> checks{0};
    task.work = [&](TestTask&) { checkUntilCancelled(&checks); };
    QString textAfterCancel;
    bool pausedAfterCancel = true;
    std::chrono::steady_clock::time_point cancelledAt;
    when([&] { return form->isVisible() && checks > 0; }, [&] {
        pauseButton()->click();
        QTimer::singleShot(300, [&] {
            cancelButton()->click();
            cancelledAt = std::chrono::steady_clock::now();
            textAfterCancel = pauseButton()->text();
            pausedAfterCancel = task.paused;
        });
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }),
              "error: The operation was canceled by user.");
    EXPECT_EQ(textAfterCancel, "Resume");  // left as it was
    EXPECT_FALSE(pausedAfterCancel);
    // The paused check looks again every 200 ms; allow plenty for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(3));
}

TEST_F(LongOperationTest, ProgressPolling)
{
    // Bar at meter of maximum; value 37 of 100, and a custom maximum.
    for (const auto& [meter, maximum] : {std::pair{37, 100}, std::pair{5, 8}}) {
        TestTask task;
        task.meter = [m = meter] { return m; };
        task.maximum = maximum;
        Gate seen;
        task.work = [&](TestTask&) { seen.wait(); };
        int value = -1, barMaximum = -1;
        when([&] { return form->isVisible() && bar()->maximum() == maximum && bar()->value() == meter; },
             [&] {
                 value = bar()->value();
                 barMaximum = bar()->maximum();
                 seen.open();
             });
        EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }), "");
        EXPECT_EQ(value, meter);
        EXPECT_EQ(barMaximum, maximum);
        timers.clear();
    }

    // Without progress the bar stays at 0 even while the global progress moves.
    TestTask plain;
    plain.withProgress = false;
    Gate done;
    plain.work = [&](TestTask&) {
        ProgressMeter::setProgress(0.8);
        done.wait();
    };
    int plainValue = -1;
    whenShown([&] {
        QTimer::singleShot(150, [&] {
            plainValue = bar()->value();
            done.open();
        });
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&plain); }), "");
    EXPECT_EQ(plainValue, 0);

    // Every run starts from progress 0.
    EXPECT_EQ(ProgressMeter::getProgress(), 0.8);
    TestTask next;
    double startProgress = -1;
    next.work = [&](TestTask&) { startProgress = ProgressMeter::getProgress(); };
    TLongOperator::takeOperation(&next);
    EXPECT_EQ(startProgress, 0.0);
}

TEST_F(LongOperationTest, TitleBarShowsThePercentageAndIsResetAtTheEnd)
{
    FakeMainWindow window;
    for (const auto& [withProgress, meter, maximum, expected] :
         {std::tuple{true, 37, 100, "(37%) RUVO"}, std::tuple{true, 3, 8, "(37%) RUVO"},
          std::tuple{true, 5, 0, "(500%) RUVO"}, std::tuple{false, 37, 100, "RUVO"}}) {
        TestTask task;
        task.withProgress = withProgress;
        task.meter = [m = meter] { return m; };
        task.maximum = maximum;
        Gate seen;
        task.work = [&](TestTask&) { seen.wait(); };
        QString during;
        whenShown([&] {
            // Two ticks are enough for the title to have been set.
            QTimer::singleShot(120, [&] {
                during = window.windowTitle();
                seen.open();
            });
        });
        EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&task); }), "");
        EXPECT_EQ(during, expected) << meter << "/" << maximum;
        EXPECT_EQ(window.windowTitle(), "RUVO");
        timers.clear();
    }
}

TEST_F(LongOperationTest, CommentsFromTheWorkerAppearUnelided)
{
    TestTask task;
    task.description = "/very/long/folder/" + std::string(300, 'd') + "/file.wav";
    task.comment = std::string(300, 'c') + " end";
    const std::string lastComment = "Pass 2: " + std::string(300, 'x');
    Gate shown;
    task.work = [&](TestTask&) {
        SetLongOperationComment("first");
        SetLongOperationComment("second");
        // The way the recognizers' status texts reach the dialog.
        sendinfo(lastComment.c_str());
        shown.wait();
    };
    const TInfoHook savedHook = __sendinfo;
    __sendinfo = SetLongOperationComment;
    QString descriptionAtStart, commentLater;
    whenShown([&] {
        descriptionAtStart = child<QLabel>("LDescription")->text();
        when([&] { return commentLabel()->text().startsWith("Pass 2"); }, [&] {
            commentLater = commentLabel()->text();
            shown.open();
        });
    });
    TLongOperator::takeOperation(&task);
    __sendinfo = savedHook;

    // Elided in the middle once at the start...
    EXPECT_LT(descriptionAtStart.size(), int(task.description.size()));
    EXPECT_TRUE(descriptionAtStart.startsWith("/very/long"));
    EXPECT_TRUE(descriptionAtStart.endsWith("file.wav"));
    // ...while the comments sent during the run are shown whole, the last
    // one sent before the tick.
    EXPECT_EQ(commentLater.toStdString(), lastComment);
}

TEST_F(LongOperationTest, AdditionalInfoShowsTheNoteWithIconAndDivider)
{
    TestTask task;
    task.additionalInfo = "See <a href=\"chm:progresswindow\">help</a>.";
    Gate seen;
    task.work = [&](TestTask&) { seen.wait(); };
    bool info = false, divider = false, icon = false;
    QString text;
    whenShown([&] {
        info = child<QLabel>("AdditionalInfoLabel")->isVisible();
        divider = child<QFrame>("DividerLine")->isVisible();
        icon = child<QLabel>("InfoIconLabel")->isVisible();
        text = child<QLabel>("AdditionalInfoLabel")->text();
        seen.open();
    });
    TLongOperator::takeOperation(&task);
    EXPECT_TRUE(info);
    EXPECT_TRUE(divider);
    EXPECT_TRUE(icon);
    EXPECT_EQ(text.toStdString(), task.additionalInfo);
}

TEST_F(LongOperationTest, CancelCheckOutsideALongOperationNeverThrows)
{
    ASSERT_EQ(CurrentLongTask.load(), nullptr);
    // The dialog installed its check on the global context.
    ProgressMeter::GlobalContext.canceled = true;
    EXPECT_NO_THROW(ProgressMeter::setProgressAndCheckCancel(0.3));
    ProgressMeter::GlobalContext.canceled = false;
    EXPECT_NO_THROW(DefaultCancelChecker());
}

// The worker's end notice is posted; a Cancel pressed just as the work
// finished closes the dialog first and leaves the notice queued. It must not
// cancel the next run, nor touch anything once its own run is over.
TEST_F(LongOperationTest, LateEndNoticeOfAnOldRunIsDropped)
{
    {
        TestTask first;
        Gate go;
        first.work = [&](TestTask&) { go.wait(); };
        whenShown([&] {
            // Let the work end while the GUI thread is held here until the
            // worker has finished and posted its end, then press Cancel: the
            // dialog closes on the Cancel, with the worker's notice still
            // waiting in the queue.
            go.open();
            while (!first.finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cancelButton()->click();
        });
        EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&first); }), "");
        timers.clear();
    }
    // The first task is gone; the next run starts with the old notice still
    // queued. It runs until the GUI lets it end, checking for cancellation.
    TestTask second;
    Gate release;
    second.work = [&](TestTask&) {
        while (!release.isOpened()) {
            ProgressMeter::setProgressAndCheckCancel(0.5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    bool canceledEarly = true;
    whenShown([&] {
        QTimer::singleShot(150, [&] {
            canceledEarly = second.canceled;
            release.open();
        });
    });
    EXPECT_EQ(failureOf([&] { TLongOperator::takeOperation(&second); }), "");
    EXPECT_FALSE(canceledEarly);
    EXPECT_FALSE(second.canceled);
}

TEST_F(LongOperationTest, LateEndNoticeAfterTheRunDoesNothing)
{
    auto first = std::make_unique<TestTask>();
    Gate go;
    first->work = [&](TestTask&) { go.wait(); };
    whenShown([&] {
        go.open();
        while (!first->finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancelButton()->click();
    });
    TLongOperator::takeOperation(first.get());
    first.reset();  // the notice refers to a task that no longer exists
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(CurrentLongTask.load(), nullptr);
}

// A series keeps the one window shown from its start to its end, across its
// runs and the work between them. A Cancel between two runs (Escape in the
// window while no run goes on) is kept: the next run starts no work and ends
// as cancelled, and so does the next checkpoint. A Cancel in a run cancels
// the series too. The series' end hides the window; a run after it is a run
// of its own again.
TEST_F(LongOperationTest, SeriesKeepsOneWindowAndEveryCancel)
{
    EventCount hides(form.get(), QEvent::Hide);
    {
        TProgressSeries series("Batch", "File 1 of 2");
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), "Batch");
        TestTask first;
        first.title = "Processing...";
        first.description = "File 1 of 2";
        EXPECT_NO_THROW(TLongOperator::takeOperation(&first));
        EXPECT_TRUE(first.finalized);
        EXPECT_TRUE(form->isVisible());
        EXPECT_NO_THROW(series.checkpoint("File 2 of 2"));
        EXPECT_EQ(child<QLabel>("LDescription")->text(), "File 2 of 2");

        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(series.canceled());
        EXPECT_FALSE(cancelButton()->isEnabled());
        TestTask second;
        EXPECT_THROW(TLongOperator::takeOperation(&second), operation_canceled);
        EXPECT_FALSE(second.working);
        EXPECT_THROW(series.checkpoint("File 3 of 2"), operation_canceled);
        EXPECT_EQ(hides.count, 0);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(hides.count, 1);
    {
        TProgressSeries series("Batch", "File 1 of 2");
        EXPECT_FALSE(series.canceled()) << "a new series starts afresh";
        EXPECT_TRUE(cancelButton()->isEnabled());
        TestTask cancelled;
        cancelled.work = [](TestTask&) { checkUntilCancelled(); };
        when([&cancelled] { return cancelled.working.load(); },
             [this] { QTest::mouseClick(cancelButton(), Qt::LeftButton); });
        EXPECT_THROW(TLongOperator::takeOperation(&cancelled), operation_canceled);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(series.canceled());
    }
    EXPECT_FALSE(form->isVisible());
    TestTask alone;
    EXPECT_NO_THROW(TLongOperator::takeOperation(&alone));
    EXPECT_TRUE(alone.finalized);
}
