// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/notepropertyform.h"

#include <functional>
#include <vector>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/translation.h"
#include "model/names.h"
#include "model/notes.h"
#include "tests/dialogs/analysedpiece.h"
#include "tests/support/scripted_ui.h"

namespace {

using ruvo::test::ScriptedUi;

// Each test gets a fresh TNotePropertyForm, held both in `form` and in the global
// NotePropertyForm. The NotePropertyTranspose, NotePropertyInstrument and
// NotePropertyRelativeVelocity calls work through that global: with it null they ask nothing. `ui`
// answers each modal run with the next script queued by script().
class NotePropertyFormTest : public ::testing::Test
{
protected:
    // The global is set here rather than in each test, so every question asked in a test opens
    // this one instance. TearDown clears it again so that no later test reaches a deleted dialog.
    void SetUp() override { NotePropertyForm = form = new TNotePropertyForm; }
    void TearDown() override
    {
        // `form` may already be null (WithoutTheDialogNothingIsAsked deletes it itself); deleting
        // a null pointer does nothing.
        delete form;
        NotePropertyForm = nullptr;
    }

    // A missing widget records a non-fatal failure naming it but still returns null, so the
    // caller's next use of the pointer fails loudly rather than silently passing.
    template <class T>
    T* child(const char* name)
    {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Looked up again on every call, so each dialog run finds the widgets of the current form.
    QComboBox* patches() { return child<QComboBox>("GMPatchBox"); }
    QSpinBox* transpose() { return child<QSpinBox>("TransposeSpin"); }
    QSpinBox* velocity() { return child<QSpinBox>("RelativeVelocitySpin"); }
    // A real mouse click, so the button's own clicked handling runs exactly as it does for a user.
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    // The next run of the dialog: shown, then `body`; left open it is
    // cancelled with Escape.
    void script(std::function<void(QDialog*)> body)
    {
        // Whatever the lambda returns becomes the answer of the modal run. Showing the dialog and
        // waiting for it to be exposed lets the keys and clicks that follow reach a mapped window.
        // Escape is sent only while the dialog is still visible, so a script that closed it with
        // OK keeps that result.
        ui.modalScripts.push_back([body](QDialog* dialog) {
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            body(dialog);
            if (dialog->isVisible())
                QTest::keyClick(dialog, Qt::Key_Escape);
            return dialog->result();
        });
    }
    // Ctrl+A selects the whole text first, so the keys replace the old number instead of being
    // inserted beside it: with 0 shown, typing "-5" gives -5, not "0-5".
    static void type(QSpinBox* spin, const QString& text)
    {
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, text);
    }

    ScriptedUi ui;
    TNotePropertyForm* form = nullptr;
};

// One dialog serves all three questions on different pages of a stacked widget; each case checks
// that the title, the help topic, the visible page and activePanel() all agree.
TEST_F(NotePropertyFormTest, TitleAndHelpTopicFollowThePage)
{
    // Before any run the dynamic property is unset, so toString() gives an empty string.
    EXPECT_TRUE(form->property("HelpContext").toString().isEmpty());
    struct Case
    {
        std::function<bool()> ask;
        const char* page;
        const char* title;
        const char* topic;
    };
    const std::vector<Case> cases = {
        {[] { char s = 0; return NotePropertyTranspose(s); }, "TransposePanel", "Transpose", "tt_reference_transpose"},
        {[] { unsigned char p = 0; return NotePropertyInstrument(p); }, "InstrumentPanel", "Select Instrument",
         "midiwindow"},
        {[] { long v = 0; return NotePropertyRelativeVelocity(v); }, "VelocityPanel", "Change Velocity",
         "midiwindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The script captures `c` by reference; this is sound because ask() runs the script within
        // the same loop iteration.
        script([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), c.title);
            EXPECT_EQ(dialog->property("HelpContext").toString(), c.topic);
            auto* stack = child<QStackedWidget>("StackedPanel");
            EXPECT_EQ(stack->currentWidget()->objectName(), c.page);
            EXPECT_EQ(form->activePanel(), stack->currentWidget());
        });
        // No script presses OK, so script() ends each run with Escape and every question answers
        // false.
        EXPECT_FALSE(c.ask());
    }
    // Exactly one modal run per case, so no question opened the dialog twice.
    EXPECT_EQ(ui.modalRuns.size(), 3);
}

