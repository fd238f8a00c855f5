// SPDX-License-Identifier: GPL-3.0-or-later
// The note recorder and its note outputs.
//
// A live detector calls TNoteRecorder::OnFrameProcessed after every 10 ms
// frame. The recorder keeps the previous frame's key states (masked by the
// enabled keys), a note-on/note-off message pair per key and a position
// clock in samples at the detector's rate, and hands every frame to its
// outputs. Each output (TNoteOut) compares the current states with the
// previous ones and acts on the differences: TRTMidiOut sends MIDI,
// TRTWindowOut calls a function with a time stamp, TRTAutoStart calls a
// function when the first note of a take begins, TRTRecording
// (rtrecording.h) records notes.
//
// Messages are short MIDI messages in the low three bytes: status in bits
// 0-7, first data byte in bits 8-15, second in bits 16-23; 0 = no message.
// Key k is MIDI note 69 + transpose - A4 index + k (key 0 = MIDI note 24 with
// the program's detectors); a key whose note falls outside 0..127 has no
// messages and is silent for every output.
//
// Threads: the frame step runs on the capture's processing thread under the
// recorder's recursive lock; so does everything it reaches (the outputs'
// process, autoStart, and through them MIDI sends and the window and
// auto-start functions). The main thread adds, removes, opens and closes
// outputs and changes the message parameters under the same lock. The
// detector writes its state and level arrays on the processing thread outside
// the lock, so the frame step copies them under the lock and the outputs (also
// an output opened from the main thread) and the window's picture (Snapshot)
// read only that copy. The running and auto-start flags and the position are
// atomics, read without the lock. Nothing here throws except TRTMidiOut's
// constructor.
//
// Ownership: the recorder owns the outputs in its listener list and releases
// each exactly once, when it is destroyed or by destroyListeners (which also
// empties the lists). removeListener hands an output back to the caller.
#pragma once

#include "recognition/notedetector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TNoteRecorder;

class TNoteOut
{
public:
    TNoteOut() = default;
    TNoteOut(const TNoteOut&) = delete;
    TNoteOut& operator=(const TNoteOut&) = delete;

    virtual void NoteOn(int key) = 0;
    virtual void NoteOff(int key) = 0;
    virtual void setRecorder(TNoteRecorder* recorder) { m_Recorder = recorder; }
    // Deletes the object.
    virtual void release() { delete this; }
    // Called from the frame step (lock held) when the first key of an armed
    // take sounds; nothing in the base.
    virtual void autoStart() {}
    // Sends note-ons for the keys already sounding (when attached to a
    // running recorder and not yet open), then open and not stopped.
    virtual void Open();
    // When open: Stop, then closed.
    virtual void Close();
    // When open and not stopped: note-offs for the keys sounding in the
    // previous frame, then stopped. A second Stop sends nothing.
    virtual void Stop();
    // When open: the differences between the current and previous frame
    // become NoteOn/NoteOff calls.
    virtual void process();
    virtual void processMidiMessage(unsigned long message) {}
    virtual ~TNoteOut() = default;

    // process()'s steps, non-virtual.
    void processNotes();

    bool IsOpen() const { return m_Open.load(); }
    bool IsStopped() const { return m_Stopped.load(); }
    TNoteRecorder* GetRecorder() const { return m_Recorder; }

protected:
    TNoteRecorder* m_Recorder = nullptr;
    std::atomic<bool> m_Open{false};
    std::atomic<bool> m_Stopped{true};  // no note of this output sounds
};

// An output whose Open and Close take the recorder's lock while audio runs.
class TmtNoteOut : public TNoteOut
{
public:
    void autoStart() override { mtOpen(); }
    void Open() override;
    void Close() override;
    // The unlocked open and close (the base Open and Close).
    virtual void mtOpen() { TNoteOut::Open(); }
    virtual void mtClose() { TNoteOut::Close(); }
};

// Sends the notes to a MIDI output device through a link of its own.
class TRTMidiOut : public TmtNoteOut
{
public:
    // Opens a link on MIDI output device `device` (0 = built-in
    // synthesiser); throws std::runtime_error with the MIDI layer's text for
    // the result when it cannot.
    explicit TRTMidiOut(unsigned int device);
    ~TRTMidiOut() override;  // closes the link

    void NoteOn(int key) override;
    void NoteOff(int key) override;
    void processMidiMessage(unsigned long message) override;

