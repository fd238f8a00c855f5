// SPDX-License-Identifier: GPL-3.0-or-later
// The audio document window (one open at a time).
//
// Offers:
// - TChildW: the window of an audio document (TWavData). It shows the whole
//   recording as a waveform of 5000 min/max columns (both channels of a
//   stereo file, one above the other) at the width of its paint box, a time
//   ruler, the selection (mouse, spin boxes in seconds, commands), the
//   channel a transcription reads (left, right, sum, difference), playback
//   of the file or the selection through its own TWavePlayer (also slowed
//   down), the Transcribe command and saving as WAV under a new name.
// - IWaveWindowListener: told once per playback how it ended.
// - TWaveOpeningTask: the long operation that computes the waveform columns.
//
// Every position handed in or out is a sample of the document's 22050 Hz
// sample cache; the player itself works in milliseconds of the file it has
// open (the slowed copy runs slower by the slowed percentage).
//
// Threads: everything runs on the GUI thread except TWaveOpeningTask::execute
// (the long-operation worker, while the GUI thread sits in the modal progress
// dialog) and the player's end function (the player's render thread, under
// the player's lock), which only queues handlePlaybackFinished to the window.
//
// Failures: New throws what Init or SetDevice throw (see there); playback
// and saving show their own error boxes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QPoint>

#include "app/mdichild.h"
#include "devices/waveplayer.h"
#include "foundation/longoperation.h"

class QAction;
class TTimeBox;
class QTimer;
class QToolButton;
class TPaintableWidget;
class hwav;
namespace Ui {
class TChildW;
}

// Told by the audio window how its playback ended, on the GUI thread, at most
// once per playback: true when it was stopped (Stop, a new playback request,
// the window going away while playing or paused), false when it ran to the
// end of its range.
class IWaveWindowListener
{
public:
    virtual ~IWaveWindowListener() = default;
    virtual void WavePlaybackFinished(bool stopped) const = 0;
};

class TChildW;

// Computes the window's waveform columns on the long-operation worker; lives
// on the stack of TChildW::Init for one preparation.
class TWaveOpeningTask : public TLongTask
{
public:
    explicit TWaveOpeningTask(TChildW* window) : window(window) {}
    void execute() override;
    bool hasProgress() override { return true; }

    TChildW* window;
};

class TChildW : public TMDIChild
{
    Q_OBJECT

public:
    // The channel a transcription of a stereo file reads; passed unchanged
    // to the sample cache as hwav::TChannelMode.
    enum TStereoMode : int { smLeft = 0, smRight = 1, smSum = 2, smDifference = 3 };

    static constexpr int kColumns = 5000;        // waveform columns
    static constexpr int kMinimumSamples = 4000;  // shorter files do not open
    static constexpr int kMinimumDrag = 220;      // samples (10 ms)

    // Creates the window, prepares it (Init(false)) and shows it through the
    // manager. Throws the plain C string "Window is already opened on this
    // data." when the document already has a window; otherwise what the
    // constructor (SetDevice) or Init throws, the window deleted.
    static TChildW* New(std::shared_ptr<TWavData> document);
    ~TChildW() override;

    // Takes the document's sample cache and prepares what depends on the
    // file: spin-box range, selection, waveform columns (behind the progress
    // dialog; a cancel leaves the waveform as it was), channel controls
    // (shown for stereo only), channel mode sum. `reinit`: the window exists
    // and shows a new document after saving; otherwise it is registered and
    // shown. Throws std::runtime_error "Audio file is too short" under 4000
    // samples, and a plain std::exception when the preparation fails for
    // another reason than a cancel.
    void Init(bool reinit);

    std::shared_ptr<TWavData> getWavData() const;
    TStereoMode getChannelMode() const { return channelMode; }

    // --- Playback ----------------------------------------------------------
    // Stops what plays (telling its listener), opens the file (the slowed
    // copy with `slow`) and leaves the player paused on begin..end (samples;
    // end -1: the end of the file); `listener` is told when that playback
    // ends. Failures are shown under "Audio Playback Error"; the window then
    // holds no listener.
    void preparePlayback(long long begin, long long end, bool slow, IWaveWindowListener* listener);
    // Starts the prepared playback when paused; a failure is shown and the
    // window stays paused.
    void resumePlayback();
    // Stops and closes the player and tells the listener (true).
    void Stop();
    // The play position in samples of the recording at normal speed.
    long long getPlayingPosition();
    // Selects the output device by name (an unknown name selects the first
    // device). Throws std::runtime_error "This WAVE device does not exist"
    // or the player's error text.
    void SetDevice(const char* name);
    // Refreshes the playing/paused flags, the position timer and which
    // playback commands are enabled.
    void updateStateAndButtons();
    // Opens the normal or the slowed file in the player; throws
    // std::runtime_error when it cannot.
    void reopenPlayer(bool slow);
    // Opens the slowed piece of begin..end in the player (the first part
    // of the range while the whole slowed copy is not there) and has the
    // next piece made meanwhile; throws as reopenPlayer.
    void openSlowPiece(long long begin, long long end);
    // Slow playback of the range asked for goes on from `sample` (the
    // listener and the whole-file state kept).
    void continueSlowlyFrom(long long sample);
    // Forgets `listener` without telling it, when it is the one held (a
    // listener that goes away before the playback it listens to).
    void releaseListener(const IWaveWindowListener* listener);

    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }
    bool isSlow() const { return slow; }
    // Percent of normal speed of the file the player has open (100: normal).
    int getSlowedPercentage() const { return slowedPercentage; }
    TWavePlayer& getPlayer() { return player; }

    // The waveform columns of a channel (0: the left or only channel, 1: the
    // right channel of a stereo file): each the largest and smallest sample
    // of its block + 32768. Empty for the right channel of a mono file.
    std::vector<int> columnMaxima(int channel) const;
    std::vector<int> columnMinima(int channel) const;
    // Whether a waveform is drawn (false until a preparation completed).
    bool hasWaveform() const { return drawKind.load() != kDrawNothing; }

    // --- TMDIChild ---------------------------------------------------------
    // The option "Save Unsaved Wave".
    bool needAskToSave() override;
    // Audio is always saved through Save As.
    bool canSaveInPlace() override { return false; }
    // Writes the audio as a WAV file at `path` and shows the written file
    // with the same selection (nothing is written when the window's own
    // source file is the target: it only stops being temporary). A failure
    // is shown under "Error writing WAVE file" and gives false; when the
    // written file cannot be shown the window closes.
    bool saveFile(const hfilename& path) override;
    // The document's file, or the source file's name with the extension
    // "wav" (a temporary recording has no file).
    hfilename suggestNewFileName() override;

