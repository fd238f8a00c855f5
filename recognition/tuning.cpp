// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/tuning.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/errors.h"
#include "foundation/progress.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "recognition/fft.h"
#include "recognition/notesf.h"
#include "recognition/recognition.h"

namespace {

// The circular distance of two deviations (semitones), in [0, 0.5].
double circularDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    // The distance wraps around a period of 1: deviations 0.45 and -0.45 are 0.9 apart directly
    // but 0.1 apart around the circle.
    return std::min(d, 1.0 - d);
}

}  // namespace

// Both sorts are stable: peaks of equal score or distance keep the order of
// their notes (by time, then key; TNotes::getAllNotes).
void TAutoTune::TPeakArray::sortByScore()
{
    std::stable_sort(begin(), end(), TComparatorByScore());
}

void TAutoTune::TPeakArray::sortByDeviation()
{
    std::stable_sort(begin(), end(), TComparatorByDeviation());
}

TAutoTune::TAutoTune(hwav& wave_, TNotes* notes, HSpectralMatrix* display_)
    : wave(wave_), callerNotes(notes), display(display_)
{
    info.text = LLL("Not determined", 10207);
}

TTuningInfo TAutoTune::getTuning()
{
    recognizeWave();
    try {
        selectPeaks();
        processPeaks();
        formTuningInfo();
        info.text = createTuningDescription(info.quality);
    } catch (const cancel_error&) {
        throw;
    } catch (const std::exception& e) {
        info.state = 2;
        info.text = e.what();
    }
    return info;
}

void TAutoTune::recognizeWave()
{
    // The user's own settings play no part.
    halgdat parameters;
    // Method 10 is neither 3 nor 9, so the general recognizer runs, and its notes go to ownNotes,
    // never to the caller's notes.
    parameters.Pitch_Method = 10;
    parameters.Pitch_AdvSensors_HarmFilter = 0;
    parameters.Pitch_AdvSensors_AutoTune = 1;
    TFeatures features;  // not measured: no tuning offset
    Recognition::processWaveToNotes(wave, display, ownNotes, parameters, features, false);
}

void TAutoTune::selectPeaks()
{
    selectPeaks_createPeaks();
    selectPeaks_makeUniform();
    selectPeaks_adjustNumber();
}

void TAutoTune::setPeakScore(TPeak* peak)
{
    const int k = peak->note->key;
    // The frequency search needs both neighbouring keys, so keys 0 and 83
    // and above never qualify; the table is read only for keys it holds.
    const double f = k < 84 ? NotesF[k] : 0.0;
    peak->resolution = f * kRho * static_cast<double>(peak->note->GetDuration()) / 22050.0;
    const int v = peak->note->GetMidiVelocity();
    // With velocities up to 127, the positive terms reach at most 200 + 127 + 100. A -1000 term
    // therefore always sinks the score, so a resolution under 0.1, a velocity under 15 or a key
    // outside 1..82 keeps the peak out.
    const double a = peak->resolution < 0.1 ? -1000.0 : 100.0 * std::min(peak->resolution, 2.0);
    const double b = v < 15 ? -1000.0 : v;
    // The key term is a parabola that peaks at 100 for key 48, where (84 - 48)(48 - 12) = 1296.
    // Key 60 gives about 88.9, and keys below 12 go negative.
    const double c = (k < 1 || k > 82) ? -1000.0 : 100.0 * (84 - k) * (k - 12) / 1296.0;
    peak->score = a + b + c;
}

void TAutoTune::selectPeaks_createPeaks()
{
    peaks.clear();
    TNoteArray all;
    ownNotes.getAllNotes(all);
    for (TNote* n : all) {
        TPeak peak;
        peak.note = n;
        setPeakScore(&peak);
        if (peak.score > 0) peaks.push_back(peak);
    }
    candidateCount = static_cast<std::uint32_t>(peaks.size());
    // This needs at least 5 candidates: 4 give trunc(2.68) = 2 and 2 × 0.67 = 1.34, while 5 give 3
    // × 0.67 = 2.01.
    if (static_cast<int>(0.67 * candidateCount) * 0.67 < 2)
        throw std::runtime_error(LLL("Too few notes to determine tuning", 10358));
    peaks.sortByScore();
}

