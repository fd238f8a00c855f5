// SPDX-License-Identifier: GPL-3.0-or-later
// The general recognizer's stages, one by one, on hand-made layers and
// candidate sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "recognition/generalrecognizer.h"

namespace {

constexpr short E = TVeltrinRecognizer::kNoPeak;

// A recognizer on an unloaded wave, for running single stages.
struct Rig
{
    explicit Rig(const halgdat& p = halgdat()) : wave(22050), params(p)
    {
        rec = std::make_unique<TVeltrinRecognizer>(wave, nullptr, notes, params, features);
        rec->fillOnsetReachTable();
        rec->setupInternalParameters();
    }
    // Spectrogram layer of `frames` frames, every cell `level`; the peak and
    // onset layers empty.
    void layers(int frames, short level = -3000)
    {
        rec->layer.reInit(-1, 98, 220.5, frames, 1);
        for (auto& bar : rec->layer.frames)
            std::fill(bar.begin(), bar.end(), level);
        rec->frameCount = frames;
        rec->peakLayer.reInit(0, 98, 220.5, frames, 1);
        for (auto& bar : rec->peakLayer.frames)
            std::fill(bar.begin(), bar.end(), E);
        rec->onsetLayer.reInit(0, 98, 220.5, frames, 1);
        for (auto& bar : rec->onsetLayer.frames)
            std::fill(bar.begin(), bar.end(), 0);
    }
    // Row r of the peak layer from a pattern: '#' a peak (the spectrogram's
    // level), anything else none.
    void peaks(int r, const std::string& pattern)
    {
        layers(static_cast<int>(pattern.size()), 1000);
        for (size_t f = 0; f < pattern.size(); ++f)
            rec->peakLayer.frames[f][r] = pattern[f] == '#' ? 1000 : E;
    }
    std::string row(int r) const
    {
        std::string s;
        for (const auto& bar : rec->peakLayer.frames)
            s += bar[r] == E ? '.' : '#';
        return s;
    }
    TPeak& add(int start, int end, int pitch, int volume = 0, int absolute = 0)
    {
        TPeak p;
        p.start = start;
        p.end = end;
        p.pitch = pitch;
        p.volume = volume;
        p.absoluteVolume = absolute;
        return rec->candidates.insert(p)->second;
    }
    // (pitch, start, end) of every candidate in store order.
    std::vector<std::vector<int>> list() const
    {
        std::vector<std::vector<int>> v;
        for (const auto& e : rec->candidates)
            v.push_back({e.second.pitch, e.second.start, e.second.end});
        return v;
    }

