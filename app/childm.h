// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI document window: a transport toolbar, a position slider and a
// time label over the document's notes, played through the shared MIDI
// playback service alone or together with the audio window of the
// recording they were transcribed from ("Sync Play"); saved as a Standard
// MIDI File through the document-window base.
//
// Offers TChildM. GUI thread only; the sequencer's notices arrive as
// signals, so they reach the window on the GUI thread.
#pragma once

#include <memory>

#include <QPointer>

#include "app/childw.h"
#include "app/mdichild.h"
#include "app/playwindowmanager.h"
#include "devices/ruvomidiout.h"
#include "devices/sequencer.h"

class QAction;
class QKeyEvent;
class QLabel;
class QSlider;
class QTimer;
class QToolBar;
class TChildM;

// Told by the audio window when a synchronised playback ends.
class TMIDIWaveWindowListener : public IWaveWindowListener
{
public:
    explicit TMIDIWaveWindowListener(TChildM* window) : window(window) {}
    void WavePlaybackFinished(bool stopped) const override;

private:
    TChildM* window;
};

// The clock offered to the sequencer in sync mode: the audio window's
// playing position.
class TMIDISyncPlayTimeManager : public TLatencyTimeManager
{
public:
    explicit TMIDISyncPlayTimeManager(TChildM* window) : window(window) {}
    std::int64_t GetNativeTime() override;

private:
    TChildM* window;
};

class TMIDIPlayManager : public IPlayWindowManager
{
public:
    explicit TMIDIPlayManager(TChildM* window) : window(window) {}
    void Stop() override;
    void Start() override;
    void Pause() override;
    void Forward() override;
    void Rewind() override;
    bool isPlaying() override;
    std::int64_t getPosition() override;

private:
    TChildM* window;
};

class TChildM : public TMDIChild
{
    Q_OBJECT

public:
    // Creates the window and shows it through the manager. Throws the plain
    // C string "Window is already opened on this data." when the document
    // already has a window, and "MIDI file too short" (std::runtime_error)
    // for notes shorter than 100 ms, leaving no window behind.
    static TChildM* New(const std::shared_ptr<TMidData>& document);
    // Stops playback (and a synchronised audio playback) first.
    ~TChildM() override;

    std::shared_ptr<TMidData> getMidData() const;

    // The option "Save Unsaved MIDI".
    bool needAskToSave() override;
    bool canSaveAsMIDI() override { return true; }
    IPlayWindowManager* getPlayManager() override { return &playManager; }
    // Writes the notes at `path` through the registry (which refuses a file
    // another window shows), then finishes the save; a failure is shown
    // under "Error writing MIDI file" and gives false.
    bool saveFile(const hfilename& path) override;

    // The window's state, for the play manager and for tests.
    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }
    bool isSyncActive() const { return syncActive; }
    int getLength() const { return length; }
    int getPosition() const { return position; }
    // The audio window of the current or last synchronised playback; null
    // once that window has gone.
    TChildW* getSourceWindow() const { return sourceWindow.data(); }

    void UpdateButtons();
    void SetPosition(int ms);

    // Shifts every note off the percussion channel by `semitones` (modulo
    // 256), then removes every note whose key is 84 or more, so that a note
    // pushed out of the range 0..83 either way goes. When notes would go,
    // the user is asked first (how many); No changes nothing. 0 changes
    // nothing, not even the saved state.
    void applyTranspose(char semitones);
    // Asks for one instrument and gives it to every note. The question
    // preselects the instrument chosen last time in this window, else the
    // notes' common program, else "<Undefined>" (which changes nothing).
    void setInstrument();
    // Asks for an audio file and links the notes to it (from sample 0 to the
    // notes' end); a failure is shown and keeps the old link. The document's
    // saved state stays.
    void associateWithSourceFile();
    // Stop: ends MIDI playback and, when it was synchronised, the audio's.
    void stopPlayback();
    bool playModeSync() const { return playMode; }

signals:
    void signalMIDIStop();
    void signalMIDIUnload();

public slots:
    void on_doPlay_triggered();
    void on_doPause_triggered();
    void on_doStop_triggered();
    void on_doSyncPlay_triggered();
    void on_doPlayModeMIDI_triggered();
    void on_doPlayModeSync_triggered();
    void on_doProperty_triggered();
    void on_doTranspose_triggered();
    void on_doSetInstrument_triggered();
    void on_doShowFeatures_triggered();
    void on_doAssociateWithSource_triggered();
    void on_doOpenSource_triggered();
    void on_TrackBar1_valueChanged(int value);
    void PlayPosTimerTimer();
    void onMIDIStop();
    void onMIDIStopUnload();

protected:
    explicit TChildM(const std::shared_ptr<TMidData>& document);
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TMIDISyncPlayTimeManager;
    friend class TMIDIWaveWindowListener;

    void Init();
    void buildForm();
    // Shows its failure under "Error Playing MIDI" unless `quiet`.
    void Play(bool pauseOnly, bool quiet = false);
    void syncPlay();
    void setSliderValue(int value);

    QSlider* TrackBar1 = nullptr;
    QLabel* timeLabel = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* doPlay = nullptr;
    QAction* doPause = nullptr;
    QAction* doStop = nullptr;
    QAction* doSyncPlay = nullptr;
    QAction* doTranspose = nullptr;
    QAction* doSetInstrument = nullptr;
    QAction* doProperty = nullptr;
    QAction* doShowFeatures = nullptr;
    QAction* doOpenSource = nullptr;

    QTimer* positionTimer = nullptr;
    PlayCallback playCallback;
    bool sliderGuard = false;
    bool playMode = false;
    // Guarded: the audio window may close while this window lives.
    QPointer<TChildW> sourceWindow;
    TMIDIWaveWindowListener waveListener{this};
    TMIDISyncPlayTimeManager syncClock{this};
    TMIDIPlayManager playManager{this};
    int length = 0;
    int position = 0;
    bool playing = false;
    bool paused = false;
    bool syncActive = false;
    // The audio window holds waveListener until its playback ends.
    mutable bool listenerHeld = false;
    unsigned char instrumentCache = 128;
};
