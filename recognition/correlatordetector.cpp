// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/correlatordetector.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

template <class T>
std::unique_ptr<T[]> allocate(int count)
{
    return std::unique_ptr<T[]>(new T[static_cast<std::size_t>(count > 0 ? count : 1)]());
}

// Step k resamples by 16382 / T_k, about a semitone below step k - 1
// (16382 x 2^(k/12), rounded). One internal sample spans 16382 units of time.
constexpr std::int32_t kUnit = 16382;
constexpr std::int32_t kStep[TRealTimeCorr1::kSteps] = {16382, 17356, 18388, 19482, 20640, 21867,
                                                        23168, 24545, 26005, 27551, 29189, 30925};
constexpr int kOctaveSensorLag = 32;
constexpr double kSemitone = 0.057762265046662;  // ln 2 / 12
constexpr double kTwoPiA4 = 2764.601535159024;   // 2 pi 440
// 16383^2 in single precision: input levels are mean squares relative to it.
constexpr float kFullScaleEnergy = 268402688.0f;

}  // namespace

TRealTimeCorr1::TRealTimeCorr1(int sampleRate, int indexOfA4, int noteCount)
    : noteCount_(noteCount), sampleRate_(sampleRate), frameLength_(sampleRate / 100), a4Index_(indexOfA4),
      meter_(sampleRate, 1, 0.06f)
{
    const int c = noteCount_;
    levels_ = allocate<float>(c);
    states_ = allocate<bool>(c);
    rt_ = allocate<float>(c);
    peak2_ = allocate<bool>(c);
    peak1_ = allocate<bool>(c);
    peak0_ = allocate<bool>(c);
    eqAmp_ = allocate<float>(c);
    eqEnergy_ = allocate<float>(c);
    meter_.SetEnabled(true);
    meter_.Reset();

    // Internal rate R' = u R, at least 44 kHz.
    upsampling_ = sampleRate >= 44000 ? 1 : (44000 + sampleRate - 1) / sampleRate;
    buildLadder(static_cast<int>(upsampling_ * sampleRate));

    selectivity_ = 0.08;
    decay_ = static_cast<float>(std::exp(-2.0 * M_PI * 0.08));
    for (int t = 0; t < sensorCount_; ++t)
        meanFactor_[t] = static_cast<float>(std::sqrt(0.3950774372357291 / lag_[t]));

    const double K = kTwoPiA4 / sampleRate;
    for (int i = 0; i < c; ++i) {
        rt_[i] = static_cast<float>(0.1 + std::exp((i - a4Index_) * kSemitone) * K * (frameLength_ * 0.01 * K));
        eqAmp_[i] = eqEnergy_[i] = 1.0f;
    }
    b_ = 0.8f / (static_cast<float>(frameLength_) / static_cast<float>(sampleRate) + 0.8f);
    deviation_ = 0.0f;
    absoluteGate_ = -1000.0f;
    absoluteThreshold_ = 0.0f;
    Reset();
}

TRealTimeCorr1::~TRealTimeCorr1() = default;

