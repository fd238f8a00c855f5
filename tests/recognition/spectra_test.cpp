// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/progress.h"
#include "model/spectralmatrix.h"
#include "recognition/filterbank.h"
#include "recognition/spectra.h"
#include "tests/support/synth.h"

namespace {

using ruvo::test::synth::TSignal;

// A recording held in memory; remembers every block asked of it.
struct MemorySource
{
    explicit MemorySource(std::vector<int> s) : samples(std::move(s)) {}
    Recognition::TBlockSource source()
    {
        return [this](std::vector<int>& out, int begin, int count) {
            requests.emplace_back(begin, count);
            out.assign(count, 0);
            for (int i = 0; i < count; ++i) {
                const long at = static_cast<long>(begin) + i;
                if (at >= 0 && at < static_cast<long>(samples.size())) out[i] = samples[at];
            }
        };
    }
    std::vector<int> samples;
    std::vector<std::pair<int, int>> requests;
};

// Installs a cancel check for one test and restores the default after it.
class CancelHook
{
public:
    explicit CancelHook(std::function<void()> check)
    {
        ProgressMeter::GlobalContext.setLocalBoundaries(0.0, 1.0);
        ProgressMeter::GlobalContext.cancelCheck = std::move(check);
    }
    ~CancelHook()
    {
        ProgressMeter::GlobalContext.cancelCheck = [] {
            if (ProgressMeter::GlobalContext.canceled.load()) throw cancel_error();
        };
    }
};

// The levels a bank run sample by sample from rest gives at the ends of the
// frames of a selection: what the spectrogram must hold.
std::vector<std::vector<short>> referenceLevels(const std::vector<int>& x, int begin, int end, double frameLength,
                                                int firstMidi, int notes, double cents, int b)
{
    TSensors sensors(22050, (69 - firstMidi) * b, notes * b, 1.0 / b);
    sensors.SetFrequencyDeviation(static_cast<float>(cents / 100));
    const int frames = static_cast<int>((end - begin) / frameLength + 0.5);
    std::vector<std::vector<short>> levels;
    long at = 0;
    for (int h = 0; h < frames; ++h) {
        const long stop = static_cast<long>(begin + (h + 1) * frameLength);
        for (; at < stop; ++at)
            sensors.ProcessSample(at < static_cast<long>(x.size()) ? x[at] : 0);
        std::vector<short> row;
        for (int k = 0; k < notes * b; ++k)
            row.push_back(Recognition::levelOfIntensity(sensors.GetIntensities()[k]));
        levels.push_back(row);
    }
    return levels;
}

TEST(Spectra, FrameCountsAndDimensions)
{
    struct Case { int begin, end; double frameLength; int frames; };
    const Case cases[] = {
        {0, 330, 220.5, 1},       // 1.497 + 0.5 rounds up
        {0, 110, 220.5, 0},       // less than half a frame
        {0, 111, 220.5, 1},
        {1000, 1000, 220.5, 0},
        {0, 22050, 220.5, 100},
        {0, 22050, 154.35, 143},  // the drum layer's frame
        {500, 400, 220.5, 0},     // an inverted range gives nothing
    };
    for (const Case& c : cases) {
        MemorySource src(std::vector<int>(30000, 100));
        HSpectralMatrix m;
        Recognition::createSpectraFromBlocks(src.source(), c.begin, c.end, m, c.frameLength, 23, 98, 0.0, 1);
        EXPECT_EQ(m.frameCount, c.frames) << c.begin << ".." << c.end;
        EXPECT_EQ(static_cast<int>(m.frames.size()), c.frames);
        EXPECT_EQ(m.startNote, -1);
        EXPECT_EQ(m.binsPerFrame, 98);
        if (c.frames == 0) {
            EXPECT_TRUE(src.requests.empty());
        }
    }
    MemorySource src(std::vector<int>(3000, 0));
    HSpectralMatrix display;
    Recognition::createSpectraFromBlocks(src.source(), 0, 2205, display, 220.5, 23, 85, 0.0, 2);
    EXPECT_EQ(display.binsPerFrame, 170);
    EXPECT_EQ(display.resolution, 2);
}

TEST(Spectra, BlocksAlternateAndLevelsMatchASampleBySampleRun)
{
    const std::vector<int> x = TSignal(0.2).chord({57, 61, 64}, 0.0, 0.2).noise(0.05, 0.03, 0.3, 3).toInts();
    MemorySource src(x);
    HSpectralMatrix m;
    Recognition::createSpectraFromBlocks(src.source(), 0, 2205, m, 220.5, 23, 98, 0.0, 1);
    ASSERT_EQ(m.frameCount, 10);
    int expectedBegin = 0;
    for (size_t i = 0; i < src.requests.size(); ++i) {
        EXPECT_EQ(src.requests[i].first, expectedBegin);
        EXPECT_EQ(src.requests[i].second, i % 2 == 0 ? 220 : 221);
        expectedBegin += src.requests[i].second;
    }
    const auto ref = referenceLevels(x, 0, 2205, 220.5, 23, 98, 0.0, 1);
    for (int h = 0; h < 10; ++h)
        EXPECT_EQ(std::vector<short>(m.frames[h]), ref[h]) << "frame " << h;
}

TEST(Spectra, SilenceIsTheFloorEverywhere)
{
    MemorySource src(std::vector<int>(22050, 0));
    HSpectralMatrix m;
    Recognition::createSpectraFromBlocks(src.source(), 0, 22050, m, 220.5, 23, 85, 0.0, 2);
    for (const auto& bar : m.frames)
        for (short v : bar)
            ASSERT_EQ(v, -5756);
    EXPECT_EQ(m.maximum, -5756);
}

TEST(Spectra, LateSelectionTakesInThePreRollInBoundedBlocks)
{
    // A low note rings until 4.9 s; the selection starts at 5 s.
    TSignal sig(6.0);
    sig.note(40, 0.0, 4.9, 0.4).note(64, 5.0, 1.0, 0.3);
    const std::vector<int> x = sig.toInts();
    const int begin = 5 * 22050, end = 6 * 22050;
    MemorySource src(x);
    HSpectralMatrix m;
    Recognition::createSpectraFromBlocks(src.source(), begin, end, m, 220.5, 23, 98, 0.0, 1);
    ASSERT_EQ(m.frameCount, 100);

    // Fed from sample 0, contiguous, never more than 65536 samples at once.
    int expected = 0;
    for (const auto& r : src.requests) {
        EXPECT_EQ(r.first, expected);
        EXPECT_LE(r.second, 65536);
        expected += r.second;
    }
    EXPECT_EQ(expected, static_cast<int>(begin + 100 * 220.5));
    EXPECT_EQ(src.requests.size(), 2u + 99u);  // the first frame in two blocks

    // Same levels as one uninterrupted run, pre-roll included.
    const auto ref = referenceLevels(x, begin, end, 220.5, 23, 98, 0.0, 1);
    for (int h = 0; h < 100; ++h)
        ASSERT_EQ(std::vector<short>(m.frames[h]), ref[h]) << "frame " << h;

    // The same audio selected from its own start differs in frame 0: there
    // the bank starts from rest, here the low note's ring-down is still in it
    // (row 17 = MIDI 40).
    const std::vector<int> tail(x.begin() + begin, x.end());
    MemorySource tailSrc(tail);
    HSpectralMatrix fresh;
    Recognition::createSpectraFromBlocks(tailSrc.source(), 0, end - begin, fresh, 220.5, 23, 98, 0.0, 1);
    EXPECT_GT(m.frames[0][17], fresh.frames[0][17] + 1000);
}

TEST(Spectra, SetInOnePassEqualsSeparateRuns)
{
    TSignal sig(5.0);
    sig.chord({48, 55, 64}, 0.5, 4.0).noise(3.0, 0.1, 0.4, 13);
    const std::vector<int> x = sig.toInts();
    const int begin = 3 * 22050 + 17, end = 5 * 22050;
    HSpectralMatrix display, layer, display1, layer1;
    MemorySource both(x);
    Recognition::createSpectraSetFromBlocks(both.source(), begin, end, 220.5, -12.5,
                                            {{&display, 23, 85, 2}, {&layer, 23, 98, 1}});
    MemorySource a(x), b(x);
    Recognition::createSpectraFromBlocks(a.source(), begin, end, display1, 220.5, 23, 85, -12.5, 2);
    Recognition::createSpectraFromBlocks(b.source(), begin, end, layer1, 220.5, 23, 98, -12.5, 1);
    ASSERT_EQ(display.frameCount, 200);
    for (int h = 0; h < 200; ++h) {
        ASSERT_EQ(display.frames[h], display1.frames[h]) << h;
        ASSERT_EQ(layer.frames[h], layer1.frames[h]) << h;
    }
    EXPECT_EQ(display.maximum, display1.maximum);
    EXPECT_EQ(display.binsPerFrame, 170);
    EXPECT_EQ(layer.startNote, -1);
    EXPECT_EQ(both.requests, a.requests);  // each block is fetched once for both
}

TEST(Spectra, ProgressPerFrameAndCancellation)
{
    MemorySource src(TSignal(1.0).noise(0.0, 1.0, 0.2, 5).toInts());
    std::vector<double> reports;
    {
        CancelHook hook([&] {
            reports.push_back(ProgressMeter::getProgress());
            if (reports.size() == 4) throw cancel_error();
        });
        HSpectralMatrix m;
        EXPECT_THROW(Recognition::createSpectraFromBlocks(src.source(), 0, 22050, m, 220.5, 23, 98, 0.0, 1),
                     cancel_error);
        // Frames 0..3 were finished before the check; the rest stay cleared.
        ASSERT_EQ(m.frameCount, 100);
        EXPECT_NE(m.frames[3][50], HSpectralMatrix::kEmptyLevel);
        for (int h = 4; h < 100; ++h)
            ASSERT_EQ(m.frames[h][50], HSpectralMatrix::kEmptyLevel);
    }
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0], 0.0);
    EXPECT_DOUBLE_EQ(reports[3], static_cast<double>(3.0f / 100.0f));
}

