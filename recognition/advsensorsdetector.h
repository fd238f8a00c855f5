// SPDX-License-Identifier: GPL-3.0-or-later
// The resonator-bank live note detector.
//
// One damped complex resonator per semitone note on an equal-tempered grid
// around A4 = 440 Hz (shifted by a common frequency deviation). Every 10 ms
// frame it finds the notes whose resonator energy is a sharp local peak,
// optionally follows the input's tuning (auto-tune), optionally explains
// away harmonics (harmonic filter), weights notes by equalizer gains, gates
// weak peaks, switches a note on after three peak frames in a row and off
// after three frames without one, and optionally keeps only the lowest
// sounding note (monophonic mode, with retrigger).
//
// Units: input samples are signed 16-bit; energies E are about (amplitude /
// 16383)^2 for a steady sine; gates are in dB. Everything is computed in
// single precision except where coefficients are derived (double, stored as
// float) and the per-sample accumulators (64-bit integers). Every array is
// allocated by the constructor (or SetSampleRate); nothing is allocated while
// samples are analysed.
#pragma once

#include "recognition/notedetector.h"

#include <memory>
#include <mutex>

class TAdvancedSensors : public TAdvancedSensorsIface
{
public:
    // noteCount is raised to 49 when smaller.
    TAdvancedSensors(int sampleRate, int indexOfA4, int noteCount);
    ~TAdvancedSensors() override;

    // IWaveProcessor
    void OnDataReceived(void* data, unsigned long bytes) override;

    // INoteDetectorIface
    int GetNoteCount() override { return noteCount_; }
    int GetA4Index() override { return a4Index_; }
    int GetSampleRate() override { return sampleRate_; }
    int GetFrameLength() override { return frameLength_; }
    void SetNoteHandler(INoteHandler* handler) override;
    INoteHandler* GetNoteHandler() override { return handler_; }
    bool* GetNoteStates() override { return states_.get(); }
    float* GetNoteLevels() override { return levels_.get(); }
    void Reset() override;
    float GetLatencyMlscForNote(int note) const override;

    // TAdvancedSensorsIface
    void SetSampleRate(int rate) override;
    void SetOption_AutoTune(bool on) override;
    bool GetOption_AutoTune() override { return autoTune_; }
    void SetOption_HarmFilter(bool on) override;
    bool GetOption_HarmFilter() override { return harmFilter_; }
    void SetOption_Equalizer(bool on) override;
    bool GetOption_Equalizer() override { return equalizer_; }
    void SetOption_Monophonic(bool on) override;
    bool GetOption_Monophonic() override { return monophonic_; }
    void SetOption_Retrigger(bool on) override;
    bool GetOption_Retrigger() override { return retrigger_; }
    void SetHarmonicsModel(int h0, int h1, int h2, int h3) override;
    int GetHarmonicsModel1() override { return harmonics_[0]; }
    int GetHarmonicsModel2() override { return harmonics_[1]; }
    int GetHarmonicsModel3() override { return harmonics_[2]; }
    int GetHarmonicsModel4() override { return harmonics_[3]; }
    float GetSelectivity() override { return selectivity_; }
    float GetFrequencyDeviation() override { return deviation_; }
    void SetSelectivity(float selectivity) override;
    void SetFrequencyDeviation(float semitones) override;
    void SetSelectivityAndFrequencyDeviation(float selectivity, float semitones) override;
    void SetSharpness(float sharpness) override;
    float GetSharpness() override { return sharpness_; }
    float GetAbsoluteGate() override { return absoluteGate_; }
    void SetAbsoluteGate(float dB) override;
    float GetRelativeGate() override { return relativeGate_; }
    void SetRelativeGate(float ratio) override;
    void SetEqualizerKoeficient(int note, float gain) override;
    void ResetResonators() override;
    void ResetTuning() override;
    std::uint64_t GetAutoTuneCountdown() override { return autoTuneCountdown_; }
    void SetAutoTuneCountdown(std::uint64_t frames) override;
    float GetGeneralLatencyMlsc() const override;
    float* GetEnergies() override { return E_.get(); }
    float* GetAmplitudes() override { return A_.get(); }
    float* GetEqualizerKoeficients() override { return eqAmp_.get(); }
    float* GetEqualizedAmplitudes() override { return AE_.get(); }
    float GetMaxAmplitude() override { return maxAmplitude_; }
    void ProcessSample(long x) override;
    void ProcessSamples(int* values, int count) override;

