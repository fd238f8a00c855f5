// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/filterbank.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// The resonators are independent of one another, so the bank is run vector
// by vector across bins; each lane does exactly the scalar float operations
// in the scalar order (no contraction, no reassociation), which keeps the
// results bit-identical to a one-resonator-at-a-time loop. The arrays are
// padded to a multiple of the widest vector (16 floats).
constexpr int kPadding = 16;
typedef float v8f __attribute__((vector_size(8 * sizeof(float))));
typedef float v16f __attribute__((vector_size(16 * sizeof(float))));

// At most this many vectors are advanced together over a run of samples;
// their state stays in registers and their dependency chains interleave.
constexpr int kMaxGroup = 4;
// Samples converted to float per pass over the bank.
constexpr int kChunk = 2048;

std::atomic<int> gMaxVectorWidth{0};

struct TBankView
{
    float* s;
    float* y;
    float* intensity;
    const float* weight;
    const float* css;
    const float* csy;
    const float* cys;
    const float* cyy;
    float decay;
    int period;
};

// Advances the G vectors starting at lane offset `first` over `count`
// samples; the intensities are updated whenever the countdown (starting at
// `countdown`) reaches 0. Returns the countdown after the last sample.
template <typename V, int G>
__attribute__((always_inline)) inline int runGroup(const TBankView& b, int first, const float* x, int count,
                                                   int countdown)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    V S[G], Y[G], CSS[G], CSY[G], CYS[G], CYY[G];
    for (int g = 0; g < G; ++g) {
        const int o = first + g * kLanes;
        std::memcpy(&S[g], b.s + o, sizeof(V));
        std::memcpy(&Y[g], b.y + o, sizeof(V));
        std::memcpy(&CSS[g], b.css + o, sizeof(V));
        std::memcpy(&CSY[g], b.csy + o, sizeof(V));
        std::memcpy(&CYS[g], b.cys + o, sizeof(V));
        std::memcpy(&CYY[g], b.cyy + o, sizeof(V));
    }
    V decay;
    for (int l = 0; l < kLanes; ++l)
        decay[l] = b.decay;
    int t = 0;
    int cd = countdown;
    while (t < count) {
        const int run = std::min(cd, count - t);
        for (int k = 0; k < run; ++k) {
            const V xv = x[t + k] - V{};  // a broadcast (x - +0 is x, also for -0)
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) {
                Y[g] = Y[g] * CYY[g] + S[g] * CYS[g];
                S[g] = S[g] * CSS[g] + Y[g] * CSY[g] + xv;
            }
        }
        t += run;
        cd -= run;
        if (cd == 0) {
            cd = b.period;
            for (int g = 0; g < G; ++g) {
                const int o = first + g * kLanes;
                V intensity, weight;
                std::memcpy(&intensity, b.intensity + o, sizeof(V));
                std::memcpy(&weight, b.weight + o, sizeof(V));
                const V power = S[g] * S[g] + Y[g] * Y[g];
                intensity = intensity * decay + power * weight;
                std::memcpy(b.intensity + o, &intensity, sizeof(V));
            }
        }
    }
    for (int g = 0; g < G; ++g) {
        const int o = first + g * kLanes;
        std::memcpy(b.s + o, &S[g], sizeof(V));
        std::memcpy(b.y + o, &Y[g], sizeof(V));
    }
    return cd;
}

// Runs every vector of the bank over the samples, in groups of up to
// kMaxGroup vectors of near-equal size. Returns the new countdown.
template <typename V>
__attribute__((always_inline)) inline int runBank(const TBankView& b, int padded, const float* x, int count,
                                                  int countdown)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    const int vectors = padded / kLanes;
    int cd = countdown;
    int v = 0;
    while (v < vectors) {
        const int left = vectors - v;
        const int groups = (left + kMaxGroup - 1) / kMaxGroup;
        const int g = (left + groups - 1) / groups;
        switch (g) {
        case 4: cd = runGroup<V, 4>(b, v * kLanes, x, count, countdown); break;
        case 3: cd = runGroup<V, 3>(b, v * kLanes, x, count, countdown); break;
        case 2: cd = runGroup<V, 2>(b, v * kLanes, x, count, countdown); break;
        default: cd = runGroup<V, 1>(b, v * kLanes, x, count, countdown); break;
        }
        v += g;
    }
    if (vectors == 0) {
        // No resonators: only the countdown runs.
        for (int t = 0; t < count; ++t) {
            if (--cd == 0) cd = b.period;
        }
    }
    return cd;
}

int runBankGeneric(const TBankView& b, int padded, const float* x, int count, int countdown)
{
    return runBank<v8f>(b, padded, x, count, countdown);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same code with 256-bit registers. AVX2 does not bring FMA with it, and
// the folder is built with -ffp-contract=off anyway, so the arithmetic is the
// very same sequence of IEEE single-precision multiplies and adds.
__attribute__((target("avx2"))) int runBankAvx2(const TBankView& b, int padded, const float* x, int count,
                                                int countdown)
{
    return runBank<v8f>(b, padded, x, count, countdown);
}

// 512-bit registers: twice the resonators per group.
__attribute__((target("avx512f"))) int runBankAvx512(const TBankView& b, int padded, const float* x, int count,
                                                    int countdown)
{
    return runBank<v16f>(b, padded, x, count, countdown);
}

enum class TIsa { generic, avx2, avx512 };

TIsa bestIsa()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const int limit = gMaxVectorWidth.load(std::memory_order_relaxed);
    if (avx512 && (limit == 0 || limit >= 16)) return TIsa::avx512;
    if (avx2 && (limit == 0 || limit >= 8)) return TIsa::avx2;
    return TIsa::generic;
}
#endif

