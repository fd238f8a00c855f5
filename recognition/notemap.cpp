// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/notemap.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/algdat.h"
#include "model/midiwriter.h"
#include "model/spectralmatrix.h"
#include "recognition/notesf.h"
#include "recognition/peaks.h"

// Defined with the header's extern declarations in view, so these constants have external linkage;
// the header gives what each threshold means.
const std::int32_t mpchoose = -1600;
const std::int32_t mpabschoose = -4000;
const std::int32_t mpcutright = -2500;
const std::int32_t mpcutrightmin = -3000;
const std::int32_t mpcutrightslp = 1500;
const std::int32_t mpcutleft = -1500;
const std::int32_t mpcutleftmin = -2000;

namespace {

constexpr short kFloor = -6000;  // normalised floor, and the bass shift's fill (raw scale)

short clampLevel(long long v)
{
    // Keeps a level plus a gain inside [-32000, 32767] so it fits a short; the lower bound is the
    // blank level, so a blank cell lowered by a negative gain stays blank, e.g. -32000 - 500 gives
    // -32000.
    return static_cast<short>(std::min<long long>(std::max<long long>(v, -32000), 32767));
}

}  // namespace

// --- hnmap ------------------------------------------------------------------

hnmap::hnmap()
{
    clearg();
    std::fill(std::begin(marks), std::end(marks), short(0));
}

void hnmap::clearg()
{
    std::fill(std::begin(levels), std::end(levels), kBlank);
}

void hnmap::clearbuff()
{
    maxKey = 0;
    energy = 0;
    reserved = 0;
    mean = 0;
}

void hnmap::copyhguess(const HSpectralBar& bar)
{
    // Keys the bar does not reach stay blank, and bar entries past key 83 are ignored.
    for (int k = 0; k < kKeys; ++k) levels[k] = k < static_cast<int>(bar.size()) ? bar[static_cast<size_t>(k)] : kBlank;
    std::fill(std::begin(marks), std::end(marks), short(0));
    clearbuff();
}

std::int64_t hnmap::findmax()
{
    int best = 0;
    // Strict comparison keeps the lowest key among equal maxima; an all-blank frame gives key 0.
    for (int k = 1; k < kKeys; ++k)
        if (levels[k] > levels[best]) best = k;
    maxKey = best;
    return maxKey;
}

// --- hfnmap -----------------------------------------------------------------

void hfnmap::clearbuff()
{
    mapMaximum = 0;
    maxEnergy = 0;
    maxMean = 0;
}

void hfnmap::setitems(int n)
{
    frames.assign(static_cast<size_t>(std::max(n, 0)), hnmap());
}

void hfnmap::findabsmax()
{
    // Start below any value a frame can produce, so the first frame sets all three maxima; with no
    // frames they keep these values.
    mapMaximum = -32000;
    maxEnergy = -10000.0f;
    maxMean = -1e15f;
    for (hnmap& fr : frames) {
        fr.findmax();
        float sum = 0.0f;
        int levelSum = 0;
        for (int k = 0; k < hnmap::kKeys; ++k) {
            // exp(2 level / 1000) is exp(level / 500), the intensity of a level, so energy is the
            // level of the summed intensities: one key at 0 with the rest blank gives energy about
            // 0, two keys at 0 give about 347.
            sum += static_cast<float>(std::exp(2.0 * fr.levels[k] / 1000.0));
            levelSum += fr.levels[k];
        }
        fr.energy = 500.0f * std::log(sum);
        fr.reserved = 0;
        // Blank cells count at -32000, so a mostly blank frame has a very low mean.
        fr.mean = static_cast<float>(levelSum) / 84.0f;
        mapMaximum = std::max<std::int64_t>(mapMaximum, fr.levels[fr.maxKey]);
        maxEnergy = std::max(maxEnergy, fr.energy);
        maxMean = std::max(maxMean, fr.mean);
    }
}