    unsigned int GetDevice() const { return m_Device; }

private:
    void send(std::uint64_t message);

    unsigned int m_Device;
    int m_Link = -1;
};

// Hands every note event to a function, on the processing thread: code =
// (MIDI note & 0x7F) << 24, with bit 31 set for a note-on; time = ms since
// the capture started, less the key's detection latency, never below 0.
class TRTWindowOut : public TmtNoteOut
{
public:
    using Function = std::function<void(unsigned int code, int ms)>;

    explicit TRTWindowOut(Function function);
    // Replaces the function (main thread; takes the recorder's lock while
    // attached, since the processing thread may be calling it).
    void setWindow(Function function);

    void NoteOn(int key) override;
    void NoteOff(int key) override;

private:
    void report(int key, bool on);

    Function m_Function;
};

// Calls a function when it opens: by the recorder's auto-start step when an
// armed take's first key sounds, or by Open. Fires once per opening; Close
// lets the next opening fire again.
class TRTAutoStart : public TNoteOut
{
public:
    using Function = std::function<void()>;

    explicit TRTAutoStart(Function function);
    void setWindow(Function function);
    // Calls the function now, whatever the state.
    void sendMes();

    void NoteOn(int) override {}
    void NoteOff(int) override {}
    void autoStart() override { fire(); }
    void Open() override { fire(); }
    void Close() override { m_Open = false; }
    void process() override {}
    void processMidiMessage(unsigned long) override {}

private:
    void fire();

    Function m_Function;
};

class TNoteRecorder : public INoteHandler
{
public:
    static constexpr int kMaxKeys = 128;

    TNoteRecorder();
    // Releases every output of the listener list once, in order.
    ~TNoteRecorder() override;
    TNoteRecorder(const TNoteRecorder&) = delete;
    TNoteRecorder& operator=(const TNoteRecorder&) = delete;

    // INoteHandler. Init: call after capture has stopped; a null detector
    // changes nothing. A detector without state or level arrays, or with no
    // keys, leaves the recorder with no keys (frames only move the clock).
    void Init(INoteDetectorIface* detector) override;
    void OnFrameProcessed() override;
    // Stops every output and forgets the detector: no keys, no latency. Call
    // before the detector is deleted, with capture stopped.
    void Detach();
    // The states (0/1) and levels of the last frame, copied under the lock
    // (zeros after capture stopped); the key count.
    int Snapshot(unsigned char* states, float* levels, int capacity) const;

    // Message parameters. A change stops every output (sounding notes end
    // with the old messages), clears the previous states and rebuilds the
    // message table. Transpose in semitones; channel 0..15 and volume
    // (note-on velocity) 0..127 use their low bits.
    void SetTranspose(int transpose);
    void SetMidiChannel(int channel);
    void SetMidiVolume(int volume);
    void SetTransposeMidiChannelVolume(int transpose, int channel, int volume);
    // General MIDI program (low 7 bits). When it changed and program changes
    // are sent, every output gets the program change.
    void SetMidiInstrument(int instrument);
    // When set, every output gets the program change at once.
    void SetSendInstChng(bool send);
    // 0xC0 | channel | program << 8.
    unsigned long GetMidiInstrumentMessage() const;

    int GetTranspose() const { return m_Transpose; }
    int GetMidiChannel() const { return m_Channel; }
    int GetMidiVolume() const { return m_Volume; }
    int GetMidiInstrument() const { return m_Instrument; }
    bool GetSendInstChng() const { return m_SendInstChng; }

    // Listener lists (outputs are owned once added; see the file's head).
    void addListener(TNoteOut* out);
    // Also gets the auto-start call; appended to the auto-start list, then
    // added as a listener.
    void addAutoStartListener(TNoteOut* out);
    // Takes the output out of both lists and detaches it; neither stops nor
    // deletes it.
    void removeListener(TNoteOut* out);
    // The program change to that output, when program changes are sent.
    void SetListenerState(TNoteOut* out);
    // The message to every output's processMidiMessage.
    void processMidiListeners(unsigned long message);
    // Stop on every output and clear the previous states.
    void OnWaveStopped();
    void Reset();
    void stopListeners();
    // Releases every output and empties both lists.
    void destroyListeners();
    void for_each_listeners(void (TNoteOut::*member)());
    void for_each_autostart_listeners(void (TNoteOut::*member)());
    std::size_t GetListenerCount() const;

