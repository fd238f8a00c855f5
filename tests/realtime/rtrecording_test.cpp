// SPDX-License-Identifier: GPL-3.0-or-later
// The recording output through a real recorder and a fake detector (220
// samples a frame at 22050 Hz), and the message array's sorting and
// conversions into notes.
#include "realtime/rtrecording.h"

#include "model/notes.h"
#include "tests/realtime/realtime_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>

using namespace ruvo::test;

namespace {

struct RecordingRig
{
    FakeDetector detector;
    TNoteRecorder recorder;
    TRTRecording* recording = new TRTRecording();
    RecordingRig(long long minDuration, long long minPause)
    {
        recorder.Init(&detector);
        detector.SetNoteHandler(&recorder);
        recorder.SetRunning(true);
        recorder.SetMinimalNoteDuration(minDuration);
        recorder.SetMinimalPauseDuration(minPause);
        recorder.addAutoStartListener(recording);
        detector.frame({});  // position 220: the offset is taken
        recording->Open();
    }
    // (position, status, note, velocity) of every recorded message.
    std::vector<std::array<long long, 4>> messages() const
    {
        std::vector<std::array<long long, 4>> out;
        for (const TMidiMessage& m : recording->GetRecordedArray())
            out.push_back({m.position, static_cast<long long>(m.message & 0xFF),
                           static_cast<long long>((m.message >> 8) & 0x7F),
                           static_cast<long long>((m.message >> 16) & 0x7F)});
        return out;
    }
    // Note (start, end) pairs of key 45 (MIDI 69).
    std::vector<std::pair<long long, long long>> notes() const
    {
        std::vector<std::pair<long long, long long>> out;
        long long start = -1;
        for (const auto& m : messages()) {
            if (m[1] == 0x90)
                start = m[0];
            else if (m[1] == 0x80)
                out.emplace_back(start, m[0]);
        }
        return out;
    }
};

using Pattern = std::vector<int>;  // frames: 1 = key 45 on, 0 = off

}  // namespace

