// SPDX-License-Identifier: GPL-3.0-or-later
// The general options dialog driven through its widgets: what OK stores and
// applies, what Cancel and Default leave, which temporary files Remove All
// deletes, and a calibration result reaching the latency box.
#include "dialogs/latencyform.h"
#include "dialogs/optionsform.h"

#include "foundation/binarystream.h"
#include "foundation/help.h"
#include "foundation/hfile.h"
#include "foundation/systemfolders.h"
#include "model/notes.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>

namespace {

using ruvo::test::ScriptedUi;

// Writes the record through its own writeTo into memory. Comparing two such byte vectors checks
// every stored field at once, including those the dialog never shows.
std::vector<char> bytesOf(const Data::TOptions& o)
{
    Stream::TMemoryStreamOut out;
    o.writeTo(out);
    return out.bytes();
}

template <class W>
W* child(QWidget* dialog, const char* name)
{
    // A missing widget records a failure naming it and returns null.
    W* w = dialog->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Makes the tab holding `w` current, so the widget can take clicks.
void showTabOf(QWidget* dialog, QWidget* w)
{
    // Finds the tab page that contains `w`. If there is no tab widget, the loop does not run.
    auto* tabs = dialog->findChild<QTabWidget*>("TabSettings");
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(w))
            tabs->setCurrentIndex(i);
}

void click(QWidget* dialog, const char* name)
{
    // Before clicking, the tab holding the button is made current, so the click lands on a shown
    // widget.
    auto* w = child<QAbstractButton>(dialog, name);
    showTabOf(dialog, w);
    // The click lands 6 px from the left edge at mid-height instead of at QTest's default, the
    // widget's centre.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// A check box name paired with a pointer to the bool it edits, so tests can flip or compare every
// option in one loop through `o.*c.option`.
struct BoolControl
{
    const char* name;
    bool Data::TOptions::*option;
};

// Every visible check box and the option it edits.
const BoolControl kCheckBoxes[] = {
    {"CBoxAskWave", &Data::TOptions::askToSaveUnsavedWave},
    {"CBoxAskCloseWave", &Data::TOptions::askToClosePreviousWave},
    {"CBoxAskMIDI", &Data::TOptions::askToSaveUnsavedMidi},
    {"CBoxShowWizard", &Data::TOptions::startUpWithWizard},
    {"CBoxShowNews", &Data::TOptions::showNews},
    {"CBoxIntSave", &Data::TOptions::autoSaveInterface},
    {"CBoxRecSave", &Data::TOptions::autoSaveRecognitionSettings},
    {"CBoxAutoOpenAnalysis", &Data::TOptions::autoOpenCompositionAnalysis},
    {"CBoxRecToTemp", &Data::TOptions::recordToTemporaryFiles},
    {"CBoxCreateSlowAudio", &Data::TOptions::createSlowAudioImmediately},
    {"CBoxNoPatchChange", &Data::TOptions::neverSendProgramChange},
};

// Each test starts from default options with the real apply and files-in-use hooks replaced. Every
// applied record is stored in `applied`, and `held` stands for the files open documents use. The
// first three device lists are fixed. SetUp saves the global options and the temporary folder, and
// TearDown puts them back.
class OptionsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = Data::Options;
        mSavedTempDir = hfile::getTempDir();
        Data::Options = Data::TOptions();
        // Post-decrement makes apply fail `failApplies` times before it succeeds. With 1, the
        // first call sees 1 (false) and leaves 0, and the second sees 0 (true).
        OptionsManager::applyOptions = [this] {
            applied.push_back(Data::Options);
            return failApplies-- <= 0;
        };
        OptionsManager::filesInUse = [this] { return held; };
        Options = new TOptionsForm();
        // The lists are, in order, audio outputs, MIDI outputs and audio inputs; the device tests
        // below rely on that order.
        Options->setDeviceLists({[] { return std::vector<std::string>{"Out A", "Out B"}; },
                                 [] { return std::vector<std::string>{"Synth", "Port 1", "Port 2"}; },
                                 [] { return std::vector<std::string>{"In A", "In B"}; }});
    }
    void TearDown() override
    {
        delete Options;
        Options = nullptr;
        OptionsManager::applyOptions = nullptr;
        OptionsManager::filesInUse = nullptr;
        // The saved options and temporary folder go back after the dialog is deleted, so other
        // tests see the program's state unchanged.
        Data::Options = mSaved;
        hfile::setTempDir(mSavedTempDir);
    }