// The sensors, in ascending pitch position: lags 31, 30, ... on the internal
// signal up to just past the top note, then lag 32 on every (step, octave)
// level down to just below note 0.
void TRealTimeCorr1::buildLadder(int fastRate)
{
    struct Entry
    {
        int lag, step, octave;
    };
    std::map<double, Entry> ladder;
    const double top = noteCount_ + 2;
    for (int L = 31; L >= 2; --L) {
        const double position = a4Index_ + 12.0 * std::log2(fastRate / (L * 440.0));
        ladder.emplace(position, Entry{L, 0, 0});
        if (position >= top)
            break;
    }
    bool done = false;
    for (int j = 0; j < kOctaves && !done; ++j)
        for (int k = 0; k < kSteps; ++k) {
            const double position =
                a4Index_ + 12.0 * std::log2(static_cast<double>(fastRate) * kUnit
                                            / (static_cast<double>(kStep[k]) * std::ldexp(1.0, j) * kOctaveSensorLag * 440.0));
            ladder.emplace(position, Entry{kOctaveSensorLag, k, j});  // kept once per position
            if (position <= -1.0) {
                done = true;
                break;
            }
        }
    while (ladder.size() >= 2 && ladder.begin()->first < -1.0 && std::next(ladder.begin())->first < -1.0)
        ladder.erase(ladder.begin());
    while (ladder.size() >= 2 && std::prev(ladder.end())->first > top && std::prev(ladder.end(), 2)->first > top)
        ladder.erase(std::prev(ladder.end()));

    sensorCount_ = static_cast<int>(ladder.size());
    const int n = sensorCount_;
    lag_ = allocate<int>(n);
    blockCountdown_ = allocate<std::uint32_t>(n);
    position_ = allocate<float>(n);
    output_ = allocate<float>(n);
    corr_ = allocate<float>(n);
    mean_ = allocate<float>(n);
    energy_ = allocate<float>(n);
    variance_ = allocate<float>(n);
    accXY_ = allocate<std::int64_t>(n);
    accX_ = allocate<std::int64_t>(n);
    accXX_ = allocate<std::int64_t>(n);
    meanFactor_ = allocate<float>(n);
    maxDepth_ = 0;
    int t = 0;
    for (const auto& [position, entry] : ladder) {
        lag_[t] = entry.lag;
        position_[t] = static_cast<float>(position);
        tagLEVEL& level = levelsTable_[entry.step][entry.octave];
        // A level's sensors are consecutive: the lag sensors of level (0, 0)
        // lie above all octave sensors, and every other level has one.
        if (level.sensors.empty())
            level.firstSensor = t;
        level.sensors.push_back(t);
        level.sensorCount = static_cast<int>(level.sensors.size());
        maxDepth_ = std::max(maxDepth_, entry.octave);
        ++t;
    }
    // Every level down to the deepest one with a sensor gets a buffer for a
    // chunk of its samples, behind the history its sensors look back into.
    chunkLimit_ = std::clamp(frameLength_, 64, 4096);
    int capacity = static_cast<int>(upsampling_) * chunkLimit_;
    for (int j = 0; j <= maxDepth_; ++j) {
        for (int k = 0; k < kSteps; ++k) {
            tagLEVEL& level = levelsTable_[k][j];
            level.top = level.sensors.empty() ? 0 : lag_[level.sensors.front()];
            level.history = allocate<std::int64_t>(level.top + capacity);
        }
        capacity = capacity / 2 + 1;  // pairs, and one completed by a pending sample
    }
}

// ---------------------------------------------------------------------------
// Analysis

void TRealTimeCorr1::OnDataReceived(void* data, unsigned long bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto* samples = static_cast<const std::int16_t*>(data);
    unsigned long count = bytes / 2;
    // In chunks that end where frames end: the meter takes a chunk in one go
    // (its running energy is the same recurrence either way), then the signal
    // path.
    while (count > 0) {
        unsigned long n = std::min<unsigned long>(count, static_cast<unsigned long>(chunkLimit_));
        if (frameCountdown_ > 0)  // (a rate below 100 Hz has frames of no samples, and no frame ends)
            n = std::min<unsigned long>(n, static_cast<unsigned long>(frameCountdown_));
        meter_.OnDataReceived(samples, n * 2);
        analyse(samples, static_cast<int>(n));
        samples += n;
        count -= n;
        if (frameCountdown_ > 0) {
            frameCountdown_ -= static_cast<int>(n);
            if (frameCountdown_ == 0)
                endFrame();
        }
    }
}

void TRealTimeCorr1::ProcessSample(long x)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::int16_t s16 = static_cast<std::int16_t>(x);
    meter_.OnDataReceived(&s16, 2);
    analyse(&x, 1);
    if (--frameCountdown_ == 0)
        endFrame();
}

void TRealTimeCorr1::endFrame()
{
    FindPeak();
    updateStates();
    if (handler_)
        handler_->OnFrameProcessed();
    frameCountdown_ = frameLength_;
}

// The signal path runs stream by stream over a chunk of input: the internal
// samples, each step's resampled samples, each octave level's pair sums, and
// then each sensor over its level's chunk. Every value is computed as if the
// samples went through one at a time; a sensor's statistics depend on its own
// level's samples alone, and the outputs are read only between chunks.
template <class Sample>
void TRealTimeCorr1::analyse(const Sample* input, int count)
{
    tagLEVEL& internal = levelsTable_[0][0];
    std::int64_t* out = internal.history.get() + internal.top;
    const std::int64_t u = upsampling_;
    int m = 0;
    for (int n = 0; n < count; ++n) {
        const std::int64_t x = input[n];
        // Linear interpolation from the previous sample, truncated toward zero.
        for (std::int64_t i = 1; i < u; ++i)
            out[m++] = (u * previous_ + i * (x - previous_)) / u;
        out[m++] = x;
        previous_ = x;
    }
    RepeateSample(out, m);
}

