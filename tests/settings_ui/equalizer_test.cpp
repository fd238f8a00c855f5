// SPDX-License-Identifier: GPL-3.0-or-later
// The equalizer dialog and module: gain and notification rules, the key and
// scale controls, modal results for each kind of edit, the copies to and
// from the global parameters, the drawing, and the mouse on the band, mask
// and piano areas through real mouse events on the shown dialog.
#include "settings_ui/equalizer.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/support/print_qt.h"

#include "devices/midiout.h"
#include "foundation/systemfolders.h"
#include "foundation/widgets.h"
#include "model/names.h"
#include "model/options.h"
#include "platform/midi.h"
#include "settings_ui/presetframe.h"
#include "tests/devices/gui/event_loop.h"
#include "tests/support/scripted_ui.h"

namespace {

using Form = TEquaForm::Form;
using Call = std::pair<int, int>;  // band, value

// Records every band change; `log` (shared between listeners) records the
// order in which the listeners were called.
struct Recorder : TEqualizerListener
{
    // The fixture's own recorder uses id 0 and no log.
    explicit Recorder(int id_ = 0, std::vector<int>* log_ = nullptr) : id(id_), log(log_) {}
    void onEqualizerChanged(int band, int value) override
    {
        calls.emplace_back(band, value);
        if (log)
            log->push_back(id);
    }
    // Returns a copy, so a comparison sees the calls made up to that point.
    std::vector<Call> bands() const { return calls; }
    int id;
    std::vector<int>* log;
    std::vector<Call> calls;
};

// Builds a move event that reports the given buttons as held, as a drag's moves do, and sends it
// straight to the widget; mapToGlobal fills in the event's global position.
void sendMove(QWidget* w, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Each test gets a fresh dialog bound to EqualizerModule, with the fixture's label as the
// status-bar picture and `rec` as a listener. TearDown undoes all of this and restores the global
// algorithm settings and an empty preset folder.
class EqualizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so that tests which change Data::AlgorithmSettings leave the next test the values
        // it would otherwise have.
        saved = Data::AlgorithmSettings;
        presetFolder = SystemFolders::getSpecificSettingsFolder(hfilename("Equalizer Presets")).toQString();
        // An empty preset folder for each test, so presets added by one test are never listed in
        // another.
        QDir(presetFolder).removeRecursively();
        // Made the global EquaForm before init, because init binds the module to whatever EquaForm
        // holds, as the tests that swap EquaForm before init rely on.
        EquaForm = new TEquaForm;
        form = EquaForm;
        f = form->form();
        EqualizerModule.init(&thumb);
        EqualizerModule.addListener(&rec);
    }
    void TearDown() override
    {
        // The module is unbound first, then the dialog is deleted.
        EqualizerModule.reset();
        delete EquaForm;
        EquaForm = nullptr;
        Data::AlgorithmSettings = saved;
        QDir(presetFolder).removeRecursively();
    }
    // A modal show that lets `act` drive the shown dialog, then closes it
    // with `close` (OK unless told otherwise).
    bool showModal(std::function<void()> act, bool ok = true)
    {
        // The act runs on the shown dialog, then OK or Cancel is clicked, so show(true) returns
        // what the module makes of the dialog's own result. The ModalResultFollowsTheKindOfEdit
        // test shows that OK yields true only after some kinds of edit.
        ui.modalScripts.push_back([act, ok, this](QDialog* d) {
            d->setResult(-1);
            d->show();
            // The act's mouse events need a mapped window.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            act();
            QTest::mouseClick(ok ? f->OKBtn : f->CancelBtn, Qt::LeftButton);
            return d->result();
        });
        return EqualizerModule.show(true);
    }
    void showModeless()
    {
        // show(false) returns at once. The wait makes sure the areas have their laid-out sizes
        // before any click lands on them.
        ASSERT_TRUE(EqualizerModule.show(false));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // The centre of band `band`'s columns in EQArea at height y.
    QPoint bandPoint(int band, int y) const
    {
        // The 84 bands make 168 half-columns, and band b's centre is half-column 2b + 1. At width
        // 539, band 5 lies at 11 * 539 / 168 = 35.
        const int W = f->EQArea->width();
        return {(2 * band + 1) * W / 168, y};
    }
    // The stored coefficient, before the scale mask is applied.
    int pitch(int band) const { return form->working.pitchCoefficients[band]; }

    ruvo::test::ScriptedUi ui;
    halgdat saved;
    QString presetFolder;
    QLabel thumb;
    TEquaForm* form = nullptr;
    Form* f = nullptr;
    Recorder rec;
};

TEST_F(EqualizerTest, FormTextsSizeAndHelpTopic)
{
    // The designed size, or more where the layout needs it.
    EXPECT_EQ(form->size(), QSize(632, 426).expandedTo(form->layout()->totalMinimumSize()));
    EXPECT_EQ(form->windowTitle(), "Equalizer");
    EXPECT_EQ(form->property("HelpContext").toString(), "equalizer");
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(f->PageControl1->tabText(0), "Pitch");
    EXPECT_EQ(f->PageControl1->tabText(1), "Scale Mask");
    EXPECT_EQ(f->PageControl1->currentIndex(), 0);
    EXPECT_EQ(f->KeyCBox->count(), 12);
    // The notes as the note naming the program starts with names them.
    EXPECT_EQ(f->KeyCBox->itemText(1), "C#/Db");
    EXPECT_EQ(f->KeyCBox->itemText(10), "B");
    EXPECT_EQ(f->KeyCBox->itemText(11), "H");
    QStringList scales;
    for (int i = 0; i < f->ScalesListBox->count(); ++i)
        scales << f->ScalesListBox->item(i)->text();
    EXPECT_EQ(scales, (QStringList{"Chromatic", "Natural Major", "Natural Minor", "Harmonic Minor", "Melodic Minor"}));
    EXPECT_EQ(f->ScalesListBox->currentRow(), 0);
    EXPECT_EQ(f->EQArea->actions().size(), 3);
    EXPECT_EQ(f->doAllTo50->toolTip(), "All to 50%");
    EXPECT_EQ(f->UseAutoKeyCBox->text(), "Use recognized Key (if detected)");
    EXPECT_TRUE(f->OKBtn->isDefault());
    TEquaForm fresh;
    EXPECT_EQ(int(fresh.working.Equalizer_Major), 1) << "a new dialog keeps the default C major";
    EXPECT_TRUE(fresh.form()->SMidiMajor->isChecked());
    EXPECT_FALSE(thumb.pixmap(Qt::ReturnByValue).isNull()) << "the status-bar picture is set";
    // One pixel column for each of the 84 bands.
    EXPECT_EQ(thumb.pixmap(Qt::ReturnByValue).size(), QSize(84, 51));
}

// ---------------------------------------------------------------- gains

TEST_F(EqualizerTest, SetEquaClampsAndTellsOnlyChanges)
{
    // Bands start at 1000 in a fresh dialog, so setting 1000 tells no listener.
    form->SetEqua(3, 1000);
    EXPECT_TRUE(rec.calls.empty()) << "the value it already has";
    // Values above 1000 are clamped first and compared afterwards.
    form->SetEqua(3, 1500);
    EXPECT_TRUE(rec.calls.empty()) << "1500 is 1000, unchanged";
    // -5 clamps to 0, which is a change, so the listener hears 0.
    form->SetEqua(3, -5);
    EXPECT_EQ(pitch(3), 0);
    form->SetEqua(3, 1500);
    EXPECT_EQ(pitch(3), 1000);
    // (3 - reference + 12) % 12 is band 3's scale step; a mask of 500 there halves its gain.
    form->working.scaleMask[(3 - form->referenceNote() + 12) % 12] = 500;
    form->SetEqua(3, 300);
    // Listeners receive effective gains, the coefficient times the mask divided by 1000: 300 * 500
    // / 1000 = 150.
    EXPECT_EQ(rec.bands(), (std::vector<Call>{{3, 0}, {3, 1000}, {3, 150}})) << "effective gains";
}

TEST_F(EqualizerTest, ListenersAreToldInTheOrderAddedOnceEach)
{
    std::vector<int> log;
    Recorder a(1, &log), b(2, &log);
    EqualizerModule.delListener(&rec);
    EqualizerModule.addListener(&a);
    EqualizerModule.addListener(&b);
    // Adding a listener a second time is ignored.
    EqualizerModule.addListener(&a);
    EXPECT_EQ(form->listeners.size(), 2u);
    form->SetEqua(7, 10);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EqualizerModule.delListener(&a);
    // Removing a listener that is no longer there is ignored too.
    EqualizerModule.delListener(&a);
    form->SetEqua(7, 20);
    // Only b heard the second change.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 2}));
}

TEST_F(EqualizerTest, MaskStepTellsItsSevenBandsAscendingAndUpdateAllTellsEveryBand)
{
    form->working.Equalizer_Tonality = 10;  // A# minor: reference C#
    form->working.Equalizer_Major = 0;
    // From reference note 1, mask step 0 covers bands 1, 13, …, 73: one band in each of the seven
    // octaves, told from the lowest up.
    form->SetScaleMask(0, 0);
    EXPECT_EQ(rec.bands(), (std::vector<Call>{{1, 0}, {13, 0}, {25, 0}, {37, 0}, {49, 0}, {61, 0}, {73, 0}}));
    form->SetScaleMask(0, 0);
    EXPECT_EQ(rec.calls.size(), 7u) << "unchanged mask tells nobody";
    rec.calls.clear();
    form->UpdateAll();
    // UpdateAll tells all 84 bands in ascending order with their effective gains; only the step-0
    // bands (band % 12 == 1) are at 0.
    ASSERT_EQ(rec.calls.size(), 84u);
    for (int band = 0; band < 84; ++band) {
        EXPECT_EQ(rec.calls[band].first, band);
        EXPECT_EQ(rec.calls[band].second, band % 12 == 1 ? 0 : 1000) << band;
    }
}

TEST_F(EqualizerTest, ReferenceNoteFollowsTheKey)
{
    struct Case
    {
        int tonality, major, reference;
    } cases[] = {{10, 0, 1}, {11, 1, 11}, {9, 0, 0}, {0, 1, 0}, {0, 0, 3}, {4, 1, 4}};
    // In major the reference is the tonic; in minor it is (tonality + 3) % 12, the relative major:
    // 10 + 3 = 13 → 1, and 0 + 3 = 3.
    for (const Case& c : cases) {
        form->working.Equalizer_Tonality = c.tonality;
        form->working.Equalizer_Major = c.major;
        EXPECT_EQ(form->referenceNote(), c.reference) << c.tonality << " " << c.major;
    }
}

// ---------------------------------------------------------------- key and scale controls

TEST_F(EqualizerTest, NaturalMinorOnAMinorThroughTheControls)
{
    showModeless();
    f->PageControl1->setCurrentIndex(1);
    f->KeyCBox->setFocus();
    // Home and then nine Downs put the key at index 9, A.
    QTest::keyClick(f->KeyCBox, Qt::Key_Home);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(f->KeyCBox, Qt::Key_Down);
    // The click lands on the radio button's indicator near its left edge, where a person would
    // click.
    QTest::mouseClick(f->SMidiMinor, Qt::LeftButton, {}, QPoint(8, f->SMidiMinor->height() / 2));
    EXPECT_EQ(int(form->working.Equalizer_Tonality), 9);
    EXPECT_EQ(int(form->working.Equalizer_Major), 0);
    // Row 2 is Natural Minor.
    QTest::mouseClick(f->ScalesListBox->viewport(), Qt::LeftButton, {},
                      f->ScalesListBox->visualItemRect(f->ScalesListBox->item(2)).center());
    rec.calls.clear();
    QTest::mouseClick(f->ApplyScaleMaskBtn, Qt::LeftButton);
    const std::vector<int> inScale = {0, 2, 4, 5, 7, 9, 11};  // C D E F G A B
    // A minor's reference note is (9 + 3) % 12 = 0, so band % 12 is both the scale step and the
    // pitch class, and the in-scale notes are those of C major.
    for (int band = 0; band < 84; ++band) {
        const bool in = std::find(inScale.begin(), inScale.end(), band % 12) != inScale.end();
        EXPECT_EQ(form->effectiveGain(band), in ? 1000 : 0) << band;
    }
    ASSERT_GE(rec.calls.size(), 84u);
    EXPECT_EQ(rec.calls[rec.calls.size() - 84], (Call{0, 1000})) << "then all 84 from band 0";
    // KeyLbl[i] names step i counted from the reference note, so step 0 reads C and step 9 reads
    // A.
    EXPECT_EQ(f->KeyLbl[0]->text(), "C");
    EXPECT_EQ(f->KeyLbl[9]->text(), "A");
    // 75 and 50 are Qt's Bold and Normal font weights: the panel of the chosen mode is shown in
    // bold.
    EXPECT_EQ(f->MinorScalePanel->findChildren<QLabel*>().front()->font().weight(), 75);
    EXPECT_EQ(f->MajorScalePanel->findChildren<QLabel*>().front()->font().weight(), 50);
    EXPECT_FALSE(form->changed) << "key and scale edits do not mark the dialog changed";

    // Major on the same tonic moves the whole mask with the reference note.
    QTest::mouseClick(f->SMidiMajor, Qt::LeftButton, {}, QPoint(8, f->SMidiMajor->height() / 2));
    // The reference note moves to 9, so the step labels start at A and the mask's steps now fall
    // on A major.
    EXPECT_EQ(f->KeyLbl[0]->text(), "A");
    EXPECT_EQ(form->effectiveGain(9), 1000);
    EXPECT_EQ(form->effectiveGain(10), 0) << "A# is step 1 of A major, out of the scale";
    EXPECT_EQ(f->MajorScalePanel->findChildren<QLabel*>().front()->font().weight(), 75);

    QTest::mouseClick(f->UseAutoKeyCBox, Qt::LeftButton, {}, QPoint(8, f->UseAutoKeyCBox->height() / 2));
    EXPECT_EQ(int(form->working.Equalizer_UseRecognizedKey), 1);
}

TEST_F(EqualizerTest, ScaleRowsSetTheMaskAndTheMode)
{
    struct Case
    {
        int row;
        std::array<int, 12> mask;
        int major;  // -1: kept
    } cases[] = {
        {1, {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 1000, 0, 1000}, 1},
        {3, {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 1000, 1000, 0, 1000}, 0},
        {4, {1000, 0, 1000, 0, 1000, 1000, 1000, 1000, 1000, 1000, 0, 1000}, 0},
        {0, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}, -1},
    };
    showModeless();
    f->PageControl1->setCurrentIndex(1);
    // Starts at 1, the fresh dialog's major. Row 0 (Chromatic) leaves the mode as the previous row
    // set it, here 0 from row 4.
    int mode = 1;
    for (const Case& c : cases) {
        // A double click as a person makes it: a click, then the double click.
        const QPoint row = f->ScalesListBox->visualItemRect(f->ScalesListBox->item(c.row)).center();
        QTest::mouseClick(f->ScalesListBox->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(f->ScalesListBox->viewport(), Qt::LeftButton, {}, row);
        EXPECT_EQ(form->working.scaleMask, c.mask) << c.row;
        if (c.major >= 0)
            mode = c.major;
        EXPECT_EQ(int(form->working.Equalizer_Major), mode) << c.row;
    }
}

// ---------------------------------------------------------------- showing

TEST_F(EqualizerTest, ModalResultFollowsTheKindOfEdit)
{
    struct Case
    {
        const char* edit;
        std::function<void()> act;
        bool expected;
    };
    // With OK, only edits of the bands themselves (a drag, a right press, the All-to button and
    // menu, a press on the mask) return true. Key, scale, Default and piano edits return false,
    // and in every case here Cancel returns false.
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"Default", [this] { QTest::mouseClick(f->DefaultBtn, Qt::LeftButton); }, false},
        {"scale apply", [this] { QTest::mouseClick(f->ApplyScaleMaskBtn, Qt::LeftButton); }, false},
        {"key change",
         [this] {
             f->KeyCBox->setFocus();
             QTest::keyClick(f->KeyCBox, Qt::Key_Down);
         },
         false},
        {"piano double click",
         [this] {
             QTest::mouseClick(f->PianoImage, Qt::LeftButton, {}, QPoint(40, 30));
             QTest::mouseDClick(f->PianoImage, Qt::LeftButton, {}, QPoint(40, 30));
         },
         false},
        {"drag", [this] { QTest::mouseClick(f->EQArea, Qt::LeftButton, {}, bandPoint(5, 100)); }, true},
        {"right press", [this] { QTest::mouseClick(f->EQArea, Qt::RightButton, {}, bandPoint(5, 100)); }, true},
        {"All to 50 %", [this] { QTest::mouseClick(f->AT50Btn, Qt::LeftButton); }, true},
        {"All to menu", [this] { f->doAllTo0->trigger(); }, true},
        {"mask press", [this] { QTest::mouseClick(f->ScaleMaskArea, Qt::LeftButton, {}, QPoint(3, 3)); }, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showModal(c.act), c.expected) << c.edit;
        EXPECT_EQ(showModal(c.act, false), false) << c.edit << ", then Cancel";
    }
}

