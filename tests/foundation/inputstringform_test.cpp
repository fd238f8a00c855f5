// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line text question, driven through its widgets.
#include "foundation/inputstringform.h"

#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/print_qt.h"

#include "tests/support/scripted_ui.h"

namespace {

using Form = TInputStringForm::Form;

// Queues a run that shows the dialog, lets `act` drive it and returns the
// result the dialog closed with.
void queueRun(ruvo::test::ScriptedUi& ui, std::function<void(QDialog*, Form*)> act)
{
    // Each queued script answers one modal show of the dialog, in queue order.
    ui.modalScripts.push_back([act](QDialog* d) {
        // -1 is neither QDialog::Accepted nor Rejected, so a returned 0 or 1 can only have been
        // set by what `act` did.
        d->setResult(-1);
        d->show();
        // The dialog handed over is taken to be a TInputStringForm, whose form() exposes its
        // label, line edit and buttons.
        act(d, static_cast<TInputStringForm*>(d)->form());
        return d->result();
    });
}

class InputStringTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete InputStringForm;
        // This passes only if destroying the form clears the global pointer itself, so the next
        // test builds a fresh dialog.
        EXPECT_EQ(InputStringForm, nullptr);
    }
    // Holds the scripts queued by queueRun and records in modalRuns the name of each dialog run
    // modally.
    ruvo::test::ScriptedUi ui;
};

}  // namespace

TEST_F(InputStringTest, OkAndReturnConfirmTheTypedLine)
{
    QString value = "old";
    queueRun(ui, [](QDialog* d, Form* f) {
        EXPECT_EQ(d->windowTitle(), "Add Preset");
        EXPECT_EQ(f->label->text(), "Enter name:");
        EXPECT_EQ(f->lineEdit->text(), "old");
        // Focus may be reported only through focusWidget when the dialog's window is not active.
        EXPECT_TRUE(f->lineEdit->hasFocus() || d->focusWidget() == f->lineEdit);
        f->lineEdit->clear();
        QTest::keyClicks(f->lineEdit, "My preset");
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    // A true result means OK was taken, and only then is the typed line written back into `value`.
    EXPECT_TRUE(TInputStringForm::InputString("Add Preset", "Enter name:", "savingsettings", value));
    EXPECT_EQ(value, "My preset");
    // A single entry shows the dialog was run modally exactly once.
    EXPECT_EQ(ui.modalRuns, QStringList{"TInputStringForm"});

    queueRun(ui, [](QDialog*, Form* f) {
        // Without moving to the end, the typed " more" would replace "My preset".
        QTest::keyClick(f->lineEdit, Qt::Key_End);  // the shown text comes selected
        QTest::keyClicks(f->lineEdit, " more");
        // Return works like OK because OK is the default button.
        QTest::keyClick(f->lineEdit, Qt::Key_Return);
    });
    EXPECT_TRUE(TInputStringForm::InputString("t", "p", "", value));
    EXPECT_EQ(value, "My preset more");
}

TEST_F(InputStringTest, OkWithAnEmptyLineGivesAnEmptyValue)
{
    QString value = "something";
    queueRun(ui, [](QDialog*, Form* f) {
        f->lineEdit->clear();
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(TInputStringForm::InputString("t", "p", "", value));
    EXPECT_EQ(value, "");
}

TEST_F(InputStringTest, CancelEscapeAndCloseKeepTheValueEvenAfterEditing)
{
    const std::function<void(QDialog*, Form*)> ways[] = {
        [](QDialog*, Form* f) { QTest::mouseClick(f->btnCancel, Qt::LeftButton); },
        [](QDialog*, Form* f) { QTest::keyClick(f->lineEdit, Qt::Key_Escape); },
        [](QDialog* d, Form*) { d->close(); },
    };
    for (const auto& way : ways) {
        QString value = "kept";
        queueRun(ui, [way](QDialog* d, Form* f) {
            QTest::keyClicks(f->lineEdit, "edited");
            way(d, f);
        });
        // Each of the three ways returns false, and the edited text never reaches `value`.
        EXPECT_FALSE(TInputStringForm::InputString("t", "p", "savingsettings", value));
        EXPECT_EQ(value, "kept");
    }
}

TEST_F(InputStringTest, HelpButtonOnlyWithAHelpTopicAndButtonsInOrder)
{
    QString value;
    queueRun(ui, [](QDialog* d, Form* f) {
        EXPECT_TRUE(f->btnHelp->isHidden());
        // With an empty help topic the dialog carries an empty HelpContext.
        EXPECT_EQ(d->property("HelpContext").toString(), "");
    });
    TInputStringForm::InputString("t", "p", "", value);
    queueRun(ui, [](QDialog* d, Form* f) {
        EXPECT_FALSE(f->btnHelp->isHidden());
        EXPECT_EQ(d->property("HelpContext").toString(), "savingsettings");
        // Left to right, the buttons must read OK, Help, Cancel.
        EXPECT_LT(f->btnOK->x(), f->btnHelp->x());
        EXPECT_LT(f->btnHelp->x(), f->btnCancel->x());
        EXPECT_TRUE(f->btnOK->isDefault());
    });
    TInputStringForm::InputString("t", "p", "savingsettings", value);
}