// Step k of the resampler over the internal samples x[0 .. count): each step-k
// sample is the mean of the input over its span of T_k units; the internal
// sample that straddles a boundary is split between two. The divisor is a
// constant, so that the division becomes a multiplication.
template <int k>
inline void TRealTimeCorr1::resampleStep(const std::int64_t* x, int count)
{
    constexpr std::int32_t T = kStep[k];
    tagLEVEL& level = levelsTable_[k][0];
    std::int64_t* const out = level.history.get() + level.top;
    std::int32_t phase = resamplerPhase_[k];
    std::int32_t acc = resamplerAcc_[k];
    int m = 0;
    for (int i = 0; i < count; ++i) {
        const std::int32_t c = phase + kUnit;
        if (c < T) {
            phase = c;
            acc += static_cast<std::int32_t>(kUnit * x[i]);
        } else {
            out[m++] = (static_cast<std::int64_t>(T - phase) * x[i] + acc) / T;
            phase = c - T;
            acc = static_cast<std::int32_t>((c - T) * x[i]);
        }
    }
    resamplerPhase_[k] = phase;
    resamplerAcc_[k] = acc;
    ProcessLevelSamples(k, m);
}

template <std::size_t... k>
inline void TRealTimeCorr1::resampleSteps(const std::int64_t* x, int count, std::index_sequence<k...>)
{
    (resampleStep<static_cast<int>(k) + 1>(x, count), ...);
}

// The internal samples x[0 .. count), which lie in level (0, 0)'s buffer.
void TRealTimeCorr1::RepeateSample(const std::int64_t* x, int count)
{
    resampleSteps(x, count, std::make_index_sequence<kSteps - 1>());
    ProcessLevelSamples(0, count);
}

void TRealTimeCorr1::ProcessTrackSample(std::int64_t x, int step)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (step < 0 || step >= kSteps)
        return;
    tagLEVEL& level = levelsTable_[step][0];
    level.history[level.top] = x;
    ProcessLevelSamples(step, 1);
}

// Step k's chunk of `count` samples, already in level (k, 0)'s buffer, through
// that level's sensors and down the octave levels. Level (k, j) carries sums
// (not means) of pairs of level (k, j - 1) samples.
void TRealTimeCorr1::ProcessLevelSamples(int step, int count)
{
    for (int depth = 0; count > 0; ++depth) {
        tagLEVEL& level = levelsTable_[step][depth];
        runSensors(level, count);
        if (depth >= maxDepth_)
            break;
        tagLEVEL& next = levelsTable_[step][depth + 1];
        const std::int64_t* in = level.history.get() + level.top;
        std::int64_t* out = next.history.get() + next.top;
        int m = 0;
        for (int i = 0; i < count; ++i) {
            if (!next.pending) {
                next.pendingSample = in[i];
                next.pending = true;
            } else {
                out[m++] = in[i] + next.pendingSample;
                next.pending = false;
            }
        }
        count = m;
    }
}

// The level's sensors over its new samples s[0 .. count) (s[-1], s[-2], ...
// are the history), then the newest `top` samples become the history.
void TRealTimeCorr1::runSensors(tagLEVEL& level, int count)
{
    if (level.sensorCount == 0)
        return;
    std::int64_t* const buffer = level.history.get();
    const std::int64_t* const s = buffer + level.top;
    for (int t = level.firstSensor, end = level.firstSensor + level.sensorCount; t < end; ++t) {
        // ProcessSensorSample, a block at a time.
        const int L = lag_[t];
        std::int64_t xy = accXY_[t], sx = accX_[t], sxx = accXX_[t];
        std::uint32_t left = blockCountdown_[t];
        int i = 0;
        while (i < count) {
            const int run = static_cast<int>(std::min<std::uint32_t>(left, static_cast<std::uint32_t>(count - i)));
            for (const int stop = i + run; i < stop; ++i) {
                const std::int64_t x = s[i];
                xy += x * s[i - L];
                sx += x;
                sxx += x * x;
            }
            left -= static_cast<std::uint32_t>(run);
            if (left == 0) {
                accXY_[t] = xy;
                accX_[t] = sx;
                accXX_[t] = sxx;
                ProcessSensorBlock(t);
                xy = sx = sxx = 0;
                left = blockCountdown_[t];
            }
        }
        accXY_[t] = xy;
        accX_[t] = sx;
        accXX_[t] = sxx;
        blockCountdown_[t] = left;
    }
    std::copy(buffer + count, buffer + count + level.top, buffer);
}

