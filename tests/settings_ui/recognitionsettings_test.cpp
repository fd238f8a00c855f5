// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition settings dialog, driven through its widgets: every control
// into its parameter and back, the method list, the equalizer block's way
// through the equalizer dialog, presets, the sub-dialogs and the preview.
#include "settings_ui/recognitionsettings.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/print_qt.h"

#include "devices/midiout.h"
#include "foundation/systemfolders.h"
#include "model/filetypes.h"
#include "model/options.h"
#include "platform/midi.h"
#include "settings_ui/drumdetectionform.h"
#include "settings_ui/equalizer.h"
#include "settings_ui/presetframe.h"
#include "settings_ui/veltrinsettingsform.h"
#include "tests/devices/gui/event_loop.h"
#include "tests/support/scripted_ui.h"

namespace {

// A click on the box's indicator, where a person clicks (a wide box's
// middle may lie beyond its text).
void clickBox(QAbstractButton* box)
{
    // The point is in the box's own coordinates: 8 pixels in from the left, half way down.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

using Form = TRecognitionSettings::Form;

// Every test shows the one dialog modally through run(), with a scripted function in place of the
// user; the globals it touches are saved and restored around each test.
class RecognitionSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global settings the dialog edits are copied here and put back in TearDown, so edits
        // made on OK do not reach later tests.
        saved = Data::AlgorithmSettings;
        presetFolder = SystemFolders::getSpecificSettingsFolder(ruvo::filetypes::RecognitionPresetDir).toQString();
        QDir(presetFolder).removeRecursively();
        // The equalizer dialog and module are made before the settings dialog; the tests show the
        // settings dialog taking the equalizer's block when it opens.
        EquaForm = new TEquaForm;
        EqualizerModule.init(nullptr);
        dialog = new TRecognitionSettings;
    }
    void TearDown() override
    {
        // The dialog goes first, then the checks that the Veltrin and drum sub-dialogs left no
        // global behind, then the equalizer objects.
        delete dialog;
        EXPECT_EQ(VeltrinSettingsForm, nullptr);
        EXPECT_EQ(DrumDetectionForm, nullptr);
        EqualizerModule.reset();
        delete EquaForm;
        EquaForm = nullptr;
        Data::AlgorithmSettings = saved;
        QDir(presetFolder).removeRecursively();
    }
    // Queues a run of the settings dialog that lets `act` drive it.
    void script(std::function<void(Form*)> act)
    {
        ui.modalScripts.push_back([act](QDialog* d) {
            // Set to -1 first, so a script that neither confirms nor cancels returns -1, apart
            // from OK's 1 and Cancel's 0.
            d->setResult(-1);
            d->show();
            // The scripted function gets the form behind the dialog, whose widgets it drives.
            act(static_cast<TRecognitionSettings*>(d)->form());
            return d->result();
        });
    }
    int run(std::function<void(Form*)> act)
    {
        script(std::move(act));
        // run's value is what the tests compare with 1 after OK and 0 after Cancel or Escape.
        return dialog->showModal();
    }
    static void ok(Form* f) { QTest::mouseClick(f->OKBtn, Qt::LeftButton); }
    static void cancel(Form* f) { QTest::mouseClick(f->CancelBtn, Qt::LeftButton); }
    static void setSpin(QSpinBox* spin, int value)
    {
        // All the old text is selected so the typed number replaces it, then Tab leaves the box as
        // a person would.
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Tab);
    }
    static void pickRow(QListWidget* list, int row)
    {
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport at
        // its centre.
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void pickIndex(QComboBox* combo, int index)
    {
        // The keyboard, as a person on a closed list: Home, then Down.
        QTest::keyClick(combo, Qt::Key_Home);
        // e.g. pickIndex(combo, 4) presses Home, then Down four times, and lands on the fifth
        // item.
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }

    ruvo::test::ScriptedUi ui;
    TRecognitionSettings* dialog = nullptr;
    halgdat saved;
    QString presetFolder;
};