void TAutoTune::selectPeaks_makeUniform()
{
    int keyCount[84] = {};
    int bucketCount[100] = {};
    const double end = static_cast<double>(ownNotes.GetEndTime());
    for (TPeak& p : peaks) {
        // Peaks are visited best first. Each loses 5 points for every earlier peak on its key and
        // 5 for every earlier peak in its hundredth of the notes' span, so the third peak on one
        // key and in one slice loses 20. The key is clamped to fit the table.
        const int k = std::min<int>(p.note->key, 83);
        int b = end > 0 ? static_cast<int>(p.note->GetBeginTime() * 100.0 / end) : 0;
        b = std::min(std::max(b, 0), 99);
        p.score -= 5 * keyCount[k];
        p.score -= 5 * bucketCount[b];
        ++keyCount[k];
        ++bucketCount[b];
    }
    peaks.sortByScore();
}

void TAutoTune::selectPeaks_adjustNumber()
{
    const long long seconds = static_cast<long long>(ownNotes.GetEndTime() / 22050.0);
    const long long c = candidateCount;
    // Aims at about 3 peaks per second, at least 500, but no more than two thirds and no fewer
    // than a tenth of the candidates: 1200 candidates over 60 s give 500, and 30 candidates give
    // 20.
    long long n = std::max<long long>(500, 3 * seconds);
    n = std::min<long long>(n, 2 * c / 3);
    n = std::max<long long>(n, c / 10);
    n = std::min<long long>(n, static_cast<long long>(peaks.size()));
    selectedCount = static_cast<std::uint32_t>(n);
    // Only n >= 3 passes (3 × 0.67 = 2.01), so formTuningInfo keeps at least trunc(0.67 × 3) = 2
    // deviations and its k - 1 is never zero.
    if (n * 0.67 < 2) throw std::runtime_error(LLL("Too few notes to determine tuning", 10358));
    // The resize keeps the n best peaks by the uniformized score.
    peaks.resize(static_cast<size_t>(n));
}

int TAutoTune::processPeaks_getWindowSize(int key)
{
    // delta is the 10-cent frequency step at the key, and a window of 22050 / delta samples
    // resolves it. For a key at 440 Hz, delta ≈ 2.549 Hz, m = 8650 + 16 = 8666, and the window is
    // 16384.
    const double delta = NotesF[key] * kRho;
    const long long m = static_cast<long long>(22050 / delta) + 16;
    int size = 1;
    while (size < m && size < kMaxWindow) size *= 2;
    return size;
}

void TAutoTune::processPeaks_prepareWaveData(const TPeak& peak, int windowSize)
{
    fftBuffer.resize(static_cast<size_t>(windowSize));
    const int n = static_cast<int>(std::min<long long>(peak.note->GetDuration(), windowSize));
    // Note times count from the selection start, hence the added selectionBegin.
    wave.makeBlock(sampleBuffer, static_cast<int>(peak.note->GetTime()) + wave.selectionBegin, n);
    for (int i = 0; i < n; ++i) fftBuffer[static_cast<size_t>(i)] = sampleBuffer[static_cast<size_t>(i)];
    std::fill(fftBuffer.begin() + n, fftBuffer.end(), 0.0);
    // Only the note's own samples are windowed; the zero padding stays.
    fftapplyBlackmanWindow(fftBuffer.data(), fftBuffer.data(), n);
}

void TAutoTune::processPeaks_doFFT(int windowSize)
{
    rdft_c(windowSize, 1, fftBuffer.data());
}

double TAutoTune::processPeaks_getFrequency(int key, int windowSize)
{
    // w is the bin width in Hz (22050 / 16384 ≈ 1.35 Hz). The search covers the bins between the
    // two neighbouring keys' frequencies.
    const double w = 22050.0 / windowSize;
    const int lo = static_cast<int>(std::ceil(NotesF[key - 1] / w));
    const int hi = static_cast<int>(std::floor(NotesF[key + 1] / w));
    const int bins = windowSize / 2;
    auto power = [&](int i) {
        if (i < 1 || i >= bins) return 0.0;
        const double re = fftBuffer[static_cast<size_t>(2 * i)], im = fftBuffer[static_cast<size_t>(2 * i + 1)];
        return re * re + im * im;
    };
    int e = lo;
    // Because best starts just above zero, a range with no power above 1e-5 leaves e at lo.
    double best = 0.00001;
    for (int i = lo; i <= hi; ++i) {
        const double p = power(i);
        if (p > best) {
            e = i;
            best = p;
        }
    }
    // Not a parabola: the neighbours' difference over twice the peak.
    const double denominator = lo > hi ? 0.00002 : 2 * best;
    return w * (e + (power(e + 1) - power(e - 1)) / denominator);
}

