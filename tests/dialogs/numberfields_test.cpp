// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-number fields of the dialogs, typed into as a person does: a
// click into the field, keys, Return. What was typed is what is applied; a
// number outside the field's range is refused with the range named, and the
// dialog stays open with the text selected for the next try.
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/midipropertyform.h"
#include "dialogs/notepropertyform.h"
#include "dialogs/optionsform.h"
#include "dialogs/showfeaturesform.h"
#include "model/notes.h"
#include "model/options.h"
#include "tests/support/scripted_ui.h"

namespace {

using ruvo::test::ScriptedUi;

using Script = std::function<void(QDialog*)>;

class NumberFieldsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        mSavedOptions = Data::Options;
        Data::Options = Data::TOptions();
        OptionsManager::applyOptions = [] { return true; };
        NotePropertyForm = new TNotePropertyForm;
        ShowFeaturesForm = new TShowFeaturesForm;
        MidiPropertyForm = new TMidiPropertyForm;
        notes = std::make_shared<TNotes>();
        notes->bars.tempo = 120;
        notes->bars.metreNumerator = 4;
        notes->bars.metreDenominator = 4;
        notes->InsertNote(0, 4000, 60, 0, 0, 1, 1);
    }
    void TearDown() override
    {
        delete MidiPropertyForm;
        delete ShowFeaturesForm;
        delete NotePropertyForm;
        delete Options;
        MidiPropertyForm = nullptr;
        ShowFeaturesForm = nullptr;
        NotePropertyForm = nullptr;
        Options = nullptr;
        OptionsManager::applyOptions = nullptr;
        Data::Options = mSavedOptions;
    }

    // The next modal run: shown and active, then `script`; a dialog left
    // open is cancelled.
    void next(Script script)
    {
        ui.modalScripts.push_back([script](QDialog* d) {
            d->show();
            // Active, with the focus where it opens.
            EXPECT_TRUE(ruvo::test::waitUntilActive(d));
            script(d);
            if (d->isVisible())
                d->reject();
            return d->result();
        });
    }

    // A click into the field's text, away from its start.
    static void clickInto(QSpinBox* box)
    {
        QLineEdit* edit = box->findChild<QLineEdit*>();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    }
    // Keys typed where the focus is, then Return.
    static void typeAndReturn(const QString& keys)
    {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    ScriptedUi ui;
    std::shared_ptr<TNotes> notes;

protected:
    Data::TOptions mSavedOptions;
};

// One field: where it is, its range, and how its dialog is run and what the
// program keeps from it afterwards.
struct Field
{
    const char* name;
    int lowest;
    int highest;
    const char* good;  // typed after the refusal
    int kept;          // what the good text gives
    std::function<bool(NumberFieldsTest&)> run;
    std::function<int(NumberFieldsTest&)> applied;
};

class NumberFieldsTable : public NumberFieldsTest
{
public:
    static bool runOptions(NumberFieldsTest&) { return OptionsManager::showModal(OptionsManager::TabMisc); }
    bool runTranspose() { return NotePropertyTranspose(semitones); }
    bool runVelocity() { return NotePropertyRelativeVelocity(velocity); }
    bool runProperties() { return MidiPropertyForm->editMidiProperty(notes, "song.mid"); }

    char semitones = 0;
    long velocity = 0;
};