TEST_F(EqualizerTest, CancelRestoresTheBlockOfTheShowingAndTellsEveryBand)
{
    // Set before the showing, so it belongs to the block that the showing saves.
    form->SetEqua(20, 400);
    rec.calls.clear();
    EXPECT_FALSE(showModal(
        [this] {
            QTest::mouseClick(f->AT0Btn, Qt::LeftButton);
            EXPECT_EQ(pitch(20), 0);
            // Cleared, so the check afterwards sees only what Cancel tells.
            rec.calls.clear();
        },
        false));
    EXPECT_EQ(pitch(20), 400);
    EXPECT_EQ(pitch(21), 1000);
    // Cancel tells all 84 bands their restored gains; band 20 is back at 400.
    ASSERT_EQ(rec.calls.size(), 84u);
    EXPECT_EQ(rec.calls[20], (Call{20, 400}));

    // A modeless dialog closed by Escape also drops its edits.
    showModeless();
    QTest::mouseClick(f->AT50Btn, Qt::LeftButton);
    // Escape closes the modeless dialog the same way Cancel does, and the edit is dropped.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(pitch(21), 1000);
}

TEST_F(EqualizerTest, ShowStartsTheTimerAndANonSpontaneousHideStopsIt)
{
    // Stale values that the showing must reset.
    form->tickCount = 17;
    form->lastMoveTick = 12;
    showModeless();
    EXPECT_TRUE(form->timer->isActive());
    EXPECT_EQ(form->tickCount, 0);
    EXPECT_EQ(form->lastMoveTick, -100);
    EXPECT_EQ(form->currentBand, 0);
    // Waits up to 5 s for two ticks of the running timer.
    ASSERT_TRUE(ruvo::test::runUntil([&] { return form->tickCount >= 2; }, 5000)) << "100 ms ticks";
    // A hide through the module, not one coming from the window system, stops the timer.
    EqualizerModule.hide();
    EXPECT_FALSE(form->timer->isActive());
    EXPECT_FALSE(form->isVisible());
}