    hwav wave;
    TNotes notes;
    TFeatures features;
    halgdat params;
    std::unique_ptr<TVeltrinRecognizer> rec;
};

halgdat withVeltrin(int s, int h, int v)
{
    halgdat p;
    p.Pitch_Veltrin_Sensitivity = s;
    p.Pitch_Veltrin_HarmonicsFiltering = h;
    p.Pitch_Veltrin_VibratoSuppression = v;
    return p;
}

TEST(VeltrinStages, InternalParameters)
{
    Rig rig;
    const TNoteDetectorParameters& d = DetectorParameters;
    EXPECT_EQ(d.absoluteOffset, -6140);
    EXPECT_EQ(d.relativeOffset, -4528);
    EXPECT_DOUBLE_EQ(d.overtoneThreshold, 0.2);
    EXPECT_DOUBLE_EQ(d.harmonicThreshold, 0.45);
    EXPECT_EQ(d.reonsetThreshold, 600.0);
    EXPECT_DOUBLE_EQ(d.gapBridge, 0.038);
    EXPECT_EQ(d.minimumRun, 0.031);
    EXPECT_EQ(d.tailOverlap, 0.031);

    Rig quiet(withVeltrin(100, 0, 50));
    EXPECT_EQ(DetectorParameters.overtoneThreshold, 0.0);  // exactly: the overtone rule removes nothing
    EXPECT_EQ(DetectorParameters.gapBridge, 0.031);
    EXPECT_DOUBLE_EQ(DetectorParameters.harmonicThreshold, 1.05);
    EXPECT_EQ(DetectorParameters.absoluteOffset, static_cast<int>((-20 - 100 / 1.5) * 115.129));

    // The onset reach table: 32.7 * 2^((r + 98) / 12).
    EXPECT_DOUBLE_EQ(OnsetReachTable[0], 32.7 * std::pow(2.0, 98 / 12.0));
    EXPECT_DOUBLE_EQ(OnsetReachTable[97], 32.7 * std::pow(2.0, 195 / 12.0));
}

TEST(VeltrinStages, FrameLevelsSumTheRowIntensities)
{
    Rig rig;
    rig.layers(2, -5756);
    rig.rec->layer.frames[1][40] = 1000;
    rig.rec->layer.frames[1][52] = 1000;
    rig.rec->computeFrameLevels();
    ASSERT_EQ(rig.rec->frameLevels.size(), 2u);
    EXPECT_EQ(rig.rec->frameLevels[0],
              static_cast<int>(500 * std::log(98 * std::exp(-5756 / 500.0) + 0.00001)));
    EXPECT_EQ(rig.rec->frameLevels[1], static_cast<int>(500 * std::log(2 * std::exp(2.0) + 96 * std::exp(-5756 / 500.0) + 0.00001)));
}

TEST(VeltrinStages, PeakLayer)
{
    Rig rig;
    rig.layers(6, -3000);
    auto& L = rig.rec->layer.frames;
    for (int f = 0; f < 6; ++f) {
        L[f][40] = L[f][41] = 2000;  // a plateau of two rows
        L[f][0] = L[f][97] = 3000;   // the edge rows
        L[f][70] = 500;              // a lone peak
    }
    L[2][70] = -4000;  // below the absolute threshold (3000 - 6140)
    rig.rec->computeFrameLevels();
    rig.rec->createPeakLayer();
    EXPECT_EQ(rig.rec->spectrogramMaximum, 3000);
    EXPECT_EQ(rig.rec->absoluteThreshold, 3000 - 6140);
    for (int r : {40, 41})
        EXPECT_EQ(rig.row(r), ".####.") << r;
    EXPECT_EQ(rig.row(70), ".#.##.");
    EXPECT_EQ(rig.row(0), "......");
    EXPECT_EQ(rig.row(97), "......");
    EXPECT_EQ(rig.row(55), "......");  // flat ground lies below the frame level's threshold
    EXPECT_EQ(rig.rec->peakLayer.frames[1][40], 2000);
}

// Digital silence: every cell at the floor. Without the floor rule every row
// would be a plateau peak passing thresholds relative to the silent maximum.
TEST(VeltrinStages, FloorCellsAreNeverPeaks)
{
    Rig rig;
    rig.layers(8, -5756);
    rig.rec->computeFrameLevels();
    rig.rec->createPeakLayer();
    for (int r = 0; r < 98; ++r)
        ASSERT_EQ(rig.row(r), "........") << r;

    // One cell just above the floor is judged as before.
    rig.rec->layer.frames[3][50] = -5755;
    rig.rec->computeFrameLevels();
    rig.rec->createPeakLayer();
    EXPECT_EQ(rig.row(50), "...#....");
    EXPECT_EQ(rig.row(49), "........");
}

TEST(VeltrinStages, OnsetLayer)
{
    Rig rig;
    rig.layers(3, -3000);
    auto& L = rig.rec->layer.frames;
    L[1][40] = -2000;  // rise 1000 -> 600
    L[1][41] = -2500;  // rise 500 -> 300
    L[1][39] = -3101;  // fall 101 -> -60 (toward zero)
    L[1][0] = -2000;   // edge row: keeps its own rise only
    L[1][1] = -2000;
    L[2][40] = -2000;  // no rise
    rig.rec->getDiffTimeLayer();
    const auto& O = rig.rec->onsetLayer.frames;
    for (int r = 0; r < 98; ++r)
        ASSERT_EQ(O[0][r], 0);
    EXPECT_EQ(O[1][40], 600 + 300);
    EXPECT_EQ(O[1][41], 300 + 600);
    EXPECT_EQ(O[1][39], -60);
    EXPECT_EQ(O[1][0], 600);
    EXPECT_EQ(O[1][1], 600 + 600);
    EXPECT_EQ(O[2][40], 0);
    EXPECT_EQ(O[2][41], -300);  // back down from -2500 to -3000
}

TEST(VeltrinStages, ShortRunsAndGaps)
{
    struct Case { int vibrato; bool fill; const char* in; const char* out; };
    const Case cases[] = {
        {60, false, "....###....", "..........."},    // 3 frames: dropped
        {60, false, "....####...", "....####..."},    // 4 frames: kept
        {60, true, "...##.##....", "...#####...."},   // gap of 1 bridged
        {60, true, "...##..##...", "...######..."},   // gap of 2 bridged
        {60, true, "..##...##...", "............"},   // gap of 3 not: both halves too short
        {60, false, "...##.##....", "............"},  // without bridging both halves go
        {60, true, "...####.....", "...####....."},
        {50, true, "..##..##....", "..######...."},   // 0.031 s still bridges 2
        {100, true, "...##.....##....", "...#########...."},  // gap of 5 bridged at 0.066 s
        {100, true, ".####......####.", ".####......####."},  // gap of 6 not
        {60, false, "###.........", "###........."},  // reaching frame 0: the walk stops there
    };
    for (const Case& c : cases) {
        Rig rig(withVeltrin(50, 60, c.vibrato));
        rig.peaks(30, c.in);
        rig.rec->filterShortPeaks(c.fill);
        EXPECT_EQ(rig.row(30), c.out) << c.in << " fill=" << c.fill << " v=" << c.vibrato;
    }
    // Bridged frames take the spectrogram's level.
    Rig rig;
    rig.peaks(30, "...##.##....");
    rig.rec->layer.frames[5][30] = 777;
    rig.rec->filterShortPeaks(true);
    EXPECT_EQ(rig.rec->peakLayer.frames[5][30], 777);
}

TEST(VeltrinStages, OnsetMoveLooksBackOneFrameInLowRowsOnly)
{
    struct Case { int row; short before2, before1, first; const char* out; };
    const Case cases[] = {
        {10, 300, 200, 100, "....####.."},  // low row: frames f and f-1 examined
        {10, 50, 200, 100, ".....###.."},
        {10, 100, 100, 100, "......##.."},  // equal rises do not move it
        {60, 300, 200, 100, ".....###.."},  // high row: frame f only
        {60, 300, 50, 100, "......##.."},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.peaks(c.row, "......##..");
        rig.rec->onsetLayer.frames[4][c.row] = c.before2;
        rig.rec->onsetLayer.frames[5][c.row] = c.before1;
        rig.rec->onsetLayer.frames[6][c.row] = c.first;
        rig.rec->moveOnsets();
        EXPECT_EQ(rig.row(c.row), c.out) << "row " << c.row << " rises " << c.before2 << "," << c.before1;
    }
}

TEST(VeltrinStages, ReOnsetSplitsARun)
{
    Rig rig;
    rig.peaks(40, "..##########..");
    rig.rec->onsetLayer.frames[8][40] = 601;   // above 600: split before frame 8
    rig.rec->onsetLayer.frames[11][40] = 600;  // not above: no split
    rig.rec->onsetLayer.frames[2][40] = 5000;  // the run's own first frame never splits
    rig.rec->disjointPeaks();
    EXPECT_EQ(rig.row(40), "..#####.####..");
}

TEST(VeltrinStages, RunsBecomeCandidates)
{
    Rig rig;
    rig.layers(12);
    auto& P = rig.rec->peakLayer.frames;
    for (int f = 3; f <= 8; ++f)
        P[f][40] = static_cast<short>(100 * f);  // volume: the largest, 800
    for (int f = 3; f <= 5; ++f)
        P[f][50] = 10;
    for (int f = 0; f <= 4; ++f)
        P[f][60] = 999;  // reaches frame 0: no candidate
    rig.rec->createPeaks();
    // Same start: entered by last frame, so row 50 (ends at 5) comes first.
    EXPECT_EQ(rig.list(), (std::vector<std::vector<int>>{{50, 661, 1323}, {40, 661, 1984}}));
    const TPeak& p = std::prev(rig.rec->candidates.end())->second;
    EXPECT_EQ(p.volume, 800);
    EXPECT_EQ(p.voice, 0);
    EXPECT_EQ(p.harmonicScore, 0.0);
}

TEST(VeltrinStages, HarmonicFilter)
{
    // Sensitivity 100 switches the overtone rule off, isolating the harmonic score.
    struct Case { int dPitch; int below, above; int start, end; bool kept; const char* what; };
    const int s = 2 * 22050 + 1000;
    const Case cases[] = {
        {12, 0, -100, s, s + 5000, false, "octave below, louder: score 1"},
        {12, 0, 0, s, s + 5000, true, "equal volumes are not harmonics"},
        {12, -100, 0, s, s + 5000, true, "the upper one is louder"},
        {19, 0, -100, s, s + 5000, false, "twelfth: 0.7"},
        {24, 0, -100, s, s + 5000, false, "two octaves: 0.5"},
        {28, 0, -100, s, s + 5000, true, "two octaves and a third: 0.31"},
        {28, 0, -100, 19845, 26460, false, "0.31 counted twice across a second boundary"},
        {7, 0, -100, s, s + 5000, true, "a fifth is no harmonic"},
    };
    for (const Case& c : cases) {
        Rig rig(withVeltrin(100, 60, 60));
        rig.add(c.start, c.end, 30, c.below);
        rig.add(c.start, c.end, 30 + c.dPitch, c.above);
        rig.rec->filterHarmonics();
        EXPECT_EQ(rig.rec->candidates.size(), c.kept ? 2u : 1u) << c.what;
        EXPECT_EQ(rig.rec->candidates.begin()->second.pitch, 30) << c.what;
    }
    // Partial cover: 40 % of the upper note under a louder octave stays, 50 % goes.
    for (int covered : {40, 50}) {
        Rig rig(withVeltrin(100, 60, 60));
        rig.add(s, s + 10000, 52, -100);
        rig.add(s + 10000 - covered * 100, s + 10000, 40, 0);
        rig.rec->filterHarmonics();
        EXPECT_EQ(rig.rec->candidates.size(), covered == 40 ? 2u : 1u) << covered;
    }
}

TEST(VeltrinStages, OvertoneSupport)
{
    const int s = 22050 * 3 + 100;
    struct Case { int dPitch; int cover; bool kept; };
    const Case cases[] = {
        {19, 25, true}, {24, 25, true}, {19, 15, false}, {12, 100, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        Rig rig;  // sensitivity 50: threshold 0.2
        rig.add(s, s + 10000, 30, 0);
        if (c.cover > 0) {
            // The companion is quieter and has companions of its own.
            rig.add(s, s + c.cover * 100, 30 + c.dPitch, -500);
        }
        rig.rec->filterHarmonics();
        bool found = false;
        for (const auto& e : rig.rec->candidates)
            found = found || e.second.pitch == 30;
        EXPECT_EQ(found, c.kept) << "+" << c.dPitch << " " << c.cover << "%";
    }
    // Sensitivity 100: a lone candidate survives.
    Rig rig(withVeltrin(100, 60, 60));
    rig.add(s, s + 10000, 30, 0);
    rig.rec->filterHarmonics();
    EXPECT_EQ(rig.rec->candidates.size(), 1u);
}

TEST(VeltrinStages, EqualizerAndAbsoluteVolume)
{
    for (int range : {0, 8, -15}) {
        halgdat p;
        p.Notes_VelocityRange = range;
        Rig rig(p);
        rig.rec->equalizerGains.fill(0);
        rig.rec->equalizerGains[39] = -1000;  // key 39 = row 40
        rig.add(0, 100, 40, 0);
        rig.add(0, 100, 41, -500);
        rig.rec->applyEqualizerAndSetAbsoluteVolume();
        const double factor = std::exp(range * 0.125);
        auto it = rig.rec->candidates.begin();
        EXPECT_EQ(it->second.absoluteVolume, static_cast<int>(-1000 * factor)) << range;
        ++it;
        EXPECT_EQ(it->second.absoluteVolume, static_cast<int>(-500 * factor)) << range;
    }
    // The equalizer's gains: 1000 ln(c/1000 + 1e-5) for the 84 keys, 0 above.
    halgdat p;
    p.Equalizer.pitchCoefficients[10] = 0;
    p.Equalizer.pitchCoefficients[20] = 500;
    p.Equalizer.updateFrequencyArray();
    Rig rig(p);
    rig.rec->computeEqualizerGains();
    EXPECT_EQ(rig.rec->equalizerGains[10], -11512);
    EXPECT_EQ(rig.rec->equalizerGains[20], static_cast<int>(1000 * std::log(0.5 + 0.00001)));
    EXPECT_EQ(rig.rec->equalizerGains[0], 0);
    EXPECT_EQ(rig.rec->equalizerGains[90], 0);
}

TEST(VeltrinStages, TailTrimming)
{
    {
        Rig rig;
        rig.add(0, 10000, 40);
        rig.add(9500, 20000, 50);  // begins 500 before the end: cut
        rig.add(5000, 20000, 60);  // long overlap: untouched
        rig.rec->removeExtraIntersections();
        EXPECT_EQ(rig.list(), (std::vector<std::vector<int>>{{40, 0, 9499}, {60, 5000, 20000}, {50, 9500, 20000}}));
    }
    {
        Rig rig;
        rig.add(0, 10000, 40);
        rig.add(9300, 20000, 50);  // 700 before the end: untouched
        rig.rec->removeExtraIntersections();
        EXPECT_EQ(rig.list()[0], (std::vector<int>{40, 0, 10000}));
    }
    {
        // Cut again by every later onset: ends one sample before the last.
        Rig rig;
        rig.add(0, 10000, 40);
        rig.add(9500, 20000, 50);
        rig.add(9800, 20000, 55);
        rig.rec->removeExtraIntersections();
        EXPECT_EQ(rig.list()[0], (std::vector<int>{40, 0, 9799}));
    }
    {
        // A cut candidate moves behind the others of its start, which the
        // scan then passes over: B keeps its tail under C.
        Rig rig;
        rig.add(1000, 10000, 40);  // A
        rig.add(1000, 5000, 41);   // B
        rig.add(4600, 8000, 60);   // C: 400 before B's end
        rig.add(9500, 12000, 70);  // D: 500 before A's end
        rig.rec->removeExtraIntersections();
        EXPECT_EQ(rig.list(), (std::vector<std::vector<int>>{
                                  {41, 1000, 5000}, {40, 1000, 9499}, {60, 4600, 8000}, {70, 9500, 12000}}));
    }
}

TEST(VeltrinStages, MinimumDuration)
{
    halgdat p;
    p.Notes_MinDuration = 40;  // 882 samples
    Rig rig(p);
    rig.add(0, 881, 40);
    rig.add(0, 882, 41);
    rig.add(100, 100, 42);
    rig.rec->applyMinimalNoteDuration();
    EXPECT_EQ(rig.list(), (std::vector<std::vector<int>>{{41, 0, 882}}));
}

TEST(VeltrinStages, VoicesAndNotes)
{
    struct Case { int polyphony; int singleTrack; int minVelocity; std::vector<std::vector<int>> notes; };
    // Candidates: three overlapping (absolute -20, 0, -10), one later alone
    // (-10), one overlapping the first three but very quiet (-2000: velocity 40).
    // Notes as {key, track, level}.
    const Case cases[] = {
        {6, 0, 15, {{39, 3, -20}, {40, 1, 0}, {41, 2, -10}, {42, 1, -10}, {43, 4, -2000}}},
        {1, 0, 15, {{40, 1, 0}, {42, 1, -10}}},
        {6, 1, 15, {{39, 1, -20}, {40, 1, 0}, {41, 1, -10}, {42, 1, -10}, {43, 1, -2000}}},
        {6, 0, 40, {{39, 3, -20}, {40, 1, 0}, {41, 2, -10}, {42, 1, -10}}},  // velocity must exceed it
        {6, 0, 39, {{39, 3, -20}, {40, 1, 0}, {41, 2, -10}, {42, 1, -10}, {43, 4, -2000}}},
    };
    for (const Case& c : cases) {
        halgdat p;
        p.Notes_Peak_Polyphony = c.polyphony;
        p.Notes_SingleTrack = c.singleTrack;
        p.Notes_MinVelocity = c.minVelocity;
        p.Notes_MusicPatch = 33;
        Rig rig(p);
        rig.add(1000, 9000, 40, 0, -20);
        rig.add(2000, 9000, 41, 0, 0);
        rig.add(3000, 9000, 42, 0, -10);
        rig.add(20000, 29000, 43, 0, -10);
        rig.add(3000, 4000, 44, 0, -2000);
        rig.rec->applyPolyphony();
        rig.rec->convertPeaksToNotes();
        TNoteArray all;
        rig.notes.getAllNotes(all);
        std::vector<std::vector<int>> got;
        for (TNote* n : all) {
            got.push_back({n->key, n->getTrack(), static_cast<int>(n->level)});
            EXPECT_EQ(n->program, 33);
            EXPECT_EQ(n->channel, 1);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.notes) << "polyphony " << c.polyphony << " single " << c.singleTrack;
    }
    // Equal absolute volumes keep store order: the earlier start gets voice 1.
    Rig rig;
    rig.add(0, 5000, 40, 0, -5);
    rig.add(100, 5000, 30, 0, -5);
    rig.rec->applyPolyphony();
    auto it = rig.rec->candidates.begin();
    EXPECT_EQ(it->second.voice, 1);
    EXPECT_EQ(std::next(it)->second.voice, 2);
}

}  // namespace
