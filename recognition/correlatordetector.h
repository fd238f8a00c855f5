// SPDX-License-Identifier: GPL-3.0-or-later
// The correlator live note detector (monophonic).
//
// Measures the periodicity of the input with a ladder of correlators
// ("sensors"): each compares the signal with itself one candidate period
// earlier, on a copy of the signal resampled so that every sensor works with
// a short lag (12 semitone steps, each with octave levels of pairwise sums).
// Every 10 ms frame it takes the highest-pitched strong correlation, turns
// its interpolated position into a note, gates it by the input level (a
// 60 ms level meter), optionally follows the input's tuning (auto-tune) and
// drops the detection while the level falls steeply (retrigger); a note turns
// on at once and off after three frames without a detection. At most one
// note per frame.
//
// Pitch positions are real note indices: position p is 440 x 2^((p - A4
// index) / 12) Hz. Input below 44 kHz is up-sampled by an integer factor u
// (linear interpolation) so that the lags stay fine enough. Every array is
// allocated by the constructor; nothing is allocated while samples are
// analysed.
#pragma once

#include "devices/levelmeter.h"
#include "recognition/notedetector.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TRealTimeCorr1 : public INoteDetector
{
public:
    static constexpr int kSteps = 12;
    static constexpr int kOctaves = 21;

    TRealTimeCorr1(int sampleRate, int indexOfA4, int noteCount);
    ~TRealTimeCorr1() override;

    // IWaveProcessor
    void OnDataReceived(void* data, unsigned long bytes) override;

    // INoteDetectorIface
    int GetNoteCount() override { return noteCount_; }
    int GetA4Index() override { return a4Index_; }
    // R, the rate the detector is fed at (not the internal rate).
    int GetSampleRate() override { return sampleRate_; }
    int GetFrameLength() override { return frameLength_; }
    void SetNoteHandler(INoteHandler* handler) override;
    INoteHandler* GetNoteHandler() override { return handler_; }
    bool* GetNoteStates() override { return states_.get(); }
    float* GetNoteLevels() override { return levels_.get(); }
    void Reset() override;
    float GetLatencyMlscForNote(int note) const override;

    void ProcessSample(long x);
    // Decibels relative to a mean square of 32766^2; the gate passes an input
    // level at or above 4 x exp(dB / 4.3429).
    void SetAbsoluteGate(float dB);
    void SetEqualizerKoeficient(int note, float gain);
    void SetOption_AutoTune(bool on);
    void ResetResonators();
    void ResetTuning();
    // Semitones.
    void SetFrequencyDeviation(float semitones);
    void SetSelectivity(const double& selectivity);
    void FindKoefSet();
    float GetGeneralLatencyMlsc() const;
    // One sample for level (k, 0) alone: into its history and sensors, then
    // into its octave levels.
    void ProcessTrackSample(std::int64_t x, int step);

    // Options the owner writes directly.
    std::atomic<bool> Retrigger{true};
    std::atomic<bool> Equalizer{false};

    // Read-outs for display and tests.
    float GetFrequencyDeviation() const { return deviation_; }
    int GetSensorCount() const { return sensorCount_; }
    int GetMaxDepth() const { return maxDepth_; }
    int GetUpsampling() const { return static_cast<int>(upsampling_); }
    float GetSensorPosition(int sensor) const { return position_[sensor]; }
    int GetSensorLag(int sensor) const { return lag_[sensor]; }
    const float* GetSensorOutputs() const { return output_.get(); }
    float GetRetriggerFraction(int note) const { return rt_[note]; }
    float GetTuningFactor() const { return b_; }
    float GetS1() const { return S1_; }
    float GetPeakPosition() const { return peakPosition_; }

    struct tagLEVEL
    {
        bool pending = false;
        std::int64_t pendingSample = 0;
        std::vector<int> sensors;                  // ascending position
        // The last `top` samples, oldest first, followed by room for a chunk
        // of new ones; for every level down to the deepest one with sensors.
        std::unique_ptr<std::int64_t[]> history;
        int top = 0;                               // the lag of the first sensor; 0 without sensors
        int firstSensor = 0;                       // sensors[0]; the rest follow it
        int sensorCount = 0;
    };

private:
    template <class T>
    using Array = std::unique_ptr<T[]>;

    // The signal path for a chunk of input samples (at most chunkLimit_),
    // and the end of a frame; the caller holds mutex_ and has fed the level
    // meter.
    template <class Sample>
    void analyse(const Sample* input, int count);
    void endFrame();
    void buildLadder(int fastRate);
    void RepeateSample(const std::int64_t* x, int count);
    template <int step>
    void resampleStep(const std::int64_t* x, int count);
    template <std::size_t... steps>
    void resampleSteps(const std::int64_t* x, int count, std::index_sequence<steps...>);
    void ProcessLevelSamples(int step, int count);
    void runSensors(tagLEVEL& level, int count);
    // The end of a sensor's block: its smoothed statistics and output.
    void ProcessSensorBlock(int sensor);
    void FindPeak();
    void updateStates();
    void resetResonators();
    void resetTuning();

    int noteCount_;
    int sampleRate_;
    int frameLength_;
    int a4Index_;
    INoteHandler* handler_ = nullptr;
    tagLEVEL levelsTable_[kSteps][kOctaves];
    std::int32_t resamplerPhase_[kSteps] = {};
    std::int32_t resamplerAcc_[kSteps] = {};
    int maxDepth_ = 0;
    Array<int> lag_;
    Array<std::uint32_t> blockCountdown_;
    Array<float> position_;
    Array<float> output_;
    Array<float> corr_, mean_, energy_, variance_;
    Array<std::int64_t> accXY_, accX_, accXX_;
    float decay_ = 0;
    Array<float> meanFactor_;
    Array<float> levels_;
    Array<bool> states_;
    Array<float> rt_;
    Array<bool> peak2_, peak1_, peak0_;
    Array<float> eqAmp_, eqEnergy_;
    double selectivity_ = 0.08;
    int sensorCount_ = 0;
    float peakPosition_ = 0;
    int frameCountdown_ = 0;
    int chunkLimit_ = 64;  // input samples per pass of the signal path
    LevelMeter meter_;
    float absoluteGate_ = -1000.0f;
    float absoluteThreshold_ = 0.0f;
    float b_ = 0;
    float S0_ = 0, S1_ = 0;
    float deviation_ = 0;
    bool autoTune_ = false;
    float L2_ = 0, L1_ = 0;
    std::int64_t upsampling_ = 1;
    std::int64_t previous_ = 0;

    mutable std::recursive_mutex mutex_;
};
