// SPDX-License-Identifier: GPL-3.0-or-later
// The drum detection dialog, driven through its widgets; Play through the
// virtual MIDI backend.
#include "settings_ui/drumdetectionform.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/print_qt.h"

#include "devices/midiout.h"
#include "model/names.h"
#include "model/options.h"
#include "platform/midi.h"
#include "tests/devices/gui/event_loop.h"
#include "tests/support/scripted_ui.h"

namespace {

// A click on the box's indicator, where a person clicks (a wide box's
// middle may lie beyond its text).
void clickBox(QAbstractButton* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

using Form = TDrumDetectionForm::Form;

// Each test owns one scripted UI and one dialog. edit() queues a modal script and then opens the
// dialog on the given parameters, so every act runs while the dialog is shown modally.
class DrumFormTest : public ::testing::Test
{
protected:
    // The script returns whatever result the act leaves behind. The result is set to -1 first, so
    // that only the act's own clicks on OK or Cancel change it. edit() returns what editParameters
    // makes of that result.
    bool edit(halgdat& p, std::function<void(Form*)> act)
    {
        ui.modalScripts.push_back([act](QDialog* d) {
            d->setResult(-1);
            d->show();
            act(static_cast<TDrumDetectionForm*>(d)->form());
            return d->result();
        });
        return dialog.editParameters(&p);
    }
    // Reaches the row by Down key presses from row 0, so the change arrives through the combo's
    // keyboard handling rather than through a direct setCurrentIndex to the row.
    static void setKey(QComboBox* combo, int row)
    {
        combo->setFocus();
        combo->setCurrentIndex(0);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    // Types the value over the selected text, and the Tab moves the focus away, so the spin box
    // commits it the way a person's edit would.
    static void setSpin(QSpinBox* spin, int value)
    {
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Tab);
    }
    ruvo::test::ScriptedUi ui;
    TDrumDetectionForm dialog;
};

}  // namespace

TEST_F(DrumFormTest, DefaultsAreShownOnOpening)
{
    halgdat p;
    edit(p, [](Form* f) {
        EXPECT_TRUE(f->DiffInstrumentsCBox->isChecked());
        EXPECT_FALSE(f->DiffVelocityCBox->isChecked());
        EXPECT_EQ(f->SensitivityTBar->value(), 50);
        EXPECT_EQ(f->SensitivityLbl->text(), "50%");
        EXPECT_EQ(f->LowPitchKeyCBox->currentText(), "G#");
        EXPECT_EQ(f->LowPitchOctaveSEdit->value(), 2);
        EXPECT_EQ(f->HighPitchKeyCBox->currentText(), "C");
        EXPECT_EQ(f->HighPitchOctaveSEdit->value(), 6);
        EXPECT_TRUE(f->LowPitchCBox->isChecked());
        EXPECT_TRUE(f->MediumPitchCBox->isChecked());
        EXPECT_TRUE(f->HighPitchCBox->isChecked());
        EXPECT_EQ(f->MediumPitchInstrumentCBox->currentText(), "38 Acoustic Snare");
        EXPECT_EQ(f->LowPitchInstrumentCBox->count(), 47);
        // The default low margin 32 is G# (index 8) in octave 2: 8 + 2 * 12 = 32. The high margin
        // 72 is C in octave 6.
        EXPECT_EQ(f->RangeLowLbl->text(), "G#-2");
        EXPECT_EQ(f->RangeHighLbl->text(), "C-6");
        EXPECT_FALSE(f->RangePanel->isHidden());
    });
    // The designed size, or more where the layout needs it.
    EXPECT_EQ(dialog.size(), QSize(555, 528).expandedTo(dialog.layout()->totalMinimumSize()));
    EXPECT_EQ(dialog.windowTitle(), "Drum Detection");
    EXPECT_EQ(dialog.property("HelpContext").toString(), "recsettings_drumdetection");
}

// The key lists name the notes as the note naming says when the dialog
// opens, also after a change of naming since it was made.
TEST_F(DrumFormTest, KeyListsFollowTheNoteNamingOfTheOpening)
{
    for (const bool useH : {false, true}) {
        SCOPED_TRACE(useH);
        // Changed after the fixture made the dialog, so the key lists have to be refilled when
        // edit() opens it.
        setUseNoteforSi(useH);
        halgdat p;
        // 71 = 11 + 5 * 12: the key at index 11 in octave 5, which is the one name that differs
        // between the two namings.
        p.Pitch_Drums_HighMarginKey = 71;
        edit(p, [useH](Form* f) {
            EXPECT_EQ(f->HighPitchKeyCBox->itemText(10), useH ? "B" : "A#");
            EXPECT_EQ(f->LowPitchKeyCBox->itemText(11), useH ? "H" : "B");
            EXPECT_EQ(f->HighPitchKeyCBox->currentText(), useH ? "H" : "B");
            EXPECT_EQ(f->RangeHighLbl->text(), useH ? "H-5" : "B-5");
            // Closes this showing, so the next pass through the loop starts a fresh modal run.
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        });
    }
}

TEST_F(DrumFormTest, EveryControlReachesItsItemOnOk)
{
    halgdat p;
    ASSERT_TRUE(edit(p, [](Form* f) {
        clickBox(f->DiffVelocityCBox);  // ignore velocities
        // PageDown moves the slider down by its page step, from 50 to 40.
        QTest::keyClick(f->SensitivityTBar, Qt::Key_PageDown);
        EXPECT_EQ(f->SensitivityLbl->text(), "40%");
        setKey(f->LowPitchInstrumentCBox, 0);
        setSpin(f->LowBoostSEdit, -80);
        setKey(f->MediumPitchInstrumentCBox, 5);
        setSpin(f->MediumBoostSEdit, 12);
        clickBox(f->HighPitchCBox);  // off
        // Unchecking a class disables its instrument list.
        EXPECT_FALSE(f->HighPitchInstrumentCBox->isEnabled());
        // The boost can still be edited while the class is off, and OK stores it all the same.
        setSpin(f->HighBoostSEdit, 80);
        setKey(f->LowPitchKeyCBox, 4);       // E
        setSpin(f->LowPitchOctaveSEdit, 1);  // 16
        setKey(f->HighPitchKeyCBox, 9);      // A
        setSpin(f->HighPitchOctaveSEdit, 5); // 69
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    }));
    // DiffInstruments and Low_Detect keep their defaults because no act touched them; DiffVelocity
    // is 0 from the single click.
    EXPECT_EQ(int(p.Pitch_Drums_DiffInstruments), 1);
    EXPECT_EQ(int(p.Pitch_Drums_DiffVelocity), 0);
    EXPECT_EQ(int(p.Pitch_Drums_Sensitivity), 40);
    EXPECT_EQ(int(p.Pitch_Drums_Low_Detect), 1);
    EXPECT_EQ(int(p.Pitch_Drums_Low_Instrument), 0);
    EXPECT_EQ(int(p.Pitch_Drums_Low_Boost), -80);
    EXPECT_EQ(int(p.Pitch_Drums_Medium_Instrument), 5);
    EXPECT_EQ(int(p.Pitch_Drums_Medium_Boost), 12);
    EXPECT_EQ(int(p.Pitch_Drums_High_Detect), 0);
    EXPECT_EQ(int(p.Pitch_Drums_High_Boost), 80);
    EXPECT_EQ(int(p.Pitch_Drums_LowMarginKey), 16);
    EXPECT_EQ(int(p.Pitch_Drums_HighMarginKey), 69);
    // A valid OK shows no message box.
    EXPECT_TRUE(ui.messages.empty());

    // ...and back into the controls on the next opening.
    edit(p, [](Form* f) {
        EXPECT_TRUE(f->DiffVelocityCBox->isChecked());
        EXPECT_FALSE(f->HighPitchCBox->isChecked());
        EXPECT_EQ(f->MediumPitchInstrumentCBox->currentIndex(), 5);
        EXPECT_EQ(f->RangeLowLbl->text(), "E-1");
        EXPECT_EQ(f->RangeHighLbl->text(), "A-5");
    });
}

TEST_F(DrumFormTest, MarginsPushEachOtherAlong)
{
    halgdat p;
    edit(p, [this](Form* f) {
        // C#6 = 1 + 6 * 12 = 73. That lies above the default high margin of 72 (C6), so the high
        // margin is pushed up to 73 as well and takes the low margin's key.
        setKey(f->LowPitchKeyCBox, 1);  // C#
        setSpin(f->LowPitchOctaveSEdit, 6);
        EXPECT_EQ(dialog.getLowMargin(), 73);
        EXPECT_EQ(dialog.getHighMargin(), 73);
        EXPECT_EQ(f->HighPitchKeyCBox->currentText(), "C#");
        // Equal margins leave both range labels empty.
        EXPECT_EQ(f->RangeLowLbl->text(), "");
        EXPECT_EQ(f->RangeHighLbl->text(), "");
        // The high margin now falls below the low one, so the low margin follows it down to 1 and
        // its octave box shows 0.
        setSpin(f->HighPitchOctaveSEdit, 0);  // C#0 = 1
        EXPECT_EQ(dialog.getHighMargin(), 1);
        EXPECT_EQ(dialog.getLowMargin(), 1);
        EXPECT_EQ(f->LowPitchOctaveSEdit->value(), 0);
    });
}

TEST_F(DrumFormTest, NothingToDetectKeepsTheDialogOpenAndTheTargetUnchanged)
{
    // In the table, medium detection with equal margins is refused and with distinct margins is
    // accepted, and the low class alone is accepted even with equal margins. Without
    // differentiation the dialog checks the medium class itself, whatever the act set.
    struct Case
    {
        const char* what;
        bool diff, low, medium, high, equalMargins, valid;
    };
    const Case cases[] = {
        {"only medium, equal margins", true, false, true, false, true, false},
        {"only medium, distinct margins", true, false, true, false, false, true},
        {"no differentiation, equal margins", false, true, false, true, true, false},
        {"no differentiation, distinct margins (medium forced on)", false, false, false, false, false, true},
        {"low only, equal margins", true, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        halgdat p;
        p.Pitch_Drums_Sensitivity = 77;  // a marker that only OK overwrites
        ui.messages.clear();
        const bool accepted = edit(p, [&](Form* f) {
            auto set = [](QCheckBox* box, bool on) {
                if (box->isChecked() != on)
                    clickBox(box);
            };
            set(f->LowPitchCBox, c.low);
            set(f->MediumPitchCBox, c.medium);
            set(f->HighPitchCBox, c.high);
            set(f->DiffInstrumentsCBox, c.diff);
            // Moves the high margin down onto the default low margin, G# in octave 2, so the two
            // margins become equal.
            if (c.equalMargins) {
                setKey(f->HighPitchKeyCBox, 8);
                setSpin(f->HighPitchOctaveSEdit, 2);  // 32, the low margin
            }
            // Home sets the sensitivity to 0, so an accepted OK shows up as the marker 77 turning
            // into 0.
            QTest::keyClick(f->SensitivityTBar, Qt::Key_Home);
            QTest::mouseClick(f->OKBtn, Qt::LeftButton);
            // With differentiation off, the medium box is checked after OK no matter what the act
            // set.
            if (!c.diff) {
                EXPECT_TRUE(f->MediumPitchCBox->isChecked());
            }
        });
        // An accepted OK closes the dialog; a refused one keeps it open, and the script's result
        // stays as the act left it.
        EXPECT_EQ(accepted, c.valid);
        if (c.valid) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(int(p.Pitch_Drums_Sensitivity), 0);
        } else {
            // Exactly one error box for each refused OK.
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].title, "Error");
            EXPECT_EQ(ui.messages[0].text, "Nothing to detect!");
            EXPECT_EQ(int(p.Pitch_Drums_Sensitivity), 77);
        }
    }
}