protected:
    explicit TChildW(std::shared_ptr<TWavData> document);

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void on_PaintBoxPanel_onPaint(TPaintableWidget* sender);
    void on_TimeLine_onPaint(TPaintableWidget* sender);
    void on_PaintBoxPanel_onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_PaintBoxPanel_onMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    void on_PaintBoxPanel_onMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

    void onBegEndValueChanged(double value);
    void GuiTimerTimer();
    void on_doSelectAll_triggered();
    void on_doSelectFromStart_triggered();
    void on_doSelectToEnd_triggered();

    void on_doChannelLeft_triggered();
    void on_doChannelRight_triggered();
    void on_doChannelSum_triggered();
    void on_doChannelDiff_triggered();

    void on_doTranscribe_triggered();

    void on_doPlayAll_triggered();
    void on_doPlay_triggered();
    void on_doPause_triggered();
    void on_doStop_triggered();
    void on_doSetSlowPlayback_triggered(bool checked);
    void onPlayPositionTimer();
    // The end of a playback, queued from the render thread.
    void handlePlaybackFinished();

private:
    friend class TWaveOpeningTask;

    enum : int { kDrawNothing = 0, kDrawMono = 1, kDrawStereo = 2 };

    // Waveform columns (worker thread).
    void PrepareDisplayMonoData();
    void PrepareDisplayStereoData();

    // Drawing, inside a paint event of the paint box only; x in pixels.
    void drawWaveForm(int x0, int x1, bool selected);
    void DrawScope(const int* maxima, const int* minima, int offset, int divisor, int x0, int x1, bool selected);
    void showSelection();
    void DrawTimeLine();
    void ShowPlayPos();
    // The cursor timer's interval, ms: one display frame.
    int cursorInterval() const;

    // Selection.
    void setSpinsToSelection();
    // A selection typed into the time boxes is taken 200 ms after the last
    // change; a command that uses it before then takes it now, together
    // with a time still being typed into a box. Text in a box that is no
    // time is refused with a message: false, and the command is not run.
    bool takeTypedSelection();
    void selectionStart(int x);
    void selectionUpdate(int x);
    bool selectionStop();
    void setCorrectCursor(int x);
    void storeSelection(long long begin, long long end);
    void showLength();
    void setChannelMode(TStereoMode mode);

    // Sample <-> pixel on the paint box; both give 0 for an empty box or file.
    int sampleToX(long long sample) const;
    int xToSample(int x) const;
    int paintWidth() const;
    int sampleCount() const;

    void playerFinishedCallback();

    std::unique_ptr<Ui::TChildW> form;
    QTimer* positionTimer = nullptr;
    QTimer* selectionTimer = nullptr;
    TTimeBox* begSpin = nullptr;
    TTimeBox* endSpin = nullptr;
    QToolButton* lengthButton = nullptr;
    TPaintableWidget* paintBox = nullptr;
    QAction* channelActions[4] = {};
    QAction* channelSeparator = nullptr;
    // What the paint box draws: nothing until the columns are ready, then
    // mono or stereo. Written last by the worker.
    std::atomic<int> drawKind{kDrawNothing};
    TStereoMode channelMode = smSum;
    std::shared_ptr<hwav> samples;
    std::shared_ptr<TWavData> document;

    TWavePlayer player;
    TPlaybackEndedFunction endFunction;
    // Counts playbacks; an end notice queued by an earlier one is dropped.
    std::atomic<unsigned> playbackGeneration{0};
    // playbackGeneration when the current playback was prepared.
    std::atomic<unsigned> preparedGeneration{0};
    bool playing = false;
    bool wholeFile = false;
    bool paused = false;
    bool slow = false;
    bool cursorHidden = true;
    bool cursorHideOnce = false;
    bool spinUpdateGuard = false;

    std::vector<int> rightMaxima;
    std::vector<int> rightMinima;
    int leftMaxima[kColumns];
    int leftMinima[kColumns];

    IWaveWindowListener* listener = nullptr;
    int dragAnchor = 0;    // samples
    int dragSample = 0;    // samples
    int prevDragX = 0;     // pixels
    int dragX = 0;         // pixels
    int cursorX = 0;       // pixels
    int slowedPercentage = 100;
    // The player has a slowed piece open (TWavData::getSlowPiece): the
    // recording's samples pieceBegin..pieceEnd, of the range up to rangeEnd
    // that was asked for; the rest follows piece by piece.
    bool onPiece = false;
    long long pieceBegin = 0;
    long long pieceEnd = 0;
    long long rangeEnd = 0;
    // A whole-file playback goes on in its next piece.
    bool continuingWholeFile = false;
    int dragMode = 0;      // 0 none, 1 new range, 2 begin edge, 3 end edge
    QPoint lastMousePoint;
};