halgdat customised()
{
    // Sets every parameter the dialog shows to a chosen value, so each control's showing can be
    // checked, plus one it never shows.
    halgdat p;
    p.Pitch_Method = 3;
    p.Pitch_AdvSensors_AutoTune = 1;
    p.Pitch_AdvSensors_BassShift = 33;
    p.Pitch_AdvSensors_Monophonic = 1;
    p.Pitch_AdvSensors_HarmFilter = 1;
    p.Notes_MinDuration = 100;
    p.Notes_MinVelocity = 20;
    p.Notes_Peak_Polyphony = 5;
    p.Notes_SingleTrack = 1;
    p.Notes_VelocityRange = -7;
    p.Tuning_DetectGlobal = 1;
    p.Tuning_DetectGlobalIfLocalUsed = 1;
    p.Tuning_ManualTuning = -12;
    // Key -7 shows as list index 0: the list runs at index key + 7, so index 12 reads 5 sharps and
    // index 14 stores 7.
    p.MIDI_Key = -7;
    p.MIDI_Minor = 1;
    p.MIDI_AutoDetermineKey = 1;
    p.MIDI_MetreUp = 3;
    // MIDI_MetreDown is stored as an index into the lower number's list: 3 shows the item "8", and
    // picking index 4 stores 4.
    p.MIDI_MetreDown = 3;
    p.MIDI_Tempo = 90;
    p.Notes_MusicPatch = 40;
    p.Notes_Method = 1;
    p.Pitch_TimeTick = 7;  // never shown
    return p;
}

}  // namespace

TEST_F(RecognitionSettingsTest, ControlsShowTheParametersWithTheirInversions)
{
    Data::AlgorithmSettings = customised();
    run([](Form* f) {
        // Pitch_Method 3 selects row 2 and stacked page 2; the test only looks, then cancels.
        EXPECT_EQ(f->SPitchMethod->currentRow(), 2);
        EXPECT_EQ(f->AlgSetupWidget->currentIndex(), 2);
        EXPECT_TRUE(f->SAdvSensATune->isChecked());
        EXPECT_EQ(f->SAdvSensBass->value(), 33);
        EXPECT_TRUE(f->SAdvSensMono->isChecked());
        EXPECT_TRUE(f->SAdvSensHarm->isChecked());
        EXPECT_FALSE(f->SAdvSensHarm->isEnabled()) << "monophonic mode disables the harmonic filter";
        EXPECT_EQ(f->SMinDuration->value(), 100);
        EXPECT_EQ(f->SMinVelocity->value(), 20);
        EXPECT_EQ(f->SPeakVoice->value(), 5);
        EXPECT_FALSE(f->SSingleTrack->isChecked()) << "SingleTrack 1 is 'separate' off";
        EXPECT_EQ(f->PBVelocityRange->value(), -7);
        EXPECT_TRUE(f->SDetectGlobalTuning->isChecked());
        EXPECT_TRUE(f->SDetectGlobalTuningIfLocalUsed->isEnabled());
        EXPECT_TRUE(f->SDetectGlobalTuningIfLocalUsed->isChecked());
        EXPECT_EQ(f->TBManualTuning->value(), -12);
        // The label beside the manual tuning slider shows the slider's value as text.
        EXPECT_EQ(f->LGlobalTuning->text(), "-12");
        EXPECT_EQ(f->SMidiKey->currentIndex(), 0);
        EXPECT_EQ(f->SMidiKey->currentText(), "7 flats (Cb/Abm)");
        EXPECT_TRUE(f->SMidiMinor->isChecked());
        EXPECT_FALSE(f->SMidiMajor->isChecked());
        EXPECT_TRUE(f->SAutoDetermineKey->isChecked());
        EXPECT_EQ(f->SMidiMeterU->value(), 3);
        EXPECT_EQ(f->SMidiMeterD->currentText(), "8");
        EXPECT_EQ(f->SMidiTempo->value(), 90);
        EXPECT_EQ(f->SMusicPatch->currentIndex(), 40);
        EXPECT_EQ(f->SMusicPatch->count(), 128);
        EXPECT_EQ(f->SMidiKey->count(), 15);
        EXPECT_EQ(f->SMidiKey->itemText(12), "5 sharps (H/G#m)");
        cancel(f);
    });
}