TEST_F(NotePropertyFormTest, TransposeStartsAtZeroAndOnlyOkAnswers)
{
    // 9 is not what the box shows: the spin box opens at 0 whatever the argument holds, and OK
    // writes that 0 back.
    char semitones = 9;
    script([&](QDialog*) {
        EXPECT_EQ(transpose()->value(), 0);
        click("OKBtn");
    });
    EXPECT_TRUE(NotePropertyTranspose(semitones));
    EXPECT_EQ(semitones, 0);

    // `typed` is copied into the lambda so each queued script keeps its own text rather than
    // referring to the loop's binding.
    for (const auto& [typed, expected] : std::vector<std::pair<QString, int>>{{"-5", -5}, {"12", 12}}) {
        SCOPED_TRACE(typed.toStdString());
        script([&, typed = typed](QDialog*) {
            type(transpose(), typed);
            click("OKBtn");
        });
        ASSERT_TRUE(NotePropertyTranspose(semitones));
        // Plain char may be signed or unsigned depending on the platform; the cast makes -5 read
        // as -5 rather than 251.
        EXPECT_EQ(static_cast<signed char>(semitones), expected);
    }

    // Typed beyond the range: OK refuses it with the range named, and the
    // dialog stays open (here until Escape).
    semitones = 7;
    // -99 lies outside -36..36, so OK shows one message naming that range instead of closing the
    // dialog.
    script([&](QDialog* d) {
        type(transpose(), "-99");
        click("OKBtn");
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Enter a whole number from -36 to 36.");
    });
    // The refused run then ends with Escape, so the question answers false and leaves the earlier
    // 7 untouched.
    EXPECT_FALSE(NotePropertyTranspose(semitones));
    EXPECT_EQ(semitones, 7);

    // Cancel and Escape leave the argument alone, and the next use starts
    // at 0 again.
    script([&](QDialog*) {
        type(transpose(), "-12");
        click("CancelBtn");
    });
    EXPECT_FALSE(NotePropertyTranspose(semitones));
    script([&](QDialog*) {
        EXPECT_EQ(transpose()->value(), 0);
        type(transpose(), "3");
        // Escape is sent to the form itself, not to the spin box, and still cancels the dialog.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(NotePropertyTranspose(semitones));
    EXPECT_EQ(semitones, 7);
}

TEST_F(NotePropertyFormTest, InstrumentListOffersTheProgramsAndUndefinedWhenNotDetermined)
{
    // Program 5: 128 entries, its own selected.
    unsigned char program = 5;
    script([&](QDialog*) {
        // The list holds 128 programs, numbered 0 to 127, each shown as its number followed by its
        // name.
        EXPECT_EQ(patches()->count(), 128);
        EXPECT_EQ(patches()->currentText(), QString::fromUtf8(GMPatchNames()[5]));
        EXPECT_EQ(patches()->currentText(), "5 Chorused Piano");
        EXPECT_EQ(patches()->itemText(0), "0 Acoustic Grand Piano");
        EXPECT_EQ(patches()->itemText(127), QString::fromUtf8(GMPatchNames()[127]));
        click("OKBtn");
    });
    EXPECT_TRUE(NotePropertyInstrument(program));
    EXPECT_EQ(program, 5);

    // Not determined: "<Undefined>" as the 129th entry, selected; kept, it
    // answers 128. Values above 128 mean the same.
    for (unsigned char undefined : {128, 200}) {
        program = undefined;
        script([&](QDialog*) {
            EXPECT_EQ(patches()->count(), 129);
            // Index 128 is the 129th entry, appended after the 128 programs.
            EXPECT_EQ(patches()->currentIndex(), 128);
            EXPECT_EQ(patches()->currentText(), QLL("<Undefined>", 10510));
            click("OKBtn");
        });
        EXPECT_TRUE(NotePropertyInstrument(program));
        // Even 200 comes back as 128, because OK answers the index of the selected entry.
        EXPECT_EQ(program, 128);
    }

    // The list is rebuilt: a defined program has no "<Undefined>" left over.
    program = 40;
    script([&](QDialog*) {
        EXPECT_EQ(patches()->count(), 128);
        patches()->setFocus();
        QTest::keyClick(patches(), Qt::Key_Down);
        QTest::keyClick(patches(), Qt::Key_Down);
        click("OKBtn");
    });
    EXPECT_TRUE(NotePropertyInstrument(program));
    EXPECT_EQ(program, 42);

    script([&](QDialog*) {
        // End would select 127, but Cancel discards the choice, so `program` stays at 42.
        QTest::keyClick(patches(), Qt::Key_End);
        click("CancelBtn");
    });
    EXPECT_FALSE(NotePropertyInstrument(program));
    EXPECT_EQ(program, 42);
}

// The range is -127..127 and the box opens at 0 even though `change` is 55. The second run ends
// with Escape, so -40 survives.
TEST_F(NotePropertyFormTest, VelocityChangeStartsAtZero)
{
    long change = 55;
    script([&](QDialog*) {
        EXPECT_EQ(velocity()->value(), 0);
        EXPECT_EQ(velocity()->minimum(), -127);
        EXPECT_EQ(velocity()->maximum(), 127);
        type(velocity(), "-40");
        click("OKBtn");
    });
    EXPECT_TRUE(NotePropertyRelativeVelocity(change));
    EXPECT_EQ(change, -40);
    script([&](QDialog*) {
        EXPECT_EQ(velocity()->value(), 0);
        type(velocity(), "20");
    });
    EXPECT_FALSE(NotePropertyRelativeVelocity(change));
    EXPECT_EQ(change, -40);
}

// As a person types: the dialog opens with the number selected in the box
// that has the focus, so the digits typed replace it, at every opening
// (also after a value was typed and after Cancel); Return answers.
TEST_F(NotePropertyFormTest, TypedNumberReplacesTheStartValue)
{
    struct Case
    {
        const char* typed;
        bool accept;
        long expected;  // the answer, when accepted
    };
    // "7" is ended with Escape, so it is not accepted and its expected value is never checked.
    const std::vector<Case> cases = {{"2", true, 2}, {"7", false, 0}, {"-3", true, -3}, {"12", true, 12}};
    // Captures the Case by reference; the cases vector outlives every run, so the reference stays
    // valid.
    const auto typeIntoFocus = [this](const Case& c) {
        script([&c](QDialog* dialog) {
            // The widget that has the focus while the dialog is the active
            // window.
            QWidget* focus = dialog->focusWidget();
            // An ASSERT inside the lambda returns only from the lambda; the run then ends through
            // script()'s Escape.
            ASSERT_NE(focus, nullptr);
            QTest::keyClicks(focus, c.typed);
            // Return accepts through the dialog's default button; Escape cancels.
            QTest::keyClick(focus, c.accept ? Qt::Key_Return : Qt::Key_Escape);
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char semitones = 0;
        typeIntoFocus(c);
        // Transpose and velocity are asked in turn on every iteration. Each opening must select
        // the start value again; otherwise the "12" typed after an accepted "-3" would not come
        // back as 12.
        EXPECT_EQ(NotePropertyTranspose(semitones), c.accept);
        if (c.accept) {
            EXPECT_EQ(static_cast<signed char>(semitones), c.expected);
        }
        long change = 0;
        typeIntoFocus(c);
        EXPECT_EQ(NotePropertyRelativeVelocity(change), c.accept);
        if (c.accept) {
            EXPECT_EQ(change, c.expected);
        }
    }
}

TEST_F(NotePropertyFormTest, WithoutTheDialogNothingIsAsked)
{
    // The form is deleted and the global cleared before any question, so all three return false
    // without a modal run and leave their arguments as they were.
    delete form;
    form = nullptr;
    NotePropertyForm = nullptr;
    char semitones = 3;
    unsigned char program = 4;
    long change = 5;
    EXPECT_FALSE(NotePropertyTranspose(semitones));
    EXPECT_FALSE(NotePropertyInstrument(program));
    EXPECT_FALSE(NotePropertyRelativeVelocity(change));
    EXPECT_EQ(semitones, 3);
    EXPECT_EQ(program, 4);
    EXPECT_EQ(change, 5);
    EXPECT_TRUE(ui.modalRuns.isEmpty());
}

// A transcription result's instrument, as the MIDI window offers it: every
// recognised note has one program, which is preselected; the answer is the
// chosen General MIDI program.
TEST_F(NotePropertyFormTest, TranscribedPieceOffersItsProgram)
{
    // A melody is passed through the test transcription helper so that the notes carry a
    // recognised program rather than one set by the test.
    ruvo::test::TAnalysedPiece piece = ruvo::test::analysePiece(ruvo::test::gMajorMelody(0.0, 3), "instrument");
    TNoteArray all;
    piece.notes->getAllNotes(all);
    ASSERT_FALSE(all.empty());
    unsigned char program = all.front()->program;
    // All notes must share one program; only then does the dialog have a single program to
    // preselect.
    for (TNote* note : all)
        ASSERT_EQ(note->program, program);
    const unsigned char recognised = program;
    script([&](QDialog*) {
        EXPECT_EQ(patches()->count(), 128);
        // The combo box index equals the program number, because the entries run from 0 to 127 in
        // order.
        EXPECT_EQ(patches()->currentIndex(), recognised);
        patches()->setFocus();
        QTest::keyClick(patches(), Qt::Key_End);
        click("OKBtn");
    });
    EXPECT_TRUE(NotePropertyInstrument(program));
    // End selects the last program, 127, which OK writes over the recognised one.
    EXPECT_EQ(program, 127);
}

}  // namespace

namespace {

// Every help topic the three dialogs name is a page of the shipped help.
TEST(NotePropertyHelp, TopicsOfTheDialogsArePagesOfTheHelp)
{
    const std::string project = ruvo::test::readText(std::string(RUVO_SOURCE_DIR) + "/resources/help/ruvo.qhp");
    ASSERT_FALSE(project.empty());
    for (const char* topic : {"midiwindow", "tt_reference_transpose", "midifileproperties",
                              "compositionanalysis"}) {
        SCOPED_TRACE(topic);
        const std::string page = std::string("HTML/") + topic + ".htm";
        EXPECT_FALSE(ruvo::test::readText(std::string(RUVO_SOURCE_DIR) + "/resources/help/" + page).empty());
        EXPECT_NE(project.find("<file>" + page + "</file>"), std::string::npos);
    }
}

}  // namespace