    // Runs the dialog on `page`; `script` drives it (shown) and the run's
    // result is what the dialog ended with.
    bool run(OptionsManager::EPages page, std::function<void(QDialog*)> script)
    {
        // The result is read before hide(), and becomes the modal run's answer; hiding leaves the
        // dialog closed for the next run.
        ui.modalScripts.push_back([script](QDialog* d) {
            d->show();
            script(d);
            const int result = d->result();
            d->hide();
            return result;
        });
        // showModal answers true only for an accepted dialog.
        return OptionsManager::showModal(page);
    }

    ScriptedUi ui;
    // One entry per call of the apply hook, a copy of the options as they were at that moment.
    std::vector<Data::TOptions> applied;
    // The number of apply calls still to fail; 0 means every call succeeds.
    int failApplies = 0;
    // The paths reported as used by open documents, which Remove All must spare.
    std::vector<std::string> held;

private:
    Data::TOptions mSaved;
    hfilename mSavedTempDir;
};

TEST_F(OptionsFormTest, ControlsShowTheRecordAndOkStoresWhatTheyHold)
{
    Data::TOptions o;
    // Every check-box option is flipped from its default, so each box must show a value that
    // differs from a freshly made dialog.
    for (const BoolControl& c : kCheckBoxes)
        o.*c.option = !(o.*c.option);
    o.audioInputDevice = "In B";
    o.audioOutputDevice = "Out B";
    o.midiOutputDevice = "Port 2";
    // The MIDI input list is empty and disabled, so this name cannot be shown and OK stores it
    // empty.
    o.midiInputDevice = "Some input";
    o.tempFolder = "/var/tmp/ruvo-test/";
    o.useHForSi = false;
    o.waveLatency = 123;
    o.midiLatency = 45;
    // The box for this option is shown unchecked and disabled whatever the record says, and OK
    // stores false.
    o.autoOpenNoteEditor = true;
    // Options the dialog does not show.
    o.slowAudioSpeed = 77;
    o.reserved3 = 9;
    o.noteEditor.value1 = 12;
    o.noteEditor.stave.kind = 3;
    Data::Options = o;

    const bool ok = run(OptionsManager::TabDevices, [&](QDialog* d) {
        // TabDevices opens the third tab, index 2.
        EXPECT_EQ(child<QTabWidget>(d, "TabSettings")->currentIndex(), 2);
        for (const BoolControl& c : kCheckBoxes)
            EXPECT_EQ(child<QCheckBox>(d, c.name)->isChecked(), o.*c.option) << c.name;
        EXPECT_FALSE(child<QCheckBox>(d, "CBoxAutoOpenNE")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "CBoxAutoOpenNE")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(d, "CBoxBigIcons")->isHidden());
        EXPECT_EQ(child<QComboBox>(d, "ComboWAVE_In_Dev")->currentText(), "In B");
        EXPECT_EQ(child<QComboBox>(d, "ComboWAVE_Out_Dev")->currentText(), "Out B");
        EXPECT_EQ(child<QComboBox>(d, "ComboMIDI_Out_Dev")->currentText(), "Port 2");
        EXPECT_EQ(child<QComboBox>(d, "ComboMIDI_In_Dev")->count(), 0);
        EXPECT_FALSE(child<QComboBox>(d, "ComboMIDI_In_Dev")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(d, "TempDirEdit")->text(), "/var/tmp/ruvo-test/");
        // useHForSi false is shown by the B radio button being checked.
        EXPECT_TRUE(child<QRadioButton>(d, "RBUseBforSi")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "WaveLatencySEdit")->value(), 123);
        EXPECT_EQ(child<QSpinBox>(d, "MIDILatencySEdit")->value(), 45);
        click(d, "OKBtn");
    });
    ASSERT_TRUE(ok);
    ASSERT_EQ(applied.size(), 1u);
    // OK stores everything as shown, the MIDI input empty and the note
    // editor's auto-open off; the rest passes through.
    Data::TOptions expected = o;
    expected.midiInputDevice.clear();
    expected.autoOpenNoteEditor = false;
    // The global and the record given to applyOptions must both equal the expected bytes.
    EXPECT_EQ(bytesOf(Data::Options), bytesOf(expected));
    EXPECT_EQ(bytesOf(applied[0]), bytesOf(expected));
}

