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
// a stalled or slow disk holds back neither the capture nor the window.
// Every other member belongs to the main thread.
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
// system's reason) is reported by the next Start, Pause, Stop or Reset.
// What was written before stays a valid WAV file. A failed close (the header
// could not be completed) makes Stop and Reset report failure too.
#pragma once

#include "devices/audioinput.h"
#include "devices/waveprocessor.h"
#include "foundation/translation.h"
#include "model/wavewriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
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
    ~TWaveFileRecorder() override;
    TWaveFileRecorder(const TWaveFileRecorder&) = delete;
    TWaveFileRecorder& operator=(const TWaveFileRecorder&) = delete;

    // Selects the input device by name (restarting capture when it ran).
    // When capture is not running afterwards while a file is prepared or
    // being recorded, the recording ends: file closed, state 0. The result
    // is the capture's.
    bool SelectDevice(const char* name);
    // State 0 only. Rate in Hz, 1 or 2 channels, bits per sample. Does
    // nothing when capture already runs in that format.
    bool StartDevice(unsigned rate, unsigned short channels, unsigned short bits);
    // State 0 only.
    bool StopDevice();
    // State 0 only: starts the device in the format and opens the file.
    // Success gives state 1; a file that cannot be opened leaves the device
    // running and state 0.
    bool Prepare(const hfilename& path, unsigned rate, unsigned short channels, unsigned short bits);
    // 1 -> 2 (recording); nothing in state 2.
    bool Start();
    // 2 -> 1; nothing in state 1. A latched write failure is reported after
    // the pause is made.
    bool Pause();
    // Ends the recording: the file is completed and closed, state 0; with
    // stopDevice the capture stops as well. False when a block could not be
    // written or the file could not be completed; the text stays in
    // GetLastErrorText.
    bool Stop(bool stopDevice);
    // As Stop, then the writer's byte count returns to 0.
    bool Reset(bool stopDevice);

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
    bool HasFailed() const { return failed_.load(); }
    // The system's error number of that failure (ENOSPC: the disk is full).
    int GetFailureNumber() const { return failureNumber_.load(); }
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
    std::uint64_t GetBytesWritten();
    // The capture's format and meter.
    unsigned short GetChannels() const { return input_.GetChannels(); }
    LevelMeter* GetLevelMeter() const { return input_.GetLevelMeter(); }
    bool IsDeviceStarted() const { return input_.IsStarted(); }

    // While recording, the file's header is brought up to date after every
    // this many seconds of audio, so that a crash loses no more.
    static constexpr unsigned kHeaderPatchSeconds = 2;
    // The default depth of the queue between capture and writer.
    static constexpr double kQueueSeconds = 10.0;

private:
    // Switch off, the queue written out, the writing thread ended and the
    // writer closed. False when the close reported a failure.
    bool closeFile();
    // Takes a latched write failure into lastError_; true when there was one.
    bool takeWriteFailure();
    // The text of a latched write failure.
    std::string failureText();
    // The text of the gaps; empty when there are none.
    std::string lossText() const;
    void writerLoop();
    void startWriting();

    audio::Input input_;
    IWaveDumper* writer_;
    hfilename path_;
    std::string lastError_;
    int state_ = 0;
    double queueSeconds_;
    unsigned bytesPerSecond_ = 1;
    unsigned bytesPerFrame_ = 1;

    // Guarded by queueMutex_.
    mutable std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<std::vector<char>> queue_;
    std::vector<std::vector<char>> spare_;  // emptied buffers for reuse
    std::uint64_t queuedBytes_ = 0;
    std::uint64_t maxQueuedBytes_ = 0;
    bool recording_ = false;
    bool finish_ = false;
    bool writeFailed_ = false;
    bool closeFailed_ = false;
    std::string writeError_;
    std::vector<TGap> gaps_;
    // A loss of `bytes` at `at` sample bytes, joined to the last gap when it
    // follows it directly. queueMutex_ held.
    void addGap(std::uint64_t at, std::uint64_t bytes);
    std::atomic<std::uint64_t> accepted_{0};  // sample bytes queued or written
    std::atomic<bool> failed_{false};
    std::atomic<int> failureNumber_{0};

    // The writing thread's; the writer belongs to it while it runs.
    std::thread writerThread_;
    std::uint64_t headerPatchedAt_ = 0;
};