TEST_F(RecognitionSettingsTest, UserEditsReachTheParametersOnOk)
{
    Data::AlgorithmSettings = customised();
    ASSERT_EQ(run([](Form* f) {
                  // Row 1 flips the stacked page, then row 2 is chosen again so its sensors can be
                  // edited; each box click inverts the loaded setting.
                  pickRow(f->SPitchMethod, 1);
                  EXPECT_EQ(f->AlgSetupWidget->currentIndex(), 1);
                  pickRow(f->SPitchMethod, 2);
                  clickBox(f->SAdvSensATune);
                  // End moves the slider to its maximum, stored as 100.
                  QTest::keyClick(f->SAdvSensBass, Qt::Key_End);
                  clickBox(f->SAdvSensMono);
                  // With monophonic off, the harmonic filter is editable again.
                  EXPECT_TRUE(f->SAdvSensHarm->isEnabled());
                  clickBox(f->SAdvSensHarm);
                  f->TabSettings->setCurrentIndex(1);
                  setSpin(f->SMinDuration, 7);
                  setSpin(f->SMinVelocity, 127);
                  setSpin(f->SPeakVoice, 18);
                  clickBox(f->SSingleTrack);
                  // Home moves the velocity range slider to its minimum, stored as -15.
                  QTest::keyClick(f->PBVelocityRange, Qt::Key_Home);
                  f->TabSettings->setCurrentIndex(2);
                  clickBox(f->SDetectGlobalTuning);
                  // Unchecking global detection disables the dependent box, yet its checked value,
                  // 1, is still stored.
                  EXPECT_FALSE(f->SDetectGlobalTuningIfLocalUsed->isEnabled());
                  QTest::keyClick(f->TBManualTuning, Qt::Key_End);
                  EXPECT_EQ(f->LGlobalTuning->text(), "50");
                  f->TabSettings->setCurrentIndex(3);
                  pickIndex(f->SMidiKey, 14);
                  clickBox(f->SMidiMajor);
                  clickBox(f->SAutoDetermineKey);
                  setSpin(f->SMidiMeterU, 32);
                  pickIndex(f->SMidiMeterD, 4);
                  setSpin(f->SMidiTempo, 250);
                  pickIndex(f->SMusicPatch, 3);
                  ok(f);
              }),
              1);
    const halgdat& g = Data::AlgorithmSettings;
    EXPECT_EQ(int(g.Pitch_Method), 3);
    EXPECT_EQ(int(g.Pitch_AdvSensors_AutoTune), 0);
    EXPECT_EQ(int(g.Pitch_AdvSensors_BassShift), 100);
    EXPECT_EQ(int(g.Pitch_AdvSensors_Monophonic), 0);
    EXPECT_EQ(int(g.Pitch_AdvSensors_HarmFilter), 0);
    EXPECT_EQ(int(g.Notes_MinDuration), 7);
    EXPECT_EQ(int(g.Notes_MinVelocity), 127);
    EXPECT_EQ(int(g.Notes_Peak_Polyphony), 18);
    EXPECT_EQ(int(g.Notes_SingleTrack), 0) << "'separate' on stores 0";
    EXPECT_EQ(int(g.Notes_VelocityRange), -15);
    EXPECT_EQ(int(g.Tuning_DetectGlobal), 0);
    EXPECT_EQ(int(g.Tuning_DetectGlobalIfLocalUsed), 1);
    EXPECT_EQ(int(g.Tuning_ManualTuning), 50);
    EXPECT_EQ(int(g.MIDI_Key), 7);
    EXPECT_EQ(int(g.MIDI_Minor), 0);
    EXPECT_EQ(int(g.MIDI_AutoDetermineKey), 0);
    EXPECT_EQ(int(g.MIDI_MetreUp), 32);
    EXPECT_EQ(int(g.MIDI_MetreDown), 4);
    EXPECT_EQ(int(g.MIDI_Tempo), 250);
    EXPECT_EQ(int(g.Notes_MusicPatch), 3);
    EXPECT_EQ(int(g.Notes_Method), 2) << "always 2 after OK";
    EXPECT_EQ(int(g.Pitch_TimeTick), 7) << "items the dialog does not show are kept";
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RecognitionSettingsTest, MethodRowsAndWhatOkStores)
{
    // Each case gives the method loaded, the row shown and the method OK stores. Rows 0, 1 and 2
    // store 10, 9 and 3; methods 5, 1 and 2 show row 0, so OK stores 10 for them.
    struct Case
    {
        int loaded;
        int row;
        int stored;
    };
    // Method 4 follows a showing with a row selected: it must select none
    // and be kept.
    for (const Case& c : {Case{5, 0, 10}, Case{9, 1, 9}, Case{3, 2, 3}, Case{1, 0, 10}, Case{4, -1, 4},
                          Case{2, 0, 10}}) {
        SCOPED_TRACE(c.loaded);
        Data::AlgorithmSettings.Pitch_Method = c.loaded;
        run([&](Form* f) {
            EXPECT_EQ(f->SPitchMethod->currentRow(), c.row);
            EXPECT_EQ(f->SPitchMethod->selectedItems().size(), c.row < 0 ? 0 : 1);
            // Every method's name shows whole, without a scroll bar.
            EXPECT_GE(f->SPitchMethod->viewport()->width(), f->SPitchMethod->sizeHintForColumn(0));
            ok(f);
        });
        EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Method), c.stored);
    }
}