// Once per block of L samples: the squared correlation coefficient between
// the level's signal and itself L samples earlier, from smoothed block sums.
void TRealTimeCorr1::ProcessSensorBlock(int t)
{
    const float pm = mean_[t];
    corr_[t] = static_cast<float>(accXY_[t]) + decay_ * corr_[t];
    mean_[t] = static_cast<float>(accX_[t]) * meanFactor_[t] + decay_ * mean_[t];
    energy_[t] = static_cast<float>(accXX_[t]) + decay_ * energy_[t];
    accXY_[t] = accX_[t] = accXX_[t] = 0;
    const float pv = variance_[t];
    variance_[t] = energy_[t] - mean_[t] * mean_[t];
    float out = 0.0f;
    const float pvv = pv * variance_[t];
    if (pvv > 0.0f) {
        const float d = corr_[t] - pm * mean_[t];
        if (d > 0.0f && 2.0f * pvv > d * d)
            out = d * d / pvv;
    }
    output_[t] = out;
    blockCountdown_[t] = static_cast<std::uint32_t>(lag_[t]);
}

void TRealTimeCorr1::FindPeak()
{
    const float* r = output_.get();
    const int n = sensorCount_;
    bool found = false;
    float xv = 0.0f;
    if (n >= 3) {
        // Skip the active top of the ladder (short lags correlate for any
        // low-pitched input) down to three silent sensors in a row.
        int u = n - 2;
        bool searching = true;
        while (r[u - 1] != 0.0f || r[u] != 0.0f || r[u + 1] != 0.0f) {
            if (u <= 1) {
                searching = false;
                break;
            }
            --u;
        }
        // Downward from there: the first strong local maximum is the pitch; a
        // moderately strong one vetoes the frame.
        for (u = u - 1; searching && u >= 1; --u) {
            const float a = r[u - 1], b = r[u], c = r[u + 1];
            if (!((b > a && b >= c) || (b >= a && b > c)))
                continue;
            const float x0 = position_[u - 1], x1 = position_[u], x2 = position_[u + 1];
            const float w0 = a / ((x1 - x0) * (x2 - x0));
            const float w1 = -b / ((x1 - x0) * (x2 - x1));
            const float w2 = c / ((x2 - x0) * (x2 - x1));
            const float W = w0 + w1 + w2;
            const float vertex = (w0 * (x1 + x2) + w1 * (x0 + x2) + w2 * (x0 + x1)) / (2.0f * W);
            const float value = w0 * (vertex - x1) * (vertex - x2) + w1 * (vertex - x0) * (vertex - x2)
                                + w2 * (vertex - x0) * (vertex - x1);
            if (value > 0.75f) {
                found = true;
                xv = vertex;
                break;
            }
            if (value > 0.4f)
                break;
        }
    }

    const int c = noteCount_;
    for (int i = 0; i < c; ++i)
        peak0_[i] = false;
    // Mean square of about the last 60 ms relative to 16383^2.
    const float L = meter_.GetEnergy(0) * meter_.GetOneMinusDecay() / kFullScaleEnergy;
    if (found) {
        peakPosition_ = xv;
        const int note = static_cast<int>(std::floor(xv - deviation_ + 0.5f));
        if (note >= 0 && note < c) {
            bool standing;
            if (Equalizer.load(std::memory_order_relaxed)) {
                levels_[note] = eqEnergy_[note] * L;
                standing = !(levels_[note] < absoluteThreshold_);
            } else {
                levels_[note] = L;
                standing = !(L < absoluteThreshold_);
            }
            if (autoTune_ && standing) {
                S0_ = (xv - static_cast<float>(note)) * L + b_ * S0_;
                S1_ = L + b_ * S1_;
                if (S1_ > 1e-25f) {
                    while (4.0f * S0_ > 3.0f * S1_)
                        S0_ -= S1_;
                    while (4.0f * S0_ < -3.0f * S1_)
                        S0_ += S1_;
                    deviation_ = S0_ / S1_;
                }
            }
            if (Retrigger.load(std::memory_order_relaxed) && standing && L2_ > L && L2_ - L > L2_ * rt_[note])
                standing = false;
            if (standing)
                peak0_[note] = true;
        }
    }
    L2_ = L1_;
    L1_ = L;
}