// ---------------------------------------------------------------- module copies

TEST_F(EqualizerTest, InitAndApplyStateRedrawButTellNobody)
{
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[30] = 250;
    Data::AlgorithmSettings.Equalizer.Equalizer_Tonality = 4;
    // applyState copies the global block into the dialog and redraws, without calling any
    // listener.
    EqualizerModule.applyState();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(pitch(30), 250);
    EXPECT_EQ(f->KeyCBox->currentIndex(), 4);
    // A coefficient of 250 leaves the top 75 of the column's 100 rows white, so row 50 is white
    // and row 76 coloured.
    EXPECT_EQ(form->bandPixmap.toImage().pixel(30, 50), qRgb(255, 255, 255)) << "drawn at 25 %";
    EXPECT_EQ(form->bandPixmap.toImage().pixel(30, 76), qRgb(0xA5, 0xDB, 0xFF));

    // A second dialog is made the global EquaForm; init copies the global block into it, again
    // without telling the listeners.
    TEquaForm other;
    EquaForm = &other;
    EqualizerModule.init(nullptr);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(other.working.pitchCoefficients[30], 250);
    // Rebinds the fixture's dialog, so that TearDown and the later tests work on it.
    EquaForm = form;
    EqualizerModule.init(&thumb);
}

TEST_F(EqualizerTest, UpdateStateCopiesTheWholeBlock)
{
    form->working.pitchCoefficients[0] = 10;
    form->working.pitchCoefficients[83] = 20;
    form->working.scaleMask[11] = 30;
    form->working.Equalizer_Tonality = 7;
    form->working.Equalizer_Major = 0;
    form->working.Equalizer_UseRecognizedKey = 1;
    // The frequency array is part of the block that updateState copies too.
    form->working.frequencyArray[5] = 123;
    EqualizerModule.updateState();
    const auto& g = Data::AlgorithmSettings.Equalizer;
    EXPECT_EQ(g.pitchCoefficients, form->working.pitchCoefficients);
    EXPECT_EQ(g.scaleMask, form->working.scaleMask);
    EXPECT_EQ(g.frequencyArray, form->working.frequencyArray);
    EXPECT_EQ(int(g.Equalizer_Tonality), 7);
    EXPECT_EQ(int(g.Equalizer_Major), 0);
    EXPECT_EQ(int(g.Equalizer_UseRecognizedKey), 1);

    // Unbinds the module; from here on, neither direction of copying touches anything.
    EqualizerModule.reset();
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[0] = 999;
    EqualizerModule.updateState();
    EqualizerModule.applyState();
    EXPECT_EQ(pitch(0), 10) << "an unbound module copies nothing";
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[0], 999);
    // show fails when no dialog is bound.
    EXPECT_FALSE(EqualizerModule.show(true));
}