TEST_F(OptionsFormTest, EveryControlEditsItsOption)
{
    const Data::TOptions before = Data::Options;
    // Every control is changed once; afterwards each option must differ from its starting value.
    const bool ok = run(OptionsManager::TabGeneral, [&](QDialog* d) {
        for (const BoolControl& c : kCheckBoxes)
            click(d, c.name);
        showTabOf(d, child<QWidget>(d, "ComboWAVE_In_Dev"));
        child<QComboBox>(d, "ComboWAVE_In_Dev")->setCurrentIndex(1);
        child<QComboBox>(d, "ComboWAVE_Out_Dev")->setCurrentIndex(1);
        child<QComboBox>(d, "ComboMIDI_Out_Dev")->setCurrentIndex(2);
        click(d, "RBUseBforSi");
        auto* wave = child<QSpinBox>(d, "WaveLatencySEdit");
        // selectAll makes the typed digits replace the old value.
        wave->selectAll();
        QTest::keyClicks(wave, "250");
        auto* midi = child<QSpinBox>(d, "MIDILatencySEdit");
        midi->selectAll();
        QTest::keyClicks(midi, "400");
        // The folder chooser's answer is queued before the button opens it.
        ui.fileAnswers.push_back({"/srv/scratch"});
        click(d, "TempDirButton");
        click(d, "OKBtn");
    });
    ASSERT_TRUE(ok);
    for (const BoolControl& c : kCheckBoxes)
        EXPECT_EQ(Data::Options.*c.option, !(before.*c.option)) << c.name;
    EXPECT_EQ(Data::Options.audioInputDevice, "In B");
    EXPECT_EQ(Data::Options.audioOutputDevice, "Out B");
    EXPECT_EQ(Data::Options.midiOutputDevice, "Port 2");
    EXPECT_FALSE(Data::Options.useHForSi);
    EXPECT_EQ(Data::Options.waveLatency, 250);
    EXPECT_EQ(Data::Options.midiLatency, 400);
    EXPECT_EQ(Data::Options.tempFolder, "/srv/scratch");
    // The chooser was asked exactly once, starting from the empty field.
    EXPECT_EQ(ui.fileQuestions, QStringList({QString()}));
}

// German says Audio or WAV where the English texts say WAVE: on the
// processing page of the options, in the file dialogs' filter and in the
// messages of the devices.
TEST_F(OptionsFormTest, GermanSaysAudioOrWavForWave)
{
    // The compiled German catalogue is loaded from the program's resource folder and installed
    // before the dialog is made again, because its texts are set when it is built.
    QTranslator german;
    ASSERT_TRUE(german.load(QString::fromStdString(SystemFolders::getProgramResourceFolder().str()) +
                            "Localizations/German.qm"));
    QApplication::installTranslator(&german);
    // The dialog as it is made in German.
    delete Options;
    Options = new TOptionsForm();
    run(OptionsManager::TabGeneral, [](QDialog* d) {
        EXPECT_EQ(d->findChild<QGroupBox*>("GBoxWhenProcessingWAVE")->title(),
                  QString("Bei der Verarbeitung von Audio"));
        QStringList faults;
        // Collects every group box title, button text and label text that still contains "WAVE",
        // then adds every such tab title.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            QString text;
            if (auto* box = qobject_cast<QGroupBox*>(w))
                text = box->title();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(w))
                text = label->text();
            if (text.contains("WAVE"))
                faults << text;
        }
        if (auto* tabs = d->findChild<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).contains("WAVE"))
                    faults << tabs->tabText(i);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(", ").toStdString();
    });
    const struct
    {
        const char* text;
        const char* id;
        const char* german;
    } texts[] = {
        {"WAVE & MP3 files", "94400", "WAV- und MP3-Dateien"},
        {"Changing WAVE Input device", "10350", "Audioeingang wird gewechselt"},
        {"This WAVE device does not exist", "10151", "Dieses Audiogerät gibt es nicht"},
        {"Error writing WAVE file", "10422", "Fehler beim Schreiben der WAV-Datei"},
    };
    // Each source text is looked up with its id as the disambiguation, as the program's own calls
    // give them.
    for (const auto& t : texts)
        EXPECT_EQ(german.translate("QObject", t.text, t.id), QString::fromUtf8(t.german)) << t.text;
    // Removing the translator lets later tests build the dialog in English.
    QApplication::removeTranslator(&german);
}