TEST_F(RecognitionSettingsTest, DefaultAndCancelRules)
{
    Data::AlgorithmSettings = customised();
    // Default then Escape: the dialog returns 0 and every item of the global settings is
    // unchanged.
    const std::string before = Data::AlgorithmSettings.toXMLString();
    EXPECT_EQ(run([](Form* f) {
                  QTest::mouseClick(f->DefaultBtn, Qt::LeftButton);
                  EXPECT_EQ(f->SMinDuration->value(), 40);
                  QTest::keyClick(f->SMinDuration, Qt::Key_Escape);
              }),
              0);
    EXPECT_EQ(Data::AlgorithmSettings.toXMLString(), before);

    // The equalizer block is changed first to show that Default resets it too.
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[0] = 10;
    EXPECT_EQ(run([](Form* f) {
                  QTest::mouseClick(f->DefaultBtn, Qt::LeftButton);
                  ok(f);
              }),
              1);
    // The expected set is a fresh halgdat with the method of row 0 and the Notes_Method that OK
    // always stores.
    halgdat defaults;
    defaults.Pitch_Method = 10;  // the Veltrin row
    defaults.Notes_Method = 2;
    EXPECT_EQ(Data::AlgorithmSettings.toXMLString(), defaults.toXMLString());
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[0], 1000) << "the default equalizer block";
}

TEST_F(RecognitionSettingsTest, EqualizerShowsTheDialogsBlockAndOnlyOkMakesItGlobal)
{
    // The global and the equalizer's own block differ, 400 and 600, so the test can tell which one
    // the dialog starts from.
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[5] = 400;
    EquaForm->working.pitchCoefficients[5] = 600;  // edited on its own since
    const auto editInEqualizer = [this] {
        // The scripted equalizer run shows nothing; it edits the equalizer's working block, marks
        // it changed and returns Accepted.
        ui.modalScripts.push_back([](QDialog* d) {
            auto* eq = static_cast<TEquaForm*>(d);
            eq->working.pitchCoefficients[5] = 50;
            eq->changed = true;
            return int(QDialog::Accepted);
        });
    };
    run([&](Form* f) {
        EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[5], 600)
            << "opening took the equalizer's block";
        EXPECT_EQ(dialog->workingParameters().Equalizer.pitchCoefficients[5], 600);
        // A name is typed so the blanking on an accepted equalizer change can be seen.
        dialog->form()->PresetsCBox->setEditText("Named");
        editInEqualizer();
        QTest::mouseClick(f->BShowEqualizer, Qt::LeftButton);
        EXPECT_EQ(f->PresetsCBox->currentText(), "") << "an accepted equalizer change blanks the name";
        EXPECT_EQ(EquaForm->working.pitchCoefficients[5], 50);
        EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[5], 600) << "global unchanged while open";
        cancel(f);
    });
    // After Cancel the equalizer shows the global block, 600, and the edit to 50 is dropped.
    EXPECT_EQ(EquaForm->working.pitchCoefficients[5], 600) << "Cancel shows the global block again";
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[5], 600);

    run([&](Form* f) {
        // The same edit, but OK copies the shown block into the global settings.
        editInEqualizer();
        QTest::mouseClick(f->BShowEqualizer, Qt::LeftButton);
        ok(f);
    });
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[5], 50) << "OK makes the shown block global";
    EXPECT_EQ(EquaForm->working.pitchCoefficients[5], 50);
}

