// SPDX-License-Identifier: GPL-3.0-or-later
// The wave-file recorder: audio from an input device into a file.
//
// TWaveFileRecorder owns an audio capture (1 s ring) and is that capture's
// consumer; while its recording switch is on it writes every captured block
// through an IWaveDumper (its own TWaveFileWriter unless one is given).
//
// States: 0 idle (no file), 1 prepared (file open, not recording; also
// "paused"), 2 recording. The device runs independently of the file: it may
// run in state 0 for the level meter, must run for recording, and Stop(false)
// ends a recording while the meter goes on.
//
// Threads: OnDataReceived runs on the capture's processing thread and only
// queues the block: a writing thread of the recorder's own takes the blocks
// from that queue (up to kQueueSeconds of audio deep) to the writer, so that
// a stalled or slow disk holds back neither the capture nor the window. The
// writing thread also completes the file when a recording ends (the rest of
// the queue, the header, the sync), so that ending a take never waits for
// the disk either (BeginStop; Stop waits). Every other member belongs to the
// main thread.
//
// Losses: audio that the capture could not hand over (OnDataLost) or that
// found the queue full is counted with the place in the recording where it
// is missing (GetGaps). Stop then reports failure with how much was lost
// and where, although the file is complete.
//
// Failures: every operation returns false and leaves a text in
// GetLastErrorText (emptied by the operations that succeed). A failed write
// (a full disk) is latched on the writing thread, which writes nothing more:
// HasFailed() turns true at once, so that the window can stop the take, and
// the failure (with the place where the recording stopped, the file and the
// system's reason) is reported by the next Start, Pause, Stop, Reset or
// FinishStop. What was written before stays a valid WAV file. A failed close
// (the header could not be completed) makes Stop and Reset report failure
// too.
#pragma once

#include "devices/audioinput.h"
#include "devices/waveprocessor.h"
#include "foundation/translation.h"
#include "model/wavewriter.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The recorder's texts, looked up when used.
extern const TDeferredText szRecorderInvalidState;  // "Invalid State."
extern const TDeferredText szRecorderNotPrepared;   // "Recorder is not prepared."

class TWaveFileRecorder : public IWaveProcessor
{
public:
    // The writer is owned and deleted by the recorder; null makes a new
    // TWaveFileWriter. `queueSeconds`: how much audio may wait for the
    // writer before blocks are lost.
    explicit TWaveFileRecorder(IWaveDumper* dumper = nullptr, double queueSeconds = kQueueSeconds);
    // Ends a recording and waits at most kExitWaitSeconds for its file and
    // those of earlier takes still being written. A file still being written
    // then (a disk that does not answer) is left to
    // the writing thread, which owns the writer from then on: it completes
    // the file if the disk comes back; if the process ends first, the file
    // stays as the disk has it, its header at most kHeaderPatchSeconds behind
    // the audio.
    ~TWaveFileRecorder() override;
    TWaveFileRecorder(const TWaveFileRecorder&) = delete;
    TWaveFileRecorder& operator=(const TWaveFileRecorder&) = delete;

    // Selects the input device by name (restarting capture when it ran).
    // When capture is not running afterwards while a file is prepared or
    // being recorded, the recording ends as by BeginStop: state 0, the file
    // completed by the writing thread. The result is the capture's; the
    // last error text is the failed restart's, or empty.
    bool SelectDevice(const char* name);
    // State 0 only. Rate in Hz, 1 or 2 channels, bits per sample. Does
    // nothing when capture already runs in that format.
    bool StartDevice(unsigned rate, unsigned short channels, unsigned short bits);
    // State 0 only.
    bool StopDevice();
    // State 0 only: starts the device in the format and opens the file.
    // Success gives state 1; a file that cannot be opened leaves the device
    // running and state 0. A take still being written then (a disk that
    // holds it back) becomes an earlier take that is completed by itself
    // (EarlierOutcomes); the new file gets a new WAV file writer. A file that
    // is not one of the program's temporary files is noted
    // (hfile::noteTakeFile) until the writing thread has completed it.
    bool Prepare(const hfilename& path, unsigned rate, unsigned short channels, unsigned short bits);
    // 1 -> 2 (recording); nothing in state 2.
    bool Start();
    // 2 -> 1; nothing in state 1. A latched write failure is reported after
    // the pause is made.
    bool Pause();
    // Ends the recording and waits until its file is complete and closed,
    // state 0; with stopDevice the capture stops as well. False when a block
    // could not be written, audio was lost or the file could not be
    // completed; the text stays in GetLastErrorText. BeginStop + FinishStop.
    bool Stop(bool stopDevice);
    // As Stop, then the byte count returns to 0.
    bool Reset(bool stopDevice);

    // Ends the recording without waiting for the disk: nothing more is
    // captured into the file from now on and the state is 0 at once (with
    // stopDevice the capture stops too). The writing thread writes what is
    // queued and completes the file by itself; IsFinishing until then.
    void BeginStop(bool stopDevice);
    // BeginStop for a recording nobody wants any more: the byte count and
    // the gaps are 0 at once, and FinishStop reports nothing about it.
    void Discard(bool stopDevice);
    // True while the file of an ended recording is still being written.
    bool IsFinishing() const;
    // Waits at most `limit` (max(): no limit) for the file being finished;
    // true when none is being finished (any more).
    bool WaitFinished(std::chrono::milliseconds limit) const;
    // The outcome of the recording the last BeginStop ended, as Stop reports
    // it; true when there is nothing to report. Waits for the file when it
    // is still being finished: ask IsFinishing first to never wait.
    bool FinishStop();