TEST_F(OptionsFormTest, FolderChooserStartsAtTheFieldAndCancelKeepsIt)
{
    Data::Options.tempFolder = "/keep/me/";
    // An empty answer stands for a cancelled chooser and leaves the field alone; a path replaces
    // the field, yet Cancel keeps the stored option.
    run(OptionsManager::TabProcessing, [&](QDialog* d) {
        ui.fileAnswers.push_back({});  // cancelled
        click(d, "TempDirButton");
        EXPECT_EQ(child<QLineEdit>(d, "TempDirEdit")->text(), "/keep/me/");
        ui.fileAnswers.push_back({"/elsewhere"});
        click(d, "TempDirButton");
        EXPECT_EQ(child<QLineEdit>(d, "TempDirEdit")->text(), "/elsewhere");
        click(d, "CancelBtn");
    });
    EXPECT_EQ(Data::Options.tempFolder, "/keep/me/");
}

TEST_F(OptionsFormTest, PagesOutsideTheRangeKeepTheLastTab)
{
    // The first run leaves the Misc tab, index 3, current; page 7 is outside the known pages, so
    // that tab stays.
    run(OptionsManager::TabMisc, [](QDialog* d) { click(d, "CancelBtn"); });
    run(OptionsManager::EPages(7), [](QDialog* d) {
        EXPECT_EQ(child<QTabWidget>(d, "TabSettings")->currentIndex(), 3);
        click(d, "CancelBtn");
    });
    EXPECT_TRUE(OptionsManager::showLatencyOptions() == false);
}

// Made when first opened (start-up had not made it), the dialog is a child
// of the window it was opened from, and made anew once that window is gone.
TEST_F(OptionsFormTest, MadeOnFirstUseItBelongsToTheWindowItIsOpenedFrom)
{
    // With no dialog made, showModal must create it on first use.
    delete Options;
    Options = nullptr;
    auto window = std::make_unique<QWidget>();
    window->show();
    window->activateWindow();
    // The window must be active so that it is the one the dialog is opened from.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget* parent = nullptr;
    run(OptionsManager::TabGeneral, [&parent](QDialog* d) {
        parent = d->parentWidget();
        click(d, "CancelBtn");
    });
    EXPECT_EQ(parent, window.get());
    ASSERT_NE(Options, nullptr);
    // Destroying the parent destroys the dialog, and the global Options becomes null with it.
    window.reset();
    EXPECT_EQ(Options, nullptr);
    // The next run makes a new dialog.
    run(OptionsManager::TabGeneral, [](QDialog* d) { click(d, "CancelBtn"); });
    EXPECT_NE(Options, nullptr);
}

// Names missing from the lists select index 0, and OK stores that first entry's name.
TEST_F(OptionsFormTest, UnknownDeviceNamesShowTheFirstDeviceAndOkStoresIt)
{
    Data::Options.audioOutputDevice = "Wave Mapper";
    Data::Options.midiOutputDevice = "Unplugged Keyboard";
    Data::Options.audioInputDevice = "Gone Microphone";
    run(OptionsManager::TabDevices, [](QDialog* d) {
        EXPECT_EQ(child<QComboBox>(d, "ComboWAVE_Out_Dev")->currentIndex(), 0);
        EXPECT_EQ(child<QComboBox>(d, "ComboMIDI_Out_Dev")->currentIndex(), 0);
        EXPECT_EQ(child<QComboBox>(d, "ComboWAVE_In_Dev")->currentIndex(), 0);
        click(d, "OKBtn");
    });
    EXPECT_EQ(Data::Options.audioOutputDevice, "Out A");
    EXPECT_EQ(Data::Options.midiOutputDevice, "Synth");
    EXPECT_EQ(Data::Options.audioInputDevice, "In A");
}