// The main window takes the dialog with it and nothing calls reset(): the
// module must not keep the dead dialog. Another dialog going leaves the
// binding alone.
TEST_F(EqualizerTest, ModuleForgetsTheDialogWhenItIsDestroyed)
{
    {
        // A dialog other than the bound one is destroyed.
        TEquaForm other;
    }
    EXPECT_TRUE(EqualizerModule.isBound()) << "another dialog went";

    auto* parent = new QWidget;
    auto* owned = new TEquaForm(parent);
    EquaForm = owned;
    EqualizerModule.init(nullptr);
    ASSERT_TRUE(EqualizerModule.isBound());
    // Deleting the parent deletes the bound dialog, and the module notices this and unbinds.
    delete parent;
    EXPECT_FALSE(EqualizerModule.isBound());
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[0] = 321;
    // Unbound, updateState leaves the global block alone.
    EqualizerModule.updateState();
    EXPECT_EQ(Data::AlgorithmSettings.Equalizer.pitchCoefficients[0], 321);

    // Rebinds the fixture's dialog for TearDown.
    EquaForm = form;
    EqualizerModule.init(&thumb);
}

TEST_F(EqualizerTest, CoefficientsOutsideTheRangeNeverStayInTheWorkingBlock)
{
    // Values outside 0 to 1000 on both sides.
    Data::AlgorithmSettings.Equalizer.pitchCoefficients[2] = 1500;
    Data::AlgorithmSettings.Equalizer.scaleMask[3] = -40;
    EqualizerModule.applyState();
    // applyState clamps to the range in both directions.
    EXPECT_EQ(pitch(2), 1000);
    EXPECT_EQ(form->working.scaleMask[3], 0);

    // A preset file with a coefficient out of range: refused, block kept.
    const QString file = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath("odd.rveqp");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<EQ Version=\"1\"><Pitch N0=\"700\" N1=\"1500\"/></EQ>");
    out.close();
    // The queued answer stands in for the user's choice in the file dialog that Import opens.
    ui.fileAnswers.push_back({file});
    QTest::mouseClick(f->ImportPresetBtn, Qt::LeftButton);
    EXPECT_EQ(ui.messages.size(), 1u) << "the refusal is reported";
    for (int band = 0; band < 84; ++band) {
        EXPECT_GE(pitch(band), 0);
        EXPECT_LE(pitch(band), 1000);
    }
    EXPECT_EQ(pitch(0), 1000) << "nothing of the refused file stays";

    // A read that leaves an odd value behind is clamped before drawing.
    form->working.pitchCoefficients[4] = 2000;
    // PresetFrame1Update clamps the block and marks the dialog changed.
    form->PresetFrame1Update();
    EXPECT_EQ(pitch(4), 1000);
    EXPECT_TRUE(form->changed);
}

