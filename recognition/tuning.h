// SPDX-License-Identifier: GPL-3.0-or-later
// Global tuning detection: how far a recording as a whole is tuned away
// from A4 = 440 Hz, in cents, with a quality figure and a verdict.
//
// The selection is transcribed once with the general recognizer at default
// settings; loud, well resolved mid-range notes spread over keys and time
// are picked; each picked note's frequency is measured with a
// Blackman-windowed FFT over the note; the deviations from the nearest key
// (semitones, on a circle of period 1) are averaged twice, the second time
// over the two thirds that agree best.
//
// Threads: getTuningInfo runs on the GUI thread and blocks in the progress
// dialog; the detection runs on the long operation's worker thread, the
// only thread that touches the wave and the FFT tables meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/longoperation.h"
#include "model/notes.h"

class hwav;
class HSpectralMatrix;

struct TTuningInfo
{
    std::int32_t state = 0;  // 0 not measured, 1 detected, 2 failed
    double deviation = 0;    // cents, positive = sharp
    double quality = 0;      // 1 - 2 x spread of the agreeing deviations; at most 1
    std::string text;        // verdict or error message
};

class TAutoTune
{
public:
    // 2^(1/120) - 1: the relative frequency step of 10 cents.
    static constexpr double kRho = 0.005792941067853441;
    // 2^(1/12) - 1: the relative step of a semitone.
    static constexpr double kSigma = 0.05946309435929531;
    static constexpr int kMaxWindow = 262144;

    struct TPeak
    {
        TSimpleNote* note = nullptr;  // in the detection's own notes
        double score = 0;
        double resolution = 0;  // cycles of a 10-cent beat over the note
        double frequency = 0;   // Hz
        double deviation = 0;   // semitones from the key, [-0.5, 0.5)
        double distance = 0;    // circular distance from the first mean, [0, 0.5]
    };

    class TPeakArray : public std::vector<TPeak>
    {
    public:
        struct TComparatorByScore
        {
            bool operator()(const TPeak& a, const TPeak& b) const { return a.score > b.score; }
        };
        struct TComparatorByDeviation
        {
            bool operator()(const TPeak& a, const TPeak& b) const { return a.distance < b.distance; }
        };
        void sortByScore();
        void sortByDeviation();
    };

    // `notes` is kept but not read; `display` may be null.
    TAutoTune(hwav& wave, TNotes* notes, HSpectralMatrix* display);

    // The whole detection. Errors of the recognition pass and cancellation
    // pass through; any other error of the later steps gives state 2 with
    // the error's message (deviation and quality keep what they held).
    TTuningInfo getTuning();

    void recognizeWave();
    void selectPeaks();
    void selectPeaks_createPeaks();
    void selectPeaks_makeUniform();
    void selectPeaks_adjustNumber();
    // score = resolution term + velocity term + key term (see tuning.cpp).
    void setPeakScore(TPeak* peak);
    void processPeaks();
    // Smallest power of two >= trunc(22050 / (f x rho)) + 16, at most 262144.
    static int processPeaks_getWindowSize(int key);
    void processPeaks_prepareWaveData(const TPeak& peak, int windowSize);
    void processPeaks_doFFT(int windowSize);
    double processPeaks_getFrequency(int key, int windowSize);
    static double processPeaks_getDeviation(double frequency, int key);
    void formTuningInfo();
    static std::string createTuningDescription(double quality);

    hwav& wave;
    TNotes ownNotes;
    TNotes* callerNotes;
    HSpectralMatrix* display;
    TPeakArray peaks;
    std::uint32_t candidateCount = 0;
    std::uint32_t selectedCount = 0;
    TTuningInfo info;
    std::vector<double> fftBuffer;
    std::vector<int> sampleBuffer;
};

class TAutoTuneTask : public TLongTask
{
public:
    explicit TAutoTuneTask(TAutoTune* tune);
    void execute() override;
    // A cancel that came after the detection's last check ends the run as
    // cancelled.
    void finalize() override;
    bool hasProgress() override { return true; }

    TAutoTune* autoTune;
    TTuningInfo result;
};

// Runs the detection as a long operation and blocks until it has ended.
// `name` is the document name shown in the progress dialog; `notes` is not
// read and `display` may be null. The status texts of the recognition pass
// are kept out of the dialog (__sendinfo is muted and put back afterwards,
// also when the run fails). A failure of the run or a cancellation is thrown
// as std::runtime_error carrying its text.
TTuningInfo getTuningInfo(const std::string& name, hwav& wave, TNotes* notes, HSpectralMatrix* display);
