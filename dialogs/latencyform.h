// SPDX-License-Identifier: GPL-3.0-or-later
// The latency calibration dialog: plays a click track, one click every
// 700 ms (the audio file "tapping.wav" through the audio output, or a row of
// percussion notes through the shared MIDI playback service), collects the
// user's taps against it and turns them into the output's latency in
// milliseconds.
//
// One dialog, kept in the global `LatencyForm`, lives for the program's
// life; the options dialog starts it from its Calibrate buttons.
//
// Threads: widgets, taps and the evaluation run on the main thread. The
// audio player reports the end of the track on its render thread with its
// lock held, the MIDI service from its timer callback with the sequencer's
// lock held; both only queue the evaluation to the main thread.
#pragma once

#include "devices/ruvomidiout.h"
#include "devices/waveplayer.h"
#include "foundation/hfilename.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class TNotes;

namespace Ui {
class TLatencyForm;
}

class TLatencyForm : public QDialog
{
    Q_OBJECT
public:
    enum TCalibrateMode { CalibrateMIDI = 1, CalibrateWave = 2 };

    // Clicks come every kClickPeriodMs; a tap earlier than kFirstTapMs after
    // the track's start is ignored.
    static constexpr int kClickPeriodMs = 700;
    static constexpr int kFirstTapMs = 450;
    // Taps needed for an evaluation, and how many of the farthest from
    // their first mean are dropped.
    static constexpr int kMinTaps = 16;
    static constexpr int kDroppedTaps = 5;
    // The spread (square ms) below which the tapping counts as even: a
    // standard error of the mean below 13 ms.
    static constexpr double kMaxSpread = 169.0;

    explicit TLatencyForm(QWidget* parent = nullptr);
    ~TLatencyForm() override;

    // The one dialog: `LatencyForm`, made here (without parent) when the
    // shell has not made it.
    static TLatencyForm* instance();

    // Calibrates the audio output named in Data::Options. True when the user
    // accepted a result, then in `latency` (ms, the mean truncated toward
    // zero); false leaves `latency` alone.
    bool calibrateWaveDevice(int& latency);
    // The same for the MIDI output, through the shared MIDI playback service.
    bool calibrateMIDIDevice(int& latency);

    // Prepares a calibration in `mode` (what the two calls above do before
    // the modal run): mode 2 selects the stored audio output and opens the
    // click file, false when either fails; the buttons go to their first
    // state.
    bool init(TCalibrateMode mode);

    // The offset of a tap at `positionMs` of the click track from the click
    // it belongs to, -250..449 ms; none for a tap before kFirstTapMs
    // (negative positions included).
    static std::optional<int> tapOffset(std::int64_t positionMs);
    // Evaluates taps (ms offsets): with fewer than kMinTaps nothing is
    // computed and the result is false, `mean` and `spread` unchanged;
    // otherwise the kDroppedTaps farthest from the taps' mean are dropped,
    // `mean` (ms) and `spread` (the remaining taps' variance divided by their
    // count, square ms) are set, and the result is spread < kMaxSpread and
    // mean > 0.
    static bool calculateStatistics(std::vector<std::int32_t> taps, double& mean, double& spread);

    // For tests: the click file to play (default: the resource folder's
    // "tapping.wav"), and a clock of the click track in ms replacing the
    // player's or sequencer's position (empty: the real one).
    void setClickFile(const hfilename& path);
    void setPositionSource(std::function<std::int64_t()> source);

    // The state of the last calibration.
    const std::vector<std::int32_t>& taps() const { return mTaps; }
    double mean() const { return mMean; }
    double spread() const { return mSpread; }
    bool isTapping() const { return mTapping; }
    TWavePlayer& player() { return mPlayer; }
    PlayCallback& playCallback() { return mPlayCallback; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void onOkClicked();
    void onStartClicked();
    void onStopClicked();
    void onTapPressed();

private:
    // Escape stops or closes; Tab and Backtab move the focus; Return, Enter
    // and Space click a focused button; any other key with text is a tap.
    // True when the key was used up here.
    bool handleKey(QObject* receiver, QKeyEvent* key);
    void start();
    void stop();
    void processTap();
    // The end of the click track, from any thread: queues the evaluation.
    void onPlaybackEnded();
    // Main thread: the evaluation of the run numbered `run` (a notice of an
    // earlier run, or one after Stop, is dropped).
    void onEndMessageHandler(unsigned run);
    bool calculateStatistics();
    void cleanupOnClose();
    void createMidiNotes();
    // Shows the run's result and returns whether the dialog was accepted.
    bool runModal(int& latency);
    // The click track's clock in ms.
    std::int64_t clickPosition();
    void showTapButton(bool down);

    std::unique_ptr<Ui::TLatencyForm> ui;
    TCalibrateMode mMode = CalibrateWave;
    bool mTapping = false;
    std::vector<std::int32_t> mTaps;
    double mMean = 0;
    double mSpread = 0;
    std::shared_ptr<TNotes> mMidiNotes;
    TWavePlayer mPlayer;
    hfilename mClickFile;
    TPlaybackEndedFunction mEndOfPlay;
    PlayCallback mPlayCallback;
    // Numbers the runs of the click track; an end notice names its run.
    std::atomic<unsigned> mRun{0};
    std::function<std::int64_t()> mPositionSource;
};

extern TLatencyForm* LatencyForm;