// An equalizer preset cut half-way (its first bands there, the rest gone)
// is refused on Import with a message: the working block keeps every band,
// and nothing new lands among the presets.
TEST_F(EqualizerTest, ACutPresetIsRefusedOnImportAndNothingIsWritten)
{
    const QString dir = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath("cut-eq-presets");
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString exported = dir + "/Low.rveqp";
    const QString cut = dir + "/Low cut.rveqp";
    // Every band at 300, so the exported preset differs from the block that the import later has
    // to keep.
    for (int band = 0; band < 84; ++band)
        form->working.pitchCoefficients[band] = 300;
    ui.fileAnswers.push_back({exported});
    QTest::mouseClick(f->ExportPresetBtn, Qt::LeftButton);
    QFile whole(exported);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile part(cut);
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // The first half of the exported bytes: the opening bands are there, the rest is missing.
    part.write(bytes.left(bytes.size() / 2));
    part.close();

    // Every band back at 1000, so any band taken from the cut file would show.
    for (int band = 0; band < 84; ++band)
        form->working.pitchCoefficients[band] = 1000;
    // Listed beforehand, to prove afterwards that the refused import added no file.
    const QStringList presetsBefore = QDir(presetFolder).entryList(QDir::Files, QDir::Name);
    ui.fileAnswers.push_back({cut});
    QTest::mouseClick(f->ImportPresetBtn, Qt::LeftButton);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error loading preset");
    EXPECT_EQ(ui.messages[0].text, cut + " is damaged");
    for (int band = 0; band < 84; ++band)
        ASSERT_EQ(pitch(band), 1000) << band;
    EXPECT_EQ(QDir(presetFolder).entryList(QDir::Files, QDir::Name), presetsBefore);

    // Importing the whole export succeeds without a message and copies the file into the preset
    // folder under its own name.
    ui.fileAnswers.push_back({exported});
    QTest::mouseClick(f->ImportPresetBtn, Qt::LeftButton);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(pitch(83), 300);
    EXPECT_TRUE(QFile::exists(presetFolder + "Low.rveqp"));
    QDir(dir).removeRecursively();
}

TEST_F(EqualizerTest, APresetLoadRedrawsTellsEveryBandAndMarksChanged)
{
    form->working.pitchCoefficients[12] = 300;
    f->PresetsCBox->setEditText("Low C");
    // AddPresetBtn saves the current block under the name typed into the box.
    QTest::mouseClick(f->AddPresetBtn, Qt::LeftButton);
    form->working.pitchCoefficients[12] = 1000;
    EXPECT_TRUE(showModal([this] {
        // Switches to the empty entry first, so that choosing Low C is a change of index and loads
        // it.
        f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText(""));
        rec.calls.clear();
        f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Low C"));
        EXPECT_EQ(pitch(12), 300);
        EXPECT_EQ(rec.calls.size(), 84u);
    }));
}

// A preset file put into the folder while the dialog is closed is listed
// when it opens. A damaged preset chosen from the list is refused and the
// box goes back to the name of the settings that stay: the preset they came
// from, or none after an edit.
TEST_F(EqualizerTest, PresetsAreReadAtOpeningAndARefusedOneLeavesTheNameOfTheSettings)
{
    form->working.pitchCoefficients[12] = 300;
    f->PresetsCBox->setEditText("Low C");
    QTest::mouseClick(f->AddPresetBtn, Qt::LeftButton);
    showModeless();
    f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Low C"));
    ASSERT_EQ(f->PresetsCBox->currentText(), "Low C");
    // Hidden, so the next showing has to read the preset folder again.
    form->hide();

    QFile damaged(presetFolder + "Cut.rveqp");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // XML cut off in the middle of an attribute.
    damaged.write("<EQ N0=\"1000\" N1=");
    damaged.close();
    showModeless();
    const int cut = f->PresetsCBox->findText("Cut");
    ASSERT_NE(cut, -1) << "listed when the dialog opens";
    f->PresetsCBox->setCurrentIndex(cut);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error loading preset");
    // The refused preset leaves the box on Low C, the preset the block came from.
    EXPECT_EQ(f->PresetsCBox->currentText(), "Low C");
    EXPECT_EQ(pitch(12), 300);

    // All to 100 edits the block, so the box no longer names any preset.
    QTest::mouseClick(f->AT100Btn, Qt::LeftButton);
    ASSERT_EQ(f->PresetsCBox->currentText(), "");
    f->PresetsCBox->setCurrentIndex(f->PresetsCBox->findText("Cut"));
    ASSERT_EQ(ui.messages.size(), 2u);
    // After an edit the refusal leaves the box empty, and the block keeps the edited values.
    EXPECT_EQ(f->PresetsCBox->currentText(), "");
    EXPECT_EQ(pitch(12), 1000);
}

// ---------------------------------------------------------------- drawing

TEST_F(EqualizerTest, ColumnsShowCoefficientAndEffectiveGain)
{
    // A mask of 500 on band 10's step halves its gain.
    form->working.scaleMask[(10 - form->referenceNote() + 12) % 12] = 500;
    form->SetEqua(10, 600);  // effective 300: h = 240, 24 rows dark
    form->ItemShow(10);
    const QImage band = form->bandPixmap.toImage();
    // White is the unused part of a column, light the coefficient and dark the effective gain.
    const QRgb white = qRgb(255, 255, 255), light = qRgb(0xA5, 0xDB, 0xFF), dark = qRgb(0x7A, 0xA9, 0xDF);
    for (int y = 0; y < 100; ++y) {
        const QRgb want = y < 40 ? white : y < 76 ? light : dark;
        EXPECT_EQ(band.pixel(10, y), want) << "row " << y;
    }
    // Band 11 is at 1000, so its column is light up to row 0.
    EXPECT_EQ(band.pixel(11, 0), light) << "a full band is coloured to the top";

    // The mask column has a single colour: 300 of 1000 fills the bottom 30 of its 100 rows.
    form->SetScaleMask(4, 300);
    form->ScaleItemShow(4);
    const QImage mask = form->maskPixmap.toImage();
    EXPECT_EQ(mask.pixel(4, 69), white);
    EXPECT_EQ(mask.pixel(4, 70), dark);
    EXPECT_EQ(mask.pixel(4, 99), dark);
}

