// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/showfeaturesform.h"

#include <QHeaderView>

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QPainter>

#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/translation.h"
#include "model/notes.h"
#include "recognition/keydetect.h"
#include "ui_showfeaturesform.h"

TShowFeaturesForm* ShowFeaturesForm = nullptr;

namespace {

// At most this many keys are offered.
constexpr int kMaxProbableKeys = 4;
// A candidate is probable while the best score is above this share of its
// own score.
constexpr double kProbableShare = 0.33;
// Scores at or below this fit 100 % (the best one does).
constexpr double kFullFitScore = 0.003;
constexpr double kSmallestScore = 0.00001;

const QColor kBarColour(155, 205, 255);

// The row-th candidate, or end() when there is none.
std::multimap<double, TTonality>::const_iterator candidateAt(const TFeatures& features, int row)
{
    // The candidates are ordered by ascending score, so row 0 is the lowest score, which is the
    // best. A negative row is refused here so that std::next is never asked to step backwards from
    // begin().
    if (row < 0 || row >= static_cast<int>(features.keyCandidates.size()))
        return features.keyCandidates.end();
    return std::next(features.keyCandidates.begin(), row);
}

}  // namespace

// The resources of a static library are linked only when something names
// them; this names them outside any namespace, as the toolkit requires.
static void initShowFeaturesResources()
{
    Q_INIT_RESOURCE(showfeaturesform);
}

// ---------------------------------------------------------------------------
// TShowFeaturesModel

TShowFeaturesModel::TShowFeaturesModel(const TFeatures* features, QObject* parent)
    : QAbstractTableModel(parent), mFeatures(features)
{
}

// The table has no child rows, so any valid parent gets 0 rows. The row count is probableKeyCount
// clamped to 0..min(candidates, 4). For example, a count of 6 with 3 candidates gives 3 rows, so a
// stale count never makes data() step past the candidates.
int TShowFeaturesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const int candidates = static_cast<int>(mFeatures->keyCandidates.size());
    return std::clamp(mFeatures->probableKeyCount, 0, std::min(candidates, kMaxProbableKeys));
}

int TShowFeaturesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TShowFeaturesModel::data(const QModelIndex& index, int role) const
{
    // This row check stops a view from asking for a row beyond the clamped count.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const auto candidate = candidateAt(*mFeatures, index.row());
    if (candidate == mFeatures->keyCandidates.end())
        return QVariant();
    if (index.column() == 0)
        return QString::fromStdString(candidate->second.toString());
    if (index.column() == 1)
        return fit(mFeatures->keyCandidates.begin()->first, candidate->first);
    return QVariant();
}

void TShowFeaturesModel::reset()
{
    // Nothing happens between begin and end because the dialog has already rewritten the record.
    // The views then ask again for the row count and for every cell.
    beginResetModel();
    endResetModel();
}

double TShowFeaturesModel::fit(double best, double score)
{
    // The divisor never falls below 0.00001, so a score of 0 cannot divide by zero. For example,
    // best 0.002 and score 0.002 give 100.
    return std::min(best, kFullFitScore) / std::max(score, kSmallestScore) * 100.0;
}

// ---------------------------------------------------------------------------
// TShowFeaturesDrawDelegate

QRect TShowFeaturesDrawDelegate::barRect(const QRect& cell, int percent)
{
    // For example, a cell 110 wide at 40 % gives (110 - 10) x 40 / 100 = 40 pixels, starting 5
    // pixels in. The max with 0 keeps cells narrower than 10 pixels from getting a negative size.
    percent = std::clamp(percent, 0, 100);
    const int width = (cell.width() - 10) * percent / 100;
    return QRect(cell.left() + 5, cell.top() + 5, std::max(width, 0), std::max(cell.height() - 10, 0));
}

void TShowFeaturesDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The delegate is also set on the names' column, which is painted as usual here.
    if (index.column() != 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // Saving and restoring keeps the fills from leaving the painter changed for the cells painted
    // after this one.
    painter->save();
    if (item.state & QStyle::State_Selected)
        painter->fillRect(item.rect, item.palette.brush(QPalette::Highlight));
    // The fit is truncated to a whole percent, so 39.9 draws as 39.
    const int percent = static_cast<int>(index.data(Qt::DisplayRole).toDouble());
    painter->fillRect(barRect(item.rect, percent), kBarColour);
    painter->restore();
}