TEST_F(NumberFieldsTable, TypedNumbersAreAppliedAndNumbersOutOfRangeRefused)
{
    using T = NumberFieldsTable;
    const Field fields[] = {
        {"WaveLatencySEdit", 0, 500, "9", 9, [](NumberFieldsTest& t) { return T::runOptions(t); },
         [](NumberFieldsTest&) { return Data::Options.waveLatency; }},
        {"MIDILatencySEdit", 0, 500, "95", 95, [](NumberFieldsTest& t) { return T::runOptions(t); },
         [](NumberFieldsTest&) { return Data::Options.midiLatency; }},
        {"TransposeSpin", -36, 36, "-4", -4, [](NumberFieldsTest& t) { return static_cast<T&>(t).runTranspose(); },
         [](NumberFieldsTest& t) { return int(static_cast<T&>(t).semitones); }},
        {"RelativeVelocitySpin", -127, 127, "+20", 20,
         [](NumberFieldsTest& t) { return static_cast<T&>(t).runVelocity(); },
         [](NumberFieldsTest& t) { return int(static_cast<T&>(t).velocity); }},
        {"SMidiTempo", 30, 250, "90", 90, [](NumberFieldsTest& t) { return static_cast<T&>(t).runProperties(); },
         [](NumberFieldsTest& t) { return int(t.notes->bars.tempo); }},
        {"SMidiMeterU", 1, 32, "7", 7, [](NumberFieldsTest& t) { return static_cast<T&>(t).runProperties(); },
         [](NumberFieldsTest& t) { return int(t.notes->bars.metreNumerator); }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // Too large by a digit, too small by one, and text that is no number.
        const QString tooLarge = QString::number(f.highest) + QLatin1Char('0');
        for (const QString& wrong : {tooLarge, QString::number(f.lowest - 1), QString("-")}) {
            SCOPED_TRACE(wrong.toStdString());
            ui.messages.clear();
            Data::Options = Data::TOptions();
            notes->bars.tempo = 120;
            notes->bars.metreNumerator = 4;
            semitones = 0;
            velocity = 0;
            bool refused = false;
            next([&](QDialog* d) {
                auto* box = d->findChild<QSpinBox*>(f.name);
                ASSERT_NE(box, nullptr);
                // Reopened, the dialog gives the box the focus it had.
                if (QApplication::focusWidget() != box)
                    clickInto(box);
                ASSERT_EQ(QApplication::focusWidget(), box);
                EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), box->findChild<QLineEdit*>()->text())
                    << "the number is selected";
                typeAndReturn(wrong);
                refused = d->isVisible();
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(box->findChild<QLineEdit*>()->text(), wrong) << "kept as typed";
                EXPECT_EQ(QApplication::focusWidget(), box);
                EXPECT_EQ(box->findChild<QLineEdit*>()->selectedText(), wrong);
                // Typing again replaces the refused number.
                typeAndReturn(QString::fromLatin1(f.good));
                EXPECT_FALSE(d->isVisible());
            });
            EXPECT_TRUE(f.run(*this));
            EXPECT_TRUE(refused);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, QStringLiteral("Enter a whole number from %1 to %2.")
                                               .arg(f.lowest).arg(f.highest));
            EXPECT_EQ(f.applied(*this), f.kept);
        }
    }
}

// Options reopened after a click had left the cursor inside a latency box:
// the box gets the focus back with its number selected, so that typing 9
// gives 9 ms.
TEST_F(NumberFieldsTest, AReopenedDialogSelectsTheNumberItsFocusReturnsTo)
{
    Data::Options.waveLatency = 5;
    next([](QDialog* d) {
        auto* box = d->findChild<QSpinBox*>("WaveLatencySEdit");
        clickInto(box);
        box->findChild<QLineEdit*>()->setCursorPosition(0);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(OptionsManager::showModal(OptionsManager::TabMisc));
    next([](QDialog* d) {
        // Under a window manager the activated dialog gives the focus back
        // to the box it was in (the headless platform may pick the page's
        // first box by Tab instead): as the window manager does.
        auto* box = d->findChild<QSpinBox*>("WaveLatencySEdit");
        if (QApplication::focusWidget() == box)
            box->clearFocus();
        box->setFocus(Qt::ActiveWindowFocusReason);
        typeAndReturn("9");
    });
    EXPECT_TRUE(OptionsManager::showModal(OptionsManager::TabMisc));
    EXPECT_EQ(Data::Options.waveLatency, 9);
}

// OK clicked with a number out of range in a field that still has the focus
// or that has lost it: refused the same way, nothing applied.
TEST_F(NumberFieldsTest, OkRefusesANumberOutOfRangeWhereverTheFocusIs)
{
    next([this](QDialog* d) {
        auto* tempo = d->findChild<QSpinBox*>("SMidiTempo");
        clickInto(tempo);
        QTest::keyClicks(tempo, "300");
        QTest::keyClick(tempo, Qt::Key_Tab);
        EXPECT_EQ(tempo->findChild<QLineEdit*>()->text(), "300") << "not replaced when the focus leaves";
        QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), tempo);
        EXPECT_EQ(tempo->findChild<QLineEdit*>()->selectedText(), "300");
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Enter a whole number from 30 to 250.");
    });
    EXPECT_FALSE(MidiPropertyForm->editMidiProperty(notes, "song.mid"));
    EXPECT_EQ(notes->bars.tempo, 120);
}

}  // namespace