TEST_F(EqualizerTest, InformationLabelsNameTheBand)
{
    struct Case
    {
        int band;
        const char *octave, *freq;
    } cases[] = {{45, "3", "440.0"}, {0, "0", "32.7"}, {83, "6", "3951.1"}};
    // Gives band 45 the value that the percent label is checked against further down.
    form->SetEqua(45, 370);
    for (const Case& c : cases) {
        // The octave is band / 12 (45 / 12 = 3), and band 0 is 32.7 Hz, so band 45 is 32.7 *
        // 2^(45/12) ≈ 440 Hz.
        form->CapReport(c.band);
        EXPECT_EQ(f->NoteNameLbl->text(), QString::fromStdString(getNoteName(c.band, true)));
        EXPECT_EQ(f->NoteOctaveLbl->text(), c.octave);
        EXPECT_EQ(f->NoteFreqLbl->text(), c.freq);
    }
    // The frequency with the desktop's decimal mark (a comma in German).
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    form->CapReport(0);
    EXPECT_EQ(f->NoteFreqLbl->text(), "32,7");
    form->CapReport(83);
    EXPECT_EQ(f->NoteFreqLbl->text(), "3951,1");
    QLocale::setDefault(saved);
    form->CapReport(45);
    // 37 of 100, from the coefficient 370.
    EXPECT_EQ(f->NotePercentLbl->text(), "37");
    // -1 hides the marker and forgets the current band, but leaves the labels as they were.
    form->CapReport(-1);
    EXPECT_EQ(f->NoteNameLbl->text(), "A") << "-1 keeps the labels";
    EXPECT_EQ(form->currentBand, -1);
    EXPECT_TRUE(f->NoteShape->isHidden());
}

// ---------------------------------------------------------------- mouse on the band and mask areas

TEST_F(EqualizerTest, PressMapsHeightToValueInStepsOfTen)
{
    showModeless();
    const int H = f->EQArea->height();
    ASSERT_EQ(H, 212);
    ASSERT_EQ(f->EQArea->width(), 539);
    struct Case
    {
        // The value is 1000 - 10 * (y * 101 / H), as the drag test spells out. At H = 212: y 30
        // gives 3030 / 212 = 14, so 860; y 3 gives 990; y 106 gives 50, so 500; y 211 gives 100,
        // so 0.
        int band, y, value;
    } cases[] = {{0, 0, 1000}, {83, H - 1, 0}, {40, H / 2, 500}, {41, 1, 1000}, {42, 3, 990}, {42, 30, 860}};
    for (const Case& c : cases) {
        QTest::mouseClick(f->EQArea, Qt::LeftButton, {}, bandPoint(c.band, c.y));
        EXPECT_EQ(pitch(c.band), c.value) << c.band << " at " << c.y;
        EXPECT_EQ(pitch(c.band) % 10, 0);
        EXPECT_EQ(form->currentBand, c.band) << "the labels follow";
    }
    EXPECT_EQ(f->NotePercentLbl->text(), "86");
}

TEST_F(EqualizerTest, AQuickDragFillsTheLineAndASlowOneOnlyThePointer)
{
    showModeless();
    form->timer->stop();  // the test advances the ticks
    const int H = f->EQArea->height();
    QTest::mousePress(f->EQArea, Qt::LeftButton, {}, bandPoint(10, 0));
    // A move right after the press counts as quick, so bands 10 to 20 are filled along the line
    // from 1000 down to 0, each within a tolerance of the straight drop.
    sendMove(f->EQArea, bandPoint(20, H - 1), Qt::LeftButton);
    for (int band = 10; band <= 20; ++band) {
        EXPECT_LE(pitch(band), 1000 - (band - 10) * 90) << band;
        EXPECT_GE(pitch(band), 1000 - (band - 10) * 100 - 10) << band;
    }
    EXPECT_EQ(pitch(10), 1000);
    EXPECT_EQ(pitch(20), 0);
    EXPECT_EQ(pitch(21), 1000);

    // Leftwards too, still within two ticks.
    form->Timer1Timer();
    // Two ticks later the drag still counts as quick, so the line from band 20 back to 16 is
    // filled.
    form->Timer1Timer();
    sendMove(f->EQArea, bandPoint(16, H / 2), Qt::LeftButton);
    EXPECT_EQ(pitch(16), 500);
    // Band 18: y = 211 + (18 - 20) * (106 - 211) / (16 - 20) = 159.
    EXPECT_EQ(pitch(18), 1000 - 10 * (159 * 101 / H)) << "on the line";

    // Three ticks later only the band under the pointer changes.
    form->tickCount += 3;
    sendMove(f->EQArea, bandPoint(30, H / 2), Qt::LeftButton);
    EXPECT_EQ(pitch(30), 500);
    for (int band = 21; band < 30; ++band)
        EXPECT_EQ(pitch(band), 1000) << band;

    // Outside the area: nothing unless the step continues, then clamped.
    form->tickCount += 3;
    // Three ticks on, this is a fresh step, and a point outside the area changes nothing.
    sendMove(f->EQArea, QPoint(-20, H - 1), Qt::LeftButton);
    EXPECT_EQ(pitch(0), 1000);
    form->tickCount += 3;
    sendMove(f->EQArea, bandPoint(40, H / 2), Qt::LeftButton);
    EXPECT_EQ(pitch(40), 500);
    // A step that continues beyond the right and bottom edges is clamped to band 83 and value 0.
    sendMove(f->EQArea, QPoint(f->EQArea->width() + 20, H + 50), Qt::LeftButton);
    EXPECT_EQ(pitch(83), 0) << "continuing step clamped to the edge";
    // Band 60 lies on the line between band 40 at 500 and band 83 at 0.
    EXPECT_LT(pitch(60), 500);
    EXPECT_GT(pitch(60), 0);
    QTest::mouseRelease(f->EQArea, Qt::LeftButton, {}, bandPoint(83, H - 1));

    // A new drag never continues the last one.
    const int before = pitch(50);
    // A new press sets only the band under it, never a line from the last drag.
    QTest::mousePress(f->EQArea, Qt::LeftButton, {}, bandPoint(60, 0));
    EXPECT_EQ(pitch(50), before);
    QTest::mouseRelease(f->EQArea, Qt::LeftButton, {}, bandPoint(60, 0));
}