// Minimal duration 3 frames (660 samples), minimal pause 2 frames (440),
// positions counted from the opening; the program change comes first.
TEST(Recording, DurationAndPauseRules)
{
    struct Case
    {
        const char* name;
        long long minPause;
        Pattern frames;
        std::vector<std::pair<long long, long long>> notes;
    } cases[] = {
        {"too short is dropped", 440, {1, 1, 1, 0, 0, 0, 0, 0}, {}},
        {"just long enough", 440, {1, 1, 1, 1, 0, 0, 0, 0, 0}, {{220, 1100}}},
        {"a short gap joins", 440, {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0}, {{220, 2420}}},
        {"a longer gap splits", 440, {1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0}, {{220, 1100}, {1760, 2640}}},
        {"no pause: one frame splits", 0, {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, {{220, 1100}, {1320, 2200}}},
        // Sounding at the end: ends at the position itself.
        {"sounding at stop", 440, {1, 1, 1, 1, 1}, {{220, 1100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRig rig(660, c.minPause);
        for (int f : c.frames)
            rig.detector.frame(f ? std::initializer_list<int>{45} : std::initializer_list<int>{});
        rig.recording->Close();
        EXPECT_EQ(rig.notes(), c.notes);
        ASSERT_FALSE(rig.messages().empty());
        EXPECT_EQ(rig.messages()[0], (std::array<long long, 4>{0, 0xC0, 0, 0}));
    }
}

TEST(Recording, LatencyMovesNotesEarlierButNeverBeforeZero)
{
    RecordingRig rig(0, 0);
    rig.detector.latencyMs = 20.0f;  // 441 samples
    rig.detector.frames(10, {});
    rig.detector.frames(5, {45});
    rig.detector.frame({});
    rig.detector.frame({46});
    rig.recording->Close();
    const long long latency = rig.recorder.GetNoteLatency(45);
    EXPECT_NEAR(latency, 441, 1);
    const auto m = rig.messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[1][0], 2420 - latency);
    EXPECT_EQ(m[2][0], 3520 - latency);
    EXPECT_EQ(m[3][0], 3740 - latency);
    EXPECT_EQ(m[4][0], 3740) << "ended by Stop: no latency correction";

    RecordingRig early(0, 0);
    early.detector.latencyMs = 1000.0f;
    early.detector.frames(3, {45});
    early.recording->Close();
    EXPECT_EQ(early.notes(), (std::vector<std::pair<long long, long long>>{{0, 660}}));
}

// A take opened by auto-start begins at its first note's onset: the position
// of the frame that opened it less the sounding keys' largest latency. The
// program change comes at 0, the notes keep their lengths and distances.
TEST(Recording, AutoStartedTakeBeginsAtTheFirstOnset)
{
    FakeDetector detector;
    detector.latencyMs = 20.0f;  // 441 samples
    TNoteRecorder recorder;
    recorder.Init(&detector);
    detector.SetNoteHandler(&recorder);
    recorder.SetRunning(true);
    auto* recording = new TRTRecording();
    recorder.addAutoStartListener(recording);
    recorder.SetAutoStartEnable(true);
    detector.frames(10, {});
    detector.frames(5, {45});  // opens the take at position 2420
    EXPECT_TRUE(recording->IsOpen());
    const long long latency = recorder.GetNoteLatency(45);
    EXPECT_EQ(recording->GetRecordingPos(), latency + 4 * 220);
    detector.frames(3, {});
    detector.frames(4, {47});
    detector.frame({});
    recording->Close();
    std::vector<std::array<long long, 3>> got;
    for (const TMidiMessage& m : recording->GetRecordedArray())
        got.push_back({m.position, static_cast<long long>(m.message & 0xF0), static_cast<long long>((m.message >> 8) & 0x7F)});
    const std::vector<std::array<long long, 3>> expected = {
        {0, 0xC0, 0}, {0, 0x90, 69}, {1100, 0x80, 69}, {1760, 0x90, 71}, {2640, 0x80, 71}};
    EXPECT_EQ(got, expected);
}

// The loudest note of a flush gets the volume (100, or 99 by rounding); the
// rest scale with the fourth root; a joined note keeps the peak of its last
// part; negative and non-finite levels give velocity 0.
TEST(Recording, VelocitiesFromPeakLevels)
{
    RecordingRig rig(0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Key
    {
        int key;
        float start, peak;
        int velocity;
    } keys[] = {{10, 0.5f, 16.0f, 100},  // max
                {11, 1.0f, 1.0f, 50},    // (1/16)^(1/4) = 0.5
                {12, -4.0f, -4.0f, 0},
                {13, nan, nan, 0},
                {14, inf, inf, 0},
                {15, 0.0f, 0.0f, 0}};
    for (const Key& k : keys) {
        rig.detector.frame({k.key}, k.start);
        rig.detector.frame({k.key}, k.peak);
        rig.detector.frame({});
    }
    rig.recording->Close();
    std::map<int, int> velocity;
    for (const auto& m : rig.messages())
        if (m[1] == 0x90)
            velocity[static_cast<int>(m[2])] = static_cast<int>(m[3]);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.key);
        ASSERT_EQ(velocity.count(k.key + 24), 1u);
        EXPECT_NEAR(velocity[k.key + 24], k.velocity, 1);
        EXPECT_LE(velocity[k.key + 24], k.velocity);
    }
}

TEST(Recording, SortOrderAndLevelsOfTheConversion)
{
    TMidiMessageArray a;
    a.push_back({100, 0x80 | 60 << 8});
    a.push_back({100, 0x90 | 62 << 8 | 100 << 16});
    a.push_back({100, 0xC0 | 5 << 8});
    a.push_back({100, 0xB0});
    a.push_back({50, 0x90 | 60 << 8 | 127 << 16});
    a.push_back({200, 0x80 | 62 << 8});
    a.push_back({210, 0x90 | 64 << 8 | 1 << 16});
    a.push_back({220, 0x90 | 64 << 8 | 1 << 16});  // re-on ends the sounding note
    a.push_back({230, 0x80 | 64 << 8});
    a.push_back({240, 0x90 | 65 << 8 | 1 << 16});  // never ended: dropped
    std::vector<int> order;
    a.getSortedIndexList(order);
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 1, 0, 5, 6, 7, 8, 9}));
    EXPECT_EQ(a.FindMaxVol(), 127);

    TNotes notes;
    a.append2TNotesTrack(notes, 3, 44100);  // positions halve at 22050
    TNoteArray all;
    notes.getAllNotes(all);
    std::vector<std::array<long long, 5>> got;  // begin, end, key, level, program
    for (const TNote* n : all) {
        EXPECT_EQ(n->getTrack(), 3);
        EXPECT_EQ(n->channel, 1);
        got.push_back({n->GetBeginTime(), n->GetEndTime(), n->key, n->level, n->program});
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::array<long long, 5>>{
                       {25, 50, 36, 0, 0}, {50, 100, 38, -624, 5}, {105, 110, 40, -2911, 5}, {110, 115, 40, -2911, 5}}));
}

