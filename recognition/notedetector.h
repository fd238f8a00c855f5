// SPDX-License-Identifier: GPL-3.0-or-later
// Live note detectors: the interfaces between a detector, the audio that
// feeds it and the handler that reads its key states after every frame.
//
// Notes are numbered 0 .. count - 1 upwards in semitones; note i is MIDI note
// 69 - A4 index + i. The program builds its detectors with 84 notes and A4
// index 45, so note i is the program's key i (key 0 = C1).
//
// Threads: OnDataReceived, the analysis and INoteHandler::OnFrameProcessed
// run on the thread that feeds the audio (capture's processing thread). The
// state and level arrays keep their address for the detector's life and are
// rewritten in place every frame; display code may read them from another
// thread without a lock and may see a frame half written. Setters may be
// called from another thread while audio runs: the detectors serialise them
// with the analysis, so a setter takes effect between two blocks (or between
// two ProcessSample calls).
#pragma once

#include "devices/waveprocessor.h"

#include <cstdint>

class INoteDetectorIface;

// Told by a detector after every frame.
class INoteHandler
{
public:
    // Called once by the detector's owner before audio flows; the handler
    // reads what it needs (array pointers, note count, frame length).
    virtual void Init(INoteDetectorIface* detector) = 0;
    // After each frame's state and level arrays are final and before the next
    // sample is analysed. Must not feed audio back into the detector.
    virtual void OnFrameProcessed() = 0;
    virtual ~INoteHandler() = default;
};

// A detector fed 16-bit mono samples through IWaveProcessor::OnDataReceived
// (bytes / 2 samples; an odd byte is ignored).
class INoteDetectorIface : public IWaveProcessor
{
public:
    virtual int GetNoteCount() = 0;
    virtual int GetA4Index() = 0;
    // The sample rate the detector expects, Hz.
    virtual int GetSampleRate() = 0;
    // Samples per analysis frame: sample rate / 100 (10 ms).
    virtual int GetFrameLength() = 0;
    // Not owned; null for none.
    virtual void SetNoteHandler(INoteHandler* handler) = 0;
    virtual INoteHandler* GetNoteHandler() = 0;
    // One entry per note, true while the note sounds.
    virtual bool* GetNoteStates() = 0;
    // One level per note; its meaning is the detector's.
    virtual float* GetNoteLevels() = 0;
    // Brings the analysis to rest (each detector says what that includes).
    virtual void Reset() = 0;
    // Milliseconds between a note's start in the audio and its state turning on.
    virtual float GetLatencyMlscForNote(int note) const = 0;
};

class INoteDetector : public INoteDetectorIface
{
};

// The resonator detector's options, tuning and gate controls (see
// TAdvancedSensors for what each does).
class TAdvancedSensorsIface : public INoteDetectorIface
{
public:
    virtual void SetSampleRate(int rate) = 0;
    virtual void SetOption_AutoTune(bool on) = 0;
    virtual bool GetOption_AutoTune() = 0;
    virtual void SetOption_HarmFilter(bool on) = 0;
    virtual bool GetOption_HarmFilter() = 0;
    virtual void SetOption_Equalizer(bool on) = 0;
    virtual bool GetOption_Equalizer() = 0;
    virtual void SetOption_Monophonic(bool on) = 0;
    virtual bool GetOption_Monophonic() = 0;
    virtual void SetOption_Retrigger(bool on) = 0;
    virtual bool GetOption_Retrigger() = 0;
    virtual void SetHarmonicsModel(int h0, int h1, int h2, int h3) = 0;
    virtual int GetHarmonicsModel1() = 0;
    virtual int GetHarmonicsModel2() = 0;
    virtual int GetHarmonicsModel3() = 0;
    virtual int GetHarmonicsModel4() = 0;
    virtual float GetSelectivity() = 0;
    // Semitones.
    virtual float GetFrequencyDeviation() = 0;
    virtual void SetSelectivity(float selectivity) = 0;
    virtual void SetFrequencyDeviation(float semitones) = 0;
    virtual void SetSelectivityAndFrequencyDeviation(float selectivity, float semitones) = 0;
    virtual void SetSharpness(float sharpness) = 0;
    virtual float GetSharpness() = 0;
    // Decibels.
    virtual float GetAbsoluteGate() = 0;
    virtual void SetAbsoluteGate(float dB) = 0;
    virtual float GetRelativeGate() = 0;
    virtual void SetRelativeGate(float ratio) = 0;
    virtual void SetEqualizerKoeficient(int note, float gain) = 0;
    virtual void ResetResonators() = 0;
    virtual void ResetTuning() = 0;
    virtual std::uint64_t GetAutoTuneCountdown() = 0;
    virtual void SetAutoTuneCountdown(std::uint64_t frames) = 0;
    virtual float GetGeneralLatencyMlsc() const = 0;
    virtual float* GetEnergies() = 0;
    virtual float* GetAmplitudes() = 0;
    virtual float* GetEqualizerKoeficients() = 0;
    virtual float* GetEqualizedAmplitudes() = 0;
    virtual float GetMaxAmplitude() = 0;
    virtual void ProcessSample(long x) = 0;
    virtual void ProcessSamples(int* values, int count) = 0;
};