int runBankBest(const TBankView& b, int padded, const float* x, int count, int countdown)
{
#if defined(__x86_64__) && defined(__GNUC__)
    switch (bestIsa()) {
    case TIsa::avx512: return runBankAvx512(b, padded, x, count, countdown);
    case TIsa::avx2: return runBankAvx2(b, padded, x, count, countdown);
    case TIsa::generic: break;
    }
#endif
    return runBankGeneric(b, padded, x, count, countdown);
}

}  // namespace

void TFilterBank::allocate(int n)
{
    mCount = std::max(n, 0);
    mPadded = (mCount + kPadding - 1) / kPadding * kPadding;
    for (auto* v : {&mS, &mY, &mIntensity, &mWeight, &mR, &mR2, &mCsy, &mCss, &mCys, &mCyy, &mCentre})
        v->assign(mPadded, 0.0f);
}

void TFilterBank::createBank(int n) { allocate(n); }

void TFilterBank::setMaxVectorWidth(int floats) { gMaxVectorWidth.store(floats, std::memory_order_relaxed); }

void TFilterBank::createArbitraryBank(double sampleRate, const std::vector<float>& centres,
                                      const std::vector<float>& halfWidths, double suspension)
{
    const int n = static_cast<int>(std::min(centres.size(), halfWidths.size()));
    allocate(n);
    mSampleRate = sampleRate;
    const double twoPi = 2.0 * M_PI;
    for (int i = 0; i < n; ++i) {
        const double delta = static_cast<double>(halfWidths[i]) * twoPi * (1.0 / sampleRate);
        const double a = (1.0 - std::cos(delta)) / (1.0 - suspension);
        const double r = (1.0 - std::sqrt(1.0 - 2.0 / a)) * a;
        const double q = 1.0 - r;
        const double theta = twoPi * static_cast<double>(centres[i]) / sampleRate;
        mR[i] = static_cast<float>(r);
        mR2[i] = static_cast<float>(r * r);
        // Near theta = pi/2 (a centre on a quarter of the sample rate) these
        // two grow without bound; such a resonator's intensity may become
        // non-finite, which the level conversion treats as silence.
        mCss[i] = static_cast<float>(q / std::cos(theta));
        mCsy[i] = -static_cast<float>(std::tan(theta));
        mCys[i] = static_cast<float>(std::sin(theta) * q);
        mCyy[i] = static_cast<float>(q * std::cos(theta));
        mCentre[i] = centres[i];
    }
    setIntensityParameters(0.00025, 0.007);
}

void TFilterBank::createLogarithmicBank(int n, double sampleRate, double firstFrequency, double ratio,
                                        double suspension)
{
    std::vector<float> centres(std::max(n, 0));
    std::vector<float> halfWidths(centres.size());
    double f = firstFrequency;
    for (size_t j = 0; j < centres.size(); ++j) {
        centres[j] = static_cast<float>(f);
        // Negative for ratio > 1; only its cosine is used.
        halfWidths[j] = static_cast<float>((1.0 - ratio) * f * 0.5);
        f *= ratio;
    }
    createArbitraryBank(sampleRate, centres, halfWidths, suspension);
}

void TFilterBank::setIntensityParameters(double period, double timeConstant)
{
    mPeriod = static_cast<int>(mSampleRate * period);
    if (mPeriod == 0) mPeriod = 1;
    // From the period in seconds, not from the whole number of samples.
    mDecay = static_cast<float>(std::exp(-period / timeConstant));
    for (int i = 0; i < mCount; ++i)
        mWeight[i] = (1.0f - mDecay) * mR2[i];
    reset();
}

void TFilterBank::reset()
{
    std::fill(mS.begin(), mS.end(), 0.0f);
    std::fill(mY.begin(), mY.end(), 0.0f);
    std::fill(mIntensity.begin(), mIntensity.end(), 0.0f);
    mCountdown = mPeriod;
}

void TFilterBank::processSample(float x)
{
    const TBankView b{mS.data(),   mY.data(),   mIntensity.data(), mWeight.data(), mCss.data(),
                      mCsy.data(), mCys.data(), mCyy.data(),       mDecay,         mPeriod};
    mCountdown = runBankBest(b, mPadded, &x, 1, mCountdown);
}

void TFilterBank::processSamples(const int* samples, int count)
{
    const TBankView b{mS.data(),   mY.data(),   mIntensity.data(), mWeight.data(), mCss.data(),
                      mCsy.data(), mCys.data(), mCyy.data(),       mDecay,         mPeriod};
    float x[kChunk];
    for (int done = 0; done < count;) {
        const int n = std::min(kChunk, count - done);
        for (int k = 0; k < n; ++k)
            x[k] = static_cast<float>(samples[done + k]);
        mCountdown = runBankBest(b, mPadded, x, n, mCountdown);
        done += n;
    }
}

TSensors::TSensors(int sampleRate, int offset, int binCount, double step)
    : mSampleRate(sampleRate), mOffset(offset), mBinCount(binCount), mStep(step)
{
    rebuild();
}

void TSensors::SetSuspension(float suspension)
{
    mSuspension = suspension;
    rebuild();
}

void TSensors::SetFrequencyDeviation(float semitones)
{
    mDeviation = semitones;
    rebuild();
}

void TSensors::rebuild()
{
    const double first = 440.0 * std::pow(2.0, (static_cast<double>(mDeviation) - mOffset * mStep) / 12.0);
    mBank.createLogarithmicBank(mBinCount, mSampleRate, first, std::pow(2.0, mStep / 12.0), mSuspension);
}