    // When the last take's file is still being written, it becomes an
    // earlier take that is completed by itself, with its outcome
    // (EarlierOutcomes); the recorder starts afresh with a new WAV file
    // writer (no bytes, no gaps). True when there was one.
    bool SetAsideUnwritten();
    bool HasEarlierTakes() const { return !earlier_.empty(); }
    // A take whose file is still being written after it ended.
    struct TUnwritten
    {
        hfilename path;
        std::uint64_t bytesLeft = 0;  // sample bytes still to be written
        unsigned bytesPerSecond = 1;
    };
    // The last take when it is still being written, and the earlier ones
    // still being written (oldest first); discarded takes are left out.
    std::vector<TUnwritten> GetTakesBeingWritten() const;
    // Waits at most `limit` until no take is being written any more; true
    // then.
    bool WaitAllWritten(std::chrono::milliseconds limit) const;
    // The outcomes (as FinishStop reports them) of the earlier takes that
    // have been completed since the last call; the ones with nothing to
    // report are left out. Never waits for the disk.
    std::vector<std::string> EarlierOutcomes();

    // Capture's processing thread.
    void OnDataReceived(void* data, unsigned long bytes) override;
    void OnDataLost(unsigned long bytes) override;

    // Audio missing from the recording: `at` sample bytes into the file,
    // `bytes` sample bytes long (consecutive losses make one gap).
    struct TGap
    {
        std::uint64_t at = 0;
        std::uint64_t bytes = 0;
    };
    // The gaps of the current (or last stopped) recording.
    std::vector<TGap> GetGaps() const;
    // True once writing failed in the current recording (any thread).
    bool HasFailed() const;
    // The system's error number of that failure (ENOSPC: the disk is full).
    int GetFailureNumber() const;
    // Sample bytes waiting for the writer.
    std::uint64_t GetQueuedBytes() const;

    int GetState() const { return state_; }
    const std::string& GetLastErrorText() const { return lastError_; }
    // Set when the device is started: channels x bits / 8, and rate x that.
    unsigned GetBytesPerSecond() const { return bytesPerSecond_; }
    unsigned GetBytesPerFrame() const { return bytesPerFrame_; }
    // Sample bytes the recording holds since its file was opened: written,
    // or waiting in the queue to be written. After a failed write, what the
    // file really holds. Never waits for the writer.
    std::uint64_t GetBytesWritten() const;
    // The capture's format and meter.
    unsigned short GetChannels() const { return input_.GetChannels(); }
    // The capture itself (how far the recorder lags behind it).
    const audio::Input& GetCapture() const { return input_; }
    LevelMeter* GetLevelMeter() const { return input_.GetLevelMeter(); }
    bool IsDeviceStarted() const { return input_.IsStarted(); }

    // While recording, the file's header is brought up to date after every
    // this many seconds of audio, so that a crash loses no more.
    static constexpr unsigned kHeaderPatchSeconds = 2;
    // The default depth of the queue between capture and writer.
    static constexpr double kQueueSeconds = 10.0;
    // How long the destructor (the program's end) waits for a file to be
    // completed.
    static constexpr unsigned kExitWaitSeconds = 5;

private:
    // What the writing thread shares with the recorder (writerLoop). It
    // lives as long as either holds it: a writing thread left behind by the
    // destructor keeps it, and with it the writer.
    struct TWriting;
    static void writerLoop(const std::shared_ptr<TWriting>& shared);
    // A take still being written when the next was prepared.
    struct TEarlier
    {
        std::shared_ptr<TWriting> writing;
        std::thread thread;
        hfilename path;
        unsigned bytesPerSecond = 1;
        bool outcomePending = false;
    };
    // The outcome text of an ended take; empty when there is nothing to
    // report. Clears the latched failure.
    static std::string outcomeText(TWriting& writing, const hfilename& path, unsigned bytesPerSecond);
    // Fills in the note beside a take in the temporary folder: how much was
    // recorded into it (foundation/takenote.h).
    void noteRecordedLength();

    // Takes a latched write failure into lastError_; true when there was one.
    bool takeWriteFailure();
    // The text of a latched write failure.
    static std::string failureText(TWriting& writing, const hfilename& path, unsigned bytesPerSecond);
    // The text of the gaps; empty when there are none.
    static std::string lossText(const std::vector<TGap>& gaps, const hfilename& path, unsigned bytesPerSecond);
    void startWriting();
    // Joins a writing thread that has ended.
    void joinWriting();

    audio::Input input_;
    std::shared_ptr<TWriting> writing_;
    std::thread writerThread_;
    std::vector<TEarlier> earlier_;
    hfilename path_;
    std::string lastError_;
    int state_ = 0;
    double queueSeconds_;
    unsigned bytesPerSecond_ = 1;
    unsigned bytesPerFrame_ = 1;
    // BeginStop ended a recording whose outcome FinishStop has not told.
    bool outcomePending_ = false;
};
