// SPDX-License-Identifier: GPL-3.0-or-later
// The second half of the general recognizer: runs of peaks become note
// candidates, which are filtered, trimmed, given voices and turned into notes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/progress.h"
#include "model/notes.h"
#include "recognition/generalrecognizer.h"

// For each inner row, finds frames where a peak run ends and walks back to the start of that run.
// f stops at frameCount-2, so a run still going at the last frame yields no candidate. Example:
// peaks in frames 5..7 give start 1102 and end 1764, with the loudest frame's value as the volume.
void TVeltrinRecognizer::createPeaks()
{
    candidates.clear();
    for (int f = 0; f <= frameCount - 2; ++f) {
        for (int r = 1; r <= kRows - 2; ++r) {
            if (peakLayer.frames[f][r] == kNoPeak || peakLayer.frames[f + 1][r] != kNoPeak) continue;
            int m = f;
            while (m > 0 && peakLayer.frames[m - 1][r] != kNoPeak)
                --m;
            // A run reaching frame 0 may have begun before the selection.
            if (m == 0) continue;
            TPeak p;
            p.start = static_cast<std::int32_t>(m * 220.5);
            p.end = static_cast<std::int32_t>(220.5 * (f + 1));
            p.pitch = r;
            p.volume = kNoPeak;
            for (int k = m; k <= f; ++k)
                p.volume = std::max<int>(p.volume, peakLayer.frames[k][r]);
            candidates.insert(p);
        }
    }
}

// Sums, as fractions of the candidate's own length, the time it overlaps candidates 19 or 24 rows
// higher into overtoneSupport. It also sums the overlap with louder candidates 12, 19, 24 or 28
// rows lower into harmonicScore, with the weights below. A louder candidate an octave lower that
// covers half the length adds 0.5. The candidate itself has d 0 and adds nothing.
void TVeltrinRecognizer::filterHarmonics()
{
    const float total = static_cast<float>(candidates.size());
    std::vector<TPeak> around;
    int n = 0;
    for (auto it = candidates.begin(); it != candidates.end(); ++it, ++n) {
        TPeak& p = it->second;
        candidates.collectIntersectedPeaks(around, p.start, p.end);
        const double length = static_cast<double>(p.end - p.start);
        for (const TPeak& q : around) {
            const int d = p.pitch - q.pitch;
            const double overlap = static_cast<double>(std::min(p.end, q.end) - std::max(p.start, q.start));
            if (d == -19 || d == -24) p.overtoneSupport += overlap / length;
            if (q.volume > p.volume) {
                double weight = 0.0;
                bool harmonic = true;
                switch (d) {
                case 12: weight = 1.0; break;
                case 19: weight = 0.7; break;
                case 24: weight = 0.5; break;
                case 28: weight = 0.31; break;
                default: harmonic = false; break;
                }
                if (harmonic) p.harmonicScore += overlap * weight / length;
            }
        }
        ProgressMeter::setLocalProgress(static_cast<float>(n) / total);
    }
    // Candidates with too little overtone support or too high a harmonic score are removed.
    for (auto it = candidates.begin(); it != candidates.end();) {
        const TPeak& p = it->second;
        if (p.overtoneSupport < DetectorParameters.overtoneThreshold ||
            p.harmonicScore > DetectorParameters.harmonicThreshold)
            it = candidates.erase(it);
        else
            ++it;
    }
}

void TVeltrinRecognizer::applyEqualizerAndSetAbsoluteVolume()
{
    // The volume relative to the loudest candidate (zero or below) plus the equalizer gain of the
    // candidate's pitch is scaled by exp(range / 8). A range of 8 gives a factor of about 2.72.
    const int maximum = candidates.findMaxVolume();
    const double factor = std::exp(mParameters.Notes_VelocityRange.value * 0.125);
    for (auto& e : candidates) {
        TPeak& p = e.second;
        const std::int32_t sum = p.volume - maximum + equalizerGains[p.pitch - 1];
        p.absoluteVolume = static_cast<std::int32_t>(sum * factor);
    }
}

