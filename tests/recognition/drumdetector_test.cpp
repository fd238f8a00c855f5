// SPDX-License-Identifier: GPL-3.0-or-later
// The drum hit analysis: band windows, silence, the centroid of a sine, and
// where the analysed block lies relative to the hit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/hwav.h"
#include "recognition/drumdetector.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

void load(hwav& wave, const TSignal& sig, int begin = 0)
{
    static int counter = 0;
    const std::string path = ruvo::test::scratchDir("drumdet") + std::to_string(++counter) + ".wav";
    ruvo::test::synth::writeWav16(path, sig);
    ASSERT_EQ(wave.readWave(path), 0);
    wave.setSelection(begin, -1);
}

TEST(DrumDetector, BandWindows)
{
    hwav wave(22050);
    load(wave, TSignal(1.0));
    TDrumLineData data;
    TDrumDetector det(wave, data);
    EXPECT_EQ(det.bandWindow(0).firstBin, 6);
    EXPECT_EQ(det.bandWindow(0).endBin, 13);  // bins 6..12
    EXPECT_EQ(det.bandWindow(14).endBin, 1556);
    EXPECT_DOUBLE_EQ(det.bandWindow(0).weights[0], 0.0);  // ln k = ln first
    // The raised cosine peaks halfway along the log axis.
    const TDrumDetector::TWindow& w = det.bandWindow(7);
    const double mid = std::sqrt(static_cast<double>(w.firstBin) * w.endBin);
    const int k = static_cast<int>(std::lround(mid));
    EXPECT_NEAR(w.weights[static_cast<size_t>(k - w.firstBin)], 1.0, 0.01);
    const TDrumDetector::TWindow& p = det.plateauWindow(1);
    EXPECT_EQ(p.firstBin, static_cast<int>(std::floor(130.81 * 65536 / 22050)));
    EXPECT_EQ(p.weights[static_cast<size_t>(static_cast<int>(std::floor(261.63 * 65536 / 22050)) - p.firstBin)], 1.0);
}

TEST(DrumDetector, SilenceAndSines)
{
    TSignal sig(3.0);
    const double bin = 22050.0 / 4096;
    sig.sine(100 * bin, 1.0, 0.5, 0.5);   // exactly bin 100
    sig.sine(700 * bin, 2.0, 0.5, 0.5);   // bin 700
    hwav wave(22050);
    load(wave, sig);
    TDrumLineData data;
    TDrumDetector det(wave, data);

    TDrumInfo quiet;
    quiet.time = 0;
    det.AnalyseDrum(quiet);
    EXPECT_EQ(quiet.centroid, 0.0);
    EXPECT_EQ(quiet.energy, 1.0);
    for (double share : quiet.profile) EXPECT_EQ(share, 0.0);

    for (int k : {100, 700}) {
        TDrumInfo hit;
        hit.time = (k == 100 ? 22050 : 44100) + 1000;
        det.AnalyseDrum(hit);
        EXPECT_NEAR(hit.centroid, k * bin, 0.5) << k;
        double sum = 0;
        for (double share : hit.profile) sum += share;
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
}

TEST(DrumDetector, BlockStartsBeforeTheHitAndTheSelection)
{
    // An impulse of height A at block position n gives the flat power
    // (A w(n) / 4096)^2 in every bin, w the Hann window over 4096 samples.
    // With the selection at 1000 and hit time 0 the block starts at 620.
    const int n0 = 100, selBegin = 1000, height = 20000;
    TSignal sig(1.0);
    sig.samples()[static_cast<size_t>(selBegin - 380 + n0)] = height / 32767.0;
    hwav wave(22050);
    load(wave, sig, selBegin);
    TDrumLineData data;
    TDrumDetector det(wave, data);
    TDrumInfo hit;
    hit.time = 0;
    det.AnalyseDrum(hit);
    std::vector<int> sample;
    wave.makeBlock(sample, selBegin - 380 + n0, 1);
    const double w = 0.5 * (1 - std::cos(2 * M_PI * n0 / 4095));
    const double c = std::pow(sample[0] * w / 4096, 2);
    double weightSum = 0;
    for (int i = 0; i < 15; ++i)
        for (double x : det.bandWindow(i).weights) weightSum += x;
    EXPECT_NEAR(hit.energy, c * weightSum, 1e-9 * c * weightSum);
    const double centroid = c * (2047.0 * 2048 / 2) / (1 + 2048 * c) * 22050 / 4096;
    EXPECT_NEAR(hit.centroid, centroid, 1e-9 * centroid);
}

}  // namespace
