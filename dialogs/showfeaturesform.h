// SPDX-License-Identifier: GPL-3.0-or-later
// The composition analysis dialog: the ranked probable keys of a recording's
// notes with a bar for how well each fits, the key the notes have now, and
// the result of the global tuning detection. The user can analyse the key
// again from the notes and accept one of the probable keys, which becomes
// the notes' key.
//
// One instance, made at start-up with the main window as parent, is kept in
// ShowFeaturesForm. GUI thread only. Nothing here throws; the one message
// (no notes to analyse) goes through the error box.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

#include "model/features.h"

class TNotes;

namespace Ui {
class TShowFeaturesForm;
}

// The probable keys of a features record as a two-column table: the key's
// name and its fit in percent (a double). Only the display role has data.
// The number of rows is the record's probableKeyCount, which the dialog
// writes; the model never reads past the record's candidates.
class TShowFeaturesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // `features` is not owned and must outlive the model.
    explicit TShowFeaturesModel(const TFeatures* features, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Tells the views that the record changed as a whole.
    void reset();

    // The fit of a candidate in percent: min(best, 0.003) / max(score,
    // 0.00001) x 100, best being the score of the first (best) candidate.
    static double fit(double best, double score);

private:
    const TFeatures* mFeatures;
};

// Paints the fit column as a bar: the selection colour under a selected
// cell, then a light blue bar inset 5 pixels from the top, bottom and left
// whose width is (cell width - 10) x fit / 100. Other columns are painted
// as usual.
class TShowFeaturesDrawDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The bar's rectangle in a cell for a fit in percent (0..100 drawn).
    static QRect barRect(const QRect& cell, int percent);
};

class TShowFeaturesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShowFeaturesForm(QWidget* parent = nullptr);
    ~TShowFeaturesForm() override;

    // Shows the dialog modally. With features: shows them, lets the user
    // analyse and accept, and copies the working record back into them
    // however the dialog was closed; changed := a key was accepted or the
    // candidates were analysed again. Without features (null): analyses the
    // notes afresh; changed := a key was accepted. Without features and
    // without notes to analyse only the message is shown and changed is left
    // as it was. A key is accepted into `notes` (not owned; may be null).
    void ShowFeatures(TFeatures* features, TNotes* notes, bool& changed);

    // How many of the candidates count as probable (at most 4): in ascending
    // order, while the best score is above 0.33 times the candidate's score.
    // A best score of 0 or below gives none.
    static int countProbableKeys(const TFeatures& features);

    // Both panels from the working record.
    void showFeaturesData();
    void showTuningInfo();
    void showKeyInfo();

    // The working record (tests and the views read it).
    const TFeatures& workingFeatures() const { return mFeatures; }

private slots:
    void on_AcceptBtn_clicked();
    void on_RedeterminateBtn_clicked();

private:
    static bool hasNotes(const TNotes* notes);
    static void showNoNotesMessage();

    Ui::TShowFeaturesForm* ui;
    TFeatures mFeatures;
    TShowFeaturesModel* mModel = nullptr;
    TNotes* mNotes = nullptr;  // for the length of one ShowFeatures call
    bool mAnalysed = false;
    bool mAccepted = false;
    int mRows = 0;
    double mBest = 0;
};

// The one instance; null until the shell makes it.
extern TShowFeaturesForm* ShowFeaturesForm;