TEST_F(OptionsFormTest, EmptyDeviceListsStoreEmptyNames)
{
    // With every list empty, the combo boxes have no entries; OK is still accepted and stores
    // empty names.
    Options->setDeviceLists({[] { return std::vector<std::string>{}; },
                             [] { return std::vector<std::string>{}; },
                             [] { return std::vector<std::string>{}; }});
    Data::Options.audioOutputDevice = "Out A";
    Data::Options.audioInputDevice = "In A";
    const bool ok = run(OptionsManager::TabDevices, [](QDialog* d) {
        EXPECT_EQ(child<QComboBox>(d, "ComboWAVE_Out_Dev")->count(), 0);
        click(d, "OKBtn");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Data::Options.audioOutputDevice, "");
    EXPECT_EQ(Data::Options.midiOutputDevice, "");
    EXPECT_EQ(Data::Options.audioInputDevice, "");
}

// An empty set of list sources falls back to the real device catalogues of the headless backends.
TEST_F(OptionsFormTest, TheDeviceCataloguesFillTheLists)
{
    // The real catalogues on the headless backends.
    Options->setDeviceLists({});
    run(OptionsManager::TabDevices, [](QDialog* d) {
        EXPECT_GE(child<QComboBox>(d, "ComboWAVE_Out_Dev")->findText("Virtual Output"), 0);
        EXPECT_GE(child<QComboBox>(d, "ComboWAVE_In_Dev")->findText("Virtual Input"), 0);
        EXPECT_GE(child<QComboBox>(d, "ComboMIDI_Out_Dev")->count(), 2);  // synthesiser and ports
        click(d, "OKBtn");
    });
    EXPECT_EQ(Data::Options.audioOutputDevice, "Virtual Output");
}

// Default shows the default values in the controls but writes nothing but the icon size, which it
// applies at once. Cancel then restores every byte and applies once more to bring the icon size
// back.
TEST_F(OptionsFormTest, DefaultThenCancelLeavesTheOptionsAsTheyWere)
{
    Data::Options.largeIcons = true;
    Data::Options.askToSaveUnsavedMidi = false;
    Data::Options.waveLatency = 30;
    Data::Options.tempFolder = "/t/";
    const auto before = bytesOf(Data::Options);
    const bool ok = run(OptionsManager::TabGeneral, [&](QDialog* d) {
        // Cleared inside the run, so the count starts at Default.
        applied.clear();
        click(d, "DefaultBtn");
        // The controls show the defaults; only the large-icons box applies
        // at once.
        EXPECT_TRUE(child<QCheckBox>(d, "CBoxAskMIDI")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "WaveLatencySEdit")->value(), 0);
        EXPECT_EQ(child<QLineEdit>(d, "TempDirEdit")->text(), "");
        EXPECT_FALSE(Data::Options.largeIcons);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_FALSE(applied[0].largeIcons);
        // Options other than large icons stay as they were until OK.
        EXPECT_FALSE(Data::Options.askToSaveUnsavedMidi);
        click(d, "CancelBtn");
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytesOf(Data::Options), before);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_TRUE(applied[1].largeIcons);  // the icon size is back
}

TEST_F(OptionsFormTest, DefaultThenOkStoresTheDefaults)
{
    Data::Options.audioInputDevice = "In B";
    Data::Options.audioOutputDevice = "Out B";
    Data::Options.midiOutputDevice = "Port 1";
    Data::Options.useHForSi = false;
    Data::Options.midiLatency = 300;
    Data::Options.tempFolder = "/t/";
    Data::Options.slowAudioSpeed = 60;
    run(OptionsManager::TabGeneral, [](QDialog* d) {
        click(d, "DefaultBtn");
        click(d, "OKBtn");
    });
    // The expected record is the default record after OK resolves device names against the lists
    // and clears the fields the dialog cannot hold.
    Data::TOptions expected;
    expected.audioOutputDevice = "Out A";
    expected.midiOutputDevice = "Synth";
    expected.audioInputDevice = "In B";  // no entry is called "Wave Mapper"
    expected.midiInputDevice.clear();
    expected.autoOpenNoteEditor = false;
    EXPECT_EQ(bytesOf(Data::Options), bytesOf(expected));
}

// The first OK's apply fails, so the dialog stays open with the new values already written to the
// options. Cancel then writes back the record the dialog opened with and applies it, making two
// applies in all.
TEST_F(OptionsFormTest, CancelAfterAFailedOkRestoresTheRecordItOpenedWith)
{
    Data::Options.waveLatency = 10;
    Data::Options.showNews = true;
    const auto before = bytesOf(Data::Options);
    failApplies = 1;
    const bool ok = run(OptionsManager::TabGeneral, [&](QDialog* d) {
        click(d, "CBoxShowNews");
        click(d, "OKBtn");
        // Applying failed: the dialog stays open with the new values in
        // the options.
        EXPECT_TRUE(d->isVisible());
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        EXPECT_FALSE(Data::Options.showNews);
        click(d, "CancelBtn");
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytesOf(Data::Options), before);
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_TRUE(applied[1].showNews);  // the program adopted the old record again
}

TEST_F(OptionsFormTest, ClosingWhenNotOpenedLeavesTheOptions)
{
    // The dialog's record of the opening is a default one until it opens.
    Data::Options.waveLatency = 5;
    // reject() without a run must neither change the options nor call apply.
    Options->reject();
    EXPECT_EQ(Data::Options.waveLatency, 5);
    EXPECT_TRUE(applied.empty());
}

TEST_F(OptionsFormTest, OkAfterAFailedOkIsAccepted)
{
    // The first OK fails (failApplies 1 to 0); the second succeeds and accepts, with the radio
    // change made in between.
    failApplies = 1;
    const bool ok = run(OptionsManager::TabMisc, [&](QDialog* d) {
        click(d, "OKBtn");
        click(d, "RBUseBforSi");
        click(d, "OKBtn");
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(Data::Options.useHForSi);
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(OptionsFormTest, HelpButtonsOpenTheirPages)
{
    // Each help button must load its page under the help URL prefix; the text check shows the page
    // content actually loaded.
    const QString prefix = QString::fromLatin1(Version::HelpURLPrefix);
    run(OptionsManager::TabGeneral, [&](QDialog* d) {
        click(d, "HelpBtn");
        EXPECT_EQ(help::helpWindow()->browser()->source().toString(), prefix + "optionsdialog.htm");
        EXPECT_TRUE(help::helpWindow()->browser()->toPlainText().contains("Remove All"));
        click(d, "CancelBtn");
    });
    // The latency form is made directly, with no modal run, just to click its help button.
    TLatencyForm form;
    QTest::mouseClick(form.findChild<QPushButton*>("HelpBtn"), Qt::LeftButton);
    EXPECT_EQ(help::helpWindow()->browser()->source().toString(), prefix + "calibratelatency.htm");
    EXPECT_TRUE(help::helpWindow()->browser()->toPlainText().contains("Start"));
}

class RemoveAllTest : public OptionsFormTest
{
protected:
    // Creates or truncates the file with one byte of content.
    static void touch(const std::string& path) { std::ofstream(path) << "x"; }
    // Only the plain file names directly inside `dir`, not subfolders or their contents.
    static std::set<std::string> names(const std::string& dir)
    {
        std::set<std::string> result;
        for (const QString& n : QDir(QString::fromStdString(dir)).entryList(QDir::Files))
            result.insert(n.toStdString());
        return result;
    }
};

// Run by the test below as a second instance of the program: makes a
// recording and a decoded file in the shared temporary folder, prints their
// paths and holds them until its input closes (or it is killed).
TEST(RemoveAllSecondInstance, HoldsTemporaryFiles)
{
    // The variable is set only by the test below, so in a normal run this test skips rather than
    // block waiting on its input.
    const QByteArray dir = qgetenv("RUVO_SECOND_INSTANCE_TEMP");
    if (dir.isEmpty())
        GTEST_SKIP() << "started only by RemoveAllTest";
    // Uses the same shared folder as the first instance, so its files sit beside the first
    // instance's own folder.
    hfile::setTempDir(dir.toStdString());
    const hfilename take = hfile::createTemporary("Record", "wav");
    const hfilename decoded = hfile::createTemporary("w_song", "wav");
    ASSERT_FALSE(take.empty());
    ASSERT_FALSE(decoded.empty());
    // The first line is the recording and the second the decoded file; the parent relies on that
    // order. The flush is needed because stdout is a pipe and would otherwise hold the text back.
    std::printf("HELD %s\nHELD %s\nREADY\n", take.c_str(), decoded.c_str());
    std::fflush(stdout);
    std::string line;
    // Blocks until input closes, keeping this instance running with its files.
    std::getline(std::cin, line);
}

// Remove All deletes only inside the program's process folders: never a
// user's file in the temporary folder, whatever its name; in its own folder
// the files no open document uses, recordings (and the notes of takes being
// written elsewhere) excepted; nothing of a second
// instance that runs; once that instance has ended (killed), its folder
// except its recording, which is then offered as left over.
TEST_F(RemoveAllTest, DeletesOnlyUnusedFilesOfThisAndEndedInstances)
{
    // This folder stands for the user's temporary folder; the files in `users` must survive every
    // pass.
    const std::string dir = ruvo::test::processDir() + "temp-files/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir + "sub")));
    const std::set<std::string> users = {"Record1.wav", "w_final mix 2.wav", "w_song1.wav", "tunesp3.wav",
                                         "notes.txt"};
    for (const std::string& n : users)
        touch(dir + n);
    touch(dir + "sub/Record6.wav");
    hfile::setTempDir(dir);
    const hfilename own = hfile::getProcessTempDir();
    // The process folder is a subfolder of its own, distinct from the user's folder.
    ASSERT_NE(own.str(), dir);
    const hfilename heldDecoded = hfile::createTemporary("w_held", "wav");
    const hfilename freeDecoded = hfile::createTemporary("w_free", "wav");
    const hfilename slowed = hfile::createTemporary("tunesp", "wav");
    const hfilename take = hfile::createTemporary("Record", "wav");
    // A take being written into a file of the user's.
    const hfilename note = hfile::noteTakeFile(dir + "notes.txt");
    ASSERT_FALSE(note.empty());
    // An audio window reads the decoded file.
    held = {heldDecoded.str()};

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RUVO_SECOND_INSTANCE_TEMP", QString::fromStdString(dir));
    second.setProcessEnvironment(env);
    // Starts this same test program, filtered to the helper test above, with the shared folder in
    // its environment.
    second.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=RemoveAllSecondInstance.HoldsTemporaryFiles"});
    std::vector<std::string> theirs;
    QByteArray output;
    // Reads until READY. waitForReadyRead(-1) never times out; if the helper ends early,
    // waitForReadyRead fails, the ASSERT stops the test, and the output gathered so far is
    // printed.
    while (!output.contains("READY\n")) {
        ASSERT_TRUE(second.waitForReadyRead(-1) || second.bytesAvailable() > 0) << output.toStdString();
        output += second.readAllStandardOutput();
    }
    // mid(5) strips the "HELD " prefix. theirs[0] is the helper's recording and theirs[1] its
    // decoded file.
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("HELD "))
            theirs.push_back(line.mid(5).toStdString());
    ASSERT_EQ(theirs.size(), 2u);

    const auto removeAll = [this] {
        run(OptionsManager::TabProcessing, [](QDialog* d) {
            click(d, "RemoveTempFilesBtn");
            click(d, "CancelBtn");
        });
    };
    // First pass, with the second instance still running.
    removeAll();
    EXPECT_EQ(names(dir), users);
    EXPECT_EQ(names(dir + "sub"), std::set<std::string>{"Record6.wav"});
    EXPECT_TRUE(hfile::exists(heldDecoded));
    EXPECT_TRUE(hfile::exists(take)) << "a recording is not removed";
    EXPECT_TRUE(hfile::exists(note)) << "nor the note of a take being written elsewhere";
    EXPECT_FALSE(hfile::exists(freeDecoded));
    EXPECT_FALSE(hfile::exists(slowed));
    for (const std::string& t : theirs)
        EXPECT_TRUE(hfile::exists(t)) << "the running instance's " << t;
    // No recording counts as left over while its instance runs.
    EXPECT_TRUE(hfile::findLeftRecordings().empty()) << "nothing is left by a running instance";

    // Killed, the helper cannot clean up, so its folder now belongs to an ended instance.
    second.kill();
    ASSERT_TRUE(second.waitForFinished(-1));
    const std::vector<hfilename> left = hfile::findLeftRecordings();
    ASSERT_EQ(left.size(), 1u);
    // Only the recording is offered, not the decoded file.
    EXPECT_EQ(left[0].str(), theirs[0]);
    // The second pass removes the ended instance's decoded file but keeps its recording.
    removeAll();
    EXPECT_EQ(names(dir), users);
    EXPECT_TRUE(hfile::exists(theirs[0])) << "the ended instance's recording stays";
    EXPECT_FALSE(hfile::exists(theirs[1]));
    EXPECT_TRUE(hfile::exists(heldDecoded));

    // Discarding the left recording takes its folder with it.
    EXPECT_TRUE(hfile::discardLeftRecording(left[0]));
    // The whole folder of the ended instance is gone, not only the file.
    EXPECT_FALSE(QDir(QString::fromStdString(left[0].getDirectory().str())).exists());
    EXPECT_TRUE(hfile::findLeftRecordings().empty());
    EXPECT_TRUE(ui.messages.empty());
}

// With no temporary folder set, Remove All must not clean the current directory, which here holds
// files named like the program's own.
TEST_F(RemoveAllTest, AnUnsetTemporaryFolderCleansNothing)
{
    const std::string dir = ruvo::test::processDir() + "current/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    touch(dir + "Record1.wav");
    touch(dir + "w_a1.wav");
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir)));
    hfile::setTempDir(hfilename());
    run(OptionsManager::TabProcessing, [](QDialog* d) {
        click(d, "RemoveTempFilesBtn");
        click(d, "CancelBtn");
    });
    // The working directory is restored before the checks, so a failing check cannot leave it
    // changed.
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(names(dir), (std::set<std::string>{"Record1.wav", "w_a1.wav"}));
    EXPECT_TRUE(ui.messages.empty());
}

// A calibration through the MIDI output with scripted taps: 16 taps 37 ms
// after their clicks; the track's end is the take-over of the MIDI service.
TEST_F(OptionsFormTest, CalibrationResultGoesIntoTheBoxAndReachesTheOptionsOnlyOnOk)
{
    Data::Options.midiLatency = 12;
    Data::Options.waveLatency = 8;
    TLatencyForm* latency = TLatencyForm::instance();
    std::int64_t position = 0;
    // The scripted position makes tap k report 700·k+37. For k = 1 that is 737, 37 after the click
    // at 700, so every tap measures 37.
    latency->setPositionSource([&position] { return position; });
    // The click file does not exist, so the wave calibration has no track to play.
    latency->setClickFile(ruvo::test::processDir() + "no-such-click.wav");

    // Runs as the nested modal run of the latency dialog, which the calibrate button opens.
    const auto calibrate = [&](QDialog* d) {
        d->show();
        click(d, "StartBtn");
        for (int k = 1; k <= 16; ++k) {
            position = 700 * k + 37;
            QTest::keyClick(d, Qt::Key_A);
        }
        PlayCallback other;
        TNotes nothing;
        // Another player taking the MIDI output ends the calibration track; OK then becomes
        // enabled within 5 seconds.
        MidiOut.Play(other, nothing, true, 100, nullptr);  // takes the service over
        MidiOut.Stop(other);
        EXPECT_TRUE(QTest::qWaitFor([d] { return child<QPushButton>(d, "ButtonOK")->isEnabled(); }, 5000));
        click(d, "ButtonOK");
        const int result = d->result();
        d->hide();
        return result;
    };
    run(OptionsManager::TabMisc, [&](QDialog* d) {
        // Queued inside the options script so that it is the next script when the calibrate button
        // opens the latency dialog.
        ui.modalScripts.push_back(calibrate);
        click(d, "CalibrateMIDIBtn");
        // The measured 37 goes into the box; Cancel keeps it out of the options.
        EXPECT_EQ(child<QSpinBox>(d, "MIDILatencySEdit")->value(), 37);
        // The wave track is missing: an error, and the box keeps its value.
        click(d, "CalibrateWaveBtn");
        EXPECT_EQ(child<QSpinBox>(d, "WaveLatencySEdit")->value(), 8);
        click(d, "CancelBtn");
    });
    EXPECT_EQ(Data::Options.midiLatency, 12);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Calibration Error");
    // Only one latency run took place: the wave calibration failed with a message and opened no
    // dialog.
    EXPECT_EQ(ui.modalRuns, QStringList({"TOptionsForm", "TLatencyForm"}));
    delete LatencyForm;
}

}  // namespace