TEST_F(RecognitionSettingsTest, PresetsCarryTheEqualizerBlockAndTheNameFollowsChanges)
{
    // A preset whose min duration and one equalizer coefficient are set, written straight into the
    // preset folder and listed by a refresh.
    halgdat preset;
    preset.Notes_MinDuration = 300;
    preset.Equalizer.pitchCoefficients[3] = 200;
    preset.writeToXMLFile(hfilename::fromQString(presetFolder + "Mine.rvset"));
    dialog->presetFrame()->RefreshPresetsList(QString());
    const std::string before = Data::AlgorithmSettings.toXMLString();
    run([&](Form* f) {
        f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Mine"));
        // Loading sets the control to 300 and shows the preset's block in the equalizer while the
        // globals stay as they were.
        EXPECT_EQ(f->SMinDuration->value(), 300);
        EXPECT_EQ(f->PresetsCBox->currentText(), "Mine") << "the load's own control changes keep the name";
        EXPECT_EQ(EquaForm->working.pitchCoefficients[3], 200) << "the equalizer shows the preset's block";
        EXPECT_EQ(Data::AlgorithmSettings.toXMLString(), before);
        // One step up makes 301, and this edit by hand blanks the name.
        QTest::keyClick(f->SMinDuration, Qt::Key_Up);
        EXPECT_EQ(f->PresetsCBox->currentText(), "");

        // Add stores the controls and the equalizer's block first.
        EquaForm->working.pitchCoefficients[4] = 700;
        f->PresetsCBox->setEditText("Saved");
        // The name "Saved" is taken from the box; 301, the loaded 200 and the equalizer's 700 all
        // land in the file though the dialog is then cancelled.
        QTest::mouseClick(f->AddPresetBtn, Qt::LeftButton);
        cancel(f);
    });
    halgdat written;
    written.readFromXMLFile(hfilename::fromQString(presetFolder + "Saved.rvset"));
    EXPECT_EQ(int(written.Notes_MinDuration), 301);
    EXPECT_EQ(written.Equalizer.pitchCoefficients[3], 200);
    EXPECT_EQ(written.Equalizer.pitchCoefficients[4], 700);
    // Cancel leaves the global settings as before, despite a preset load and an Add.
    EXPECT_EQ(Data::AlgorithmSettings.toXMLString(), before);

    // Opening on parameters that differ from the shown preset blanks it.
    run([](Form* f) {
        // Loading Mine and cancelling leaves the globals unlike Mine, so the next opening shows a
        // blank name.
        f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Mine"));
        cancel(f);
    });
    run([](Form* f) {
        EXPECT_EQ(f->PresetsCBox->currentText(), "");
        cancel(f);
    });
}

// Preset files put into the folder are listed when the dialog opens; a
// damaged one chosen from the list is refused, and the box goes back to the
// preset whose settings stay.
TEST_F(RecognitionSettingsTest, PresetsAreReadAtOpeningAndARefusedOneLeavesTheNameOfTheSettings)
{
    // The first opening comes before any file exists, so Mine is absent.
    run([](Form* f) {
        EXPECT_EQ(f->PresetsCBox->findText("Mine"), -1);
        cancel(f);
    });
    halgdat preset;
    preset.Notes_MinDuration = 300;
    preset.writeToXMLFile(hfilename::fromQString(presetFolder + "Mine.rvset"));
    QFile damaged(presetFolder + "Broken.rvset");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Text cut inside an attribute value, so the file cannot be read as XML.
    damaged.write("<halgdat><Item Name=\"Notes.MinDuration\" Value=");
    damaged.close();
    run([&](Form* f) {
        ASSERT_NE(f->PresetsCBox->findText("Mine"), -1) << "listed when the dialog opens";
        ASSERT_NE(f->PresetsCBox->findText("Broken"), -1);
        f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Mine"));
        // Choosing Broken after Mine brings one error message; the controls keep Mine's 300 and
        // the box returns to Mine.
        f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Broken"));
        EXPECT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(f->SMinDuration->value(), 300);
        EXPECT_EQ(f->PresetsCBox->currentText(), "Mine");
        cancel(f);
    });
}

