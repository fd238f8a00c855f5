// SPDX-License-Identifier: GPL-3.0-or-later
// The Veltrin algorithm's parameter dialog: detection sensitivity, overtone
// filtering and vibrato suppression of a set of recognition parameters, each
// a 0..100 % slider. The caller's parameters change only on OK. One
// instance, kept in VeltrinSettingsForm, window-modal over the recognition
// settings dialog. Main thread only.
#pragma once

#include <memory>

#include <QDialog>

#include "model/algdat.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

class TVeltrinSettingsForm : public QDialog
{
    Q_OBJECT
public:
    struct Form
    {
        QGroupBox* ParametersGBox = nullptr;
        QLabel* SensitivityCaption = nullptr;
        QSlider* SensitivityTBar = nullptr;
        QLabel* SensitivityLbl = nullptr;
        QLabel* SensitivityHint = nullptr;
        QFrame* Bevel4 = nullptr;
        QLabel* OvertoneFilteringCaption = nullptr;
        QSlider* OvertoneFilteringTBar = nullptr;
        QLabel* OvertoneFilteringLbl = nullptr;
        QLabel* OvertoneFilteringHint = nullptr;
        QFrame* Bevel1 = nullptr;
        QLabel* VibratoSuppressionCaption = nullptr;
        QSlider* VibratoSuppressionTBar = nullptr;
        QLabel* VibratoSuppressionLbl = nullptr;
        QLabel* VibratoSuppressionHint = nullptr;
        QPushButton* OKBtn = nullptr;
        QPushButton* DefaultBtn = nullptr;
        QPushButton* HelpBtn = nullptr;
        QPushButton* CancelBtn = nullptr;
        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };

    explicit TVeltrinSettingsForm(QWidget* parent = nullptr);
    ~TVeltrinSettingsForm() override;

    // Shows the three values of `p` and runs the dialog; true when it
    // closed with OK (the values are then in `p`).
    bool editParameters(halgdat* p);
    void setAllControls();
    // False (with an error box) when an item refuses its slider's value.
    bool readAllControls();

    Form* form() const { return ui.get(); }

private slots:
    void on_OKBtn_clicked();
    void on_DefaultBtn_clicked();
    void on_SensitivityTBar_valueChanged(int value);
    void on_OvertoneFilteringTBar_valueChanged(int value);
    void on_VibratoSuppressionTBar_valueChanged(int value);

private:
    std::unique_ptr<Form> ui;
    // Only the three Veltrin items are used.
    halgdat items;
    halgdat* target = nullptr;
};

extern TVeltrinSettingsForm* VeltrinSettingsForm;
