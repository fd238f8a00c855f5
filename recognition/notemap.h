// SPDX-License-Identifier: GPL-3.0-or-later
// Note maps: a per-frame, per-key level grid of the 84 keys C1..B7 with a
// mark per cell, turned into notes by following peaks through time.
//
// Levels are level units; a blank cell holds -32000 (kBlank). After
// normalisation the map's largest level is 0 and nothing lies below -6000.
// Times of notes are samples at 22050 Hz from the selection begin; frame f
// starts at f x frame length.
//
// One map serves one export on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/notes.h"

class HSpectralBar;
class HSpectralMatrix;
class halgdat;

// Note-following thresholds, level units.
extern const std::int32_t mpchoose;       // -1600 below the frame maximum
extern const std::int32_t mpabschoose;    // -4000: the lowest candidate threshold
extern const std::int32_t mpcutright;     // -2500 below the running maximum ends a note
extern const std::int32_t mpcutrightmin;  // -3000 below the frame energy ends a note
extern const std::int32_t mpcutrightslp;  // 1500 over the running minimum: a new attack
extern const std::int32_t mpcutleft;      // -1500 below the maximum stops the backward scan
extern const std::int32_t mpcutleftmin;   // -2000 below the frame energy stops it

// One frame.
class hnmap
{
public:
    static constexpr int kKeys = 84;
    static constexpr short kBlank = -32000;

    hnmap();
    // Levels := blank.
    void clearg();
    // Maximum key, energy, reserved and mean := 0.
    void clearbuff();
    // The first 84 levels of the bar; marks and the rest zeroed.
    void copyhguess(const HSpectralBar& bar);
    // maxKey := the first key holding the largest level; returned.
    std::int64_t findmax();

    short levels[kKeys];
    // 0 free; 0x400 covered by a candidate; 0x100 + velocity covered by an
    // accepted note; 0x200 added in a note's first frame.
    short marks[kKeys];
    std::int64_t maxKey = 0;
    float energy = 0;    // 500 ln of the summed intensity
    float reserved = 0;
    float mean = 0;      // mean of the 84 levels
};

class hfnmap
{
public:
    // Maxima := 0.
    void clearbuff();
    // n blank frames.
    void setitems(int n);
    // Per frame: maximum key, energy, mean; the map's maxima over them.
    void findabsmax();
    // Levels relative to the map maximum, at least -6000; energies and means
    // shifted alike; the map maximum becomes 0.
    void normalize();
    // Inserts the note (created notes document when there is none), sets its
    // working mark and marks its cells.
    TNote* addmark(long long begin, long long end, int key, long level, int program, int track, int channel);
    // Marks frames trunc(begin / L) .. + trunc((end - begin) / L) - 1 of the
    // note's key (0x400 for a marked note, else 0x100 + velocity) and adds
    // 0x200 in its first frame. Cells outside the map are left alone.
    void showMarkerOnMap(const TSimpleNote& note);

    std::shared_ptr<TNotes> notes;
    std::vector<hnmap> frames;
    double frameLength = 1.0;  // samples
    std::int64_t mapMaximum = 0;
    float maxEnergy = 0;
    float maxMean = 0;
};

class eHfnmap : public hfnmap
{
public:
    // One frame per matrix frame with its 84 levels (start key 0, 1 bin);
    // takes the matrix's frame length.
    void copyhfguess(const HSpectralMatrix& matrix);
    // Sharpening (Pitch.Method 2 and 4), equalizer, bass shift, a new notes
    // document from the parameters, normalisation, note extraction by
    // Notes.Method, removal of everything not accepted, optional single track.
    // A map without any level above the blank (digital silence, or every
    // key cut by the equalizer) gives no notes.
    // Throws std::runtime_error for Notes.Method 1 and std::invalid_argument
    // for other methods than 1 and 2.
    void exportmid(const halgdat& parameters);

    void freqcorrect(const halgdat& parameters);
    void shift(const halgdat& parameters);
    void exportmidpeak(const halgdat& parameters);
    void indexPeaks(const halgdat& parameters);
    void peaksToNotes(const halgdat& parameters);
    void packToOneTrack();
    void sharpenSpectraData();

    // Whether any level lies above the blank level.
    bool hasWrittenCell() const;
};
