// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up wizard driven page by page: its routes, and what each page
// hands on, with the program's operations replaced by recording fakes.
#include "dialogs/ruvowizard.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/documents.h"
#include "dialogs/dialogshell.h"
#include "foundation/hfile.h"
#include "foundation/systemfolders.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/options.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/presetframe.h"
#include "tests/support/print_qt.h"
#include "tests/support/scripted_ui.h"

namespace {

// A fixture that gives each test a wizard, shown and restarted at page 1. Every program operation
// in wizardActions() is replaced by a lambda that appends a tag to `calls` and returns the result
// field the test has set. A test checks a route by the page ids it reaches and by the order of the
// tags in `calls`.
class WizardTest : public ::testing::Test
{
protected:
    // The actions are reset before any are replaced, so no lambda left over from an earlier
    // fixture, whose captured `this` no longer exists, stays in place. The wizard is shown and
    // restarted only after every fake has been set.
    void SetUp() override
    {
        resetWizardActions();
        TWizardActions& a = wizardActions();
        // Returning showFileResult lets a test make opening the file fail. When it is false, the
        // file page stays at id 10.
        a.showFile = [this](const hfilename& path) {
            calls.push_back("showFile " + path.str());
            return showFileResult;
        };
        // The tag shows whether the file dialog's parent is the wizard itself. An empty chosenFile
        // acts as a cancelled dialog: Next stays disabled.
        a.chooseAudioFile = [this](QWidget* parent) {
            calls.push_back(parent == &wizard ? "choose(wizard)" : "choose(other)");
            return chosenFile;
        };
        // A null audioWindow means no audio window is open. The settings page then shows "Error in
        // conversion process" and never calls transcribe.
        a.findAudioWindow = [this]() { return audioWindow; };
        // A thrown exception's text becomes the shown message, as the settings test checks with
        // the same string. A false result only keeps the wizard on page 11.
        a.transcribe = [this](TMDIChild* w) {
            calls.push_back(w == audioWindow ? "transcribe" : "transcribe other");
            if (transcribeThrows)
                throw std::runtime_error("The operation was canceled by user.");
            return transcribeResult;
        };
        // settingsResult 1 is the accepted dialog, which clears the preset name. 0 is the
        // cancelled dialog, which keeps it.
        a.runRecognitionSettings = [this]() {
            calls.push_back("settings");
            return settingsResult;
        };
        // recordResult 0 keeps the record page at id 20 without making a document. With 1, the
        // recorded file is opened.
        a.record = [this]() {
            calls.push_back("record");
            return recordResult;
        };
        // The recording always comes out as this path, flagged temporary. That is why the expected
        // tag reads "document /tmp/take.wav temporary".
        a.recordedFile = [](hfilename& file, bool& temporary) {
            file = "/tmp/take.wav";
            temporary = true;
        };
        // Only a non-null result is needed. The pointer aliases the fixture rather than real wave
        // data, and its deleter does nothing, so nothing is freed.
        a.makeAudioDocument = [this](const hfilename& path, bool temporary) -> std::shared_ptr<TWavData> {
            calls.push_back("document " + path.str() + (temporary ? " temporary" : " kept"));
            if (documentThrows)
                throw std::runtime_error("Cannot open file: /tmp/take.wav");
            return std::shared_ptr<TWavData>(reinterpret_cast<TWavData*>(this), [](TWavData*) {});
        };
        a.showDocument = [this](std::shared_ptr<TWavData>) { calls.push_back("showDocument"); };
        a.runRealTime = [this]() { calls.push_back("realtime"); };
        a.showQuickStart = [this]() { calls.push_back("quickstart"); };
        a.openFolder = [this](const hfilename& f) { calls.push_back("folder " + f.str()); };
        a.openWebLink = [this](const std::string& url) { calls.push_back("web " + url); };
        // Every test starts from page 1 with the fakes already in place. TheFirstThreeActions
        // checks this start on each pass.
        wizard.show();
        wizard.restart();
    }
    void TearDown() override
    {
        // The presets a test saved go with it: the next finds none of them.
        for (const hfilename& file : savedPresets)
            hfile::remove(file);
        // Left reset, so a later test that relies on the program's own actions does not find this
        // fixture's lambdas.
        resetWizardActions();
    }