void TVeltrinRecognizer::removeExtraIntersections()
{
    // tailOverlap is in seconds, so 0.05 gives 1102 samples.
    const int tailSamples = static_cast<int>(DetectorParameters.tailOverlap * 22050);
    std::vector<TPeak> around;
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        candidates.collectIntersectedPeaks(around, it->second.start, it->second.end);
        for (const TPeak& q : around) {
            // The reference is read again for each q because replace moves it onto the cut copy.
            const TPeak& p = it->second;
            if (q.start > p.start && p.end - q.start < tailSamples) {
                TPeak cut = p;
                // When a later-starting candidate begins less than tailSamples before this one
                // ends, this candidate is cut to end just before the later one starts.
                cut.end = q.start - 1;
                // A cut candidate moves behind the others of its start, which
                // this scan then passes over.
                it = candidates.replace(it, cut);
            }
        }
    }
}

void TVeltrinRecognizer::applyMinimalNoteDuration()
{
    // The minimum duration is converted from milliseconds to samples in 64-bit arithmetic, so 50
    // ms gives 1102 samples.
    const std::int64_t minimum = static_cast<std::int64_t>(mParameters.Notes_MinDuration.value) * 22050 / 1000;
    for (auto it = candidates.begin(); it != candidates.end();) {
        if (static_cast<std::int64_t>(it->second.end) - it->second.start < minimum)
            it = candidates.erase(it);
        else
            ++it;
    }
}

void TVeltrinRecognizer::applyPolyphony()
{
    // Loudest first; equal absolute volumes keep store order (the index).
    std::vector<std::pair<TPeak, size_t>> all;
    all.reserve(candidates.size());
    for (const auto& e : candidates)
        all.emplace_back(e.second, all.size());
    candidates.clear();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        if (a.first.absoluteVolume != b.first.absoluteVolume) return a.first.absoluteVolume > b.first.absoluteVolume;
        return a.second < b.second;
    });
    std::vector<TPeak> around;
    std::vector<bool> taken;
    for (auto& entry : all) {
        TPeak& p = entry.first;
        candidates.collectIntersectedPeaks(around, p.start, p.end);
        // taken is indexed directly by voice, so slot 0 goes unused.
        taken.assign(kMaxVoices + 1, false);
        for (const TPeak& q : around)
            if (q.voice >= 1 && q.voice <= kMaxVoices) taken[q.voice] = true;
        p.voice = 0;
        // Louder candidates are inserted first, so each candidate takes the lowest voice that no
        // overlapping, louder candidate already holds.
        for (int v = 1; v <= kMaxVoices; ++v) {
            if (!taken[v]) {
                p.voice = v;
                break;
            }
        }
        candidates.insert(p);
    }
}

// Each surviving candidate becomes a note one key below its pitch row. It goes on track 1 in
// single-track mode and otherwise on the track numbered by its voice; voices above the polyphony
// setting are dropped.
void TVeltrinRecognizer::convertPeaksToNotes()
{
    const int minVelocity = mParameters.Notes_MinVelocity.value;
    const int polyphony = mParameters.Notes_Peak_Polyphony.value;
    const bool singleTrack = mParameters.Notes_SingleTrack.value == 1;
    const auto program = static_cast<unsigned char>(mParameters.Notes_MusicPatch.value);
    for (const auto& e : candidates) {
        const TPeak& p = e.second;
        // Voice 0: all voices were taken; such a candidate yields no note.
        if (Recognition::velocityOfLevel(p.absoluteVolume) <= minVelocity || p.voice < 1 || p.voice > polyphony)
            continue;
        mNotes.InsertNote(p.start, p.end, static_cast<unsigned char>(p.pitch - 1), p.absoluteVolume, program,
                          static_cast<unsigned char>(singleTrack ? 1 : p.voice), 1);
    }
}