// An exported preset cut after its first 700 bytes (a copy that stopped) is
// refused on Import with a message naming the file: the dialog goes on
// showing what it showed, and nothing new lands among the presets. The
// whole file imports.
TEST_F(RecognitionSettingsTest, ACutPresetIsRefusedOnImportAndNothingIsWritten)
{
    // TMPDIR if set, else Qt's temporary path, so the outside folder follows the environment.
    const QString outside = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath("cut-presets");
    QDir(outside).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString exported = outside + "/Advanced.rvset";
    const QString cut = outside + "/Advanced cut.rvset";
    // Exporting customised settings gives a file of known values to cut and to import.
    Data::AlgorithmSettings = customised();
    run([&](Form* f) {
        ui.fileAnswers.push_back({exported});
        QTest::mouseClick(f->ExportPresetBtn, Qt::LeftButton);
        cancel(f);
    });
    QFile whole(exported);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The file must be longer than 700 bytes, or the cut copy would be the whole file.
    ASSERT_GT(bytes.size(), 700);
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(bytes.left(700));
    part.close();

    // The globals go back to defaults and the preset folder's listing is taken, so the failed
    // import can be shown to change neither.
    Data::AlgorithmSettings = halgdat();
    const QStringList presetsBefore = QDir(presetFolder).entryList(QDir::Files, QDir::Name);
    int defaultRow = -1;
    run([&](Form* f) {
        defaultRow = f->SPitchMethod->currentRow();
        ui.fileAnswers.push_back({cut});
        QTest::mouseClick(f->ImportPresetBtn, Qt::LeftButton);
        EXPECT_EQ(f->SPitchMethod->currentRow(), defaultRow);
        EXPECT_EQ(f->SMinDuration->value(), int(halgdat().Notes_MinDuration));
        EXPECT_EQ(f->PresetsCBox->currentText(), "");
        cancel(f);
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error loading preset");
    // The message names the cut file by its full path.
    EXPECT_EQ(ui.messages[0].text, cut + " is damaged");
    EXPECT_EQ(QDir(presetFolder).entryList(QDir::Files, QDir::Name), presetsBefore);

    run([&](Form* f) {
        ui.fileAnswers.push_back({exported});
        QTest::mouseClick(f->ImportPresetBtn, Qt::LeftButton);
        // The whole file imports: method row Advanced Sensors, min duration 100 from customised,
        // the name from the file's base name, and a copy in the preset folder, with no further
        // message.
        EXPECT_EQ(f->SPitchMethod->item(f->SPitchMethod->currentRow())->text(), "Advanced Sensors");
        EXPECT_NE(f->SPitchMethod->currentRow(), defaultRow);
        EXPECT_EQ(f->SMinDuration->value(), 100);
        EXPECT_EQ(f->PresetsCBox->currentText(), "Advanced");
        cancel(f);
    });
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(QFile::exists(presetFolder + "Advanced.rvset"));
    QDir(outside).removeRecursively();
}

TEST_F(RecognitionSettingsTest, AlgorithmDialogsEditTheWorkingCopy)
{
    // Method 10 selects row 0, whose double click opens the Veltrin sub-dialog scripted just
    // below.
    Data::AlgorithmSettings.Pitch_Method = 10;
    run([this](Form* f) {
        ui.modalScripts.push_back([](QDialog* d) {
            auto* form = static_cast<TVeltrinSettingsForm*>(d)->form();
            QTest::keyClick(form->SensitivityTBar, Qt::Key_End);
            QTest::mouseClick(form->OKBtn, Qt::LeftButton);
            return d->result();
        });
        // A name is typed so the test can see the sub-dialog's accepted change blank it.
        f->PresetsCBox->setEditText("Named");
        // A single click selects row 0 before the double click on the same point.
        const QRect r = f->SPitchMethod->visualItemRect(f->SPitchMethod->item(0));
        QTest::mouseClick(f->SPitchMethod->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(f->SPitchMethod->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(f->PresetsCBox->currentText(), "");
        EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Veltrin_Sensitivity), 50) << "global unchanged while open";

        // Row 1 is chosen before the drum setup button is clicked; its sub-dialog flips one box
        // and confirms.
        pickRow(f->SPitchMethod, 1);
        ui.modalScripts.push_back([](QDialog* d) {
            auto* form = static_cast<TDrumDetectionForm*>(d)->form();
            clickBox(form->DiffVelocityCBox);
            QTest::mouseClick(form->OKBtn, Qt::LeftButton);
            return d->result();
        });
        QTest::mouseClick(f->SetupDrumsBtn, Qt::LeftButton);
        ok(f);
    });
    // The sub-dialogs ran once each in this order, and OK carried both edits and row 1's method,
    // 9, into the global settings.
    EXPECT_EQ(ui.modalRuns, (QStringList{"TRecognitionSettings", "TVeltrinSettingsForm", "TDrumDetectionForm"}));
    EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Veltrin_Sensitivity), 100);
    EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Drums_DiffVelocity), 0);
    EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Method), 9);
}