void hfnmap::normalize()
{
    findabsmax();
    for (hnmap& fr : frames) {
        for (int k = 0; k < hnmap::kKeys; ++k)
            fr.levels[k] = static_cast<short>(std::max<long long>(fr.levels[k] - mapMaximum, kFloor));
        // Energies and means are shifted but not floored, so they keep their relation to the
        // levels that exportmidpeak compares against them.
        fr.energy -= static_cast<float>(mapMaximum);
        fr.mean -= static_cast<float>(mapMaximum);
    }
    mapMaximum = 0;
}

TNote* hfnmap::addmark(long long begin, long long end, int key, long level, int program, int track, int channel)
{
    // The document is created on first use, so a map that never had one can still take marks.
    if (!notes) notes = std::make_shared<TNotes>();
    // Key, program, track and channel are narrowed to unsigned char; exportmidpeak passes 255 for
    // track and channel until indexPeaks assigns them.
    TNote* note = notes->InsertNote(begin, end, static_cast<unsigned char>(key), level,
                                    static_cast<unsigned char>(program), static_cast<unsigned char>(track),
                                    static_cast<unsigned char>(channel));
    // Makes showMarkerOnMap write 0x400 for this note; exportmid deletes the note unless
    // peaksToNotes clears the mark.
    note->flags |= NoteFlags::Mark1;
    showMarkerOnMap(*note);
    return note;
}

void hfnmap::showMarkerOnMap(const TSimpleNote& note)
{
    // Both are truncated frame counts: with frameLength 220.5, begin 441 and end 1323 give b = 2
    // and e = 4, so frames 2..5 are marked and frame 2 of a marked note ends at 0x400 + 0x200 =
    // 0x600.
    const long long b = static_cast<long long>(note.GetBeginTime() / frameLength);
    const long long e = static_cast<long long>((note.GetEndTime() - note.GetBeginTime()) / frameLength);
    const int key = note.key;
    if (key >= hnmap::kKeys || b < 0) return;
    const long long count = static_cast<long long>(frames.size());
    // Velocity is at most 127, so 0x100 + velocity stays below 0x200 and the three kinds of mark
    // stay distinguishable.
    const short mark = (note.flags & (NoteFlags::Mark1 | NoteFlags::Mark2))
                           ? short(0x400)
                           : static_cast<short>(0x100 + Recognition::velocityOfLevel(static_cast<int>(note.level)));
    for (long long f = b; f < b + e && f < count; ++f) frames[static_cast<size_t>(f)].marks[key] = mark;
    // Runs even when e is 0, adding 0x200 to whatever the first frame already held.
    if (b < count) frames[static_cast<size_t>(b)].marks[key] = static_cast<short>(frames[static_cast<size_t>(b)].marks[key] + 0x200);
}

// --- eHfnmap ----------------------------------------------------------------

void eHfnmap::copyhfguess(const HSpectralMatrix& matrix)
{
    // Set before the frames so showMarkerOnMap and the later passes convert times with the
    // matrix's frame length; setitems discards any previous frames.
    frameLength = matrix.frameLength;
    setitems(static_cast<int>(matrix.frames.size()));
    for (size_t f = 0; f < matrix.frames.size(); ++f) frames[f].copyhguess(matrix.frames[f]);
}

bool eHfnmap::hasWrittenCell() const
{
    for (const hnmap& fr : frames)
        for (short v : fr.levels)
            if (v > hnmap::kBlank) return true;
    return false;
}

void eHfnmap::sharpenSpectraData()
{
    const double side = 0.09654815961675482;
    for (hnmap& fr : frames) {
        // Intensities exp(level / 500) with a zero at each end, so keys 0 and 83 have one
        // neighbour; x is a copy, so each key is sharpened against its neighbours' unsharpened
        // intensities whatever the loop order.
        double x[hnmap::kKeys + 2];
        x[0] = 0.0;
        x[hnmap::kKeys + 1] = 0.0;
        for (int k = 0; k < hnmap::kKeys; ++k) x[k + 1] = std::exp(0.002 * fr.levels[k]);
        for (int k = 0; k < hnmap::kKeys; ++k) {
            // A cell cancelled to zero comes back as 500 ln 1e-10, about -11513; the 1e-10 keeps
            // the logarithm finite.
            const double y = std::max(0.0, x[k + 1] - side * (x[k] + x[k + 2]));
            fr.levels[k] = static_cast<short>(static_cast<int>(500.0 * std::log(y + 1e-10)));
        }
    }
}

