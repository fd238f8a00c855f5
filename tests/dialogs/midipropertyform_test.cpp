// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/midipropertyform.h"

#include <functional>
#include <memory>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/showfeaturesform.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/notes.h"
#include "recognition/keydetect.h"
#include "tests/dialogs/analysedpiece.h"
#include "tests/support/scripted_ui.h"

namespace {

using ruvo::test::ScriptedUi;

// The fields the dialog edits, for comparing documents.
struct Fields
{
    // Tempo is a double and operator== compares it exactly, so a stored 120.5 counts as unchanged
    // only if it stays 120.5. Showing it truncated as 120 in the spin box is not enough.
    double tempo;
    unsigned numerator;
    unsigned denominator;
    int key;
    bool minor;
    std::string copyright;

    // Takes a snapshot of the six edited fields from the document and its bars, so a snapshot from
    // before an edit can be compared with one from after.
    static Fields of(const TNotes& notes)
    {
        return {notes.bars.tempo, notes.bars.metreNumerator, notes.bars.metreDenominator,
                notes.key,        notes.minor,               notes.copyright};
    }
    // Uses plain == on every field. A document still holding a NaN tempo would never compare
    // equal, so the NaN case below can only pass because the form writes a real number.
    bool operator==(const Fields& o) const
    {
        return tempo == o.tempo && numerator == o.numerator && denominator == o.denominator && key == o.key &&
               minor == o.minor && copyright == o.copyright;
    }
};

// Google Test finds this through argument-dependent lookup, since it sits in the same namespace as
// Fields. A failed EXPECT_EQ on two snapshots then prints readable values instead of raw bytes.
void PrintTo(const Fields& f, std::ostream* os)
{
    *os << f.tempo << " bpm " << f.numerator << "/" << f.denominator << " key " << f.key << (f.minor ? "m" : "")
        << " (c) \"" << f.copyright << "\"";
}

std::shared_ptr<TNotes> document(double tempo = 96, unsigned numerator = 3, unsigned denominator = 8,
                                 int key = -2, bool minor = true, const std::string& copyright = "(c) Anna")
{
    auto notes = std::make_shared<TNotes>();
    notes->bars.tempo = tempo;
    notes->bars.metreNumerator = numerator;
    notes->bars.metreDenominator = denominator;
    notes->key = static_cast<signed char>(key);
    notes->minor = minor;
    notes->copyright = copyright;
    // Eleven back-to-back notes of 4000 each (starts 0, 4000, ..., 40000) give Analyse something
    // to work on. An empty TNotes would instead lead to the no-notes message tested further down.
    const unsigned char keys[] = {36, 40, 43, 36, 38, 40, 41, 43, 45, 47, 48};  // C major
    long long t = 0;
    for (unsigned char k : keys) {
        notes->InsertNote(t, t + 4000, k, 0, 0, 1, 1);
        t += 4000;
    }
    return notes;
}

// Both forms are created fresh for each test and published through the globals ShowFeaturesForm
// and MidiPropertyForm. TearDown deletes them and nulls the globals, so no test reaches a form
// left over from another test.
class MidiPropertyFormTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ShowFeaturesForm = features = new TShowFeaturesForm;
        MidiPropertyForm = form = new TMidiPropertyForm;
    }
    void TearDown() override
    {
        delete form;
        delete features;
        MidiPropertyForm = nullptr;
        ShowFeaturesForm = nullptr;
        // Resets the recognition settings to a default-constructed halgdat. The Default test
        // writes MIDI_* values into them, and the next test would otherwise start with those
        // values.
        Data::AlgorithmSettings = halgdat();
    }

    template <class T>
    T* child(const char* name)
    {
        // A missing object name is reported as a non-fatal failure naming the widget, and the test
        // goes on with whatever findChild returned.
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* keyBox() { return child<QComboBox>("SMidiKey"); }
    QComboBox* denominatorBox() { return child<QComboBox>("SMidiMeterD"); }
    QSpinBox* numeratorSpin() { return child<QSpinBox>("SMidiMeterU"); }
    QSpinBox* tempoSpin() { return child<QSpinBox>("SMidiTempo"); }
    QLineEdit* copyrightEdit() { return child<QLineEdit>("CopyrightEdit"); }
    // Takes a QAbstractButton so the same helper clicks push buttons and the SMidiMajor radio
    // button.
    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    // Runs editMidiProperty with `body` acting on the shown dialog; a body
    // that leaves the dialog open ends with Cancel.
    bool edit(const std::shared_ptr<TNotes>& notes, std::function<void(QDialog*)> body,
              const std::string& name = "song.mid")
    {
        // Queued before editMidiProperty runs so it is ready when the form's dialog comes up. Its
        // return value, the dialog's result, stands as the outcome of the modal run.
        ui.modalScripts.push_back([this, body](QDialog* dialog) {
            dialog->show();
            // Waits until the window is mapped, so the key and mouse events sent by the body reach
            // a visible dialog.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            body(dialog);
            if (dialog->isVisible())
                click("CancelBtn");
            return dialog->result();
        });
        // The returned bool means the document changed. The tests expect true only when OK writes
        // a value that differs from what the document held.
        return form->editMidiProperty(notes, name);
    }

    // Replaces what a spin box or line edit holds by typing (any character,
    // not only those of a keyboard's keys).
    static void type(QWidget* widget, const QString& text)
    {
        widget->setFocus();
        // Ctrl+A selects all of the existing text, so the characters sent next replace it rather
        // than being added to it.
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        // Key_unknown with the character as event text lets characters with no Qt::Key of their
        // own, such as © or ë, still arrive as typed text.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Picks a combo box row with the keyboard.
    static void pick(QComboBox* box, int row)
    {
        box->setFocus();
        // Home moves to row 0, then Down steps one row at a time. This reaches the row the way a
        // user would instead of calling setCurrentIndex.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        // An ASSERT inside a void helper returns only from the helper, so the calling test carries
        // on after a failed pick.
        ASSERT_EQ(box->currentIndex(), row);
    }

    ScriptedUi ui;
    TShowFeaturesForm* features = nullptr;
    TMidiPropertyForm* form = nullptr;
};

TEST_F(MidiPropertyFormTest, ControlsShowTheDocumentAndOkUntouchedChangesNothing)
{
    auto notes = document();
    const Fields before = Fields::of(*notes);
    const bool changed = edit(notes, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QLL("Properties", 10169) + " - song.mid");
        EXPECT_EQ(tempoSpin()->value(), 96);
        EXPECT_EQ(numeratorSpin()->value(), 3);
        EXPECT_EQ(denominatorBox()->currentText(), "8");
        // Key rows run from seven flats at row 0 to seven sharps at row 14, so the default key -2
        // lands on row 5.
        EXPECT_EQ(keyBox()->currentIndex(), 5);
        EXPECT_EQ(keyBox()->currentText(), "2 flats (B/Gm)");
        EXPECT_TRUE(child<QRadioButton>("SMidiMinor")->isChecked());
        EXPECT_FALSE(child<QRadioButton>("SMidiMajor")->isChecked());
        EXPECT_EQ(copyrightEdit()->text(), "(c) Anna");
        click("OKBtn");
        EXPECT_FALSE(dialog->isVisible());
    });
    // OK with no edits returns false and leaves every field as before.
    EXPECT_FALSE(changed);
    EXPECT_EQ(Fields::of(*notes), before);
    // The single entry is the form's own object name, so only this dialog ran modally.
    EXPECT_EQ(ui.modalRuns, QStringList{"TMidiPropertyForm"});
}