TEST(Recording, TracksByVelocity)
{
    TMidiMessageArray a;
    a.push_back({0, 0x90 | 60 << 8 | 100 << 16});
    a.push_back({10, 0x80 | 60 << 8});
    a.push_back({0, 0x90 | 62 << 8 | 50 << 16});
    a.push_back({10, 0x80 | 62 << 8});
    a.push_back({0, 0x91 | 64 << 8 | 0 << 16});  // velocity 0 is still a note here
    a.push_back({10, 0x81 | 64 << 8});
    auto tracksOf = [&](unsigned char trackCount) {
        TNotes notes;
        a.append2TNotes(notes, trackCount, 22050);
        std::map<int, int> byKey;
        TNoteArray all;
        notes.getAllNotes(all);
        for (const TNote* n : all)
            byKey[n->key] = n->getTrack();
        return byKey;
    };
    EXPECT_EQ(tracksOf(9), (std::map<int, int>{{36, 1}, {38, 5}, {40, 9}}));
    EXPECT_EQ(tracksOf(200), (std::map<int, int>{{36, 1}, {38, 5}, {40, 9}}));
    EXPECT_EQ(tracksOf(0), (std::map<int, int>{{36, 1}, {38, 1}, {40, 1}}));
    EXPECT_EQ(tracksOf(2), (std::map<int, int>{{36, 1}, {38, 2}, {40, 2}}));

    TMidiMessageArray silent;
    silent.push_back({0, 0x90 | 60 << 8});
    silent.push_back({10, 0x80 | 60 << 8});
    TNotes one;
    silent.append2TNotes(one, 9, 22050);
    ASSERT_EQ(one.getNoteCount(), 1u);
    EXPECT_EQ((*one.getNoteSet().begin())->getTrack(), 1);

    TMidiMessageArray none;
    none.push_back({0, 0xC0});
    none.push_back({0, 0x80 | 60 << 8});
    TNotes empty;
    none.append2TNotes(empty, 9, 22050);
    none.append2TNotesTrack(empty, 1, 22050);
    EXPECT_EQ(empty.getNoteCount(), 0u);
}

// Program changes sent while open are recorded; the array and the offset
// stay until cleared; reopening keeps adding.
TEST(Recording, ArrayKeepsTakesUntilCleared)
{
    RecordingRig rig(0, 0);
    rig.recorder.SetMidiInstrument(7);
    rig.detector.frames(3, {45});
    rig.recording->Close();
    rig.recorder.SetMidiInstrument(9);  // closed: not recorded
    const std::size_t first = rig.recording->GetRecordedArray().size();
    EXPECT_EQ(first, 4u);  // C0 00, C0 07, on, off
    rig.detector.frames(2, {});
    rig.recording->Open();
    EXPECT_EQ(rig.recording->GetRecordedArray().size(), first + 1);
    EXPECT_EQ(rig.recording->GetRecordedArray().back().position, 1100) << "same offset";
    rig.recording->Close();
    rig.recording->ClearRecordedArray();
    EXPECT_TRUE(rig.recording->GetRecordedArray().empty());
    rig.detector.frame({});
    rig.recording->Open();
    EXPECT_EQ(rig.recording->GetRecordingPos(), 0);
}