    template <class Page>
    Page* page(int id)
    {
        // qobject_cast yields nullptr when the page at `id` is not of class Page.
        return qobject_cast<Page*>(wizard.page(id));
    }
    // Action numbers are 1-based against actions[]. For example, choose(4) clicks actions[3]
    // (quick start) and choose(5) clicks actions[4] ("Close the Wizard").
    void choose(int action) { page<IntroPage>(1)->actions[action - 1]->click(); }
    // A real mouse click, so a disabled button does nothing. The file-page test relies on this
    // when Next is greyed out.
    void clickButton(QWizard::WizardButton b) { QTest::mouseClick(wizard.button(b), Qt::LeftButton); }
    // Saves the settings as a preset of the settings page; removed at the end.
    bool savePreset(const QString& name)
    {
        // The file name is recorded before saving, so TearDown removes it even if SavePreset
        // reports failure.
        TPresetFrame* bar = page<TransSettingsPage>(11)->presetBar();
        savedPresets.push_back(bar->PresetToFileName(name));
        return bar->SavePreset(name);
    }

    // Declared before the wizard, so it is constructed first and destroyed last. Shown messages
    // arrive in ui.messages.
    ruvo::test::ScriptedUi ui;
    TRuvoWizard wizard;
    std::vector<std::string> calls;
    // Defaults: the file opens and transcription succeeds. The settings dialog is cancelled (0)
    // and the recording is accepted (1).
    bool showFileResult = true;
    QString chosenFile;
    TMDIChild* audioWindow = nullptr;
    bool transcribeResult = true;
    bool transcribeThrows = false;
    int settingsResult = 0;
    int recordResult = 1;
    bool documentThrows = false;
    std::vector<hfilename> savedPresets;
};

// Actions 1, 2 and 3 lead to pages 10, 20 and 30. Back returns to page 1 each time, and merely
// reaching these pages runs no operation.
TEST_F(WizardTest, TheFirstThreeActionsLeadToTheirPagesAndBack)
{
    EXPECT_EQ(wizard.windowTitle(), "RUVO Wizard");
    EXPECT_FALSE(wizard.pixmap(QWizard::WatermarkPixmap).isNull());
    auto* intro = page<IntroPage>(1);
    EXPECT_TRUE(intro->topLabel->text().startsWith("<html><body><b>Welcome to the RUVO Recognition System!</b>"));
    EXPECT_EQ(intro->groupBox->title(), "Select Action");
    EXPECT_EQ(intro->actions[4]->text(), "Close the Wizard");
    EXPECT_EQ(page<TRealtimePage>(30)->topLabel->text(),
              "<html><body>Click <b>Finish</b> to start the Realtime Recognition Module.<br><br>You will hear the "
              "recognized notes as they are being detected.<br><br>Use the sound settings or mixer of the system to "
              "select the recording source.</body></html>");
    const struct
    {
        int action;
        int page;
    } routes[] = {{1, 10}, {2, 20}, {3, 30}};
    for (const auto& r : routes) {
        SCOPED_TRACE(r.action);
        // Checked at the top of each pass: the previous pass's Back must have brought the wizard
        // back to page 1.
        EXPECT_EQ(wizard.currentId(), 1);
        choose(r.action);
        clickButton(QWizard::NextButton);
        EXPECT_EQ(wizard.currentId(), r.page);
        clickButton(QWizard::BackButton);
    }
    EXPECT_TRUE(calls.empty());
}

// Quick start and Close have no page. nextId() is -1, so Next ends the wizard with Rejected, after
// quick start has run its action.
TEST_F(WizardTest, QuickStartAndCloseEndTheWizardOnNext)
{
    choose(4);
    EXPECT_TRUE(calls.empty()) << "choosing alone does nothing";
    EXPECT_EQ(wizard.nextId(), -1);
    clickButton(QWizard::NextButton);
    EXPECT_EQ(calls, std::vector<std::string>{"quickstart"});
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);