TEST_F(DrumFormTest, DifferentiationSwitchesTheClassControls)
{
    halgdat p;
    p.Pitch_Drums_DiffInstruments = 0;
    p.Pitch_Drums_Medium_Detect = 0;
    edit(p, [](Form* f) {
        EXPECT_FALSE(f->DiffInstrumentsCBox->isChecked());
        EXPECT_FALSE(f->LowPitchCBox->isEnabled());
        EXPECT_FALSE(f->HighPitchCBox->isEnabled());
        EXPECT_FALSE(f->LowPitchInstrumentCBox->isEnabled());
        EXPECT_TRUE(f->RangePanel->isHidden());
        // One click brings back the low and high classes and their instrument lists, and shows the
        // range panel.
        clickBox(f->DiffInstrumentsCBox);
        EXPECT_TRUE(f->LowPitchCBox->isEnabled());
        EXPECT_TRUE(f->LowPitchInstrumentCBox->isEnabled());
        EXPECT_FALSE(f->RangePanel->isHidden());
    });
}

TEST_F(DrumFormTest, ReopeningWithoutDifferentiationDisablesTheOuterClasses)
{
    halgdat first;
    first.Pitch_Drums_Low_Detect = 0;
    first.Pitch_Drums_High_Detect = 0;
    // Opens with low and high unchecked and cancels; the dialog object keeps those states for the
    // next showing.
    edit(first, [](Form* f) { QTest::mouseClick(f->CancelBtn, Qt::LeftButton); });
    halgdat second;
    second.Pitch_Drums_DiffInstruments = 0;
    // The second opening must load these parameters, in which low detection keeps its default of
    // on, rather than show what the dialog still held. Without differentiation, only the medium
    // instrument list stays enabled.
    edit(second, [](Form* f) {
        EXPECT_TRUE(f->LowPitchCBox->isChecked());
        EXPECT_FALSE(f->LowPitchCBox->isEnabled());
        EXPECT_FALSE(f->LowPitchInstrumentCBox->isEnabled());
        EXPECT_FALSE(f->HighPitchCBox->isEnabled());
        EXPECT_FALSE(f->HighPitchInstrumentCBox->isEnabled());
        EXPECT_TRUE(f->MediumPitchInstrumentCBox->isEnabled());
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    });
}

