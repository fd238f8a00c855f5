// SPDX-License-Identifier: GPL-3.0-or-later
// A bank of complex one-pole resonators in single precision, one per pitch
// bin, each with a smoothed power estimate (its intensity), and the layout of
// such a bank on a logarithmic pitch grid around A4 = 440 Hz.
//
// Per input sample x every resonator i advances as
//     y_i <- y_i * c_yy + s_i * c_ys
//     s_i <- s_i * c_ss + y_i * c_sy + x        (with the new y_i)
// a rotation of s + i y by theta = 2 pi f / rate with radius 1 - r, the input
// added to the real part. Every N-th sample (N = trunc(rate * period)) the
// intensities follow:  I_i <- I_i * decay + (s_i^2 + y_i^2) * weight_i.
// All of it is float arithmetic in exactly this order: the spectrogram levels
// are compared bit for bit, so the code is built without FMA contraction.
//
// Not thread-safe; a bank belongs to one thread.
#pragma once

#include <cstdint>
#include <vector>

class TFilterBank
{
public:
    TFilterBank() = default;
    TFilterBank(const TFilterBank& other) = default;
    TFilterBank& operator=(const TFilterBank& other) = default;

    // n resonators with every value 0 (no coefficients computed).
    void createBank(int n);
    // One resonator per centre frequency (Hz) with the half-width (Hz) of the
    // same index; suspension is the ratio of the centre power to the power at
    // the half-width (2 throughout the program). Intensity period 0.25 ms,
    // time constant 7 ms. At rest afterwards.
    void createArbitraryBank(double sampleRate, const std::vector<float>& centres,
                             const std::vector<float>& halfWidths, double suspension);
    // n resonators at firstFrequency * ratio^j (Hz), each half-width half the
    // distance to the next centre.
    void createLogarithmicBank(int n, double sampleRate, double firstFrequency, double ratio,
                               double suspension);
    // Period and time constant in seconds. Sets N, the decay and the
    // intensity weights, and brings the bank to rest.
    void setIntensityParameters(double period, double timeConstant);
    // States and intensities 0, countdown N; coefficients stay.
    void reset();

    void processSample(float x);
    // One step per value; 16-bit sample values given as ints (converted to
    // float exactly).
    void processSamples(const int* samples, int count);

    // The widest registers the per-sample loop may use, in floats: 16
    // (AVX-512), 8 (AVX2), anything lower the baseline instruction set; 0 (the
    // default) the widest the processor has. Every width gives the very same
    // results; this exists so that they can be compared. Process-wide.
    static void setMaxVectorWidth(int floats);

    // Intensity of resonator i (0 <= i < size(), unchecked).
    float getFilterIntensity(int i) const { return mIntensity[i]; }
    // size() floats, bin 0 first.
    const float* getIntensities() const { return mIntensity.data(); }
    int size() const { return mCount; }

    double sampleRate() const { return mSampleRate; }
    int intensityPeriod() const { return mPeriod; }
    int intensityCountdown() const { return mCountdown; }
    float intensityDecay() const { return mDecay; }
    // The per-resonator values (size() entries each; the arrays may be longer).
    const float* realState() const { return mS.data(); }
    const float* imaginaryState() const { return mY.data(); }
    const float* intensityWeights() const { return mWeight.data(); }
    const float* poleDistances() const { return mR.data(); }
    const float* coefficientSY() const { return mCsy.data(); }
    const float* coefficientSS() const { return mCss.data(); }
    const float* coefficientYS() const { return mCys.data(); }
    const float* coefficientYY() const { return mCyy.data(); }
    const float* centreFrequencies() const { return mCentre.data(); }

private:
    void allocate(int n);

    // The arrays are padded to a whole number of vector lanes; the padding
    // resonators have zero coefficients and weights and never matter.
    std::vector<float> mS, mY, mIntensity, mWeight, mR, mR2, mCsy, mCss, mCys, mCyy, mCentre;
    int mCount = 0;
    int mPadded = 0;
    double mSampleRate = 0;
    int mPeriod = 1;
    int mCountdown = 1;
    float mDecay = 0;
};

// The interface of a resonator bank laid out on a pitch grid.
class TSensorsIface
{
public:
    virtual float GetSuspension() = 0;
    // Semitones.
    virtual float GetFrequencyDeviation() = 0;
    virtual void SetSuspension(float suspension) = 0;
    virtual void SetFrequencyDeviation(float semitones) = 0;
    virtual void ResetResonators() = 0;
    // Bin count floats, bin 0 lowest.
    virtual const float* GetIntensities() = 0;
    virtual void ProcessSample(std::int64_t x) = 0;
    virtual void ProcessSamples(const int* samples, int count) = 0;
    virtual ~TSensorsIface() = default;
};

// Bin k is centred on 440 * 2^((deviation + (k - offset) * step) / 12) Hz.
class TSensors : public TSensorsIface
{
public:
    // Sample rate in Hz; offset = how many bins the first bin lies below A4;
    // step = semitones between neighbouring bins. Suspension 2, deviation 0.
    TSensors(int sampleRate, int offset, int binCount, double step);

    float GetSuspension() override { return mSuspension; }
    float GetFrequencyDeviation() override { return mDeviation; }
    // Both rebuild the bank, losing the resonators' state.
    void SetSuspension(float suspension) override;
    void SetFrequencyDeviation(float semitones) override;
    void ResetResonators() override { mBank.reset(); }
    const float* GetIntensities() override { return mBank.getIntensities(); }
    void ProcessSample(std::int64_t x) override { mBank.processSample(static_cast<float>(x)); }
    void ProcessSamples(const int* samples, int count) override { mBank.processSamples(samples, count); }

    void rebuild();
    const TFilterBank& bank() const { return mBank; }

private:
    TFilterBank mBank;
    int mSampleRate;
    int mOffset;
    int mBinCount;
    double mStep;
    float mDeviation = 0.0f;
    float mSuspension = 2.0f;
};