TEST_F(RecognitionSettingsTest, PagesAndFormTexts)
{
    // These scripts only check the shown page and press no button.
    script([](Form* f) { EXPECT_EQ(f->TabSettings->currentWidget(), f->TabMIDI); });
    // An explicit tab opens the dialog on that page; without one the page of the last showing
    // stays.
    dialog->showModal(TRecognitionSettings::TabMIDI);
    script([](Form* f) { EXPECT_EQ(f->TabSettings->currentWidget(), f->TabTuning); });
    dialog->showModal(TRecognitionSettings::TabTuning);
    script([](Form* f) { EXPECT_EQ(f->TabSettings->currentWidget(), f->TabTuning) << "kept between showings"; });
    dialog->showModal();
    const Form* f = dialog->form();
    EXPECT_EQ(dialog->windowTitle(), "Recognition Settings");
    EXPECT_EQ(dialog->property("HelpContext").toString(), "recsettings_main");
    EXPECT_EQ(f->TabSettings->tabText(2), "Tuning");
    EXPECT_EQ(f->TabSettings->tabText(3), "MIDI Options");
    EXPECT_EQ(f->SDetectGlobalTuningIfLocalUsed->text(), "Autodetect Global Tuning even if algorithm ignores it");
    EXPECT_EQ(f->TempoLbl->text(), "Quarters per minute");
    EXPECT_EQ(f->MeterLbl->text(), "Meter  =");
    EXPECT_EQ(f->SPitchMethod->item(2)->text(), "Advanced Sensors");
    EXPECT_FALSE(f->AddPresetBtn->autoDefault());
    EXPECT_TRUE(f->OKBtn->isDefault());
}

TEST_F(RecognitionSettingsTest, PlaySendsTheChosenInstrumentOnChannelOne)
{
    // Earlier recorded MIDI messages are cleared so the first three recorded are this test's.
    pal::midi::clearRecordedMessages();
    const Data::TOptions savedOptions = Data::Options;
    // The options name an output device for the play button; the old options are put back at the
    // end.
    Data::Options.midiOutputDevice = "Virtual MIDI Out 2";
    run([](Form* f) {
        f->TabSettings->setCurrentIndex(3);
        pickIndex(f->SMusicPatch, 40);
        QTest::mouseClick(f->GMPatchPlayBtn, Qt::LeftButton);
        cancel(f);
    });
    using Bytes = std::vector<std::uint8_t>;
    // Copies each recorded message's bytes with its host time in nanoseconds.
    auto sent = [] {
        std::vector<std::pair<Bytes, std::uint64_t>> out;
        for (const auto& m : pal::midi::recordedMessages())
            out.emplace_back(m.bytes, m.hostNanos);
        return out;
    };
    // Waits up to 6000 ms for three messages, since the note off follows the note on by about a
    // second.
    ASSERT_TRUE(ruvo::test::runUntil([&] { return sent().size() >= 3; }, 6000));
    const auto messages = sent();
    // In MIDI, 0xC0, 0x90 and 0x80 are program change, note on and note off on channel one: patch
    // 40, then note 48 at velocity 127 and its release.
    EXPECT_EQ(messages[0].first, (Bytes{0xC0, 40}));
    EXPECT_EQ(messages[1].first, (Bytes{0x90, 48, 127}));
    EXPECT_EQ(messages[2].first, (Bytes{0x80, 48, 0}));
    // Nanoseconds between note on and note off, over 1e6 for milliseconds, e.g. 1000000000 ns
    // gives 1000 ms, inside the 950 to 4000 window.
    const double ms = double(messages[2].second - messages[1].second) / 1e6;
    EXPECT_GT(ms, 950.0) << "the note lasts one second";
    EXPECT_LT(ms, 4000.0);
    EXPECT_TRUE(ui.messages.empty());
    Data::Options = savedOptions;
}

