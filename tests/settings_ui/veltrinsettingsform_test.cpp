// SPDX-License-Identifier: GPL-3.0-or-later
// The Veltrin parameter dialog, driven through its sliders and buttons.
#include "settings_ui/veltrinsettingsform.h"

#include <functional>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/print_qt.h"

#include "tests/support/scripted_ui.h"

namespace {

using Form = TVeltrinSettingsForm::Form;

// Each test gets a fresh dialog and ScriptedUi, and edit lets a lambda play the user's part while
// editParameters has the dialog open. The tests below read ui.modalRuns as the class names of the
// dialogs run this way.
class VeltrinFormTest : public ::testing::Test
{
protected:
    // Runs editParameters on `p` with `act` driving the shown dialog.
    bool edit(halgdat& p, std::function<void(TVeltrinSettingsForm*, Form*)> act)
    {
        // The script receives the running dialog as a plain QDialog. The cast holds because this
        // fixture's dialog is the only one the tests open.
        ui.modalScripts.push_back([act](QDialog* d) {
            auto* dialog = static_cast<TVeltrinSettingsForm*>(d);
            // The result starts at -1, so a script that neither accepts nor rejects returns a
            // value distinct from QDialog's Accepted (1) and Rejected (0).
            d->setResult(-1);
            // Shown so that the simulated key presses and clicks reach visible widgets.
            d->show();
            act(dialog, dialog->form());
            return d->result();
        });
        // The tests expect true after OK or Return, and false after Cancel or Escape, whether or
        // not anything was changed.
        return dialog.editParameters(&p);
    }
    ruvo::test::ScriptedUi ui;
    TVeltrinSettingsForm dialog;
};

}  // namespace

TEST_F(VeltrinFormTest, ShowsTheTargetAndCancelLeavesItAlone)
{
    halgdat p;
    p.Pitch_Veltrin_Sensitivity = 0;
    p.Pitch_Veltrin_HarmonicsFiltering = 100;
    p.Pitch_Veltrin_VibratoSuppression = 35;
    // The Right key moves the vibrato slider and its label from 35 to 36 inside the dialog only.
    // Cancel must leave all three fields of `p` as they were.
    EXPECT_FALSE(edit(p, [](TVeltrinSettingsForm*, Form* f) {
        EXPECT_EQ(f->SensitivityTBar->value(), 0);
        EXPECT_EQ(f->OvertoneFilteringTBar->value(), 100);
        EXPECT_EQ(f->VibratoSuppressionTBar->value(), 35);
        EXPECT_EQ(f->SensitivityLbl->text(), "0%");
        EXPECT_EQ(f->OvertoneFilteringLbl->text(), "100%");
        EXPECT_EQ(f->VibratoSuppressionLbl->text(), "35%");
        QTest::keyClick(f->VibratoSuppressionTBar, Qt::Key_Right);
        EXPECT_EQ(f->VibratoSuppressionLbl->text(), "36%");
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(int(p.Pitch_Veltrin_Sensitivity), 0);
    EXPECT_EQ(int(p.Pitch_Veltrin_HarmonicsFiltering), 100);
    EXPECT_EQ(int(p.Pitch_Veltrin_VibratoSuppression), 35);
    EXPECT_EQ(ui.modalRuns, QStringList{"TVeltrinSettingsForm"});

    // Escape rejects the dialog just as the Cancel button does.
    EXPECT_FALSE(edit(p, [](TVeltrinSettingsForm* d, Form*) { QTest::keyClick(d, Qt::Key_Escape); }));
}

TEST_F(VeltrinFormTest, SliderEditsReachTheTargetOnOk)
{
    halgdat p;
    // `p` is default-constructed here, so PageUp raising vibrato suppression to 70 shows that its
    // starting value is 60.
    EXPECT_TRUE(edit(p, [](TVeltrinSettingsForm*, Form* f) {
        QTest::keyClick(f->SensitivityTBar, Qt::Key_End);
        QTest::keyClick(f->OvertoneFilteringTBar, Qt::Key_Home);
        QTest::keyClick(f->VibratoSuppressionTBar, Qt::Key_PageUp);  // a page is 10
        EXPECT_EQ(f->SensitivityLbl->text(), "100%");
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(int(p.Pitch_Veltrin_Sensitivity), 100);
    EXPECT_EQ(int(p.Pitch_Veltrin_HarmonicsFiltering), 0);
    EXPECT_EQ(int(p.Pitch_Veltrin_VibratoSuppression), 70);
    // Besides its value, each parameter carries a dotted name.
    EXPECT_EQ(p.Pitch_Veltrin_Sensitivity.name, "Pitch.Veltrin.Sensitivity");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(VeltrinFormTest, DefaultFillsFiftySixtySixtyAndOnlyOkWritesIt)
{
    halgdat p;
    p.Pitch_Veltrin_Sensitivity = 1;
    p.Pitch_Veltrin_HarmonicsFiltering = 2;
    p.Pitch_Veltrin_VibratoSuppression = 3;
    // Default only fills the sliders (50, 60, 60), and Cancel discards them. The second run shows
    // that OK is what writes those defaults into `p`.
    EXPECT_FALSE(edit(p, [](TVeltrinSettingsForm*, Form* f) {
        QTest::mouseClick(f->DefaultBtn, Qt::LeftButton);
        EXPECT_EQ(f->SensitivityTBar->value(), 50);
        EXPECT_EQ(f->OvertoneFilteringLbl->text(), "60%");
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(int(p.Pitch_Veltrin_Sensitivity), 1);
    EXPECT_TRUE(edit(p, [](TVeltrinSettingsForm*, Form* f) {
        QTest::mouseClick(f->DefaultBtn, Qt::LeftButton);
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    }));
    EXPECT_EQ(int(p.Pitch_Veltrin_Sensitivity), 50);
    EXPECT_EQ(int(p.Pitch_Veltrin_HarmonicsFiltering), 60);
    EXPECT_EQ(int(p.Pitch_Veltrin_VibratoSuppression), 60);
    // OK without a change still reports acceptance.
    EXPECT_TRUE(edit(p, [](TVeltrinSettingsForm* d, Form*) { QTest::keyClick(d, Qt::Key_Return); }));
}

TEST_F(VeltrinFormTest, FormTextsAndSettings)
{
    // Checked on the fixture's dialog without running it modally.
    const Form* f = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "Veltrin Algorithm Setup");
    EXPECT_EQ(dialog.property("HelpContext").toString(), "recsettings_veltrin");
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_EQ(f->OvertoneFilteringCaption->text(), "Overtone Filtering");
    EXPECT_TRUE(f->OvertoneFilteringHint->text().contains("Decrease if there are missing higher-pitched notes."));
    EXPECT_EQ(f->SensitivityTBar->maximum(), 100);
    EXPECT_EQ(f->SensitivityTBar->tickInterval(), 10);
    EXPECT_TRUE(f->OKBtn->isDefault());
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}