    calls.clear();
    // A restart is needed because the first half left the wizard hidden. choose(5) then closes it
    // without recording any call.
    wizard.show();
    wizard.restart();
    choose(5);
    clickButton(QWizard::NextButton);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(wizard.isVisible());
}

// A fresh wizard is built after the option is set true, so its box starts checked. Unchecking
// writes the option at once, and reject() does not undo it. The option is set back to true
// afterwards for later tests.
TEST_F(WizardTest, TheStartUpBoxWritesTheOptionAtOnceEvenWhenCancelled)
{
    Data::Options.startUpWithWizard = true;
    TRuvoWizard fresh;
    auto* box = qobject_cast<IntroPage*>(fresh.page(1))->chkShowWizard;
    fresh.show();
    EXPECT_TRUE(box->isChecked());
    // Clicks 8 pixels from the left edge, halfway down, rather than at the widget's centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    fresh.reject();
    EXPECT_FALSE(Data::Options.startUpWithWizard);
    Data::Options.startUpWithWizard = true;
}

// Next stays disabled until a path is filled in, and a cancelled browse leaves it disabled. A
// failed showFile keeps page 10, so the trace holds two chooses and two showFiles for the same
// path.
TEST_F(WizardTest, FilePageNeedsAPathAndStaysWhenTheFileDoesNotOpen)
{
    choose(1);
    clickButton(QWizard::NextButton);
    auto* p = page<TransOpenPage>(10);
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());

    chosenFile.clear();
    QTest::mouseClick(p->browseButton, Qt::LeftButton);
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());

    chosenFile = "/music/song.wav";
    QTest::mouseClick(p->browseButton, Qt::LeftButton);
    EXPECT_EQ(p->fileEdit->text(), chosenFile);
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());

    showFileResult = false;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 10);

    showFileResult = true;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 11);
    EXPECT_EQ(calls, (std::vector<std::string>{"choose(wizard)", "choose(wizard)", "showFile /music/song.wav",
                                               "showFile /music/song.wav"}));
}

// A declined recording stays on page 20 without a document. A document that fails to open shows
// the exception text under "Error opening Source File". Only the third try reaches page 11.
TEST_F(WizardTest, RecordPageOpensAnAcceptedRecordingAndShowsAFailedOne)
{
    choose(2);
    clickButton(QWizard::NextButton);
    ASSERT_EQ(wizard.currentId(), 20);

    recordResult = 0;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 20);

    recordResult = 1;
    documentThrows = true;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 20);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error opening Source File");
    EXPECT_EQ(ui.messages[0].text, "Cannot open file: /tmp/take.wav");

    documentThrows = false;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 11);
    EXPECT_EQ(calls, (std::vector<std::string>{"record", "record", "document /tmp/take.wav temporary", "record",
                                               "document /tmp/take.wav temporary", "showDocument"}));
    // Back from page 11 returns to page 20, the page it was reached from, not to the file page at
    // 10.
    clickButton(QWizard::BackButton);
    EXPECT_EQ(wizard.currentId(), 20);
}

// Page 11 is reached through the record route, which the fakes let pass. calls is cleared so only
// the transcribe tags are compared.
TEST_F(WizardTest, SettingsPageTranscribesTheAudioWindowAndStaysOnFailure)
{
    choose(2);
    clickButton(QWizard::NextButton);
    clickButton(QWizard::NextButton);
    ASSERT_EQ(wizard.currentId(), 11);
    calls.clear();

    audioWindow = nullptr;  // a MIDI file was opened instead
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 11);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error in conversion process");
    EXPECT_TRUE(calls.empty());

    // Any non-null pointer does here. The fake only compares it with audioWindow and never reads
    // through it.
    audioWindow = reinterpret_cast<TMDIChild*>(this);
    transcribeThrows = true;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 11);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "The operation was canceled by user.");

    transcribeThrows = false;
    transcribeResult = false;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 11);

    transcribeResult = true;
    clickButton(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), 12);
    // Three tags, not four: the first Next, with no audio window, never reached transcribe.
    EXPECT_EQ(calls, (std::vector<std::string>{"transcribe", "transcribe", "transcribe"}));
}

