// SPDX-License-Identifier: GPL-3.0-or-later
// Drum hit analysis: the spectrum of 4096 samples around a hit, reduced to
// its spectral centroid, the energy in 15 overlapping one-octave bands and
// each band's share.
//
// Times are samples at 22050 Hz from the selection begin; frequencies Hz;
// energies are sums of squared spectrum magnitudes of the Hann-windowed
// block scaled by 1/4096 (so full-scale 16-bit audio stays far below
// overflow). One detector serves one drum recognition on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class hwav;

// One drum hit.
struct TDrumInfo
{
    std::int32_t time = 0;       // samples from the selection begin
    std::int32_t score = 0;      // onset score of the drum recognizer
    std::int32_t drumClass = 0;  // 0 low, 1 medium, 2 high
    std::int32_t reserved = 0;
    double energy = 0;           // weighted band energy, at least 1
    std::int16_t level = 0;      // level units
    double centroid = 0;         // Hz
    double profile[15] = {};     // share of each band in the energy
};

// Hits keyed by time (samples from the selection begin).
class TDrumList : public std::map<std::int32_t, TDrumInfo>
{
public:
    virtual ~TDrumList() = default;
    // The largest energy of the hits, 0 without hits.
    double calculateMaxEnergy() const;
};

// Smoothed band envelopes of a whole recording (filled only by an envelope
// analysis, which this program does not run) and the hits found in them.
struct TWaveEnvelope
{
    std::vector<float> values;
    float maxValue = 0;
    // maxValue := the largest value; nothing when empty.
    void calculateMaxValue();
};

struct TDrumLineData
{
    struct TBand
    {
        TWaveEnvelope envelope, diffEnvelope, roughEnvelope;
    };
    TBand bands[4];
    TDrumList hits;
};

class TDrumDetector
{
public:
    static constexpr int kBlock = 4096;   // samples analysed per hit
    static constexpr int kLead = 380;     // samples read before the hit time
    static constexpr int kBands = 15;

    // A spectral weighting window over FFT bins [firstBin, endBin).
    struct TWindow
    {
        double outerLow = 0, outerHigh = 0, plateauLow = 0, plateauHigh = 0;  // Hz
        std::int32_t firstBin = 0, endBin = 0;
        std::vector<double> weights;  // one per bin from firstBin
    };

    TDrumDetector(hwav& wave, TDrumLineData& bandData);

    // Fills energy, centroid and profile of a hit whose time is set. Samples
    // outside the recording count as zeros.
    void AnalyseDrum(TDrumInfo& hit);

    // Band i spans 32.7 x sqrt(2)^i to 32.7 x sqrt(2)^(i+2) Hz: a raised
    // cosine on a logarithmic frequency axis over the bins of a 4096-point
    // FFT at 22050 Hz.
    const TWindow& bandWindow(int i) const { return mBands[static_cast<std::size_t>(i)]; }
    // The plateau windows of 65536-point FFTs (the envelope analysis).
    const TWindow& plateauWindow(int i) const { return mPlateaus[static_cast<std::size_t>(i)]; }

    // first = floor(low N / rate), end = ceil(N high / rate); weight k =
    // (1 - cos(2 pi (ln k - ln first) / (ln end - ln first))) / 2.
    static void FillFrequencyWindow(TWindow& window, int n, int rate);
    // Rising half cosine (log axis) from outer low to plateau low, 1 on the
    // plateau, falling half cosine to outer high.
    static void FillPlateauFrequencyWindow(TWindow& window, int n, int rate);

private:
    hwav& mWave;
    TDrumLineData& mBandData;
    std::int32_t mSelectionLength;
    std::vector<TWindow> mPlateaus;  // 3
    std::vector<TWindow> mBands;     // 15
    std::vector<int> mSamples;
    std::vector<double> mSpectrum;   // 4096 complex values
};