TEST_F(MidiPropertyFormTest, EachFieldEditedThroughItsControlCountsAsAChange)
{
    struct Case
    {
        const char* what;
        std::function<void(MidiPropertyFormTest&)> act;
        std::function<void(Fields&)> expect;
    };
    // Each case is run twice on a fresh document: once ending with OK, which must change exactly
    // the one field, and once ending with Escape, which must change nothing.
    const std::vector<Case> cases = {
        {"tempo", [](MidiPropertyFormTest& t) { type(t.tempoSpin(), "140"); }, [](Fields& f) { f.tempo = 140; }},
        {"numerator", [](MidiPropertyFormTest& t) { type(t.numeratorSpin(), "7"); },
         [](Fields& f) { f.numerator = 7; }},
        {"denominator", [](MidiPropertyFormTest& t) { pick(t.denominatorBox(), 4); },
         [](Fields& f) { f.denominator = 16; }},
        {"key", [](MidiPropertyFormTest& t) { pick(t.keyBox(), 14); }, [](Fields& f) { f.key = 7; }},
        {"mode", [](MidiPropertyFormTest& t) { t.click("SMidiMajor"); }, [](Fields& f) { f.minor = false; }},
        {"copyright", [](MidiPropertyFormTest& t) { type(t.copyrightEdit(), QString::fromUtf8("© Zoë 2026")); },
         [](Fields& f) { f.copyright = "© Zoë 2026"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto notes = document();
        Fields expected = Fields::of(*notes);
        c.expect(expected);
        EXPECT_TRUE(edit(notes, [&](QDialog*) {
            c.act(*this);
            click("OKBtn");
        }));
        EXPECT_EQ(Fields::of(*notes), expected);
        // The same edit cancelled leaves the document alone.
        auto untouched = document();
        const Fields before = Fields::of(*untouched);
        EXPECT_FALSE(edit(untouched, [&](QDialog* dialog) {
            c.act(*this);
            QTest::keyClick(dialog, Qt::Key_Escape);
        }));
        EXPECT_EQ(Fields::of(*untouched), before);
    }
}

// Values that no control offers: what is shown is the nearest value the
// control has, and OK writes what is shown (a change); a tempo within the
// control's range, shown truncated and left so, stays as it was.
TEST_F(MidiPropertyFormTest, ValuesOutsideTheControlsAreShownAtTheNearestRow)
{
    struct Case
    {
        double tempo;
        unsigned numerator, denominator;
        int key;
        int shownTempo, shownNumerator;
        QString shownDenominator;
        int shownKeyRow;
        Fields written;
    };
    // Traces: tempo 300 clamps to the maximum 250 and numerator 40 to 32. Denominator 32 shows the
    // largest row "16", and key -9 shows row 0, which writes -7. In the first case the untouched
    // 120.5 stays, yet 6 becoming 8 still makes OK report a change.
    const std::vector<Case> cases = {
        // The tempo is shown truncated; 6 is not a power of two and shows as 8.
        {120.5, 4, 6, 0, 120, 4, "8", 7, {120.5, 4, 8, 0, false, ""}},
        // A MIDI file's 32nd and 64th notes, and keys beyond seven.
        {300, 40, 32, -9, 250, 32, "16", 0, {250, 32, 16, -7, false, ""}},
        {12.25, 0, 64, 12, 30, 1, "16", 14, {30, 1, 16, 7, false, ""}},
        {std::nan(""), 4, 0, -128, 30, 4, "1", 0, {30, 4, 1, -7, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        auto notes = document(c.tempo, c.numerator, c.denominator, c.key, false, "");
        EXPECT_TRUE(edit(notes, [&](QDialog*) {
            EXPECT_EQ(tempoSpin()->value(), c.shownTempo);
            EXPECT_EQ(numeratorSpin()->value(), c.shownNumerator);
            EXPECT_EQ(denominatorBox()->currentText(), c.shownDenominator);
            EXPECT_EQ(keyBox()->currentIndex(), c.shownKeyRow);
            click("OKBtn");
        }));
        EXPECT_EQ(Fields::of(*notes), c.written);
    }
}

TEST_F(MidiPropertyFormTest, AComboBoxWithoutAValidRowLeavesItsFieldAlone)
{
    auto notes = document(100, 5, 64, 11, true, "x");
    EXPECT_FALSE(edit(notes, [&](QDialog*) {
        // What the shown rows would write is replaced by no row at all.
        tempoSpin()->setValue(100);
        numeratorSpin()->setValue(5);
        denominatorBox()->setCurrentIndex(-1);
        keyBox()->setCurrentIndex(-1);
        click("OKBtn");
    }));
    // The box could only show "16", yet the stored 64 survives because no row is selected.
    EXPECT_EQ(notes->bars.metreDenominator, 64u);
    EXPECT_EQ(notes->key, 11);
}

TEST_F(MidiPropertyFormTest, DefaultFillsTheControlsFromTheRecognitionSettings)
{
    Data::AlgorithmSettings.MIDI_Tempo = 90;
    Data::AlgorithmSettings.MIDI_MetreUp = 6;
    Data::AlgorithmSettings.MIDI_MetreDown = 3;
    Data::AlgorithmSettings.MIDI_Key = 4;
    Data::AlgorithmSettings.MIDI_Minor = 1;

    // The document's own values all differ from the settings, so every control visibly changes
    // when Default is pressed.
    auto notes = document(133, 2, 2, -1, false, "mine");
    const Fields before = Fields::of(*notes);
    EXPECT_FALSE(edit(notes, [&](QDialog*) {
        copyrightEdit()->setText("typed");
        click("DefaultBtn");
        EXPECT_EQ(tempoSpin()->value(), 90);
        EXPECT_EQ(numeratorSpin()->value(), 6);
        // The setting MIDI_MetreDown of 3 shows as the row "8", and MIDI_Key 4 as row 11 (4 + 7).
        EXPECT_EQ(denominatorBox()->currentText(), "8");
        EXPECT_EQ(keyBox()->currentIndex(), 11);
        EXPECT_TRUE(child<QRadioButton>("SMidiMinor")->isChecked());
        EXPECT_EQ(copyrightEdit()->text(), "mine");  // the document's own
        click("CancelBtn");
    }));
    EXPECT_EQ(Fields::of(*notes), before);

    EXPECT_TRUE(edit(notes, [&](QDialog*) {
        click("DefaultBtn");
        click("OKBtn");
    }));
    EXPECT_EQ(Fields::of(*notes), (Fields{90, 6, 8, 4, true, "mine"}));
}

TEST_F(MidiPropertyFormTest, AnalyseShowsTheAcceptedKeyAndCountsEvenWhenCancelled)
{
    auto notes = document();
    TFeatures expected;
    // Computes the best key the same way Analyse is checked against. The first candidate in
    // keyCandidates is the one the scripted Accept on the first row picks.
    Tonality::getKey(*notes, expected.keyCandidates);
    const TTonality best = expected.keyCandidates.begin()->second;
    const Fields before = Fields::of(*notes);

    // The analysis dialog's run: accept the first row.
    auto acceptFirst = [](QDialog* dialog) {
        dialog->show();
        auto* accept = dialog->findChild<QPushButton*>("AcceptBtn");
        QTest::mouseClick(accept, Qt::LeftButton);
        return dialog->result();
    };
    EXPECT_TRUE(edit(notes, [&](QDialog*) {
        ui.modalScripts.push_back(acceptFirst);
        click("DetectBtn");
        // The number of sharps plus 7 gives the key row, as in the key list.
        EXPECT_EQ(keyBox()->currentIndex(), best.getNumberOfSharps() + 7);
        EXPECT_EQ(child<QRadioButton>("SMidiMinor")->isChecked(), !best.major);
        click("CancelBtn");
    }));
    EXPECT_EQ(Fields::of(*notes), before);
    // Cancel discards the accepted key, and both dialogs appear in the order they ran.
    EXPECT_EQ(ui.modalRuns, (QStringList{"TMidiPropertyForm", "TShowFeaturesForm"}));

    // Accepted and kept with OK.
    EXPECT_TRUE(edit(notes, [&](QDialog*) {
        ui.modalScripts.push_back(acceptFirst);
        click("DetectBtn");
        click("OKBtn");
    }));
    EXPECT_EQ(notes->key, best.getNumberOfSharps());
    EXPECT_EQ(notes->minor, !best.major);

    // The analysis closed without accepting: nothing to report.
    EXPECT_FALSE(edit(notes, [&](QDialog*) {
        click("DetectBtn");  // no script: the analysis is closed at once
        click("OKBtn");
    }));
}

// Each opening starts at the first field (the copyright text) with OK as the
// default button, whatever had the focus when it last closed: Return then
// takes what was typed, it does not analyse again.
TEST_F(MidiPropertyFormTest, EachOpeningStartsAtTheFirstFieldWithOkAsDefault)
{
    auto notes = document();
    QPushButton* ok = child<QPushButton>("OKBtn");
    QPushButton* analyse = child<QPushButton>("DetectBtn");
    EXPECT_FALSE(edit(notes, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->focusWidget(), copyrightEdit());
        EXPECT_TRUE(ok->isDefault());
        click("DetectBtn");  // no script: the analysis is closed at once
        // Guards the premise: the focus is left on Analyse when this opening closes, so the next
        // opening has to move it back itself.
        ASSERT_EQ(dialog->focusWidget(), analyse) << "the click left the focus on Analyse";
        QTest::keyClick(analyse, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }));
    // Cleared so the final check counts only the second opening.
    ui.modalRuns.clear();

    EXPECT_TRUE(edit(notes, [&](QDialog* dialog) {
        EXPECT_EQ(dialog->focusWidget(), copyrightEdit());
        EXPECT_TRUE(ok->isDefault());
        EXPECT_FALSE(analyse->isDefault());
        type(copyrightEdit(), "(c) Bea");
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }));
    EXPECT_EQ(notes->copyright, "(c) Bea");
    EXPECT_EQ(ui.modalRuns, QStringList{"TMidiPropertyForm"}) << "Return did not analyse";
}

TEST_F(MidiPropertyFormTest, AnalyseWithoutNotesShowsTheMessageOnly)
{
    auto notes = std::make_shared<TNotes>();
    // With no notes Analyse shows only the message and runs no analysis dialog, and OK then has
    // nothing to write.
    EXPECT_FALSE(edit(notes, [&](QDialog*) {
        click("DetectBtn");
        click("OKBtn");
    }));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QLL("Some notes should be available to determine the tonality.", 10546));
    EXPECT_EQ(ui.modalRuns, QStringList{"TMidiPropertyForm"});
}

TEST_F(MidiPropertyFormTest, FormAsDescribed)
{
    EXPECT_EQ(form->objectName(), "TMidiPropertyForm");
    EXPECT_EQ(form->property("HelpContext").toString(), "midifileproperties");
    EXPECT_EQ(form->size(), QSize(600, 400));
    const QStringList rows = {
        "7 flats (Cb/Abm)", "6 flats (Gb/Ebm)",  "5 flats (Db/Bm)",  "4 flats (Ab/Fm)",  "3 flats (Eb/Cm)",
        "2 flats (B/Gm)",   "1 flat (F/Dm)",     "0 (C/Am)",         "1 sharp (G/Em)",   "2 sharps (D/Hm)",
        "3 sharps (A/F#m)", "4 sharps (E/C#m)",  "5 sharps (H/G#m)", "6 sharps (F#/D#m)", "7 sharps (C#/A#m)"};
    // Fifteen rows, seven flats through seven sharps, matching the offset of 7 used for key rows
    // throughout.
    ASSERT_EQ(keyBox()->count(), rows.size());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(keyBox()->itemText(i), rows[i]);
    ASSERT_EQ(denominatorBox()->count(), 5);
    EXPECT_EQ(denominatorBox()->itemText(4), "16");
    EXPECT_EQ(numeratorSpin()->minimum(), 1);
    EXPECT_EQ(numeratorSpin()->maximum(), 32);
    EXPECT_EQ(tempoSpin()->minimum(), 30);
    EXPECT_EQ(tempoSpin()->maximum(), 250);
}

// A transcription result: the properties show what the recognition gave
// it, Analyse finds its key and OK writes it.
TEST_F(MidiPropertyFormTest, TranscribedPieceTakesItsAnalysedKey)
{
    ruvo::test::TAnalysedPiece piece = ruvo::test::analysePiece(ruvo::test::gMajorMelody(0.0), "props");
    std::shared_ptr<TNotes> notes = piece.notes;
    ASSERT_GT(notes->getNoteCount(), 30u);
    const Fields before = Fields::of(*notes);
    EXPECT_TRUE(edit(notes, [&](QDialog*) {
        // The spin box shows the tempo truncated to int. Since it is left alone, the exact double
        // survives OK, which is checked below.
        EXPECT_EQ(tempoSpin()->value(), static_cast<int>(before.tempo));
        ui.modalScripts.push_back([](QDialog* dialog) {
            dialog->show();
            QTest::mouseClick(dialog->findChild<QPushButton*>("AcceptBtn"), Qt::LeftButton);
            return dialog->result();
        });
        click("DetectBtn");
        // Row 8 is key 1, one sharp.
        EXPECT_EQ(keyBox()->currentIndex(), 8) << keyBox()->currentText().toStdString();  // one sharp
        click("OKBtn");
    }));
    EXPECT_EQ(notes->key, 1);
    EXPECT_EQ(notes->bars.tempo, before.tempo);
    EXPECT_EQ(notes->getNoteCount(), piece.notes->getNoteCount());
}

}  // namespace