TEST_F(EqualizerTest, RightPressDrawsNothingButMarksChanged)
{
    showModeless();
    const QImage before = form->bandPixmap.toImage();
    QTest::mousePress(f->EQArea, Qt::RightButton, {}, bandPoint(10, 200));
    EXPECT_EQ(form->bandPixmap.toImage(), before);
    EXPECT_TRUE(form->changed);
    // A right press tells no listener.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(EqualizerTest, MaskDragSetsStepsAndMouseOnAZeroSizedAreaIsIgnored)
{
    showModeless();
    f->PageControl1->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f->ScaleMaskArea));
    const int W = f->ScaleMaskArea->width(), H = f->ScaleMaskArea->height();
    // W / 24 is the centre of step 0 of the twelve; the bottom row maps to 0.
    QTest::mousePress(f->ScaleMaskArea, Qt::LeftButton, {}, QPoint(W / 24, H - 1));
    EXPECT_EQ(form->working.scaleMask[0], 0);
    // W * 5 / 12 + W / 24 is the centre of step 5, and the drag fills steps 0 to 5.
    sendMove(f->ScaleMaskArea, QPoint(W * 5 / 12 + W / 24, H - 1), Qt::LeftButton);
    for (int step = 0; step <= 5; ++step)
        EXPECT_EQ(form->working.scaleMask[step], 0) << step;
    EXPECT_EQ(form->working.scaleMask[6], 1000);
    // Band 12 is step 0 from reference note 0, so its effective gain is 0.
    EXPECT_EQ(form->effectiveGain(12), 0);
    EXPECT_EQ(form->maskPixmap.toImage().pixel(3, 50), qRgb(255, 255, 255));
    QTest::mouseRelease(f->ScaleMaskArea, Qt::LeftButton);

    // Not laid out yet: no size to map to.
    f->EQArea->resize(0, 212);
    form->changed = false;
    QTest::mousePress(f->EQArea, Qt::LeftButton, {}, QPoint(0, 0));
    sendMove(f->EQArea, QPoint(0, 5), Qt::LeftButton);
    f->ScaleMaskArea->resize(W, 0);
    // Called directly, because no mouse event can be aimed at an area of height 0.
    form->on_ScaleMaskArea_onMouseDown(Qt::LeftButton, {}, 3, 0);
    form->on_ScaleMaskArea_onMouseMove(Qt::LeftButton, {}, 30, 0);
    EXPECT_EQ(pitch(0), 1000);
    EXPECT_EQ(form->working.scaleMask[6], 1000);
}

// ---------------------------------------------------------------- piano

TEST_F(EqualizerTest, PianoHitTestTable)
{
    // Units run across the keyboard at 96 per octave, 672 for the seven octaves of 84 bands, and
    // the band is octave * 12 + key (96 * 3 + 8 → 37). In the cases, rows 0 to 21 also meet the
    // black keys, rows 22 to 39 only the white ones, and row 40 or unit 672 is outside.
    struct Case
    {
        int u, r, band;
    } cases[] = {
        {0, 0, -1},     {1, 0, 0},      {7, 21, 0},     {8, 21, 1},     {15, 0, 1},   {8, 22, 0},
        {11, 39, 0},    {12, 22, -1},   {13, 39, -1},   {14, 30, 2},    {26, 30, -1}, {27, 30, -1},
        {24, 5, 3},     {32, 5, 3},     {33, 5, 4},     {38, 5, 4},     {39, 5, -1},  {40, 30, -1},
        {41, 30, 5},    {52, 30, -1},   {53, 30, -1},   {48, 10, 6},    {66, 30, 7},  {67, 30, -1},
        {68, 30, -1},   {69, 30, 9},    {82, 30, -1},   {83, 30, -1},   {84, 30, 11}, {94, 0, 11},
        {95, 0, -1},    {96 * 3 + 8, 0, 37}, {96 * 6 + 94, 39, 83}, {672, 0, -1}, {10, 40, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEquaForm::pianoKeyAt(c.u, c.r), c.band) << c.u << "," << c.r;
    // PianoNote works in widget pixels: x outside 0 to 538, or y below the 37-pixel-high image,
    // gives -1.
    EXPECT_EQ(form->PianoNote(-1, 5), -1);
    EXPECT_EQ(form->PianoNote(539, 5), -1);
    EXPECT_EQ(form->PianoNote(5, 37), -1);
}

TEST_F(EqualizerTest, PianoPictureAgreesWithTheHitTest)
{
    const QImage piano(":/iEquaForm/PianoImage.png");
    ASSERT_EQ(piano.size(), QSize(539, 37));
    ASSERT_EQ(f->PianoImage->size(), QSize(539, 37));
    const std::vector<int> blacks = {1, 3, 6, 8, 10};
    // Every pixel of the picture is checked against the hit test.
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 539; ++x) {
            const int band = form->PianoNote(x, y);
            const int grey = qGray(piano.pixel(x, y));
            if (band < 0)
                ASSERT_TRUE(grey > 40 && grey < 120) << "gap at " << x << "," << y;
            else if (std::find(blacks.begin(), blacks.end(), band % 12) != blacks.end())
                ASSERT_LT(grey, 100) << "black key at " << x << "," << y;
            else
                ASSERT_GT(grey, 200) << "white key at " << x << "," << y;
        }
}