TEST_F(RecognitionSettingsTest, PlayFailureIsShownInAnErrorBox)
{
    auto body = [this] {
        // The body runs in the death test's child process, so shutting MIDI output down there
        // leaves the parent's output working for later tests.
        NMidiOut::Shutdown();
        run([](Form* f) {
            QTest::mouseClick(f->GMPatchPlayBtn, Qt::LeftButton);
            cancel(f);
        });
        // _Exit ends the child at once without destructors; code 0 only when exactly one message
        // titled Error was shown.
        std::_Exit(ui.messages.size() == 1 && ui.messages[0].title == "Error" ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

// A number out of a field's range, typed on its page and left there for
// another page: OK shows the field's page with the number selected and the
// keys in it, then refuses it over that page with the range named, and
// takes the next number typed.
TEST_F(RecognitionSettingsTest, OkRefusesANumberOutOfRangeOnAnyPage)
{
    struct Case
    {
        // Pointer to the spin box in the form, the text typed, the expected message, pointer to
        // the parameter, and a valid number typed after the refusal.
        QSpinBox* Form::*box;
        const char* refused;
        const char* message;
        TDataItem halgdat::*kept;
        int good;
    };
    const Case cases[] = {
        {&Form::SMinDuration, "5", "Enter a whole number from 7 to 2000.", &halgdat::Notes_MinDuration, 9},
        {&Form::SMinVelocity, "1270", "Enter a whole number from 1 to 127.", &halgdat::Notes_MinVelocity, 64},
        {&Form::SPeakVoice, "180", "Enter a whole number from 1 to 18.", &halgdat::Notes_Peak_Polyphony, 3},
        {&Form::SMidiMeterU, "0", "Enter a whole number from 1 to 32.", &halgdat::MIDI_MetreUp, 6},
        {&Form::SMidiTempo, "300", "Enter a whole number from 30 to 250.", &halgdat::MIDI_Tempo, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        ui.messages.clear();
        Data::AlgorithmSettings = halgdat();
        bool stayedOpen = false;
        ASSERT_EQ(run([&](Form* f) {
                      QSpinBox* box = f->*c.box;
                      int page = 0;
                      // Finds the tab page holding the box, so each case works wherever its field
                      // sits.
                      while (!f->TabSettings->widget(page)->isAncestorOf(box))
                          ++page;
                      f->TabSettings->setCurrentIndex(page);
                      // Keys reach a widget only in an active window.
                      ASSERT_TRUE(ruvo::test::waitUntilActive(box->window()));
                      box->setFocus(Qt::TabFocusReason);
                      ASSERT_EQ(QApplication::focusWidget(), box);
                      box->selectAll();
                      QTest::keyClicks(QApplication::focusWidget(), c.refused);
                      auto* tabs = f->TabSettings->findChild<QTabBar*>();
                      // Clicks another tab, the first or the second if the box is on the first, so
                      // the box's page is hidden when OK is pressed.
                      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page == 0 ? 1 : 0).center());
                      ASSERT_NE(f->TabSettings->currentIndex(), page);
                      // What the person sees while the message is up.
                      int pageUnderMessage = -1;
                      QWidget* keysUnderMessage = nullptr;
                      // setMessageHandler returns the previous handler; the new one records the
                      // page and focus widget when the message shows, then hands the request on
                      // through scripted, captured by reference and first called after the
                      // assignment is complete.
                      const ui::MessageHandler scripted =
                          ui::setMessageHandler([&](const ui::MessageRequest& request) {
                              pageUnderMessage = f->TabSettings->currentIndex();
                              keysUnderMessage = QApplication::focusWidget();
                              return scripted(request);
                          });
                      ok(f);
                      // Restores the scripted handler so later cases record messages as before.
                      ui::setMessageHandler(scripted);
                      EXPECT_EQ(pageUnderMessage, page) << "the box's page is shown under the message";
                      EXPECT_EQ(keysUnderMessage, box) << "the box has the keys under the message";
                      stayedOpen = f->OKBtn->isVisible();
                      EXPECT_EQ(f->TabSettings->currentIndex(), page);
                      // The refused text is left selected, so typing replaces it.
                      EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), c.refused);
                      // The person types on where the refusal left the keys.
                      ASSERT_EQ(QApplication::focusWidget(), box) << "back in the box";
                      QTest::keyClicks(QApplication::focusWidget(), QString::number(c.good));
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                      ok(f);
                  }),
                  1);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        // The good number, not the refused one, is stored after the second OK.
        EXPECT_EQ(int(Data::AlgorithmSettings.*c.kept), c.good);
    }
}
