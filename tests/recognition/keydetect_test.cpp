// SPDX-License-Identifier: GPL-3.0-or-later
// Key detection: the ranking of all 24 keys for worked histograms, scales
// given as notes, ties, drums and malformed input.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/notes.h"
#include "recognition/keydetect.h"

namespace {

using Tonality::TKeyRanking;

std::vector<double> shares(const std::vector<int>& pitchClasses)
{
    std::vector<double> bins(12, 0.0);
    for (int p : pitchClasses) bins[static_cast<size_t>(p)] += 1.0 / pitchClasses.size();
    return bins;
}

struct Expected
{
    unsigned tonic;
    bool major;
    double distance;
};

void expectTop(const TKeyRanking& ranking, const Expected& first, const Expected& second)
{
    ASSERT_EQ(ranking.size(), 24u);
    auto it = ranking.begin();
    EXPECT_EQ(it->second, TTonality(first.tonic, first.major)) << it->second.toString();
    EXPECT_NEAR(it->first, first.distance, 1e-6);
    ++it;
    EXPECT_EQ(it->second, TTonality(second.tonic, second.major)) << it->second.toString();
    EXPECT_NEAR(it->first, second.distance, 1e-6);
}

TEST(KeyDetection, WorkedHistograms)
{
    struct Case
    {
        std::vector<int> pitchClasses;
        Expected first, second;
    } cases[] = {
        {{0, 2, 4, 5, 7, 9, 11}, {0, true, 0.0005084}, {9, false, 0.0006633}},  // C major scale
        {{7, 11, 2}, {7, true, 0.002478}, {11, false, 0.003211}},               // G, B, D
        {{0}, {0, false, 0.005599}, {0, true, 0.010482}},                       // a single C
    };
    for (const Case& c : cases) {
        TKeyRanking ranking;
        ranking.insert({-1.0, TTonality(5, true)});  // cleared by getKey
        Tonality::getKey(shares(c.pitchClasses), ranking);
        expectTop(ranking, c.first, c.second);
    }
}

// A scale played as notes, one note per step.
void addScale(TNotes& notes, int tonicKey, const std::vector<int>& steps)
{
    long long t = 0;
    for (int s : steps) {
        notes.InsertNote(t, t + 11025, static_cast<unsigned char>(tonicKey + s), 0, 0, 1, 1);
        t += 11025;
    }
}

TEST(KeyDetection, ScalesAsNotes)
{
    TNotes cMajor;
    // C3 .. B3. (With C4 added on top the model prefers A minor: 0.000396
    // against 0.000470 for C major.)
    addScale(cMajor, 36, {0, 2, 4, 5, 7, 9, 11});
    TKeyRanking ranking;
    Tonality::getKey(cMajor, ranking);
    ASSERT_EQ(ranking.size(), 24u);
    EXPECT_EQ(ranking.begin()->second, TTonality(0, true));

    TNotes aMinor;
    addScale(aMinor, 33, {0, 2, 3, 5, 7, 8, 10, 12});  // A2 .. A3, natural minor
    Tonality::getKey(aMinor, ranking);
    EXPECT_EQ(ranking.begin()->second, TTonality(9, false)) << ranking.begin()->second.toString();
}

TEST(KeyDetection, CountsNotesNotDurationsAndSkipsDrums)
{
    TNotes notes;
    notes.InsertNote(0, 220500, 36, 0, 0, 1, 1);  // a long C
    notes.InsertNote(0, 100, 43, 0, 0, 1, 1);     // a short G
    notes.InsertNote(0, 100, 40, 0, 0, 1, 10);    // a drum hit on E: not counted
    std::vector<double> bins;
    ASSERT_TRUE(Tonality::createKeyBin(notes, bins));
    EXPECT_EQ(bins, shares({0, 7}));
    EXPECT_EQ(notes.getNoteCount(), 3u);

    TNotes drums;
    drums.InsertNote(0, 100, 12, 0, 0, 1, 10);
    ASSERT_FALSE(Tonality::createKeyBin(drums, bins));
    EXPECT_EQ(bins, std::vector<double>(12, 0.0));
    TKeyRanking ranking;
    ranking.insert({0.5, TTonality(3, false)});
    Tonality::getKey(drums, ranking);
    ASSERT_EQ(ranking.size(), 1u);  // untouched
    Tonality::getKey(TNotes(), ranking);
    EXPECT_EQ(ranking.size(), 1u);
}

TEST(KeyDetection, TiesKeepMajorBeforeMinorAndLowerTonicFirst)
{
    // An even histogram is the same distance from every transposition.
    TKeyRanking ranking;
    Tonality::getKeyMajor(std::vector<double>(12, 1.0 / 12), ranking);
    ASSERT_EQ(ranking.size(), 12u);
    unsigned expected = 0;
    for (const auto& entry : ranking) EXPECT_EQ(entry.second.tonic, expected++);
    // Equal keys added under the same distance stay in insertion order.
    TKeyRanking tied;
    tied.insert({0.25, TTonality(4, true)});
    tied.insert({0.25, TTonality(4, false)});
    EXPECT_TRUE(tied.begin()->second.major);
}

TEST(KeyDetection, BadHistogramClearsAndThrows)
{
    TKeyRanking ranking;
    ranking.insert({0.1, TTonality(2, true)});
    try {
        Tonality::getKey(std::vector<double>(11, 0.0), ranking);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bad input for getKey");
    }
    EXPECT_TRUE(ranking.empty());
}

}  // namespace
