// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time recognition window: a recognition mode (three rows over the
// two live detectors), a noise gate and a mode's own gate, capture ("Recognize
// now") and MIDI playback ("Play MIDI notes") switches, manual and auto-start
// takes, the input level, the take's time and a scrolling picture of the
// detector's key levels. Done turns the last take into a notes document and
// reports 5 to the close callback when it holds notes; any other close
// reports 0.
//
// The window owns the engine (22050 Hz, A4 = key 45, 84 keys) and the last
// take's notes. Everything runs on the main thread: the auto-start and window
// output functions run on the capture's processing thread and only emit
// signals, which reach the window queued. A 25 ms timer reads the level and
// the take's position (atomics, each may be a frame old) and a snapshot of the
// recorder's copy of the detector's arrays. Message boxes go through showError; the options, settings and
// equalizer dialogs through the hooks of realtimeshell.h.
#pragma once

#include "realtime/realtimemodule.h"
#include "realtime/realtimeruvo.h"

#include <QDialog>
#include <QImage>
#include <QVector>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolBar;
class QHBoxLayout;
class TNotes;
class TPaintableWidget;

class TFormRealTime : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRealTime(QWidget* parent = nullptr);
    ~TFormRealTime() override;

    // FormRealTime, made (without a parent) when the shell has not made it.
    static TFormRealTime* instance();

    // Applies the module's record, clears the take, opens the outputs and
    // capture as the record says and shows the window.
    void startRealtime();
    void setCallback(std::function<void(int)> callback) { m_Callback = std::move(callback); }
    const std::shared_ptr<TNotes>& getNotes() const { return m_Notes; }

    // Devices from the options, the instrument from the recognition
    // parameters, then applyDataToControls.
    void applyState(const TRealTimeModule::TData& data);
    void applyDataToControls(const TRealTimeModule::TData& data);
    // The controls into the module's record.
    void updateState();

    void BeginRecord(bool autoStart);
    void EndRecord();
    void UpdateButtonsState();
    void DrawRecordingPos();
    void ShowVisualization();
    void initVisualization(QColor colour);

    // Gain value x 0.001 for key `band` of the current detector.
    void onEqualizerChanged(int band, int value);
    void setAlgorithmRelativeGate(float gate);
    void eventAutoRecordStart();

    TRealTimeRuvo& engine() { return *m_Engine; }
    int resultCode() const { return m_ResultCode; }
    const QImage& visualization() const { return m_Image; }
    static QRgb paletteEntry(int index);

    // The controls (object names as below), for the shell's tests and pictures.
    QToolBar* mainToolBar = nullptr;
    QAction* doRecord = nullptr;
    QAction* doAutoRecord = nullptr;
    QAction* doStop = nullptr;
    QAction* doOptions = nullptr;
    QAction* doSettings = nullptr;
    QAction* doEqualizer = nullptr;
    QAction* doMixer = nullptr;
    QCheckBox* CheckBoxWaveIn = nullptr;
    QCheckBox* CheckBoxMidiOut = nullptr;
    QLabel* LabelAlgorithm = nullptr;
    QListWidget* AlgorithmListBox = nullptr;
    QProgressBar* LeftPBar = nullptr;
    QLabel* Label9 = nullptr;
    QSlider* NoiseGateSlider = nullptr;
    QStackedWidget* AlgSettingsPages = nullptr;
    QWidget* SensorsPage = nullptr;
    QWidget* AdvSensorsMonoPage = nullptr;
    QWidget* AdvSensorsPolyPage = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label11 = nullptr;
    QSlider* HarmFilterSlider = nullptr;
    QLabel* Label3 = nullptr;
    QSlider* PolyphonySlider = nullptr;
    QGroupBox* ExpandPanel = nullptr;
    TPaintableWidget* VisualizationImage = nullptr;
    QLabel* KBImage1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* LabelRecordingPos = nullptr;
    // "Lost: 0.35 s" once the capture has lost audio.
    QLabel* LabelLost = nullptr;
    QPushButton* DoneBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* ExpandBtn = nullptr;

signals:
    void signalAutoRecordStart();
    void signalAutoWindowOut(unsigned int code, int ms);

public slots:
    void Timer1Timer();
    void onNoiseGateSliderChanged();
    void onHarmFilterSliderChanged();
    void onPolyphonySliderChanged();
    void onAutoRecordStart();
    void onAutoWindowOut(unsigned int code, int ms);

    void on_AlgorithmListBox_currentRowChanged();
    void on_CheckBoxWaveIn_clicked();
    void on_CheckBoxMidiOut_clicked();
    void on_DoneBtn_clicked();
    void on_ExpandBtn_clicked();
    void on_doRecord_triggered();
    void on_doAutoRecord_triggered();
    void on_doStop_triggered();
    void on_doOptions_triggered();
    void on_doSettings_triggered();
    void on_doEqualizer_triggered();
    void on_doMixer_triggered();
    void on_VisualizationImage_onPaint();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildForm();
    void onKeyR();  // toggles a take
    void onKeyA();  // arms an auto-started take
    void applyNoiseGate();
    void applyEqualizer();
    void showEngineError(const QString& title);
    // The take's place in milliseconds.
    long long recordingMs() const;
    // Before a take with notes is lost (a new take, Cancel, the close box):
    // "Discard the recording?" with the take's length. True when there is
    // nothing to lose or the answer was Yes (the take is then forgotten).
    bool mayDiscardTake();

    std::unique_ptr<TRealTimeRuvo> m_Engine;
    std::shared_ptr<TNotes> m_Notes;
    long long m_TakeMs = 0;  // the length of the last take
    std::function<void(int)> m_Callback;
    int m_ResultCode = 0;
    QTimer* m_Timer = nullptr;
    QImage m_Image;
    INoteDetectorIface* m_Visualized = nullptr;
    int m_CollapsedFromWidth = 0;
    bool m_Expanded = true;
    bool m_Updating = false;
    float m_Mean = 0.0f;  // running mean of ln(loudest level), kept across openings
    QHBoxLayout* m_MainLayout = nullptr;
    QString m_RowTexts[3];
};

// The one window; made by the shell at start-up with the main window as
// parent (or by TFormRealTime::instance on first use).
extern TFormRealTime* FormRealTime;
