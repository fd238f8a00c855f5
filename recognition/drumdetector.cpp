// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/drumdetector.h"

#include <algorithm>
#include <cmath>

#include "model/hwav.h"
#include "recognition/fft.h"

// Returns 0 for an empty list, because the running maximum starts at 0 rather than at the first
// entry.
double TDrumList::calculateMaxEnergy() const
{
    double m = 0;
    for (const auto& entry : *this) m = std::max(m, entry.second.energy);
    return m;
}

// An empty envelope keeps its previous maxValue.
void TWaveEnvelope::calculateMaxValue()
{
    if (values.empty()) return;
    maxValue = *std::max_element(values.begin(), values.end());
}

TDrumDetector::TDrumDetector(hwav& wave, TDrumLineData& bandData)
    : mWave(wave), mBandData(bandData), mSelectionLength(wave.selectionEnd - wave.selectionBegin),
      mPlateaus(3), mBands(kBands), mSamples(kBlock), mSpectrum(2 * kBlock)
{
    // Each row is outer low, outer high, plateau low and plateau high in Hz. The windows chain:
    // each window's outer edges lie on its neighbours' plateau edges, as with 261.63 and 130.81
    // between the first two rows.
    const double plateaus[3][4] = {
        {8.175, 261.63, 32.7, 130.81}, {130.81, 2093, 261.63, 1046.5}, {1046.5, 10000, 2093, 6271.9}};
    for (int i = 0; i < 3; ++i) {
        TWindow& w = mPlateaus[static_cast<size_t>(i)];
        w.outerLow = plateaus[i][0];
        w.outerHigh = plateaus[i][1];
        w.plateauLow = plateaus[i][2];
        w.plateauHigh = plateaus[i][3];
        FillPlateauFrequencyWindow(w, 65536, 22050);
    }
    for (int i = 0; i < kBands; ++i) {
        TWindow& w = mBands[static_cast<size_t>(i)];
        // Band i spans one octave starting at 32.7 x sqrt(2)^i Hz, so neighbouring bands overlap
        // by half an octave: band 0 covers 32.7 to 65.4 Hz and band 1 about 46.2 to 92.5 Hz.
        w.outerLow = 32.7 * std::pow(std::sqrt(2.0), i);
        w.outerHigh = 32.7 * std::pow(std::sqrt(2.0), i + 2);
        FillFrequencyWindow(w, kBlock, 22050);
    }
}

void TDrumDetector::FillFrequencyWindow(TWindow& window, int n, int rate)
{
    // Bins run from floor(low x n / rate) up to, but not including, ceil(high x n / rate); an
    // inverted range leaves no weights.
    window.firstBin = static_cast<std::int32_t>(std::floor(window.outerLow * n / rate));
    window.endBin = static_cast<std::int32_t>(std::ceil(n * window.outerHigh / rate));
    window.weights.assign(static_cast<size_t>(std::max(window.endBin - window.firstBin, 0)), 0.0);
    const double lnFirst = std::log(static_cast<double>(window.firstBin));
    const double span = std::log(static_cast<double>(window.endBin)) - lnFirst;
    // A raised cosine over the log of the bin index: 0 at firstBin, 1 at the bin geometrically
    // midway, and falling back toward 0 near endBin.
    for (int k = window.firstBin; k < window.endBin; ++k)
        window.weights[static_cast<size_t>(k - window.firstBin)] =
            (1.0 - std::cos(2.0 * M_PI * (std::log(static_cast<double>(k)) - lnFirst) / span)) / 2.0;
}

void TDrumDetector::FillPlateauFrequencyWindow(TWindow& window, int n, int rate)
{
    // For the first plateau window, with 65536 points at 22050 Hz, this gives a = 24, b = 97, c =
    // 389 and d = 778, so bins 97 to 388 get weight 1.
    const int a = static_cast<int>(std::floor(window.outerLow * n / rate));
    const int b = static_cast<int>(std::floor(window.plateauLow * n / rate));
    const int c = static_cast<int>(std::ceil(window.plateauHigh * n / rate));
    const int d = static_cast<int>(std::ceil(window.outerHigh * n / rate));
    window.firstBin = a;
    window.endBin = d;
    window.weights.assign(static_cast<size_t>(std::max(d - a, 0)), 0.0);
    auto ln = [](int k) { return std::log(static_cast<double>(k)); };
    for (int k = a; k < d; ++k) {
        double w = 1.0;
        // A half-cosine rise over the log bin index from a to b, and a matching fall from c to d.
        if (k < b)
            w = (1.0 - std::cos(M_PI * (ln(k) - ln(a)) / (ln(b) - ln(a)))) / 2.0;
        else if (k >= c)
            w = (1.0 + std::cos(M_PI * (ln(k) - ln(c)) / (ln(d) - ln(c)))) / 2.0;
        window.weights[static_cast<size_t>(k - a)] = w;
    }
}

void TDrumDetector::AnalyseDrum(TDrumInfo& hit)
{
    // The block starts kLead samples before the hit, counted from the selection start.
    mWave.makeBlock(mSamples, mWave.selectionBegin + hit.time - kLead, kBlock);
    for (int n = 0; n < kBlock; ++n) {
        // A Hann window scaled by 1/kBlock; each real value is followed by a zero imaginary part.
        const double w = 0.5 * (1.0 - std::cos(2.0 * M_PI * n / (kBlock - 1)));
        mSpectrum[static_cast<size_t>(2 * n)] = mSamples[static_cast<size_t>(n)] * w / kBlock;
        mSpectrum[static_cast<size_t>(2 * n + 1)] = 0.0;
    }
    cdft_c(2 * kBlock, 1, mSpectrum.data());
    std::vector<double> power(kBlock);
    for (int k = 0; k < kBlock; ++k) {
        const double re = mSpectrum[static_cast<size_t>(2 * k)], im = mSpectrum[static_cast<size_t>(2 * k + 1)];
        power[static_cast<size_t>(k)] = re * re + im * im;
    }
    double moment = 0, total = 0;
    // Only bins below half the block enter the centroid; the bin index becomes Hz at the 22050
    // rate that the windows also use.
    for (int k = 0; k < kBlock / 2; ++k) {
        moment += k * power[static_cast<size_t>(k)];
        total += power[static_cast<size_t>(k)];
    }
    // The 1 keeps silence at 0 Hz.
    hit.centroid = moment / (1.0 + total) * 22050.0 / kBlock;

    double bands[kBands];
    double energy = 0;
    for (int i = 0; i < kBands; ++i) {
        const TWindow& w = mBands[static_cast<size_t>(i)];
        double e = 0;
        for (int k = w.firstBin; k < w.endBin; ++k)
            e += power[static_cast<size_t>(k)] * w.weights[static_cast<size_t>(k - w.firstBin)];
        bands[i] = e;
        energy += e;
    }
    // Clamping to 1 keeps the division finite for silence. The profile then holds each band's
    // share of the summed band energy, and those shares sum to 1 whenever that energy is at least
    // 1.
    hit.energy = std::max(energy, 1.0);
    for (int i = 0; i < kBands; ++i) hit.profile[i] = bands[i] / hit.energy;
}