// After a preset is saved and selected, a cancelled settings dialog (0) leaves its name in the
// combo. An accepted one (1) empties the combo text.
TEST_F(WizardTest, SettingsDialogOkClearsThePresetNameAndCancelKeepsIt)
{
    auto* p = page<TransSettingsPage>(11);
    ASSERT_TRUE(savePreset("Wizard trial"));
    p->presetBar()->RefreshPresetsList(QString("Wizard trial"));
    ASSERT_EQ(p->presetsCombo->currentText(), "Wizard trial");

    settingsResult = 0;
    QTest::mouseClick(p->settingsButton, Qt::LeftButton);
    EXPECT_EQ(p->presetsCombo->currentText(), "Wizard trial");

    settingsResult = 1;
    QTest::mouseClick(p->settingsButton, Qt::LeftButton);
    EXPECT_EQ(p->presetsCombo->currentText(), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"settings", "settings"}));
}

// The preset stores coefficient 5 as 321, then the live settings are changed to 1000. A new
// equalizer form takes 1000 as its working copy. Choosing "Warm" loads 321 into both the settings
// and the form, and updateState keeps it.
TEST_F(WizardTest, AChosenPresetBringsItsEqualizerBlockIntoTheEqualizer)
{
    // The whole algorithm settings are copied so that they can be restored at the end. Other tests
    // see them unchanged.
    const halgdat saved = Data::AlgorithmSettings;
    auto* p = page<TransSettingsPage>(11);
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[5] = 321;
    ASSERT_TRUE(savePreset("Warm"));
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[5] = 1000;

    // The equalizer form is created and the module initialised so that the preset choice has a
    // form to update. Both are torn down again with init(nullptr).
    EquaForm = new TEquaForm(nullptr);
    EqualizerModule.init(nullptr);
    ASSERT_EQ(EquaForm->working.pitchCoefficients[5], 1000);

    p->presetBar()->RefreshPresetsList(QString());
    p->presetsCombo->setCurrentIndex(p->presetsCombo->findText("Warm"));
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[5], 321);
    EXPECT_EQ(EquaForm->working.pitchCoefficients[5], 321);
    // What the transcription does first keeps the preset's block.
    EqualizerModule.updateState();
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[5], 321);

    delete EquaForm;
    EquaForm = nullptr;
    EqualizerModule.init(nullptr);
    Data::AlgorithmSettings = saved;
}