    // Arms (or disarms) the auto-start step; either way it may fire again.
    void SetAutoStartEnable(bool enable);
    bool GetAutoStartEnable() const { return m_AutoStartEnabled.load(); }
    bool GetAutoStartFired() const { return m_AutoStartFired.load(); }

    // True while audio flows into the detector (set by the engine).
    void SetRunning(bool running) { m_Running = running; }
    bool IsRunning() const { return m_Running.load(); }

    // The key's detection latency in samples at the detector's rate; 0
    // without a detector.
    int GetNoteLatency(int key) const;

    // The recorder's clock, samples at the detector's rate; 0 after Init.
    long long GetPosition() const { return m_Position.load(); }
    // Under the lock.
    void SetPosition(long long position);
    // Audio of `samples` (at the detector's rate) was lost before reaching
    // the detector: the clock moves on by as much, so that what follows
    // keeps its place in time. Only while running.
    void SkipLostSamples(long long samples);

    // Shortest note kept and shortest pause that separates two notes of a
    // key, in samples at the detector's rate (read by the recording).
    void SetMinimalNoteDuration(long long samples) { m_MinNoteDuration = samples; }
    void SetMinimalPauseDuration(long long samples) { m_MinPauseDuration = samples; }
    long long GetMinimalNoteDuration() const { return m_MinNoteDuration.load(); }
    long long GetMinimalPauseDuration() const { return m_MinPauseDuration.load(); }

    // Milliseconds of the platform clock when capture started (set by the
    // engine).
    void SetWaveStartTime(std::int64_t ms) { m_WaveStartTime = ms; }
    std::int64_t GetWaveStartTime() const { return m_WaveStartTime.load(); }

    // What the outputs read during a frame.
    int GetNoteCount() const { return m_NoteCount; }
    int GetIndexOfA4() const { return m_IndexOfA4; }
    int GetFrameLength() const { return m_FrameLength; }
    int GetSampleRate() const { return m_SampleRate; }
    INoteDetectorIface* GetDetector() const { return m_Detector; }
    // The recorder's copy of the last frame (see the file's head).
    bool IsCurrentOn(int key) const { return m_CurrentStates[key] != 0; }
    float GetCurrentLevel(int key) const { return m_CurrentLevels[key]; }
    bool IsPreviousOn(int key) const { return m_PreviousStates[key] != 0; }
    bool IsEnabled(int key) const { return m_Enabled[key] != 0; }
    std::uint64_t GetNoteOnMessage(int key) const { return m_Messages[key][0]; }
    std::uint64_t GetNoteOffMessage(int key) const { return m_Messages[key][1]; }

    std::recursive_mutex& GetLock() { return m_Lock; }

private:
    void RebuildMidiMsgItems();
    void clearPrevious();
    void sendInstrument();

    std::array<std::array<std::uint64_t, 2>, kMaxKeys> m_Messages{};
    std::atomic<long long> m_MinNoteDuration{0};
    std::atomic<long long> m_MinPauseDuration{0};
    void clearCurrent();
    // Stops every output and forgets the detector and its keys; m_Lock held.
    void detachLocked();

    const bool* m_DetectorStates = nullptr;   // written by the processing thread
    const float* m_DetectorLevels = nullptr;
    std::array<unsigned char, kMaxKeys> m_CurrentStates{};  // under the lock
    std::array<float, kMaxKeys> m_CurrentLevels{};
    std::array<unsigned char, kMaxKeys> m_PreviousStates{};
    std::array<unsigned char, kMaxKeys> m_Enabled{};
    int m_NoteCount = 0;
    int m_IndexOfA4 = 45;
    int m_Transpose = 0;
    int m_Channel = 0;
    int m_Volume = 100;
    int m_Instrument = 0;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_AutoStartEnabled{false};
    std::atomic<bool> m_AutoStartFired{false};
    mutable std::recursive_mutex m_Lock;
    int m_FrameLength = 0;
    int m_SampleRate = 0;
    std::atomic<std::int64_t> m_WaveStartTime{0};
    std::vector<TNoteOut*> m_Listeners;
    std::vector<TNoteOut*> m_AutoStartListeners;
    bool m_SendInstChng = true;
    std::atomic<long long> m_Position{0};
    INoteDetectorIface* m_Detector = nullptr;
};