void eHfnmap::freqcorrect(const halgdat& parameters)
{
    int corrections[hnmap::kKeys];
    parameters.readfreqcorr(corrections);
    int gains[hnmap::kKeys];
    for (int k = 0; k < hnmap::kKeys; ++k)
        gains[k] = static_cast<int>(1000.0 * std::log(corrections[k] / 1000.0 + 0.00001));
    for (hnmap& fr : frames) {
        for (int k = 0; k < hnmap::kKeys; ++k) fr.levels[k] = clampLevel(static_cast<long long>(fr.levels[k]) + gains[k]);
        // The gains differ by key, so the frame's maximum key may move and is found again.
        fr.findmax();
    }
}

void eHfnmap::shift(const halgdat& parameters)
{
    // Methods 2, 3 and 5 advance each key, method 1 delays it, and any other method leaves the map
    // unchanged.
    const int method = parameters.Pitch_Method;
    const long long count = static_cast<long long>(frames.size());
    const double L = frameLength;
    if (method == 2 || method == 3 || method == 5) {
        const int item = method == 2   ? int(parameters.Pitch_Sensors_BassShift)
                         : method == 3 ? int(parameters.Pitch_AdvSensors_BassShift)
                                       : int(parameters.Pitch_Correlators_BassShift);
        const double c = item / 25.0;
        long long d[hnmap::kKeys];
        for (int k = 0; k < hnmap::kKeys; ++k)
            d[k] = static_cast<long long>(c * 22050 / (NotesF[k] * 0.25132000000000004));
        // Advance: frame i takes a later frame, so reading upwards never sees
        // a frame already rewritten.
        for (long long i = 0; i < count; ++i)
            for (int k = 0; k < hnmap::kKeys; ++k) {
                // With L = 220.5 and d[k] = 441, frame i takes frame i + 2, and that key's last
                // two frames are filled with kFloor.
                const double s = (d[k] + i * L) / L;
                frames[static_cast<size_t>(i)].levels[k] =
                    s < count ? frames[static_cast<size_t>(static_cast<long long>(s))].levels[k] : kFloor;
            }
    } else if (method == 1) {
        long long d[hnmap::kKeys];
        for (int k = 0; k < hnmap::kKeys; ++k)
            d[k] = static_cast<long long>(int(parameters.Pitch_FFT_BassShift) * 65536.0 / (200.0 * (1 << (k / 12))));
        // Delay: frame i takes an earlier frame, so go downwards.
        for (long long i = count - 1; i >= 0; --i)
            for (int k = 0; k < hnmap::kKeys; ++k) {
                const double s = (i * L - d[k]) / L;
                frames[static_cast<size_t>(i)].levels[k] =
                    s >= 0 ? frames[static_cast<size_t>(static_cast<long long>(s))].levels[k] : kFloor;
            }
    }
}

void eHfnmap::exportmid(const halgdat& parameters)
{
    const int method = parameters.Pitch_Method;
    // Sharpening works on the raw levels, before the per-key gains and the shift.
    if (method == 2 || method == 4) sharpenSpectraData();
    freqcorrect(parameters);
    // Checked before the bass shift, whose fill would count as written.
    const bool written = hasWrittenCell();
    shift(parameters);
    Notes::createNewNotes(parameters, notes);
    // After the shift, so the absolute threshold mpabschoose and the velocities, taken from levels
    // of at most 0, refer to the shifted map's largest level.
    normalize();
    switch (int(parameters.Notes_Method)) {
    case 2:
        // A map without a level would normalise to all zeros, and every key
        // would then become a note over the whole selection.
        if (written) {
            exportmidpeak(parameters);
            peaksToNotes(parameters);
        }
        break;
    case 1:
        throw std::runtime_error("Sorry, this Pitch to MIDI method is not supported any more.");
    default:
        throw std::invalid_argument("Unknown Note Determination method set");
    }
    TNoteArray all;
    // Notes still carrying a working mark were not accepted by peaksToNotes, and a track above
    // 100, such as the 255 of a candidate that found no free track, was never assigned; both are
    // deleted.
    notes->getAllNotes(all);
    for (TNote* n : all) {
        if ((n->flags & (NoteFlags::Mark1 | NoteFlags::Mark2)) || n->getTrack() > 100)
            n->Delete();
        else
            n->flags |= NoteFlags::Kept;
    }
    if (int(parameters.Notes_SingleTrack) != 0) packToOneTrack();
}