TEST_F(WizardTest, CompletionPageOpensTheSamplesAndRealtimePageStartsLiveRecognition)
{
    // The local button opens "Samples" under the program's resource folder, and the web button
    // opens Links::Samples. The width check keeps the button at least 185 pixels wide.
    auto* done = page<TransCompletePage>(12);
    QTest::mouseClick(done->samplesButton, Qt::LeftButton);
    QTest::mouseClick(done->wwwSamplesButton, Qt::LeftButton);
    EXPECT_GE(done->samplesButton->width(), 185);
    EXPECT_EQ(calls, (std::vector<std::string>{"folder " + SystemFolders::getProgramResourceFolder().str() + "Samples",
                                               std::string("web ") + Links::Samples}));
    // The folder it opens holds the sample recordings made with the build.
    for (const char* name : {"C major scale.wav", "Chord sequence.wav", "Drum loop.wav"})
        EXPECT_TRUE(hfile::exists(hfilename(SystemFolders::getProgramResourceFolder().str() + "Samples/" + name)))
            << name;

    calls.clear();
    // On page 30 Finish is visible. It runs live recognition once and ends the wizard with
    // Accepted.
    choose(3);
    clickButton(QWizard::NextButton);
    ASSERT_EQ(wizard.currentId(), 30);
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isVisible());
    clickButton(QWizard::FinishButton);
    EXPECT_EQ(calls, std::vector<std::string>{"realtime"});
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// The transcription makes a document window that comes forward with the
// keys; the wizard's last page is back in front with them, and Return there
// finishes the wizard (not one of the samples buttons).
TEST_F(WizardTest, TheLastPageStaysInFrontOfTheWindowMadeAndReturnFinishesIt)
{
    QMainWindow made;
    // A non-null audio window lets page 11 call transcribe. That call is replaced below by one
    // that raises another window.
    audioWindow = reinterpret_cast<TMDIChild*>(this);
    wizardActions().transcribe = [&made](TMDIChild*) {
        made.resize(500, 300);
        made.show();
        made.raise();
        made.activateWindow();
        return true;
    };
    // The wizard must be active before the run, or the later check that it is active again would
    // prove nothing.
    ASSERT_TRUE(ruvo::test::waitUntilActive(&wizard));
    choose(2);
    clickButton(QWizard::NextButton);
    clickButton(QWizard::NextButton);
    ASSERT_EQ(wizard.currentId(), 11);
    clickButton(QWizard::NextButton);
    ASSERT_EQ(wizard.currentId(), 12);
    ASSERT_TRUE(made.isVisible());
    // The window made was active a moment; then the wizard is again.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return QApplication::activeWindow() == &wizard && QApplication::focusWidget()
               && wizard.isAncestorOf(QApplication::focusWidget());
    })) << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    calls.clear();
    // Return goes to whatever has focus on the last page. If a samples button had taken it,
    // `calls` would hold a folder or web tag.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The streamed message is only evaluated when the check fails, and then `calls` is non-empty,
    // so front() is valid.
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// The program's own actions (no test replaces them) go to the hooks the
// shell sets: the chosen file is opened, the audio window the shell names is
// transcribed, the shell's main window is the wizard's parent, and live
// recognition and the quick-start topic start there.
class WizardShellHooksTest : public ::testing::Test
{
protected:
    // No wizard action is replaced here, so the wizard's default actions run and reach these
    // dlgshell hooks. Each hook records a tag, as in WizardTest.
    void SetUp() override
    {
        resetWizardActions();
        dlgshell::mainWindow = [this]() -> QWidget* { return &mainWindow; };
        dlgshell::chooseAudioFile = [this](QWidget* parent) {
            // RuvoWizard holds the wizard while showStartUpWizard runs, so comparing with it tells
            // whether the file dialog's parent is the wizard.
            calls.push_back(parent == RuvoWizard.data() ? "choose(wizard)" : "choose(other)");
            return QStringLiteral("/music/song.wav");
        };
        dlgshell::showFile = [this](const hfilename& path) {
            calls.push_back("showFile " + path.str());
            return true;
        };
        dlgshell::findAudioWindow = [this]() { return audioWindow; };
        dlgshell::transcribe = [this](TMDIChild* w) {
            calls.push_back(w == audioWindow ? "transcribe" : "transcribe other");
            return true;
        };
        dlgshell::runRealTime = [this]() { calls.push_back("realtime"); };
        dlgshell::showQuickStart = [this]() { calls.push_back("quickstart"); };
    }
    void TearDown() override
    {
        // Every hook is cleared so later tests do not call into this destroyed fixture.
        dlgshell::mainWindow = nullptr;
        dlgshell::chooseAudioFile = nullptr;
        dlgshell::showFile = nullptr;
        dlgshell::findAudioWindow = nullptr;
        dlgshell::transcribe = nullptr;
        dlgshell::runRealTime = nullptr;
        dlgshell::showQuickStart = nullptr;
        resetWizardActions();
    }

