// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/showfeaturesform.h"

#include <cmath>
#include <functional>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/translation.h"
#include "model/features.h"
#include "model/notes.h"
#include "recognition/keydetect.h"
#include "tests/dialogs/analysedpiece.h"
#include "tests/support/scripted_ui.h"

namespace {

using ruvo::test::ScriptedUi;

// Candidates with the given scores, in ascending order; the keys are C, Db,
// D, ... major so each row can be told apart.
TFeatures featuresWithScores(const std::vector<double>& scores)
{
    // Built directly, with no analysis, so each test controls the candidate scores exactly.
    TFeatures features;
    // The counter wraps at 12, so a thirteenth score would reuse the first tonic and its row would
    // look like the first one.
    unsigned tonic = 0;
    for (double score : scores)
        features.keyCandidates.emplace(score, TTonality(tonic++ % 12, true));
    return features;
}

// A few notes: enough to analyse (C major triad and scale, no drums).
void fillCMajor(TNotes& notes)
{
    // Thirteen notes cover the C major scale from 36 to 48, then repeat the triad tones 36, 40 and
    // 43.
    const unsigned char keys[] = {36, 38, 40, 41, 43, 45, 47, 48, 36, 40, 43, 36, 43};
    long long t = 0;
    for (unsigned char key : keys) {
        // Each note lasts 5000 ticks and ends where the next one starts, so the notes never
        // overlap.
        notes.InsertNote(t, t + 5000, key, 0, 0, 1, 1);
        t += 5000;
    }
}

// Each test gets a new form. The test queues a script, and the script runs once ShowFeatures has
// made the dialog modal.
class ShowFeaturesFormTest : public ::testing::Test
{
protected:
    // The global ShowFeaturesForm also points at this instance, so code that reaches the dialog
    // through it finds the one under test.
    void SetUp() override { ShowFeaturesForm = form = new TShowFeaturesForm; }
    void TearDown() override
    {
        delete form;
        // Cleared after the delete so the global does not outlive the form.
        ShowFeaturesForm = nullptr;
    }

