// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition settings dialog: the pitch detection method and its set-up,
// note filtering and transcription, global tuning, and the MIDI options of
// the result, with named presets of the whole parameter set. It edits a copy
// of Data::AlgorithmSettings and writes it back only on OK.
//
// The equalizer block of the parameters is edited in the equalizer dialog,
// which always shows the block of the parameters this dialog shows: the copy
// is swapped into Data::AlgorithmSettings around TEqualizerModule's
// applyState/updateState, so the global parameters change only on OK.
//
// One instance, kept in Settings; it is the parent of the Veltrin and drum
// detection dialogs. Main thread only; no exception leaves a slot.
#pragma once

#include <memory>

#include <QDialog>

#include "devices/notepreview.h"
#include "model/algdat.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QWidget;
class TPresetFrame;

class TRecognitionSettings : public QDialog
{
    Q_OBJECT
public:
    // The tab to open on (the values are not the tab positions: Tuning is
    // the third tab, MIDI Options the fourth).
    enum EPages { TabWaveGS = 0, TabGSMid = 1, TabMIDI = 2, TabTuning = 3 };

    struct Form
    {
        QTabWidget* TabSettings = nullptr;
        QWidget* TabWaveGS = nullptr;
        QWidget* TabGSMid = nullptr;
        QWidget* TabTuning = nullptr;
        QWidget* TabMIDI = nullptr;
        // Wave->Pitch
        QGroupBox* PitchDetectionGBox = nullptr;
        QListWidget* SPitchMethod = nullptr;
        QGroupBox* MethodSetupGBox = nullptr;
        QStackedWidget* AlgSetupWidget = nullptr;
        QWidget* AlgSetVeltrin = nullptr;
        QLabel* VeltrinLbl = nullptr;
        QPushButton* SetupVeltrinBtn = nullptr;
        QWidget* AlgSetDrums = nullptr;
        QLabel* DrumsLbl = nullptr;
        QPushButton* SetupDrumsBtn = nullptr;
        QWidget* AlgSetAdvSensors = nullptr;
        QCheckBox* SAdvSensATune = nullptr;
        QLabel* AdvSensBassLbl = nullptr;
        QSlider* SAdvSensBass = nullptr;
        QCheckBox* SAdvSensMono = nullptr;
        QCheckBox* SAdvSensHarm = nullptr;
        QLabel* EqualizerLbl = nullptr;
        QPushButton* BShowEqualizer = nullptr;
        QLabel* label = nullptr;
        // Pitch->MIDI
        QGroupBox* FilteringGBox = nullptr;
        QLabel* MinDurationLbl = nullptr;
        QSpinBox* SMinDuration = nullptr;
        QLabel* MinVelocityLbl = nullptr;
        QSpinBox* SMinVelocity = nullptr;
        QGroupBox* TranscriptionGBox = nullptr;
        QLabel* PeakVoiceLbl = nullptr;
        QSpinBox* SPeakVoice = nullptr;
        QCheckBox* SSingleTrack = nullptr;
        QLabel* DynamicsLbl = nullptr;
        QSlider* PBVelocityRange = nullptr;
        QLabel* DecreaseLbl = nullptr;
        QLabel* IncreaseLbl = nullptr;
        // Tuning
        QCheckBox* SDetectGlobalTuning = nullptr;
        QCheckBox* SDetectGlobalTuningIfLocalUsed = nullptr;
        QLabel* ManualTuningLbl = nullptr;
        QSlider* TBManualTuning = nullptr;
        QLabel* LGlobalTuning = nullptr;
        QLabel* CentsLbl = nullptr;
        // MIDI Options
        QGroupBox* TonalityGBox = nullptr;
        QComboBox* SMidiKey = nullptr;
        QRadioButton* SMidiMajor = nullptr;
        QRadioButton* SMidiMinor = nullptr;
        QCheckBox* SAutoDetermineKey = nullptr;
        QGroupBox* MeterGBox = nullptr;
        QLabel* MeterLbl = nullptr;
        QSpinBox* SMidiMeterU = nullptr;
        QComboBox* SMidiMeterD = nullptr;
        QGroupBox* TempoGBox = nullptr;
        QSpinBox* SMidiTempo = nullptr;
        QLabel* TempoLbl = nullptr;
        QGroupBox* InstrumentGBox = nullptr;
        QComboBox* SMusicPatch = nullptr;
        QPushButton* GMPatchPlayBtn = nullptr;
        // Presets and buttons
        QGroupBox* PresetsGBox = nullptr;
        QComboBox* PresetsCBox = nullptr;
        QPushButton* AddPresetBtn = nullptr;
        QPushButton* RemovePresetBtn = nullptr;
        QPushButton* ImportPresetBtn = nullptr;
        QPushButton* ExportPresetBtn = nullptr;
        QPushButton* OKBtn = nullptr;
        QPushButton* DefaultBtn = nullptr;
        QPushButton* HelpBtn = nullptr;
        QPushButton* CancelBtn = nullptr;
        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };

    explicit TRecognitionSettings(QWidget* parent = nullptr);
    ~TRecognitionSettings() override;

    // Takes the equalizer's block into the global parameters, copies them,
    // shows them and runs the dialog: 1 for OK, 0 otherwise.
    int showModal();
    int showModal(EPages page);

    // Controls from the working parameters, then the equalizer shows their
    // block.
    void initctl();
    // Working parameters from the controls and the equalizer; false (with an
    // error box) when an item refuses its value.
    bool get_dt_from_cntrls();
    void updateEqualizerWithTemporaryData();
    void readDataFromEqualizer();
    // One second of MIDI note 48 at velocity 127 with `patch` on channel 1.
    void playGMPatch(int patch);

    Form* form() const { return ui.get(); }
    TPresetFrame* presetFrame() const { return presets; }
    halgdat& workingParameters() { return working; }

public slots:
    void reject() override;
    void ControlChange();

private slots:
    void on_OKBtn_clicked(bool checked);
    void on_DefaultBtn_clicked(bool checked);
    void on_BShowEqualizer_clicked();
    void onSetupVeltrinBtn_clicked();
    void onSetupDrumsBtn_clicked();
    void on_SPitchMethod_currentRowChanged(int row);
    void on_SPitchMethod_doubleClicked(const QModelIndex& index);
    void onSAdvSensMono_toggled(bool checked);
    void on_SDetectGlobalTuning_toggled(bool checked);
    void on_TBManualTuning_valueChanged(int value);
    void on_GMPatchPlayBtn_clicked();

private:
    void loadMethod();
    void storeMethod();

    std::unique_ptr<Form> ui;
    TPresetFrame* presets = nullptr;
    TNoteMIDIStream preview;
    halgdat working;
};

extern TRecognitionSettings* Settings;