// ---------------------------------------------------------------------------
// TShowFeaturesForm

TShowFeaturesForm::TShowFeaturesForm(QWidget* parent) : QDialog(parent), ui(new Ui::TShowFeaturesForm)
{
    // The resources are registered before setupUi, which loads the form's images from them.
    initShowFeaturesResources();
    ui->setupUi(this);
    ui->CancelBtn->hide();
    gui::dialogs::setBasicButtons(this, ui->OKBtn, ui->CancelBtn, ui->HelpBtn);

    // The model reads mFeatures through a pointer, so each new assignment to it shows only after
    // mModel->reset().
    mModel = new TShowFeaturesModel(&mFeatures, this);
    ui->KeyGrid->setModel(mModel);
    ui->KeyGrid->setItemDelegateForColumn(0, new TShowFeaturesDrawDelegate(ui->KeyGrid));
    ui->KeyGrid->setItemDelegateForColumn(1, new TShowFeaturesDrawDelegate(ui->KeyGrid));
    // The chosen row keeps the selection colour when the table loses the
    // focus to the buttons.
    QPalette palette = ui->KeyGrid->palette();
    // The Inactive group gets the Active highlight brushes.
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::HighlightedText));
    ui->KeyGrid->setPalette(palette);
    // A double-click goes through the Accept button's click, so the same checks apply as in
    // on_AcceptBtn_clicked.
    connect(ui->KeyGrid, &QAbstractItemView::doubleClicked, ui->AcceptBtn, &QAbstractButton::click);
    // Both columns fit without a scroll bar, whatever the font and the
    // width the buttons beside take: the bars' column gets at least the
    // width of the names' column.
    ui->KeyGrid->setMinimumWidth(2 * ui->KeyGrid->horizontalHeader()->sectionSize(0)
                                 + 2 * ui->KeyGrid->frameWidth());

    gui::dialogs::setFixedNoHints(this);
}

TShowFeaturesForm::~TShowFeaturesForm()
{
    delete ui;
}

bool TShowFeaturesForm::hasNotes(const TNotes* notes)
{
    // Null notes and notes with no entries both count as having nothing to analyse.
    return notes && notes->getNoteCount() > 0;
}

void TShowFeaturesForm::showNoNotesMessage()
{
    showError(LLL("Some notes should be available to determine the tonality.", 10546));
}

int TShowFeaturesForm::countProbableKeys(const TFeatures& features)
{
    if (features.keyCandidates.empty())
        return 0;
    const double best = features.keyCandidates.begin()->first;
    int rows = 0;
    for (const auto& candidate : features.keyCandidates) {
        // The test is written as !(best > share x score) so that a candidate failing the
        // comparison stops the count. For example, with best 0.002, a candidate at 0.005 (0.00165)
        // counts, and one at 0.007 (0.00231) stops. The first candidate counts only when best > 0.
        if (rows >= kMaxProbableKeys || !(best > kProbableShare * candidate.first))
            break;
        ++rows;
    }
    return rows;
}

void TShowFeaturesForm::ShowFeatures(TFeatures* features, TNotes* notes, bool& changed)
{
    if (features) {
        // The caller's record is copied into the working record and copied back only after the
        // dialog closes.
        mFeatures = *features;
    } else {
        if (!hasNotes(notes)) {
            showNoNotesMessage();
            return;
        }
        // A fresh record clears any earlier comment and tuning before getKey fills in the
        // candidates.
        mFeatures = TFeatures();
        Tonality::getKey(*notes, mFeatures.keyCandidates);
    }
    // mNotes must be set before showFeaturesData, because showKeyInfo reads it to enable Accept
    // and to show the current key.
    mNotes = notes;
    mAnalysed = false;
    mAccepted = false;
    showFeaturesData();

    // This call blocks until the dialog closes; Accept and Redeterminate run inside it and set the
    // flags read below.
    gui::dialogs::executeAsModal(this);

    if (features) {
        // When a record was given, a fresh analysis also counts as a change and the working record
        // is written back. Without a record, the analysis is dropped when the dialog closes.
        changed = mAccepted || mAnalysed;
        *features = mFeatures;
    } else {
        changed = mAccepted;
    }
    // mNotes is cleared so that a slot reached outside ShowFeatures does not touch notes it no
    // longer has.
    mNotes = nullptr;
}