TEST_F(EqualizerTest, ShiftClickOnABlackKeyPreviewsItsNote)
{
    pal::midi::clearRecordedMessages();
    const Data::TOptions savedOptions = Data::Options;
    Data::Options.midiOutputDevice = "Virtual MIDI Out 2";
    showModeless();
    // C#4: unit 96 * 3 + 11 of 672, upper row.
    const QPoint cSharp4((96 * 3 + 11) * 539 / 672 + 1, 5);
    ASSERT_EQ(form->PianoNote(cSharp4.x(), cSharp4.y()), 37);
    // With Shift, the click previews the note as well as selecting the band.
    QTest::mouseClick(f->PianoImage, Qt::LeftButton, Qt::ShiftModifier, cSharp4);
    EXPECT_EQ(form->currentBand, 37);
    EXPECT_EQ(f->NoteNameLbl->text(), "C#");
    EXPECT_FALSE(f->NoteShape->isHidden());
    EXPECT_EQ(f->NoteShape->pos(), QPoint((12 + 96 * 3 - 2) * 539 / 672, (14 - 7) * 37 / 36));

    using Bytes = std::vector<std::uint8_t>;
    auto noteOns = [] {
        std::vector<Bytes> out;
        for (const auto& m : pal::midi::recordedMessages())
            if ((m.bytes[0] & 0xF0) == 0x90)
                out.push_back(m.bytes);
        return out;
    };
    ASSERT_TRUE(ruvo::test::runUntil([&] { return !noteOns().empty(); }, 5000));
    // 0x90 is a note-on on channel 1; note 61 is band 37 + 24, at velocity 80.
    EXPECT_EQ(noteOns()[0], (Bytes{0x90, 61, 80}));

    // A gap between two white keys (lower part) hides the marker, keeps the
    // labels and plays nothing; a plain click previews nothing either.
    const QPoint gap((96 * 3 + 12) * 539 / 672 + 1, 33);
    ASSERT_EQ(form->PianoNote(gap.x(), gap.y()), -1);
    QTest::mouseClick(f->PianoImage, Qt::LeftButton, Qt::ShiftModifier, gap);
    // A plain click, without Shift, selects but plays nothing.
    QTest::mouseClick(f->PianoImage, Qt::LeftButton, {}, QPoint(cSharp4.x(), 5));
    QTest::mouseClick(f->PianoImage, Qt::LeftButton, Qt::ShiftModifier, gap);
    EXPECT_TRUE(f->NoteShape->isHidden());
    EXPECT_EQ(f->NoteNameLbl->text(), "C#");
    // Gives a late message time to be recorded before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(noteOns().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
    Data::Options = savedOptions;
}

TEST_F(EqualizerTest, PreviewFailureIsShownInAnErrorBox)
{
    // Runs in a death-test child, so the MIDI shutdown cannot affect later tests; the child
    // reports through its exit code.
    auto body = [this] {
        NMidiOut::Shutdown();  // no output can open from now on
        showModeless();
        // Control with the click previews as well, here on the lowest key.
        QTest::mouseClick(f->PianoImage, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 30));
        std::_Exit(ui.messages.size() == 1 && ui.messages[0].text.startsWith("The MIDI output cannot be reached") ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EqualizerTest, DoubleClickTogglesTheBandAndTheMarkerPassesEventsOn)
{
    showModeless();
    const QPoint d4((96 * 3 + 20) * 539 / 672, 30);  // D4, band 38
    // Any value below 1000 toggles up to 1000.
    form->SetEqua(38, 640);
    rec.calls.clear();
    QTest::mouseClick(f->PianoImage, Qt::LeftButton, {}, d4);
    QTest::mouseDClick(f->PianoImage, Qt::LeftButton, {}, d4);
    EXPECT_EQ(pitch(38), 1000) << "below 1000 becomes 1000";
    // The toggle tells the listener once, and it does not mark the dialog changed.
    EXPECT_EQ(rec.bands(), (std::vector<Call>{{38, 1000}}));
    EXPECT_FALSE(form->changed);
    // Through the marker that now sits on D4.
    ASSERT_FALSE(f->NoteShape->isHidden());
    // The marker passes its mouse events on to the piano, so a double click on it toggles D4 from
    // 1000 to 0.
    QTest::mouseClick(f->NoteShape, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseDClick(f->NoteShape, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(pitch(38), 0);
    // An empty column is white at row 50.
    EXPECT_EQ(form->bandPixmap.toImage().pixel(38, 50), qRgb(255, 255, 255));

    // A left drag across the keys moves the marker.
    QTest::mousePress(f->PianoImage, Qt::LeftButton, {}, d4);
    // Unit 96 * 4 + 20 is D in octave 4, band 4 * 12 + 2 = 50.
    sendMove(f->PianoImage, QPoint((96 * 4 + 20) * 539 / 672, 30), Qt::LeftButton);
    EXPECT_EQ(form->currentBand, 50);
    QTest::mouseRelease(f->PianoImage, Qt::LeftButton);
}

}  // namespace

// The module's current gains are the dialog's block (an edit is there before
// anything copies it into the recognition parameters); unbound, the global
// block's.
TEST_F(EqualizerTest, CurrentGainsComeFromTheDialog)
{
    int gains[84];
    int global[84];
    form->SetEqua(10, 250);
    // readGains reads from the bound dialog's working block; readfreqcorr reads from the global
    // block, which has not been updated yet.
    EqualizerModule.readGains(gains);
    Data::AlgorithmSettings.readfreqcorr(global);
    for (int band = 0; band < 84; ++band)
        EXPECT_EQ(gains[band], form->effectiveGain(band)) << band;
    // Band 10's gain is 250 times its mask step divided by 1000.
    EXPECT_EQ(gains[10], 250 * form->working.scaleMask[(10 - form->referenceNote() + 12) % 12] / 1000);
    EXPECT_NE(gains[10], global[10]) << "not yet copied";
    // Once unbound, readGains gives the global block's gains.
    EqualizerModule.reset();
    EqualizerModule.readGains(gains);
    for (int band = 0; band < 84; ++band)
        EXPECT_EQ(gains[band], global[band]) << band;
}
