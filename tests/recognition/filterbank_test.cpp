// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "recognition/filterbank.h"
#include "recognition/spectra.h"
#include "tests/support/synth.h"

namespace {

using ruvo::test::synth::TSignal;

// The plain one-resonator-at-a-time loop, written straight from the
// resonator equations, on copies of the bank's coefficients.
struct ScalarBank
{
    explicit ScalarBank(const TFilterBank& b)
        : n(b.size()), s(n, 0.0f), y(n, 0.0f), in(n, 0.0f), css(b.coefficientSS(), b.coefficientSS() + n),
          csy(b.coefficientSY(), b.coefficientSY() + n), cys(b.coefficientYS(), b.coefficientYS() + n),
          cyy(b.coefficientYY(), b.coefficientYY() + n), w(b.intensityWeights(), b.intensityWeights() + n),
          decay(b.intensityDecay()), period(b.intensityPeriod()), countdown(period)
    {
    }
    void sample(float x)
    {
        for (int i = 0; i < n; ++i) {
            y[i] = y[i] * cyy[i] + s[i] * cys[i];
            s[i] = s[i] * css[i] + y[i] * csy[i] + x;
        }
        if (--countdown == 0) {
            countdown = period;
            for (int i = 0; i < n; ++i)
                in[i] = in[i] * decay + (s[i] * s[i] + y[i] * y[i]) * w[i];
        }
    }
    int n;
    std::vector<float> s, y, in, css, csy, cys, cyy, w;
    float decay;
    int period, countdown;
};

// Four seconds that visit every regime: chords, a low note, noise bursts,
// a full-scale clipped square-ish tone, digital silence, a quiet tail.
std::vector<int> variedSignal()
{
    TSignal sig(4.0);
    sig.chord({60, 64, 67}, 0.1, 0.8)
        .note(35, 0.5, 1.5, 0.3)
        .noise(1.0, 0.2, 0.5, 7)
        .note(100, 1.2, 0.4, 0.2)
        .sine(1000.0, 1.8, 0.3, 4.0)  // clipped at full scale
        .noise(3.0, 0.6, 0.001, 9)
        .sine(5512.5, 3.7, 0.2, 0.5);
    return sig.toInts();
}

bool sameBits(const float* a, const float* b, int n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

TEST(FilterBank, VectorisedBankEqualsScalarLoopBitForBit)
{
    const std::vector<int> x = variedSignal();
    // Every register width the machine offers (16 and 8 fall back to narrower
    // ones where it lacks them); sizes around the vector widths and group
    // sizes, and the program's three layouts (98, 170 and 96 bins).
    for (int width : {0, 8, 4})
    for (int bins : {1, 7, 8, 9, 17, 33, 96, 98, 170}) {
        SCOPED_TRACE(::testing::Message() << bins << " bins, width " << width);
        TFilterBank::setMaxVectorWidth(width);
        TSensors sensors(22050, 46, bins, bins == 170 ? 0.5 : 1.0);
        sensors.SetFrequencyDeviation(-0.17f);
        ScalarBank ref(sensors.bank());
        std::mt19937 gen(bins);
        std::uniform_int_distribution<int> blockLen(0, 700);
        size_t at = 0;
        while (at < x.size()) {
            const int n = std::min<int>(blockLen(gen), static_cast<int>(x.size() - at));
            sensors.ProcessSamples(x.data() + at, n);
            for (int k = 0; k < n; ++k)
                ref.sample(static_cast<float>(x[at + k]));
            at += n;
            ASSERT_TRUE(sameBits(sensors.bank().realState(), ref.s.data(), bins)) << "at " << at;
            ASSERT_TRUE(sameBits(sensors.bank().imaginaryState(), ref.y.data(), bins)) << "at " << at;
            ASSERT_TRUE(sameBits(sensors.GetIntensities(), ref.in.data(), bins)) << "at " << at;
            ASSERT_EQ(sensors.bank().intensityCountdown(), ref.countdown);
        }
        // One sample at a time through the float entry gives the same too.
        sensors.ProcessSample(12345);
        ref.sample(12345.0f);
        EXPECT_TRUE(sameBits(sensors.GetIntensities(), ref.in.data(), bins));
    }
    TFilterBank::setMaxVectorWidth(0);
}

TEST(FilterBank, LayoutAndIntensityParameters)
{
    TSensors sensors(22050, 46, 98, 1.0);
    const TFilterBank& b = sensors.bank();
    EXPECT_EQ(b.size(), 98);
    EXPECT_EQ(b.intensityPeriod(), 5);
    EXPECT_EQ(b.intensityDecay(), static_cast<float>(std::exp(-0.00025 / 0.007)));
    EXPECT_FLOAT_EQ(b.centreFrequencies()[46], 440.0f);
    EXPECT_NEAR(b.centreFrequencies()[0], 30.8677, 1e-3);   // B0
    EXPECT_NEAR(b.centreFrequencies()[58], 880.0, 1e-3);
    // Half power at the half-width: for suspension 2 the pole distance is
    // close to the half-width as an angle.
    const double delta = std::fabs((1.0 - std::pow(2.0, 1.0 / 12)) * 440.0 * 0.5) * 2 * M_PI / 22050;
    EXPECT_NEAR(b.poleDistances()[46], delta, delta * 0.01);

    // A deviation moves every centre and puts the bank to rest.
    std::vector<int> x(1000, 3000);
    sensors.ProcessSamples(x.data(), 1000);
    EXPECT_GT(sensors.GetIntensities()[46], 0.0f);
    sensors.SetFrequencyDeviation(0.5f);
    EXPECT_NEAR(sensors.bank().centreFrequencies()[46], 440.0 * std::pow(2.0, 0.5 / 12), 1e-3);
    for (int k = 0; k < 98; ++k)
        ASSERT_EQ(sensors.GetIntensities()[k], 0.0f);
    sensors.ProcessSamples(x.data(), 1000);
    sensors.SetSuspension(2.0f);
    for (int k = 0; k < 98; ++k)
        ASSERT_EQ(sensors.GetIntensities()[k], 0.0f);
}

TEST(FilterBank, IntensityMovesOnlyOnEveryFifthSample)
{
    TSensors sensors(22050, 46, 98, 1.0);
    std::vector<float> last(sensors.GetIntensities(), sensors.GetIntensities() + 98);
    for (int n = 1; n <= 40; ++n) {
        const int x = 20000;
        sensors.ProcessSamples(&x, 1);
        const bool changed = !sameBits(sensors.GetIntensities(), last.data(), 98);
        EXPECT_EQ(changed, n % 5 == 0) << "sample " << n;
        last.assign(sensors.GetIntensities(), sensors.GetIntensities() + 98);
    }
    sensors.ResetResonators();
    EXPECT_EQ(sensors.bank().intensityCountdown(), 5);
    EXPECT_EQ(sensors.GetIntensities()[46], 0.0f);
    EXPECT_EQ(sensors.bank().realState()[46], 0.0f);
}

TEST(FilterBank, FullScaleSineAtABinCentre)
{
    TSensors sensors(22050, 46, 98, 1.0);
    const std::vector<int> x = TSignal(1.0).sine(440.0, 0.0, 1.0, 1.0).toInts();
    sensors.ProcessSamples(x.data(), static_cast<int>(x.size()));
    const float* in = sensors.GetIntensities();
    // A steady sine of amplitude a settles near a^2 / 4.
    EXPECT_NEAR(in[46] / (32767.0 * 32767.0 / 4), 1.0, 0.05);
    EXPECT_EQ(Recognition::levelOfIntensity(in[46]), 9704);
    EXPECT_NEAR(Recognition::levelOfIntensity(in[45]), 8900, 120);
    EXPECT_NEAR(Recognition::levelOfIntensity(in[47]), 8900, 120);
    EXPECT_LT(Recognition::levelOfIntensity(in[40]), Recognition::levelOfIntensity(in[45]) - 1000);
}

TEST(FilterBank, LevelConversion)
{
    struct Case { float intensity; int level; };
    const Case cases[] = {
        {0.0f, -5756},                  // 500 ln 1e-5 = -5756.46, truncated toward zero
        {1e-12f, -5756},
        {1.0f, 0},
        {2.0f, 346},
        {268435456.0f, 9704},
        {INFINITY, -5756},              // a resonator that ran away counts as silence
        {NAN, -5756},
        {-NAN, -5756},
        {3.0e38f, 32767},               // finite but beyond 16 bits: saturates
    };
    for (const Case& c : cases)
        EXPECT_EQ(Recognition::levelOfIntensity(c.intensity), c.level) << c.intensity;
}

}  // namespace