void TShowFeaturesForm::showFeaturesData()
{
    showTuningInfo();
    showKeyInfo();
}

void TShowFeaturesForm::showTuningInfo()
{
    ui->CommentLbl->setText(QString::fromStdString(mFeatures.comment));
    if (mFeatures.tuningState == TFeatures::TuningDetected) {
        ui->TuningDetailsPanel->show();
        // Truncated toward zero: -7.6 is "-7", and 0.4 is "+0".
        const long cents = static_cast<long>(mFeatures.detune);
        QString text = QString::number(cents);
        if (mFeatures.detune > 0)
            text.prepend(QLatin1Char('+'));
        text += QLatin1Char(' ') + QLL("cent", 10180);
        ui->TuningLbl->setText(text);
    } else {
        ui->TuningDetailsPanel->hide();
        // The comment label is overwritten only in the not-measured state; any other state keeps
        // the record's own comment.
        if (mFeatures.tuningState == TFeatures::TuningNotMeasured)
            ui->CommentLbl->setText(QLL("Tuning info is not available.", 10181));
    }
}

void TShowFeaturesForm::showKeyInfo()
{
    mRows = 0;
    const bool haveCandidates = !mFeatures.keyCandidates.empty();
    if (haveCandidates) {
        mBest = mFeatures.keyCandidates.begin()->first;
        mRows = countProbableKeys(mFeatures);
        // The count is written into the record before the reset because the model takes its row
        // count from there.
        mFeatures.probableKeyCount = mRows;
        mModel->reset();
        if (mRows > 0)
            ui->KeyGrid->setCurrentIndex(mModel->index(0, 0));  // selects the whole row
        ui->KeyGrid->setEnabled(true);
    } else {
        mFeatures.probableKeyCount = 0;
        mModel->reset();
        ui->KeyGrid->setEnabled(false);
    }
    // Accepting needs both a candidate to choose from and notes to write the key into.
    ui->AcceptBtn->setEnabled(haveCandidates && mNotes);

    if (mNotes) {
        ui->CurrentTonalityDescLbl->show();
        // The notes hold the key as a number of sharps plus a minor flag, which is turned into the
        // major flag here.
        const TTonality current = TTonality::createBySharpNumber(mNotes->key, !mNotes->minor);
        ui->CurrentTonalityLbl->setText(QString::fromStdString(current.toString()));
    } else {
        ui->CurrentTonalityDescLbl->hide();
        ui->CurrentTonalityLbl->clear();
    }
}

void TShowFeaturesForm::on_AcceptBtn_clicked()
{
    if (!mNotes || mRows <= 0)
        return;
    // The current row when it is one of the rows shown, else the first.
    const QModelIndex current = ui->KeyGrid->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // A current row that is not one of the shown rows falls back to row 0, the best candidate.
    if (row < 0 || row >= mRows)
        row = 0;
    const auto candidate = candidateAt(mFeatures, row);
    if (candidate == mFeatures.keyCandidates.end())
        return;
    const TTonality& key = candidate->second;
    mNotes->key = static_cast<signed char>(key.getNumberOfSharps());
    mNotes->minor = !key.major;
    mAccepted = true;
    ui->CurrentTonalityLbl->setText(QString::fromStdString(key.toString()));
    // accept() ends the modal run in ShowFeatures, which then reports changed as true.
    accept();
}

void TShowFeaturesForm::on_RedeterminateBtn_clicked()
{
    if (!hasNotes(mNotes)) {
        showNoNotesMessage();
        return;
    }
    // Only the working record's candidates are analysed again; the tuning and comment are kept.
    // showKeyInfo then recounts the rows and resets the model, and mAnalysed makes ShowFeatures
    // report a change when a record was given.
    Tonality::getKey(*mNotes, mFeatures.keyCandidates);
    mAnalysed = true;
    showKeyInfo();
}