double TAutoTune::processPeaks_getDeviation(double frequency, int key)
{
    // The relative offset is measured in semitone steps and wrapped into [-0.5, 0.5): 1% sharp
    // gives 0.01 / 0.0595 ≈ 0.168, and 0.6 becomes -0.4.
    double d = (frequency / NotesF[key] - 1.0) / kSigma;
    if (d >= 0.5)
        d -= 1.0;
    else if (d < -0.5)
        d += 1.0;
    return d;
}

void TAutoTune::processPeaks()
{
    sampleBuffer.resize(kMaxWindow);
    // The peaks are measured in the order of their notes' times, so that the
    // samples are read moving forward through the file instead of jumping
    // back and forth (every jump decodes a stretch of the file anew); the
    // peaks themselves keep their order.
    std::vector<TPeak*> byTime;
    byTime.reserve(peaks.size());
    for (TPeak& p : peaks)
        byTime.push_back(&p);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const TPeak* a, const TPeak* b) { return a->note->GetTime() < b->note->GetTime(); });
    for (TPeak* peak : byTime) {
        TPeak& p = *peak;
        const int key = p.note->key;
        const int size = processPeaks_getWindowSize(key);
        processPeaks_prepareWaveData(p, size);
        processPeaks_doFFT(size);
        p.frequency = processPeaks_getFrequency(key, size);
        p.deviation = processPeaks_getDeviation(p.frequency, key);
        DefaultCancelChecker();
    }
}

void TAutoTune::formTuningInfo()
{
    std::vector<double> deviations;
    for (const TPeak& p : peaks) deviations.push_back(p.deviation);
    // The first mean is over all selected peaks. Distances from it then order the peaks, and only
    // the closest k = trunc(0.67 × size) enter the second mean.
    const double first = getCircularMean(deviations);
    for (TPeak& p : peaks) p.distance = circularDistance(p.deviation, first);
    peaks.sortByDeviation();
    const size_t k = static_cast<size_t>(0.67 * peaks.size());
    deviations.clear();
    for (size_t i = 0; i < k; ++i) deviations.push_back(peaks[i].deviation);
    const double second = getCircularMean(deviations);
    double sum = 0;
    for (size_t i = 0; i < k; ++i) sum += std::pow(circularDistance(peaks[i].deviation, second), 2);
    const double spread = std::sqrt(sum / (static_cast<double>(k) - 1));
    info.deviation = 100 * second;
    // quality = 1 - 2 × spread, so a spread of 0.05 semitone gives 0.9. createTuningDescription
    // calls that good, not excellent, since excellent needs more than 0.9; state 1 needs a spread
    // under 0.15.
    info.quality = 2 * (0.5 - spread);
    info.state = info.quality > 0.7 ? 1 : 2;
}

std::string TAutoTune::createTuningDescription(double quality)
{
    // Looked up when asked, in the interface language (a lookup made while
    // the program loads would keep the English text).
    if (quality > 0.9) return LLL("Tuning is excellent", 10359);
    if (quality > 0.8) return LLL("Tuning is good", 10360);
    if (quality > 0.7) return LLL("Tuning is poor", 10361);
    return LLL("Tuning cannot be captured", 10362);
}

TAutoTuneTask::TAutoTuneTask(TAutoTune* tune) : autoTune(tune)
{
    result.text = LLL("Not determined", 10207);
}

void TAutoTuneTask::execute()
{
    result = autoTune->getTuning();
}

void TAutoTuneTask::finalize()
{
    // A Cancel the detection did not see any more cancels all the same.
    if (canceled && !failed)
        setExceptionText(LLL("The operation was canceled by user.", 10154));
}

TTuningInfo getTuningInfo(const std::string& name, hwav& wave, TNotes* notes, HSpectralMatrix* display)
{
    // The detection lives on this stack frame, which blocks in takeOperation, so the task's
    // pointer to it stays valid for the whole run.
    TAutoTune tune(wave, notes, display);
    const TInfoHook saved = __sendinfo;
    __sendinfo = nullptr;
    TAutoTuneTask task(&tune);
    task.title = LLL("Processing...", 943);
    task.description = name;
    task.comment = LLL("Getting Tuning Info", 10363);
    task.additionalInfo = LLL("Play with <a href=\"chm:settingrecognitionparameters\">Recognition Settings</a> to get "
                              "better results",
                              20000);
    try {
        TLongOperator::takeOperation(&task);
    } catch (...) {
        __sendinfo = saved;
        throw;
    }
    __sendinfo = saved;
    return task.result;
}