void TRealTimeCorr1::updateStates()
{
    for (int i = 0; i < noteCount_; ++i) {
        if (states_[i]) {
            if (!peak2_[i] && !peak1_[i] && !peak0_[i])
                states_[i] = false;
        } else if (peak0_[i]) {
            states_[i] = true;
        }
        peak2_[i] = peak1_[i];
        peak1_[i] = peak0_[i];
    }
}

// ---------------------------------------------------------------------------
// State and settings

void TRealTimeCorr1::resetResonators()
{
    frameCountdown_ = frameLength_;
    previous_ = 0;
    L1_ = L2_ = 0.0f;
    meter_.Reset();
    for (int t = 0; t < sensorCount_; ++t) {
        accXY_[t] = accX_[t] = accXX_[t] = 0;
        corr_[t] = mean_[t] = energy_[t] = variance_[t] = output_[t] = 0.0f;
        blockCountdown_[t] = static_cast<std::uint32_t>(lag_[t]);
    }
    for (int k = 0; k < kSteps; ++k)
        resamplerPhase_[k] = resamplerAcc_[k] = 0;
    for (auto& row : levelsTable_)
        for (tagLEVEL& level : row) {
            level.pending = false;
            level.pendingSample = 0;
            if (level.history)
                std::fill(level.history.get(), level.history.get() + level.top, 0);
        }
    for (int i = 0; i < noteCount_; ++i) {
        levels_[i] = 0.0f;
        peak0_[i] = peak1_[i] = peak2_[i] = states_[i] = false;
    }
}

void TRealTimeCorr1::resetTuning()
{
    S1_ = 1.0f / (1.0f - b_);
    S0_ = S1_ * deviation_;
}

void TRealTimeCorr1::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetResonators();
    resetTuning();
}

void TRealTimeCorr1::ResetResonators()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetResonators();
}

void TRealTimeCorr1::ResetTuning()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetTuning();
}

void TRealTimeCorr1::SetNoteHandler(INoteHandler* handler)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    handler_ = handler;
}

void TRealTimeCorr1::SetAbsoluteGate(float dB)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    absoluteGate_ = dB;
    absoluteThreshold_ = 4.0f * std::exp(dB / 4.3429f);
}

void TRealTimeCorr1::SetEqualizerKoeficient(int note, float gain)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (note < 0 || note >= noteCount_)
        return;
    eqAmp_[note] = gain;
    eqEnergy_[note] = gain * gain;
}

void TRealTimeCorr1::SetOption_AutoTune(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (on && !autoTune_)
        resetTuning();
    autoTune_ = on;
}

void TRealTimeCorr1::SetFrequencyDeviation(float semitones)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    deviation_ = semitones;
    S0_ = semitones * S1_;
}

void TRealTimeCorr1::SetSelectivity(const double& selectivity)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    selectivity_ = selectivity;
    FindKoefSet();
}

void TRealTimeCorr1::FindKoefSet()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const double decay = std::exp(-2.0 * M_PI * selectivity_);
    decay_ = static_cast<float>(decay);
    for (int t = 0; t < sensorCount_; ++t)
        meanFactor_[t] = static_cast<float>(std::sqrt((1.0 - decay) / lag_[t]));
}

float TRealTimeCorr1::GetGeneralLatencyMlsc() const
{
    return static_cast<float>(frameLength_) * 1000.0f / static_cast<float>(sampleRate_) * 3.0f;
}

float TRealTimeCorr1::GetLatencyMlscForNote(int note) const
{
    const float perNote = 1.11565f / static_cast<float>(noteCount_);
    return static_cast<float>(GetGeneralLatencyMlsc() + (noteCount_ - 1 - note) * static_cast<double>(perNote) / selectivity_);
}