TEST_F(DrumFormTest, DefaultThenCancelChangesNothingDefaultThenOkRestoresDefaults)
{
    halgdat p;
    // Both values differ from the defaults, so it is visible below whether Default reached the
    // target.
    p.Pitch_Drums_High_Boost = -5;
    p.Pitch_Drums_LowMarginKey = 10;
    EXPECT_FALSE(edit(p, [](Form* f) {
        QTest::mouseClick(f->DefaultBtn, Qt::LeftButton);
        // Default changes only the controls; Cancel must then leave the target at -5.
        EXPECT_EQ(f->HighBoostSEdit->value(), 30);
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(int(p.Pitch_Drums_High_Boost), -5);
    EXPECT_TRUE(edit(p, [](Form* f) {
        QTest::mouseClick(f->DefaultBtn, Qt::LeftButton);
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(int(p.Pitch_Drums_High_Boost), 30);
    // 32 is the default low margin, G#2.
    EXPECT_EQ(int(p.Pitch_Drums_LowMarginKey), 32);
}

TEST_F(DrumFormTest, PlaySoundsTheRowsDrumOnChannelTen)
{
    pal::midi::clearRecordedMessages();
    // Restored at the end, so the choice of MIDI output does not carry over into other tests.
    const Data::TOptions saved = Data::Options;
    Data::Options.midiOutputDevice = "Virtual MIDI Out 2";
    halgdat p;
    edit(p, [](Form* f) { QTest::mouseClick(f->MediumPlayBtn, Qt::LeftButton); });
    using Bytes = std::vector<std::uint8_t>;
    // (status & 0xE0) == 0x80 keeps the status bytes from 0x80 to 0x9F, which are the note-off and
    // note-on messages on any channel.
    auto noteMessages = [] {
        std::vector<Bytes> out;
        for (const auto& m : pal::midi::recordedMessages())
            if ((m.bytes[0] & 0xE0) == 0x80)
                out.push_back(m.bytes);
        return out;
    };
    // Playing goes through the event loop, so the test waits up to 5000 ms for both messages to be
    // recorded.
    ASSERT_TRUE(ruvo::test::runUntil([&] { return noteMessages().size() >= 2; }, 5000));
    // 0x99 is a note-on on channel 10 (0x90 + 9) and 0x89 the matching note-off. Note 38 is the
    // medium class's default instrument, listed as 38 Acoustic Snare.
    EXPECT_EQ(noteMessages()[0], (Bytes{0x99, 38, 120}));
    EXPECT_EQ(noteMessages()[1], (Bytes{0x89, 38, 0}));
    EXPECT_TRUE(ui.messages.empty());
    Data::Options = saved;
}

TEST_F(DrumFormTest, PlayFailureIsShownInAnErrorBox)
{
    // Runs in a death-test child, so shutting the MIDI output down cannot affect the tests that
    // follow; the child reports its verdict through its exit code.
    auto body = [this] {
        NMidiOut::Shutdown();  // no output can open from now on
        halgdat p;
        edit(p, [](Form* f) { QTest::mouseClick(f->LowPlayBtn, Qt::LeftButton); });
        // std::_Exit ends the child at once, without destructors or atexit handlers.
        std::_Exit(ui.messages.size() == 1 && ui.messages[0].text.startsWith("The MIDI output cannot be reached") ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}
