// SPDX-License-Identifier: GPL-3.0-or-later
// The live recognition engine: audio capture feeding one live note detector,
// the note recorder the detector reports to after every frame, and the note
// outputs (MIDI output, window output, auto-start notifier, recording).
//
// Rates: the capture runs at the engine's rate (22050 Hz) for the sensors
// detector and at max(rate, 44100) for the correlator; recording positions
// count samples at that capture rate and the exports scale them to 22050.
//
// Failures: nothing throws; an operation that can fail returns false and
// leaves a text in GetLastError().
//
// Threads: every member belongs to the main thread. The capture's processing
// thread runs the detector, the recorder's frame step and the outputs; the
// engine replaces the detector only after stopping the capture, and adds,
// opens and closes outputs under the recorder's lock. EndRecording waits, at
// most kEndRecordingWait, for the processing thread, which never waits for the
// main thread (the outputs' functions only post to it).
//
// The auto-start notifier fires once per opening and nothing else closes it:
// the engine closes it each time auto-start is armed (BeginRecording(true),
// and re-arming across a detector change), so every auto-started take tells
// its owner when it begins. It comes after the recording in the recorder's
// auto-start list: when its function runs the take is open, so an owner that
// looks at IsRecording() on hearing of it (the window, on its own thread)
// sees the take.
#pragma once

#include "devices/audioinput.h"
#include "realtime/noterecorder.h"
#include "realtime/rtrecording.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TNotes;

// Averages each pair of 16-bit samples in place (sum / 2, truncated toward
// zero) and hands half the bytes on. Not in the capture path: the capture is
// always opened with one channel.
class TDummyMixer : public IWaveProcessor
{
public:
    void OnDataReceived(void* data, unsigned long bytes) override;
    void SetTarget(IWaveProcessor* target) { m_Target = target; }

private:
    IWaveProcessor* m_Target = nullptr;
};

// Hands the captured audio to the detector, and tells the recorder of
// audio that was lost on the way, so that its clock keeps real time.
class TCaptureFeed : public IWaveProcessor
{
public:
    void OnDataReceived(void* data, unsigned long bytes) override;
    void OnDataLost(unsigned long bytes) override;
    IWaveProcessor* detector = nullptr;
    TNoteRecorder* recorder = nullptr;
};

class TRealTimeRuvo
{
public:
    enum TRealTimeRuvoAlgorithm : int
    {
        algNone = 0,
        algAdvancedSensors = 1,
        algCorrelators = 2
    };

    // Rate in Hz, A4's key index and the key count of the detectors (the
    // program uses 22050, 45, 84).
    TRealTimeRuvo(int sampleRate, int indexOfA4, int noteCount);
    ~TRealTimeRuvo();
    TRealTimeRuvo(const TRealTimeRuvo&) = delete;
    TRealTimeRuvo& operator=(const TRealTimeRuvo&) = delete;

    // Replaces the detector, keeping the capture, the MIDI output, a
    // recording in progress (flushed and reopened) and armed auto-start; the
    // window output stays closed. algNone leaves no detector and the recorder
    // with no keys (capture and outputs stopped). True.
    bool SelectAlgorithm(TRealTimeRuvoAlgorithm algorithm);
    // Detaches the recorder (no keys), then deletes the detector.
    void deleteNoteDetector();

    // Capture.
    bool WaveStart();
    void WaveStop();
    bool IsWaveStarted() const;
    // Selects the input device by name (restarting a running capture). A
    // success leaves no error text behind.
    bool SelectWaveDevice(const char* name);
    // Runs the recorder on audio the owner feeds to the detector itself.
    void ExternalWaveStart();
    void ExternalWaveStop();
    bool IsExternalWave() const { return m_ExternalCapture; }
    // Input level of channel 0, dB relative to full scale.
    float GetDecibel() const;
    // The capture, for its level meter and device state.
    audio::Input& GetCapture() { return *m_Capture; }
    // Milliseconds of audio the capture lost (the computer could not keep
    // up) since it started.
    long long GetLostMs() const;
    // The rate the recorder counts in, Hz.
    unsigned long GetCaptureRate() const { return m_Capture->GetSampleRate(); }

    // MIDI output. False for an index not below the device count.
    bool SelectMidiDevice(unsigned int index);
    bool SelectMidiDevice(const char* name);
    unsigned int GetMidiDevice() const { return m_MidiDevice; }
    bool OpenMidiOut();
    void CloseMidiOut();
    // Closes the MIDI output and lets its device go (the built-in synthesiser
    // stops); the next OpenMidiOut makes it again.
    void ReleaseMidiOut();
    bool MidiOutIsOpen() const;
    bool HasMidiOut() const { return m_MidiOut != nullptr; }

    // Window output and auto-start notifier; the functions run on the
    // processing thread.
    void OpenWindowOut(std::function<void(unsigned int, int)> function);
    void CloseWindowOut();
    bool WindowOutIsOpen() const;
    void SetAutoStartRecordingHandler(std::function<void()> handler);

    // Recording.
    void BeginRecording(bool autoStart);
    // Ends the take (and disarms auto-start) at the audio captured when it is
    // called: first waits until the processing thread has taken every block
    // captured by then, holding back later ones, at most
    // kEndRecordingWait; an armed take that this audio starts is begun and
    // ended with it.
    void EndRecording();
    static constexpr std::chrono::milliseconds kEndRecordingWait{1000};
    bool IsRecording() const;
    bool IsAutoStartRecording() const;
    // The take's messages; empty before any recording exists.
    const TMidiMessageArray& GetRecordedArray() const;
    void ClearRecordedArray();
    // Samples at the capture rate; 0 without a recording.
    long long GetRecordingPos() const;
    void SetRecordingPos(long long position);
    void SetMinimalNoteDurationMlsc(unsigned long ms);
    void SetMinimalPauseDurationMlsc(unsigned long ms);
    void export2TNotesTrack(TNotes& notes) const;
    void export2TNotes(TNotes& notes, unsigned char trackCount) const;
    // Disarms auto-start and closes the recording, MIDI and window outputs.
    void CloseListeners();

    const std::string& GetLastError() const { return m_LastError; }

    // The window configures these directly.
    TNoteRecorder recorder;
    TRealTimeRuvoAlgorithm algorithm = algNone;
    INoteDetectorIface* noteDetector = nullptr;  // owned; null for algNone
    TCaptureFeed feed;

private:
    void stopCapture();  // running flag off, device off, outputs stopped, detector reset
    void ensureRecording();
    void armAutoStart();

    std::string m_LastError;
    std::unique_ptr<audio::Input> m_Capture;
    TDummyMixer m_Mixer;
    int m_IndexOfA4;
    bool m_ExternalCapture = false;
    unsigned int m_MidiDevice = 0;
    int m_NoteCount;
    int m_SampleRate;
    TRTRecording* m_Recording = nullptr;
    TRTMidiOut* m_MidiOut = nullptr;
    TRTWindowOut* m_WindowOut = nullptr;
    TRTAutoStart* m_AutoStart = nullptr;
};