// A detected tuning near -23.44 cents puts the centre of MIDI 113 (row 90 of
// the 98-row layer) exactly on a quarter of the sample rate, where the
// resonator's coefficients are unbounded. Its intensity then runs away; the
// levels must stay defined and the other rows unharmed.
TEST(Spectra, ResonatorOnAQuarterOfTheSampleRateStaysHarmless)
{
    auto centreAt = [](double cents) {
        TSensors s(22050, 46, 98, 1.0);
        s.SetFrequencyDeviation(static_cast<float>(cents / 100));
        return s.bank().centreFrequencies()[90];
    };
    double lo = -23.6, hi = -23.3;
    double cents = 0;
    for (int i = 0; i < 200; ++i) {
        cents = (lo + hi) / 2;
        const float c = centreAt(cents);
        if (c == 5512.5f) break;
        (c < 5512.5f ? lo : hi) = cents;
    }
    ASSERT_EQ(centreAt(cents), 5512.5f);
    EXPECT_NEAR(cents, -23.4425, 0.001);

    const std::vector<int> x =
        TSignal(1.0).noise(0.0, 1.0, 0.1, 11).sine(5512.5, 0.2, 0.5, 0.3).note(69, 0.0, 1.0, 0.3).toInts();
    {
        TSensors s(22050, 46, 98, 1.0);
        s.SetFrequencyDeviation(static_cast<float>(cents / 100));
        EXPECT_GT(std::fabs(s.bank().coefficientSS()[90]), 1e6f);
        s.ProcessSamples(x.data(), static_cast<int>(x.size()));
        EXPECT_FALSE(std::isfinite(s.GetIntensities()[90]));
        EXPECT_TRUE(std::isfinite(s.GetIntensities()[89]));
    }
    MemorySource src(x);
    HSpectralMatrix m;
    Recognition::createSpectraFromBlocks(src.source(), 0, 22050, m, 220.5, 23, 98, cents, 1);
    ASSERT_EQ(m.frameCount, 100);
    for (const auto& bar : m.frames)
        for (short v : bar)
            ASSERT_GE(v, -5756);
    EXPECT_EQ(m.frames[99][90], -5756);
    EXPECT_GT(m.frames[99][46], 5000);  // A4 is untouched
    EXPECT_LT(m.maximum, 12000);
}

}  // namespace