    // One run of showStartUpWizard: `drive` works the wizard, which then
    // closes as cancelled.
    void run(std::function<void(TRuvoWizard*)> drive)
    {
        // The script replaces the wizard's modal run. It checks the parent, restarts at page 1,
        // lets `drive` work the pages, and returns Rejected as the dialog's result.
        ui.modalScripts.push_back([this, drive](QDialog* d) {
            auto* w = qobject_cast<TRuvoWizard*>(d);
            EXPECT_EQ(w->parentWidget(), &mainWindow);
            w->show();
            w->restart();
            drive(w);
            return int(QDialog::Rejected);
        });
        showStartUpWizard();
    }

    ruvo::test::ScriptedUi ui;
    QWidget mainWindow;
    // Only compared by the transcribe hook, never read through.
    TMDIChild* audioWindow = reinterpret_cast<TMDIChild*>(this);  // only passed on
    std::vector<std::string> calls;
};

// Three runs, in order: the file route to page 12, the realtime Finish, then quick start. The
// expected trace lists each hook's tag once, in that order.
TEST_F(WizardShellHooksTest, TheProgramsActionsCallWhatTheShellSet)
{
    run([](TRuvoWizard* w) {
        qobject_cast<IntroPage*>(w->page(1))->actions[0]->click();
        w->next();
        QTest::mouseClick(qobject_cast<TransOpenPage*>(w->page(10))->browseButton, Qt::LeftButton);
        w->next();
        EXPECT_EQ(w->currentId(), 11);
        w->next();
        EXPECT_EQ(w->currentId(), 12);
    });
    // Action 3 leads to page 30, where Finish calls the runRealTime hook.
    run([](TRuvoWizard* w) {
        qobject_cast<IntroPage*>(w->page(1))->actions[2]->click();
        w->next();
        w->button(QWizard::FinishButton)->click();
    });
    run([](TRuvoWizard* w) {
        qobject_cast<IntroPage*>(w->page(1))->actions[3]->click();
        w->next();
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"choose(wizard)", "showFile /music/song.wav", "transcribe",
                                               "realtime", "quickstart"}));
}

// Without a chooseAudioFile hook, browsing fills in nothing. Next stays disabled and no hook is
// called.
TEST_F(WizardShellHooksTest, WithoutTheShellTheFilePageGetsNoFile)
{
    dlgshell::chooseAudioFile = nullptr;
    run([](TRuvoWizard* w) {
        qobject_cast<IntroPage*>(w->page(1))->actions[0]->click();
        w->next();
        auto* open = qobject_cast<TransOpenPage*>(w->page(10));
        QTest::mouseClick(open->browseButton, Qt::LeftButton);
        EXPECT_TRUE(open->fileEdit->text().isEmpty());
        EXPECT_FALSE(w->button(QWizard::NextButton)->isEnabled());
    });
    EXPECT_TRUE(calls.empty());
}

// Each call of showStartUpWizard gets a new wizard, which RuvoWizard points to during the run. The
// second run still starts with action 1 checked, though the first chose action 3.
TEST(ShowStartUpWizard, EachRunStartsAtTheFirstActionAndTheWizardIsGoneAfterwards)
{
    ruvo::test::ScriptedUi ui;
    for (int run = 0; run < 2; ++run) {
        ui.modalScripts.push_back([](QDialog* d) {
            EXPECT_EQ(RuvoWizard.data(), d);
            auto* w = qobject_cast<TRuvoWizard*>(d);
            EXPECT_NE(w, nullptr);
            w->show();
            w->restart();
            EXPECT_EQ(w->currentId(), 1);
            auto* intro = qobject_cast<IntroPage*>(w->page(1));
            EXPECT_TRUE(intro->actions[0]->isChecked());
            intro->actions[2]->click();
            w->next();
            EXPECT_EQ(w->currentId(), 30);
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(showStartUpWizard(), QDialog::Rejected);
        // After the call returns, RuvoWizard is null: no wizard outlives the run.
        EXPECT_TRUE(RuvoWizard.isNull());
    }
    // modalRuns lists the class name of each dialog run modally, so there were exactly two wizard
    // runs.
    EXPECT_EQ(ui.modalRuns, (QStringList{"TRuvoWizard", "TRuvoWizard"}));
}

}  // namespace
