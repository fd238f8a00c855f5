// SPDX-License-Identifier: GPL-3.0-or-later
// The drum detection dialog: the fourteen drum-recognition items of a set of
// recognition parameters: sensitivity, whether velocities are ignored,
// whether hits are split by pitch into a bass, a medium and a high class,
// the two margins between the classes (note name and octave each), and per
// class whether it is detected, its General MIDI drum and a boost. Play
// previews a class's drum on channel 10. The caller's parameters change only
// on OK. One instance, kept in DrumDetectionForm, window-modal over the
// recognition settings dialog. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>

#include "devices/notepreview.h"
#include "model/algdat.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class TDrumDetectionForm : public QDialog
{
    Q_OBJECT
public:
    struct Form
    {
        QGroupBox* ParametersGBox = nullptr;
        QLabel* Label4 = nullptr;
        QSlider* SensitivityTBar = nullptr;
        QLabel* SensitivityLbl = nullptr;
        QCheckBox* DiffVelocityCBox = nullptr;
        QGroupBox* PercussionsGBox = nullptr;
        QCheckBox* DiffInstrumentsCBox = nullptr;
        QGroupBox* Panel1 = nullptr;
        QCheckBox* HighPitchCBox = nullptr;
        QLabel* Label17 = nullptr;
        QComboBox* HighPitchKeyCBox = nullptr;
        QSpinBox* HighPitchOctaveSEdit = nullptr;
        QLabel* Label2 = nullptr;
        QSpinBox* HighBoostSEdit = nullptr;
        QLabel* Label1 = nullptr;
        QComboBox* HighPitchInstrumentCBox = nullptr;
        QPushButton* HighPlayBtn = nullptr;
        QCheckBox* MediumPitchCBox = nullptr;
        QFrame* RangePanel = nullptr;
        QLabel* RangeLowLbl = nullptr;
        QLabel* RangeRangeLbl = nullptr;
        QLabel* RangeHighLbl = nullptr;
        QLabel* Label3 = nullptr;
        QSpinBox* MediumBoostSEdit = nullptr;
        QLabel* Label15 = nullptr;
        QComboBox* MediumPitchInstrumentCBox = nullptr;
        QPushButton* MediumPlayBtn = nullptr;
        QCheckBox* LowPitchCBox = nullptr;
        QLabel* Label5 = nullptr;
        QComboBox* LowPitchKeyCBox = nullptr;
        QSpinBox* LowPitchOctaveSEdit = nullptr;
        QLabel* Label6 = nullptr;
        QSpinBox* LowBoostSEdit = nullptr;
        QLabel* Label7 = nullptr;
        QComboBox* LowPitchInstrumentCBox = nullptr;
        QPushButton* LowPlayBtn = nullptr;
        QPushButton* OKBtn = nullptr;
        QPushButton* DefaultBtn = nullptr;
        QPushButton* HelpBtn = nullptr;
        QPushButton* CancelBtn = nullptr;
        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };

    explicit TDrumDetectionForm(QWidget* parent = nullptr);
    ~TDrumDetectionForm() override;

    // Shows the drum items of `parameters` and runs the dialog; true when it
    // closed with OK (the items are then in `parameters`).
    bool editParameters(halgdat* parameters);
    void setAllControls();
    // Margin combos and octaves from lowMargin/highMargin, and the medium
    // range labels.
    void SetRangeControls();
    // False (with an error box) when an item refuses its control's value.
    bool readAllControls();

    Form* form() const { return ui.get(); }
    int getLowMargin() const { return lowMargin; }
    int getHighMargin() const { return highMargin; }

private slots:
    void on_DiffInstrumentsCBox_toggled(bool checked);
    void on_LowPitchCBox_toggled(bool checked);
    void on_MediumPitchCBox_toggled(bool checked);
    void on_HighPitchCBox_toggled(bool checked);
    void on_LowPitchKeyCBox_currentIndexChanged(int index);
    void on_LowPitchOctaveSEdit_valueChanged(int value);
    void on_HighPitchKeyCBox_currentIndexChanged(int index);
    void on_HighPitchOctaveSEdit_valueChanged(int value);
    void on_SensitivityTBar_valueChanged(int value);
    void on_LowPlayBtn_clicked();
    void on_MediumPlayBtn_clicked();
    void on_HighPlayBtn_clicked();
    void on_DefaultBtn_clicked();
    void on_OKBtn_clicked();

private:
    void applyEnabling();
    void lowMarginEdited();
    void highMarginEdited();
    // Sounds drum row `row` (GM key 35 + row); a failure is shown in a box.
    void playDrum(int row);

    std::unique_ptr<Form> ui;
    halgdat working;
    halgdat* target = nullptr;
    std::int32_t lowMargin = 0;
    std::int32_t highMargin = 0;
    bool updating = false;
    TNoteMIDIStream stream;
};

extern TDrumDetectionForm* DrumDetectionForm;
