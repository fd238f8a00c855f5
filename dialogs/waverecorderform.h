// SPDX-License-Identifier: GPL-3.0-or-later
// The wave recorder: records the chosen audio input into a WAV file, with
// level meters, so that the recording can be opened as an audio document.
//
// TWaveRecorderModule (the global WaveRecorderModule) keeps the recorder's
// format across runs as the 35-byte settings record "WaveRecorderModule" and
// offers what the rest of the program calls: init at start-up, recordWave
// behind the Record command and the wizard, getRecordedFile afterwards,
// store at shut-down. TWaveRecForm (the global WaveRecForm, made at
// start-up) is the modal "Wave Recorder" dialog around a TWaveFileRecorder.
//
// GUI thread; captured audio reaches the recorder and the meter on the
// audio input's threads. Failures are shown in error boxes; nothing here
// throws to its caller.
#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>

#include "devices/waverecorder.h"
#include "foundation/hfile.h"
#include "foundation/hfilename.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolBar;
class TFileDialog;

class TWaveRecorderModule
{
public:
    // The stored format. Recording always uses 16 bits; the stored bits are
    // kept as they were read when they are 8, 16, 24 or 32. A stored value
    // the recorder does not offer takes its default.
    struct TData
    {
        std::int32_t bits = 16;
        std::int32_t sampleRate = 22050;  // Hz: 22050, 44100 or 48000 in the dialog
        std::int32_t channels = 2;        // 2 stereo, 1 mono
    };

    // Loads the record; false when there is none or it cannot be read (the
    // values stay as they were).
    bool init();
    // Writes the record under "WaveRecorderModule"; called at shut-down.
    // False when the settings store refused it.
    bool store() const;
    // Runs the dialog; 1 when a recording is available.
    int recordWave();
    // Hands over the recorded file and whether it is a temporary file, then
    // empties the dialog's recorded file.
    void getRecordedFile(hfilename& file, bool& temporary);

    // The record's bytes (35) and their reading; reading throws
    // Stream::ioexception on a foreign signature or short data and leaves
    // `data` as it was then.
    static std::vector<char> toRecord(const TData& data);
    static TData fromRecord(const std::vector<char>& bytes);

    TData data;
};

extern TWaveRecorderModule WaveRecorderModule;

class TWaveRecForm : public QDialog
{
    Q_OBJECT

public:
    // `writer` (owned; null: a WAV file writer) and `queueSeconds` go to the
    // recorder.
    explicit TWaveRecForm(QWidget* parent = nullptr, IWaveDumper* writer = nullptr,
                          double queueSeconds = TWaveFileRecorder::kQueueSeconds);
    ~TWaveRecForm() override;

    // Prepares and runs the dialog, then stores the chosen rate and channels
    // into the module; the dialog's result (1: a recording is available).
    int recordWave();
    // The recorded file of the last run and its temporary flag; the name is
    // emptied by takeRecordedFile.
    void takeRecordedFile(hfilename& file, bool& temporary);

    TWaveFileRecorder& recorder() { return mRecorder; }
    // The session ends: a take being recorded is stopped and completed on
    // disk (by the recorder's writing thread; nothing waits here), where it
    // stays (offered at the next start unless the person still discards it
    // here).
    void completeTakeOnDisk();
    // Quit: when takes are still being written to disk, asks whether to
    // wait for them (a window shows what is left and offers "Quit Now"),
    // quit at once (what is not written is lost from them; the next start
    // says how much) or not quit; true when the program may end.
    bool mayQuit(QWidget* parent);

public slots:
    void on_doRecord_triggered();
    void on_doPause_triggered();
    void on_doStop_triggered();
    void on_DoneBtn_clicked();

public:
    // Escape, Cancel and the close box: a recording that holds audio is
    // discarded only after "Discard the recording?" (with its length) is
    // answered Yes; No keeps the dialog open with the recording.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildForm();
    void retranslateUi();
    void showRecorderError(const char* caption);
    void applySettings(bool on, bool report);
    void doPrepareExecute();
    void UpdateButtonsState();
    void UpdateTimeDisplay();
    void UpdateMeterValues();
    void UpdateUITimerEvent();
    void cleanupOnClose();
    // Earlier takes completed by now: their outcomes are shown.
    void showEarlierOutcomes();
    // The earlier takes still being written, one line each, for the window
    // and the quit question.
    QStringList earlierTakesText() const;
    // Stop, Done and the end of a session: the take ends at once; its file
    // is completed by the recorder while the window goes on.
    void endTake();
    // The ended take is on disk: its outcome is shown, and a Done pressed
    // meanwhile hands it over.
    void takeWritten();
    // Done: the take is handed over when it holds audio, else nothing is.
    void handOver();
    // Asks "Discard the recording?" (with its length) when a take holding
    // audio would be lost; true when there is none or the answer was Yes.
    // For an ended take the disk has not taken yet, Close is a third answer:
    // the take is kept and the window may close (No stays).
    bool mayDiscardTake();
    unsigned chosenRate() const;
    unsigned short chosenChannels() const;

public:
    // The form's objects, named as their object names.
    QAction* doRecord = nullptr;
    QAction* doPause = nullptr;
    QAction* doStop = nullptr;
    QAction* doMixer = nullptr;
    QToolBar* mainToolBar = nullptr;
    QGroupBox* SamplesPerSecGBox = nullptr;
    QComboBox* SamplesPerSecCombo = nullptr;
    QGroupBox* ChannelsGroupBox = nullptr;
    QRadioButton* StereoRB = nullptr;
    QRadioButton* MonoRB = nullptr;
    QGroupBox* RecDataGBox = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* TimeL = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* BytesL = nullptr;
    // "Lost: 0.70 s" while the take misses audio, else empty.
    QLabel* LostL = nullptr;
    // "Writing to disk: 2.5 s of audio left" while an ended take's file is
    // still being written, else empty.
    QLabel* WritingL = nullptr;
    // The earlier takes still being written, which and where (and that a
    // new take goes to the temporary folder meanwhile), else empty.
    QLabel* EarlierL = nullptr;
    QPushButton* DoneBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QProgressBar* LeftPBar = nullptr;
    QProgressBar* RightPBar = nullptr;
    QLabel* LevelLeftLbl = nullptr;
    QLabel* LevelRightLbl = nullptr;
    QCheckBox* MeterCBox = nullptr;

private:
    TWaveFileRecorder mRecorder;
    bool mKeep = false;
    // Stop ended the take; its outcome is told once it is on disk.
    bool mFinishing = false;
    // Done was pressed while the take was still being written.
    bool mDonePending = false;
    bool mInputRunning = false;
    hfilename mRecordedFile;
    // The file the take went into, as it was when its recording began: a
    // discarded take removes that file and nothing else (not a device, not
    // a link to it).
    hfile::TFileIdentity mRecordedIdentity;
    bool mTemporary = false;
    QTimer* mUiTimer = nullptr;
    // Runs while earlier takes are being written, the window open or not.
    QTimer* mEarlierTimer = nullptr;
    bool mShowingOutcomes = false;
    std::unique_ptr<TFileDialog> mSaveDialog;
};

extern TWaveRecForm* WaveRecForm;
