// SPDX-License-Identifier: GPL-3.0-or-later
// The wave-file recorder: audio from an input device into a file.
//
// TWaveFileRecorder owns an audio capture (300 ms ring) and is that capture's
// consumer; while its recording switch is on it writes every captured block
// through an IWaveDumper (its own TWaveFileWriter unless one is given).
//
// States: 0 idle (no file), 1 prepared (file open, not recording; also
// "paused"), 2 recording. The device runs independently of the file: it may
// run in state 0 for the level meter, must run for recording, and Stop(false)
// ends a recording while the meter goes on.
//
// Threads: OnDataReceived runs on the capture's processing thread; every
// other member belongs to the main thread. One mutex covers "test the switch
// and write a block" on one side and "clear the switch", "close the writer"
// on the other, so no block is written into a closing or closed file. That
// mutex is never held while the capture is stopped: stopping joins the
// processing thread, which may be waiting for it.
//
// Failures: every operation returns false and leaves a text in
// GetLastErrorText (emptied by the operations that succeed). A failed write
// (a full disk) is latched on the processing thread; from then on nothing
// more is written, and the failure is reported by the next Start, Pause,
// Stop or Reset. A failed close (the header could not be completed) makes
// Stop and Reset report failure too.
#pragma once

#include "devices/audioinput.h"
#include "devices/waveprocessor.h"
#include "model/wavewriter.h"

#include <cstdint>
#include <mutex>
#include <string>

// The recorder's texts, looked up once at program start.
extern const char* szRecorderInvalidState;  // "Invalid State."
extern const char* szRecorderNotPrepared;   // "Recorder is not prepared."

class TWaveFileRecorder : public IWaveProcessor
{
public:
    // The writer is owned and deleted by the recorder; null makes a new
    // TWaveFileWriter.
    explicit TWaveFileRecorder(IWaveDumper* dumper = nullptr);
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

    int GetState() const { return state_; }
    const std::string& GetLastErrorText() const { return lastError_; }
    // Set when the device is started: channels x bits / 8, and rate x that.
    unsigned GetBytesPerSecond() const { return bytesPerSecond_; }
    unsigned GetBytesPerFrame() const { return bytesPerFrame_; }
    // Sample bytes the writer has accepted since its file was opened.
    std::uint64_t GetBytesWritten();
    // The capture's format and meter.
    unsigned short GetChannels() const { return input_.GetChannels(); }
    LevelMeter* GetLevelMeter() const { return input_.GetLevelMeter(); }
    bool IsDeviceStarted() const { return input_.IsStarted(); }

    // While recording, the file's header is brought up to date after every
    // this many seconds of audio, so that a crash loses no more.
    static constexpr unsigned kHeaderPatchSeconds = 2;

private:
    // Switch off and the writer closed, under the write mutex. False when
    // the close reported a failure (its text in closeError_).
    bool closeFile();
    // Takes a latched write failure into lastError_; true when there was one.
    bool takeWriteFailure();

    audio::Input input_;
    IWaveDumper* writer_;
    std::string lastError_;
    int state_ = 0;
    // Guarded by writeMutex_.
    bool recording_ = false;
    bool writeFailed_ = false;
    std::string writeError_;
    std::uint64_t headerPatchedAt_ = 0;  // bytes written when the sizes were last written
    unsigned bytesPerSecond_ = 1;
    unsigned bytesPerFrame_ = 1;
    std::mutex writeMutex_;
};