    // A missing child is reported with its object name, and the test goes on.
    template <class T>
    T* child(const char* name)
    {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QTableView* grid() { return child<QTableView>("KeyGrid"); }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    QString label(const char* name) { return child<QLabel>(name)->text(); }

    // Runs the dialog's next modal run through `script`, which gets the shown
    // dialog; returns the run's result.
    void script(std::function<void(QDialog*)> body) { ui.onShown(std::move(body)); }

    // Double-clicks a row of the table as a person does.
    void doubleClickRow(int row)
    {
        // Cells are found on screen, so the click lands where the table actually draws the row.
        QTableView* table = grid();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        // The single click first makes the row current, as the first press of a real double-click
        // would, before the double-click event arrives.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Records every modal run and message box, and gives each modal run the next queued script.
    ScriptedUi ui;
    TShowFeaturesForm* form = nullptr;
};

// The expected fits are the best score over each row's score, in percent. For example, 0.001 /
// 0.002 gives 50, and in the third case 0.001 / 0.0011 gives 100 / 1.1.
TEST_F(ShowFeaturesFormTest, RowsFollowTheBestScoreRuleAndShowTheirFit)
{
    struct Case
    {
        std::vector<double> scores;
        std::vector<double> fits;  // one per row shown
        bool gridEnabled;
    };
    // In the clamped case, 0.000002 over the floor of 0.00001 gives 20 for both rows.
    const std::vector<Case> cases = {
        // The fourth fails: 0.001 is not above 0.33 x 0.02.
        {{0.001, 0.002, 0.003, 0.02}, {100, 50, 100.0 / 3}, true},
        // 0.001 is not above 0.33 x 0.0031.
        {{0.001, 0.002, 0.0031}, {100, 50}, true},
        // Never more than four rows.
        {{0.001, 0.0011, 0.0012, 0.0013, 0.0014, 0.0015}, {100, 100 / 1.1, 100 / 1.2, 100 / 1.3}, true},
        // A best score above 0.003 fits as 0.003 does.
        {{0.006, 0.009}, {50, 100.0 / 3}, true},
        // Scores below 0.00001 count as 0.00001.
        {{0.000002, 0.000004}, {20, 20}, true},
        // A best score of 0 or below: no rows, the table stays enabled.
        {{0.0, 0.1}, {}, true},
        {{-0.1, 0.2}, {}, true},
        // No candidates: the table is disabled.
        {{}, {}, false},
    };
    TNotes notes;
    fillCMajor(notes);
    for (const Case& c : cases) {
        // Failures inside the loop name the scores of the case that failed.
        SCOPED_TRACE(::testing::PrintToString(c.scores));
        TFeatures features = featuresWithScores(c.scores);
        // The static count must match the number of rows the dialog shows for the same features.
        EXPECT_EQ(TShowFeaturesForm::countProbableKeys(features), static_cast<int>(c.fits.size()));
        bool changed = false;
        script([&](QDialog*) {
            QAbstractItemModel* model = grid()->model();
            ASSERT_EQ(model->rowCount(), static_cast<int>(c.fits.size()));
            EXPECT_EQ(model->columnCount(), 2);
            for (int row = 0; row < model->rowCount(); ++row) {
                // Rows appear in the map's ascending score order, so row n is the nth candidate.
                const auto candidate = std::next(features.keyCandidates.begin(), row);
                EXPECT_EQ(model->index(row, 0).data().toString().toStdString(), candidate->second.toString());
                EXPECT_NEAR(model->index(row, 1).data().toDouble(), c.fits[row], 1e-9);
                // The fit column only displays its value and offers nothing to edit.
                EXPECT_FALSE(model->index(row, 1).data(Qt::EditRole).isValid());
            }
            // The table is disabled only when there are no candidates at all. A best score of 0 or
            // below hides every row but keeps the table enabled.
            EXPECT_EQ(grid()->isEnabled(), c.gridEnabled);
            // Accept depends on there being candidates, not on rows being shown.
            EXPECT_EQ(button("AcceptBtn")->isEnabled(), !c.scores.empty());
            if (!c.fits.empty()) {
                // The best row starts out current, so Accept without any clicks takes it.
                EXPECT_EQ(grid()->currentIndex().row(), 0);
            }
            QTest::mouseClick(button("OKBtn"), Qt::LeftButton);
        });
        // ShowFeatures returns only after the script has closed the dialog.
        form->ShowFeatures(&features, &notes, changed);
        // Closing with OK accepts nothing, so changed stays false.
        EXPECT_FALSE(changed);
        // The dialog stores its row count back into the features.
        EXPECT_EQ(features.probableKeyCount, static_cast<int>(c.fits.size()));
        EXPECT_EQ(features.keyCandidates.size(), c.scores.size());
    }
    // One modal run per case shows that every case actually opened the dialog.
    EXPECT_EQ(ui.modalRuns.size(), cases.size());
    // Accept with no rows does nothing and leaves the dialog open.
    TFeatures flat = featuresWithScores({0.0, 0.1});
    bool changed = false;
    script([&](QDialog* dialog) {
        QTest::mouseClick(button("AcceptBtn"), Qt::LeftButton);
        // With no row to take, Accept neither closes the dialog nor writes the key.
        EXPECT_TRUE(dialog->isVisible());
    });
    form->ShowFeatures(&flat, &notes, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(notes.key, 0);
}

TEST_F(ShowFeaturesFormTest, FitColumnIsPaintedAsABar)
{
    // The bar is inset by 5 pixels on each side. From a 110 by 30 cell that leaves 100 by 20, and
    // 50 percent of 100 is 50.
    EXPECT_EQ(TShowFeaturesDrawDelegate::barRect(QRect(100, 20, 110, 30), 50), QRect(105, 25, 50, 20));
    EXPECT_EQ(TShowFeaturesDrawDelegate::barRect(QRect(0, 0, 110, 30), 100).width(), 100);
    // With width 111 the inset leaves 101, and 101 × 33 / 100 is 33.33, which is truncated to 33.
    EXPECT_EQ(TShowFeaturesDrawDelegate::barRect(QRect(0, 0, 111, 30), 33).width(), 33);  // 101 x 33 / 100

    TFeatures features = featuresWithScores({0.001, 0.002});
    TNotes notes;
    fillCMajor(notes);
    bool changed = false;
    script([&](QDialog*) {
        QTableView* table = grid();
        // Lets the table lay out and paint before its viewport is grabbed.
        QApplication::processEvents();
        const QImage image = table->viewport()->grab().toImage();
        const QColor bar(155, 205, 255);
        const QRect first = table->visualRect(table->model()->index(0, 1));
        const QRect second = table->visualRect(table->model()->index(1, 1));
        // Row 0 is full (100 %), row 1 half (50 %); the selected row 0 has
        // the selection colour in its inset margin.
        const int y0 = first.center().y(), y1 = second.center().y();
        // 6 pixels from the edge lies just inside the 5-pixel inset.
        EXPECT_EQ(image.pixelColor(first.left() + 6, y0), bar);
        EXPECT_EQ(image.pixelColor(first.right() - 6, y0), bar);
        // 2 pixels from the right edge is inside the inset margin, where the selected row 0 shows
        // the highlight colour.
        EXPECT_EQ(image.pixelColor(first.right() - 2, y0), table->palette().color(QPalette::Highlight));
        EXPECT_EQ(image.pixelColor(second.left() + 6, y1), bar);
        EXPECT_NE(image.pixelColor(second.right() - 6, y1), bar);
        // The pixel where row 1's 50 percent bar ends. The pixels on either side of it must
        // differ.
        const int half = second.left() + 5 + (second.width() - 10) * 50 / 100;
        EXPECT_EQ(image.pixelColor(half - 1, y1), bar);
        EXPECT_NE(image.pixelColor(half + 1, y1), bar);
    });
    form->ShowFeatures(&features, &notes, changed);
}

TEST_F(ShowFeaturesFormTest, DoubleClickAcceptsThatRowsKeyIntoTheNotes)
{
    TNotes notes;
    fillCMajor(notes);
    // Three sharps and minor, so the current tonality label has a known starting value to compare
    // with after the double-click.
    notes.key = 3;
    notes.minor = true;
    TFeatures features;
    // A real analysis, so the test does not depend on particular scores.
    Tonality::getKey(notes, features.keyCandidates);
    features.tuningState = TFeatures::TuningDetected;
    features.detune = 12.7;
    features.comment = "Tuning is good";
    // A second row is needed for the double-click on row 1.
    ASSERT_GE(TShowFeaturesForm::countProbableKeys(features), 2);
    const TTonality second = std::next(features.keyCandidates.begin())->second;

    bool changed = false;
    script([&](QDialog* dialog) {
        EXPECT_EQ(label("CurrentTonalityLbl").toStdString(), TTonality::createBySharpNumber(3, false).toString());
        EXPECT_TRUE(child<QLabel>("CurrentTonalityDescLbl")->isVisible());
        // A detune of 12.7 is shown as +12, so the whole cents are truncated, not rounded.
        EXPECT_EQ(label("TuningLbl"), "+12 cent");
        EXPECT_EQ(label("CommentLbl"), "Tuning is good");
        doubleClickRow(1);
        // The double-click both accepts the key and closes the dialog.
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(label("CurrentTonalityLbl").toStdString(), second.toString());
    });
    form->ShowFeatures(&features, &notes, changed);
    EXPECT_TRUE(changed);
    // The notes take the key as a number of sharps, with minor as the opposite of the tonality's
    // major flag.
    EXPECT_EQ(notes.key, second.getNumberOfSharps());
    EXPECT_EQ(notes.minor, !second.major);
    EXPECT_EQ(features.probableKeyCount, TShowFeaturesForm::countProbableKeys(features));
}

TEST_F(ShowFeaturesFormTest, AcceptWithoutACurrentRowTakesTheFirstKey)
{
    TNotes notes;
    fillCMajor(notes);
    // Starts at -4, so a result of 0 shows that Accept wrote the key.
    notes.key = -4;
    TFeatures features = featuresWithScores({0.001, 0.0011, 0.0012});  // C, Db, D major
    bool changed = false;
    script([&](QDialog*) {
        // With no current index, Accept falls back to the first row.
        grid()->selectionModel()->clear();
        ASSERT_FALSE(grid()->currentIndex().isValid());
        QTest::mouseClick(button("AcceptBtn"), Qt::LeftButton);
    });
    form->ShowFeatures(&features, &notes, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(notes.key, 0);  // C major
    EXPECT_FALSE(notes.minor);

    // Keyboard: down to the third row, then Accept.
    changed = false;
    script([&](QDialog*) {
        // The keys must go to the table for Down to move the current row. Two presses move it from
        // row 0 to row 2.
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Down);
        QTest::keyClick(grid(), Qt::Key_Down);
        QTest::mouseClick(button("AcceptBtn"), Qt::LeftButton);
    });
    form->ShowFeatures(&features, &notes, changed);
    EXPECT_TRUE(changed);
    // D major has two sharps.
    EXPECT_EQ(notes.key, 2);  // D major
}

TEST_F(ShowFeaturesFormTest, AnalyseReplacesTheCandidatesAndIsReportedHoweverTheDialogCloses)
{
    TNotes notes;
    fillCMajor(notes);
    TFeatures expected;
    Tonality::getKey(notes, expected.keyCandidates);

    // Runs once closing with OK and once closing with Escape. Analysis counts as a change either
    // way.
    for (bool escape : {false, true}) {
        // A single stale candidate, so the row count after Analyse shows that the list was
        // replaced.
        TFeatures features = featuresWithScores({0.5});  // stale: C major only
        features.comment = "kept";
        features.tuningState = TFeatures::TuningFailed;
        bool changed = false;
        script([&](QDialog* dialog) {
            EXPECT_EQ(grid()->model()->rowCount(), 1);
            QTest::mouseClick(button("RedeterminateBtn"), Qt::LeftButton);
            EXPECT_EQ(grid()->model()->rowCount(), TShowFeaturesForm::countProbableKeys(expected));
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(button("OKBtn"), Qt::LeftButton);
            EXPECT_FALSE(dialog->isVisible());
        });
        form->ShowFeatures(&features, &notes, changed);
        EXPECT_TRUE(changed);
        ASSERT_EQ(features.keyCandidates.size(), expected.keyCandidates.size());
        // Scores and tonalities are compared pair by pair, in order, against an analysis of the
        // same notes.
        EXPECT_TRUE(std::equal(features.keyCandidates.begin(), features.keyCandidates.end(),
                               expected.keyCandidates.begin(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }));
        // Analyse replaces only the candidates. The comment given in is kept.
        EXPECT_EQ(features.comment, "kept");
        // Analysing alone does not accept a key into the notes.
        EXPECT_EQ(notes.key, 0);
    }

    // Closed untouched: nothing reported, the features as they were.
    TFeatures features = featuresWithScores({0.001, 0.002});
    // Starts true to show that ShowFeatures writes false, not merely leaves the value unchanged.
    bool changed = true;
    script([&](QDialog*) { QTest::mouseClick(button("OKBtn"), Qt::LeftButton); });
    form->ShowFeatures(&features, &notes, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(features.keyCandidates.size(), 2u);
}

TEST_F(ShowFeaturesFormTest, WithoutFeaturesTheNotesAreAnalysedAndOnlyAnAcceptCounts)
{
    TNotes notes;
    fillCMajor(notes);
    TFeatures expected;
    Tonality::getKey(notes, expected.keyCandidates);
    bool changed = true;
    script([&](QDialog*) {
        // Without features there is no tuning, so the translated unavailable text is shown and the
        // tuning panel is hidden.
        EXPECT_EQ(label("CommentLbl"), QLL("Tuning info is not available.", 10181));
        EXPECT_FALSE(child<QWidget>("TuningDetailsPanel")->isVisible());
        EXPECT_EQ(grid()->model()->index(0, 0).data().toString().toStdString(),
                  expected.keyCandidates.begin()->second.toString());
        QTest::mouseClick(button("RedeterminateBtn"), Qt::LeftButton);
        QTest::mouseClick(button("OKBtn"), Qt::LeftButton);
    });
    // Null features: the dialog analyses the notes itself to fill the table.
    form->ShowFeatures(nullptr, &notes, changed);
    // Re-analysing with no features to update does not count as a change.
    EXPECT_FALSE(changed);  // analysed again, but nothing accepted

    // A double-click in the second run does accept, and that is reported.
    script([&](QDialog*) { doubleClickRow(0); });
    form->ShowFeatures(nullptr, &notes, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(notes.key, expected.keyCandidates.begin()->second.getNumberOfSharps());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShowFeaturesFormTest, NothingToAnalyseShowsOnlyTheMessage)
{
    const QString message = QLL("Some notes should be available to determine the tonality.", 10546);
    TNotes empty;
    // Null notes and empty notes are both refused before any dialog opens.
    for (TNotes* notes : {static_cast<TNotes*>(nullptr), &empty}) {
        bool changed = true;
        form->ShowFeatures(nullptr, notes, changed);
        // On this path changed is never written, so it keeps its value of true.
        EXPECT_TRUE(changed);  // untouched
    }
    EXPECT_TRUE(ui.modalRuns.isEmpty());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, message);
    EXPECT_EQ(ui.messages[0].title, QLL("Error", 10315));

    // With features but without notes: Analyse gives the message, Accept is
    // disabled and the current key is not shown.
    TFeatures features = featuresWithScores({0.001, 0.002});
    bool changed = false;
    script([&](QDialog*) {
        EXPECT_FALSE(button("AcceptBtn")->isEnabled());
        EXPECT_FALSE(child<QLabel>("CurrentTonalityDescLbl")->isVisible());
        EXPECT_TRUE(label("CurrentTonalityLbl").isEmpty());
        QTest::mouseClick(button("RedeterminateBtn"), Qt::LeftButton);
        QTest::mouseClick(button("OKBtn"), Qt::LeftButton);
    });
    // Without notes, Analyse raises the same message box as the third message and changes nothing.
    form->ShowFeatures(&features, nullptr, changed);
    EXPECT_FALSE(changed);
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[2].text, message);
}

TEST_F(ShowFeaturesFormTest, TuningLineShowsWholeCentsWithTheirSign)
{
    struct Case
    {
        // 1 shows the tuning panel. 2 hides it but keeps the comment. 0 replaces the comment with
        // the unavailable text.
        int state;
        double detune;
        const char* comment;
        bool panel;
        QString tuning;
        QString shownComment;
    };
    const QString unavailable = QLL("Tuning info is not available.", 10181);
    const std::vector<Case> cases = {
        {1, 12.0, "Tuning is excellent", true, "+12 cent", "Tuning is excellent"},
        {1, 0.0, "c", true, "0 cent", "c"},
        {1, -7.6, "c", true, "-7 cent", "c"},
        {1, 0.4, "c", true, "+0 cent", "c"},
        {2, 30.0, "Too few notes to determine tuning", false, "", "Too few notes to determine tuning"},
        {0, 5.0, "Not determined", false, "", unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detune);
        TFeatures features;
        features.tuningState = c.state;
        features.detune = c.detune;
        features.comment = c.comment;
        bool changed = false;
        script([&](QDialog*) {
            EXPECT_EQ(child<QWidget>("TuningDetailsPanel")->isVisible(), c.panel);
            if (c.panel) {
                EXPECT_EQ(label("TuningLbl"), c.tuning);
            }
            EXPECT_EQ(label("CommentLbl"), c.shownComment);
            // These features have no candidates, so the table is disabled in every case.
            EXPECT_FALSE(grid()->isEnabled());
        });
        form->ShowFeatures(&features, nullptr, changed);
    }
}

TEST_F(ShowFeaturesFormTest, FormAsDescribed)
{
    EXPECT_EQ(form->objectName(), "TShowFeaturesForm");
    EXPECT_EQ(form->windowTitle(), "Composition Analysis");
    EXPECT_EQ(form->property("HelpContext").toString(), "compositionanalysis");
    EXPECT_EQ(form->size(), QSize(405, 400));
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(button("OKBtn")->text(), "Close");
    EXPECT_TRUE(button("CancelBtn")->isHidden());
    const QPalette palette = grid()->palette();
    // The inactive highlight copies the active one, so the selected row looks the same when the
    // table loses focus.
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_TRUE(grid()->horizontalHeader()->isHidden());
    EXPECT_TRUE(grid()->verticalHeader()->isHidden());
    EXPECT_FALSE(grid()->showGrid());
}

// A transcribed recording, analysed as the conversion does: the dialog
// ranks G major (or its relative E minor) first, shows the detected
// tuning, and accepting the first row gives the notes one sharp.
TEST_F(ShowFeaturesFormTest, TranscribedPieceInGMajor)
{
    // A melody in G major, detuned by 14 cents, transcribed and analysed as the conversion does
    // it.
    ruvo::test::TAnalysedPiece piece = ruvo::test::analysePiece(ruvo::test::gMajorMelody(14.0));
    ASSERT_GT(piece.notes->getNoteCount(), 30u);
    ASSERT_EQ(piece.features.tuningState, TFeatures::TuningDetected) << piece.features.comment;
    EXPECT_NEAR(piece.features.detune, 14.0, 2.0);
    const TTonality best = piece.features.keyCandidates.begin()->second;
    // One sharp covers both G major and E minor, whichever ranks first.
    EXPECT_EQ(best.getNumberOfSharps(), 1) << best.toString();

    bool changed = false;
    script([&](QDialog*) {
        // The label truncates the measured detune, for example 14.3 to +14.
        EXPECT_EQ(label("TuningLbl"), QString("+%1 cent").arg(static_cast<int>(piece.features.detune)));
        EXPECT_EQ(grid()->model()->index(0, 0).data().toString().toStdString(), best.toString());
        // The best row always fits at 100 percent of itself.
        EXPECT_DOUBLE_EQ(grid()->model()->index(0, 1).data().toDouble(), 100.0);
        QTest::mouseClick(button("AcceptBtn"), Qt::LeftButton);
    });
    form->ShowFeatures(&piece.features, piece.notes.get(), changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(piece.notes->key, 1);
    EXPECT_EQ(piece.notes->minor, !best.major);
}

}  // namespace