void eHfnmap::exportmidpeak(const halgdat& parameters)
{
    // Milliseconds to samples at 22050 Hz: 50 ms gives 1102.
    const long long minimum = (static_cast<long long>(int(parameters.Notes_MinDuration)) * 22050) / 1000;
    // exp(range / 8); levels are at most 0 here, so a larger range lowers velocities: with range 8
    // a peak of -200 becomes -543, velocity 103 instead of 118.
    const double factor = std::exp(int(parameters.Notes_VelocityRange) * 0.125);
    const int minVelocity = parameters.Notes_MinVelocity;
    const int program = parameters.Notes_MusicPatch;
    const double L = frameLength;
    const int count = static_cast<int>(frames.size());
    constexpr int K = hnmap::kKeys;

    std::vector<std::pair<int, int>> candidates;  // (level, key)
    for (int f = 0; f < count; ++f) {
        const hnmap& fr = frames[static_cast<size_t>(f)];
        // A candidate must exceed both 1600 below the frame maximum and -4000: a frame maximum of
        // -500 gives -2100, one of -3000 gives -4000.
        const int threshold = std::max<int>(fr.levels[fr.maxKey] + mpchoose, mpabschoose);
        candidates.clear();
        for (int k = 0; k < K; ++k) {
            const int v = fr.levels[k];
            if (v <= threshold) continue;
            // A neighbour of equal level does not exclude a key, so a flat top yields a candidate
            // for each of its keys.
            if (k > 0 && fr.levels[k - 1] > v) continue;
            if (k < K - 1 && fr.levels[k + 1] > v) continue;
            candidates.push_back({v, k});
        }
        // Ascending by level: candidates are followed from quietest to loudest, equal levels in
        // key order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });

        for (const auto& [a, k] : candidates) {
            // A note already followed on this key covers this cell, so the candidate is not
            // followed again.
            if (frames[static_cast<size_t>(f)].marks[k] != 0) continue;
            // Forwards while the level stays near its running maximum.
            int hi = a, lo = a;
            int lowFrame = f, end = f;
            bool read = false;
            int last = 0;
            for (int g = f + 1; g < count; ++g) {
                const hnmap& fg = frames[static_cast<size_t>(g)];
                const int x = fg.levels[k];
                read = true;
                last = x;
                // Example: from a = -1000 through -1200, a level of -3600 lies 2500 below the
                // running maximum, so the scan stops and end stays at the frame of -1200.
                if (x <= hi + mpcutright || x <= static_cast<int>(fg.energy) + mpcutrightmin || x >= lo + mpcutrightslp)
                    break;
                end = g;
                if (x < lo) {
                    lo = x;
                    lowFrame = g;
                }
                if (x > hi) hi = x;
            }
            // A rise over the lowest level is a new attack: the note ends at
            // that low point. Nothing read (the last frame) is no rise.
            if (read && last >= lo + mpcutrightslp) end = lowFrame;
            // Backwards up to a cell another note already covers.
            int start = f;
            for (int g = f - 1; g >= 0; --g) {
                const hnmap& fg = frames[static_cast<size_t>(g)];
                const int x = fg.levels[k];
                // Stopping at a marked cell keeps a later note from reaching back over an earlier
                // one; hi grows with what this scan finds, which raises the velocity.
                if (x <= hi + mpcutleft || x <= static_cast<int>(fg.energy) + mpcutleftmin || fg.marks[k] != 0) break;
                start = g;
                hi = std::max(hi, x);
            }
            // Frames count inclusively: with L = 220.5 and a minimum of 1102 samples, five frames
            // (1102.5) are needed.
            if ((end - start + 1) * L < minimum) continue;
            const int v = static_cast<int>(hi * factor);
            if (Recognition::velocityOfLevel(v) < minVelocity) continue;
            // Begin and end are frame starts, so the note ends where its last frame begins.
            addmark(static_cast<long long>(start * L), static_cast<long long>(end * L), k, v, program, 255, 255);
        }
    }
    indexPeaks(parameters);
}