    // Computes and stores 2g^2, the peak sharpness threshold.
    void FindSharpness(float selectivity, float sharpness);
    // AE = A x eqAmp for every note.
    void SpectrumAmplitudeMulEqualizer();

    // The current 2g^2 (a peak needs E x 2g^2 > the sum of its neighbours).
    float GetPeakThreshold() const { return twoGSquared_; }
    // The energy gate of the last frame.
    float GetThreshold() const { return threshold_; }

private:
    template <class T>
    using Array = std::unique_ptr<T[]>;

    void processSample(long x);  // caller holds mutex_
    void deriveRateConstants();
    void computeCoefficients();
    void frameStep();
    void autoTune();
    void harmonicFilter();
    void resetResonators();
    void resetTuning();

    int noteCount_;
    int sampleRate_ = 0;
    int frameLength_ = 0;
    int a4Index_;
    INoteHandler* handler_ = nullptr;

    Array<float> yRe_, yIm_;
    Array<float> M00_, M01_, M10_, M11_;
    Array<float> Ain_, Bin_, Cin_, Din_;
    Array<std::int64_t> accRe_, accIm_, q_;
    // Weights of the first n - 1 samples of a block, [j][note] for z^(j+1).
    Array<std::int64_t> FIRre_, FIRim_;
    Array<bool> rising_, peak2_, peak1_, peak0_;
    Array<float> p_;
    Array<float> hist1_, hist2_;
    float C190_ = 0;

    bool autoTune_ = true;
    bool harmFilter_ = true;
    bool equalizer_ = false;
    bool monophonic_ = false;
    bool retrigger_ = true;
    int harmonics_[4] = {1000, 750, 500, 250};
    float sharpness_ = 0.5f;
    float absoluteGate_ = -1000.0f;
    float relativeGate_ = 0.2f, relativeGate2_ = 0.04f;
    float maxAmplitude_ = 0;
    float Dn_s_ = 0, W_s_ = 0, Up_s_ = 0;
    float W_sStart_ = 0;
    std::uint64_t autoTuneCountdown_ = 0;
    Array<double> scratchRe_, scratchIm_;
    float selectivity_ = 0.02f;
    float deviation_ = 0.0f;

    Array<float> E_, A_, AE_, levels_;
    Array<bool> states_;
    Array<float> eqAmp_, eqEnergy_;
    Array<float> Hlim_, Pproj_;

    // Harmonic template: partial k (1..3) lies o_k semitones up with energy
    // e_k relative to the fundamental; k_k = 1 - r_k.
    float e_[3] = {0, 0, 0};
    float k_[3] = {0, 0, 0};
    Array<float> templateNorm_;  // N_t per note
    // Overlaps: for note t, kMaxNeighbours entries of (note s, G(t,s) / N_t).
    static constexpr int kMaxNeighbours = 10;
    Array<int> overlapNote_;
    Array<float> overlapWeight_;
    Array<int> overlapCount_;

    int blockPhase_ = 0;
    int frameCountdown_ = 0;
    int n_ = 2;
    float a_ = 0, b_ = 0;
    double C330_ = 0, C338_ = 0;
    float twoGSquared_ = 0;
    float threshold_ = 0;
    float absoluteGateAmplitude_ = 0, absoluteGateEnergy_ = 0;

    // Serialises the analysis with setters called from other threads.
    mutable std::recursive_mutex mutex_;
};