void eHfnmap::indexPeaks(const halgdat& parameters)
{
    if (!notes) notes = std::make_shared<TNotes>();
    const long long minimum = (static_cast<long long>(int(parameters.Notes_MinDuration)) * 22050) / 1000;
    // The notes in document order (by begin), then by level, largest first.
    TNoteArray all;
    notes->getAllNotes(all);
    // The level sort below is stable, so equal levels keep their order by begin.
    all.sortByNoteBeginnings();
    std::vector<TSimpleNote> ordered;
    ordered.reserve(all.size());
    for (const TNote* n : all) {
        // Copied into plain notes because the document's notes are deleted next and the copies are
        // inserted back.
        TSimpleNote copy(n->GetBeginTime(), n->GetEndTime(), n->key, static_cast<long>(n->level), n->program,
                         n->getTrack(), n->channel);
        copy.flags = n->flags;
        ordered.push_back(copy);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TSimpleNote& a, const TSimpleNote& b) { return a.level > b.level; });
    // The document keeps its header; its notes are rebuilt from the copies.
    notes->deleteAllNotes();
    TNoteArray playing;
    for (TSimpleNote& n : ordered) {
        // Applies to every note in the document, not only the new candidates.
        if (n.GetDuration() < minimum) continue;
        // The notes already reinserted are louder, so louder notes get lower tracks; the lowest of
        // tracks 1..83 free in the segment is taken, and with all taken the note keeps its old
        // track.
        notes->GetPlayingNotesInSegment(playing, n.GetBeginTime(), n.GetEndTime());
        bool used[84] = {};
        for (const TNote* p : playing)
            if (p->getTrack() >= 1 && p->getTrack() <= 83) used[p->getTrack()] = true;
        for (int t = 1; t <= 83; ++t)
            if (!used[t]) {
                n.SetTrack(static_cast<unsigned char>(t));
                break;
            }
        // Two tracks per channel: tracks 1 and 2 give channel 1, 3 and 4 channel 2, 83 channel 42.
        n.channel = static_cast<unsigned char>((n.getTrack() + 1) / 2);
        n.flags |= NoteFlags::Mark1;
        notes->InsertNoteCopy(&n);
    }
}

void eHfnmap::peaksToNotes(const halgdat& parameters)
{
    if (int(parameters.Notes_Method) != 2) throw std::invalid_argument("Unknown Note Determination method set");
    if (!notes) return;
    const int limit = parameters.Notes_Peak_Polyphony;
    TNoteArray all;
    notes->getAllNotes(all);
    all.sortByNoteBeginnings();
    for (TNote* n : all) {
        // Tracks are given loudest first, so a limit of 4 accepts the notes on tracks 1..4; notes
        // above the limit keep their mark and exportmid deletes them.
        if (!(n->flags & NoteFlags::Mark1) || n->getTrack() > limit) continue;
        // With the mark cleared, showMarkerOnMap writes 0x100 + velocity and exportmid keeps the
        // note.
        n->flags &= ~(NoteFlags::Mark1 | NoteFlags::Mark2);
        showMarkerOnMap(*n);
    }
}

void eHfnmap::packToOneTrack()
{
    if (!notes) return;
    TNoteArray all;
    notes->getAllNotes(all);
    for (TNote* n : all) {
        n->SetTrack(1);
        n->channel = 1;
    }
}
