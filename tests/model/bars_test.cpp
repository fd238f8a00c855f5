// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/bars.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Inserts the bars exactly as given, with the grid's default metre and tempo, and runs no
// consistency pass. Each test decides when makeConsistent or adjustBarsForMIDI runs.
TBars grid44(const std::vector<std::pair<long long, long long>>& spans)
{
    TBars bars;
    for (const auto& [b, e] : spans)
        bars.insertBar(TBar(b, e));
    return bars;
}

// Lists each bar's begin and end in the set's iteration order, so whole grids can be compared in
// one check.
std::vector<std::pair<long long, long long>> spansOf(const TBars& bars)
{
    std::vector<std::pair<long long, long long>> out;
    for (const TBar& bar : bars)
        out.emplace_back(bar.begin, bar.end);
    return out;
}

// Parses `xml` and returns its root element (kept alive by `doc`).
const TiXmlElement& parse(TiXmlDocument& doc, const std::string& xml)
{
    // A fixture that fails to parse throws std::logic_error. This keeps a broken test string from
    // passing as a damaged-data case, since errorOf only catches std::runtime_error.
    doc.Parse(xml.c_str());
    const TiXmlElement* root = doc.RootElement();
    if (!root)
        throw std::logic_error("test XML does not parse: " + xml);
    return *root;
}

// Returns the message of a std::runtime_error thrown by fromXMLNode, or an empty string if reading
// succeeded. Bars read before a failure stay in bars.
std::string errorOf(TBars& bars, const std::string& xml)
{
    TiXmlDocument doc;
    try {
        bars.fromXMLNode(parse(doc, xml));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(BarGrid, LengthLimitsFollowTheMetre)
{
    TBars bars;
    // These are the defaults: a 4/4 grid whose default bar is 44100 samples and whose minimal beat
    // is 11024 / 4 = 2756.
    EXPECT_EQ(bars.getMinimalValidBarLength(), 11024);
    EXPECT_EQ(bars.getMinimalValidBeatLength(), 2756);
    EXPECT_EQ(bars.getDefaultBarLength(), 44100);
    bars.metreNumerator = 3;
    bars.metreDenominator = 8;
    bars.tempo = 90;
    // At 3/8, the minimal bar scales to 3 * 11024 / 8 = 4134. The default bar is 3 * 5292000 / (8
    // * 90) = 22050.
    EXPECT_EQ(bars.getMinimalValidBarLength(), 3 * 11024 / 8);
    EXPECT_EQ(bars.getDefaultBarLength(), static_cast<long long>(3 * 5292000.0 / (8 * 90.0)));
}

TEST(BarGrid, MakeConsistentGivesUniformBeatsAndNumbers)
{
    // Three 44100-sample bars. makeConsistent numbers them from 1 and splits each into four beats
    // 11025 apart, which gives three offbeats per bar.
    TBars bars = grid44({{0, 44100}, {44100, 88200}, {88200, 132300}});
    bars.makeConsistent();
    ASSERT_EQ(bars.size(), 3u);
    int expectedNumber = 1;
    for (const TBar& bar : bars) {
        EXPECT_TRUE(bar.valid);
        EXPECT_EQ(bar.number, expectedNumber++);
        EXPECT_EQ(bar.offbeats, (std::vector<long long>{bar.begin + 11025, bar.begin + 22050, bar.begin + 33075}));
    }
}

TEST(BarGrid, ValidityAtTheLengthLimits)
{
    struct Case { long long length; bool valid; size_t offbeats; };
    // Validity holds for lengths from 11024 up to 220499. An invalid bar gets no offbeats. A lone
    // 735-sample bar is kept rather than dropped.
    const Case cases[] = {
        {220500, false, 0},  // the maximal length itself is invalid
        {220499, true, 3},
        {11024, true, 3},    // minimal valid length for 4/4
        {11023, false, 0},
        {735, false, 0},     // kept, but invalid
    };
    for (const Case& c : cases) {
        TBars bars = grid44({{0, c.length}});
        bars.makeConsistent();
        ASSERT_EQ(bars.size(), 1u) << c.length;
        EXPECT_EQ(bars.begin()->valid, c.valid) << c.length;
        EXPECT_EQ(bars.begin()->offbeats.size(), c.offbeats) << c.length;
    }
}

TEST(BarGrid, MakeConsistentDropsTinyLeadingBarsAndMergesShortOnes)
{
    // A 734-sample first bar is dropped. The bar that follows becomes bar 1 without changing its
    // span.
    TBars leading = grid44({{0, 734}, {734, 44834}});
    leading.makeConsistent();
    EXPECT_EQ(spansOf(leading), (std::vector<std::pair<long long, long long>>{{734, 44834}}));
    EXPECT_EQ(leading.begin()->number, 1);

    // A 700-sample bar after the first is merged into its successor, which
    // takes its begin.
    TBars inner = grid44({{0, 44100}, {44100, 44800}, {44800, 88200}});
    inner.makeConsistent();
    EXPECT_EQ(spansOf(inner), (std::vector<std::pair<long long, long long>>{{0, 44100}, {44100, 88200}}));
    EXPECT_EQ(std::prev(inner.end())->number, 2);
}

TEST(BarGrid, RemoveShortBarsMakesBarsContiguous)
{
    // A gap after the first bar, an overlap after the second.
    TBars bars = grid44({{0, 40000}, {50000, 90000}, {85000, 130000}});
    // With a limit of 735 the bars are made contiguous. The second bar's begin moves back to 40000
    // to close the gap. The third bar's begin moves to 90000, the end of the second.
    bars.removeShortBars(735);
    EXPECT_EQ(spansOf(bars),
              (std::vector<std::pair<long long, long long>>{{0, 40000}, {40000, 90000}, {90000, 130000}}));
    // A bar swallowed by a long predecessor ends up with a negative length
    // and is merged away, without breaking the order of the set.
    TBars swallowed = grid44({{0, 100000}, {10000, 20000}, {30000, 150000}});
    swallowed.removeShortBars(735);
    EXPECT_EQ(spansOf(swallowed), (std::vector<std::pair<long long, long long>>{{0, 100000}, {100000, 150000}}));
}

TEST(BarGrid, ExistingOffbeatsArePushedApartOrReplaced)
{
    // The first offbeat, 11025, is only 75 before the second, which is less than the minimum
    // spacing. It moves to 11100 - 2756 = 8344, and the later beats stay where they are.
    TBar bar(0, 44100);
    bar.offbeats = {11025, 11100, 33075};
    bar.makeConsistent(4, 11024);  // minimum spacing 11024 / 4 = 2756
    EXPECT_TRUE(bar.valid);
    EXPECT_EQ(bar.offbeats, (std::vector<long long>{8344, 11100, 33075}));

    TBar last(0, 44100);
    last.offbeats = {10000, 20000, 44000};
    last.makeConsistent(4, 11024);
    // An offbeat at 44000 is closer than 2756 to the bar end. It is pulled back to 44100 - 2756 =
    // 41344.
    EXPECT_EQ(last.offbeats, (std::vector<long long>{10000, 20000, 41344}));

    TBar mismatched(0, 44100);
    mismatched.offbeats = {5000};
    mismatched.makeConsistent(4, 11024);
    // One offbeat where the metre needs three replaces the list with uniform beats.
    EXPECT_EQ(mismatched.offbeats, (std::vector<long long>{11025, 22050, 33075}));
}

TEST(BarGrid, AdjustForMidiStartsAtZero)
{
    TBars bars = grid44({{10000, 54100}, {54100, 98200}});
    bars.adjustBarsForMIDI();
    // The inserted 0..10000 bar is too short and merges into the next one.
    EXPECT_EQ(spansOf(bars), (std::vector<std::pair<long long, long long>>{{0, 54100}, {54100, 98200}}));

    TBars longLead = grid44({{30000, 74100}});
    // A 30000-sample lead is long enough to be valid. It becomes its own bar, 0 to 30000, with
    // three offbeats.
    longLead.adjustBarsForMIDI();
    EXPECT_EQ(spansOf(longLead), (std::vector<std::pair<long long, long long>>{{0, 30000}, {30000, 74100}}));
    EXPECT_EQ(longLead.begin()->offbeats.size(), 3u);
}

TEST(BarGrid, AdjustForMidiSplitsOverlongBars)
{
    // One bar of 10 default lengths plus a remainder. A 20000 remainder gives 9 full pieces and a
    // last one of L + 20000. A 5000 remainder gives 8 full pieces and a last one of 2L + 5000.
    const long long L = 44100;
    struct Case { long long remainder; size_t fullPieces; long long lastLength; };
    const Case cases[] = {
        {20000, 9, L + 20000},      // a valid remainder joins the last piece
        {5000, 8, 2 * L + 5000},    // a short one makes the last piece longer
    };
    for (const Case& c : cases) {
        TBars bars = grid44({{0, 10 * L + c.remainder}});
        bars.adjustBarsForMIDI();
        ASSERT_EQ(bars.size(), c.fullPieces + 1) << c.remainder;
        size_t i = 0;
        for (const TBar& bar : bars) {
            const long long expected = i < c.fullPieces ? L : c.lastLength;
            EXPECT_EQ(bar.end - bar.begin, expected) << c.remainder << " piece " << i;
            EXPECT_EQ(bar.begin, static_cast<long long>(i) * L);
            EXPECT_EQ(bar.offbeats.size(), 3u);
            EXPECT_EQ(bar.number, 0);  // pieces are not renumbered
            ++i;
        }
    }
    // A bar of exactly five default lengths is left unsplit.
    TBars exact = grid44({{0, 220500}});
    exact.adjustBarsForMIDI();
    EXPECT_EQ(exact.size(), 1u);
}

TEST(BarGrid, AdjustForMidiWithoutUsableDefaultLengthDoesNotSplit)
{
    // Tempo 0 or a numerator of 0 gives no default bar length: nothing is
    // split (and nothing divides by zero).
    for (double tempo : {0.0, -30.0}) {
        TBars bars = grid44({{0, 500000}});
        bars.tempo = tempo;
        bars.adjustBarsForMIDI();
        EXPECT_EQ(spansOf(bars), (std::vector<std::pair<long long, long long>>{{0, 500000}})) << tempo;
    }
    TBars noBeats = grid44({{0, 500000}});
    noBeats.metreNumerator = 0;
    noBeats.adjustBarsForMIDI();
    EXPECT_EQ(spansOf(noBeats), (std::vector<std::pair<long long, long long>>{{0, 500000}}));
    // With no beats per bar, the beat length at any time is 0.
    EXPECT_EQ(noBeats.getBeatLengthAtTime(1000), 0);

    // Very slow tempo: the default length exceeds the bar, so the piece
    // count would be negative; the bar stays whole rather than reaching
    // before its own begin.
    TBars slow = grid44({{0, 300000}});
    slow.tempo = 10;  // default bar length 529200
    slow.adjustBarsForMIDI();
    EXPECT_EQ(spansOf(slow), (std::vector<std::pair<long long, long long>>{{0, 300000}}));

    // A zero denominator from damaged input sets no minimum and no default.
    TBars zeroDown = grid44({{0, 44100}});
    zeroDown.metreDenominator = 0;
    // A zero denominator gives a minimal bar of 0 and a default bar of 0. Neither makeConsistent
    // nor adjustBarsForMIDI removes or splits the single bar.
    EXPECT_EQ(zeroDown.getMinimalValidBarLength(), 0);
    EXPECT_EQ(zeroDown.getDefaultBarLength(), 0);
    zeroDown.makeConsistent();
    zeroDown.adjustBarsForMIDI();
    EXPECT_EQ(zeroDown.size(), 1u);
}

TEST(BarGrid, BeatListsAndMerging)
{
    // A 3/4 grid of 33075-sample bars, which gives beats of 11025.
    TBars bars = grid44({{0, 33075}, {33075, 66150}});
    bars.metreNumerator = 3;
    bars.makeConsistent();

    TBarBeatList one;
    // A bar's list holds its start, its two offbeats, and its end as the next bar's start. The
    // next bar's start is marked barStart and numbered 2.
    bars.begin()->getBarBeatList(one);
    ASSERT_EQ(one.size(), 4u);
    auto it = one.begin();
    EXPECT_TRUE(it->barStart);
    EXPECT_EQ(it->barNumber, 1);
    ++it;
    EXPECT_FALSE(it->barStart);
    EXPECT_EQ(it->time, 11025);
    ++it;
    EXPECT_EQ(it->time, 22050);
    ++it;
    EXPECT_TRUE(it->barStart);
    EXPECT_EQ(it->time, 33075);
    EXPECT_EQ(it->barNumber, 2);

    TBarBeatList all;
    // Adjacent bars would each give 33075. The list keeps it once, as a bar start numbered 2, so
    // there are 7 entries rather than 8.
    bars.selectBarBeatsByTime(0, 66150, all, false);
    EXPECT_EQ(all.size(), 7u);  // the shared boundary once
    const TBarBeat& boundary = *all.find(33075);
    EXPECT_TRUE(boundary.barStart);
    EXPECT_EQ(boundary.barNumber, 2);

    TBarBeatList window;
    bars.selectBarBeatsByTime(20000, 40000, window, false);
    EXPECT_EQ(window.size(), 2u);  // 22050 and 33075, both bounds inclusive
}

TEST(BarGrid, NearestBeatsMarginsAndActiveBars)
{
    TBars bars = grid44({{0, 44100}, {44100, 88200}});
    bars.makeConsistent();

    TBarBeat beat;
    // 11000 is 25 from the beat at 11025, so it is within the tolerance of 100. 5000 is more than
    // 100 from both 0 and 11025, so no beat is found.
    ASSERT_TRUE(bars.getNearestBeat(11000, 100, beat));
    EXPECT_EQ(beat.time, 11025);
    EXPECT_FALSE(bars.getNearestBeat(5000, 100, beat));
    // 22000 is 50 from 22050, so it is inside a margin of 60 and outside one of 40.
    EXPECT_TRUE(bars.doesNearBeatExist(22000, 60));
    EXPECT_FALSE(bars.doesNearBeatExist(22000, 40));

    long long before = 0, after = 0;
    // The margins are the beats on either side of 50000: the bar start at 44100 and the offbeat at
    // 55125.
    ASSERT_TRUE(bars.getBeatMargins(50000, before, after));
    EXPECT_EQ(before, 44100);
    EXPECT_EQ(after, 55125);
    EXPECT_FALSE(bars.getBeatMargins(88200, before, after));  // at the end of the grid
    EXPECT_EQ(bars.getBeatLengthAtTime(50000), 11025);
    // Past the grid, the beat length comes from the metre alone: 44100 / 4.
    EXPECT_EQ(bars.getBeatLengthAtTime(100000), 44100 / 4);  // default beat

    const TBar* current = nullptr;
    const TBar* next = nullptr;
    // At 44000, bar 0 is current, and the bar at 44100 begins 100 later, within 200, so it is
    // returned as next. At 90000, which is 1800 past the end, the last bar is still current and
    // there is no next bar.
    bars.getActiveBars(44000, 200, &current, &next);
    ASSERT_NE(current, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(current->begin, 0);
    EXPECT_EQ(next->begin, 44100);
    bars.getActiveBars(90000, 2000, &current, &next);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->begin, 44100);
    EXPECT_EQ(next, nullptr);

    TBars touched;
    // An empty range at 50000 touches only the bar that contains it.
    bars.getIntersectedBars(50000, 50000, touched);
    EXPECT_EQ(spansOf(touched), (std::vector<std::pair<long long, long long>>{{44100, 88200}}));
    // The next bar must begin strictly after the given time. From 44100 there is none, because the
    // last bar begins exactly there.
    EXPECT_EQ(bars.getNearestNextBar(0)->begin, 44100);
    EXPECT_EQ(bars.getNearestNextBar(44100), bars.end());
}

TEST(BarGrid, MetreDenominatorAsMidiExponent)
{
    // The cases fit the smallest e with 2 to the power e at least d. For example, 3 gives 2 and 6
    // gives 3. Zero and negative values give 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {6, 3}, {8, 3}, {16, 4}, {-4, 0}};
    for (const auto& [d, e] : cases)
        EXPECT_EQ(convertMetreDownToMIDI(d), e) << d;
}

TEST(BarGridXml, RoundTripOfARealisticGrid)
{
    TBars bars = grid44({{0, 33075}, {33075, 66150}, {66150, 99225}});
    bars.metreNumerator = 3;
    bars.tempo = 120.7;
    bars.makeConsistent();
    auto it = std::next(bars.begin());
    // Set elements are const. Only the offbeats change here, so begin and end stay as they were.
    // The two hand-placed beats must come back as written, not recomputed.
    const_cast<TBar&>(*it).offbeats = {40000, 55000};  // hand-placed beats survive

    TiXmlElement root("TNotes");
    TiXmlElement node("Noname");
    // toXMLNode renames the node to Bars and writes the tempo as a whole number, so 120.7 is read
    // back as 120. fromXMLNode reads from the parent, so the node goes under root.
    bars.toXMLNode(node);
    EXPECT_STREQ(node.Value(), "Bars");
    EXPECT_STREQ(node.Attribute("Tempo"), "120");
    root.InsertEndChild(node);

    TBars back;
    back.fromXMLNode(root);
    EXPECT_EQ(back.tempo, 120.0);
    EXPECT_EQ(back.metreNumerator, 3u);
    EXPECT_EQ(back.metreDenominator, 4u);
    ASSERT_EQ(back.size(), 3u);
    auto a = bars.begin();
    for (const TBar& bar : back) {
        EXPECT_EQ(bar.begin, a->begin);
        EXPECT_EQ(bar.end, a->end);
        EXPECT_EQ(bar.offbeats, a->offbeats);
        EXPECT_EQ(bar.number, a->number);
        ++a;
    }
}

TEST(BarGridXml, OlderFormListsBarBegins)
{
    TBars bars;
    bars.tempo = 90;
    bars.metreNumerator = 3;  // the older form keeps the grid's metre
    TiXmlDocument doc;
    // The older form has no Version, and each Bar gives only a begin. A bar ends at the next
    // begin, so three begins give two bars. The offbeats split each bar into equal beats.
    bars.fromXMLNode(parse(doc,
        "<TNotes><Bars><Bar SubTicks='3' Time='0'/><Bar Time='33075'/><Bar Time='66150'/></Bars></TNotes>"));
    EXPECT_EQ(bars.tempo, 90.0);  // kept: the older form has no tempo
    EXPECT_EQ(spansOf(bars), (std::vector<std::pair<long long, long long>>{{0, 33075}, {33075, 66150}}));
    EXPECT_EQ(bars.begin()->offbeats, (std::vector<long long>{11025, 22050}));

    TiXmlDocument single;
    // One begin makes no bar. The earlier bars are gone, so reading replaces the grid instead of
    // adding to it.
    bars.fromXMLNode(parse(single, "<TNotes><Bars Version='0'><Bar SubTicks='3' Time='0'/></Bars></TNotes>"));
    EXPECT_TRUE(bars.empty());
}

TEST(BarGridXml, DamagedInputIsRefused)
{
    const std::string missing = "Missing or incorrect data in saved file.";
    struct Case { const char* xml; std::string error; };
    // Refused cases: no Bars element; a versioned Bar without End; a non-numeric tempo; a missing
    // MetreUp; an Offbeat with no value; an older-form list whose first Bar has no SubTicks; and
    // an older-form Bar without Time.
    const Case cases[] = {
        {"<TNotes/>", "Bar data not found."},
        {"<TNotes><Bars Version='1' Tempo='120' MetreUp='4' MetreDown='4'><Bar Time='0'/></Bars></TNotes>", missing},
        {"<TNotes><Bars Version='1' Tempo='fast' MetreUp='4' MetreDown='4'/></TNotes>", missing},
        {"<TNotes><Bars Version='1' Tempo='120' MetreDown='4'/></TNotes>", missing},
        {"<TNotes><Bars Version='1' Tempo='120' MetreUp='4' MetreDown='4'>"
         "<Bar Time='0' End='44100'><Offbeat/></Bar></Bars></TNotes>", missing},
        {"<TNotes><Bars><Bar Time='0'/><Bar Time='1000'/></Bars></TNotes>", missing},  // no SubTicks
        {"<TNotes><Bars><Bar SubTicks='4' Time='0'/><Bar/></Bars></TNotes>", missing},
    };
    for (const Case& c : cases) {
        TBars bars;
        EXPECT_EQ(errorOf(bars, c.xml), c.error) << c.xml;
    }

    // Bars read before the damaged one stay.
    TBars partial;
    // The second bar has no End. The first bar and the tempo, read before it, remain after the
    // error.
    errorOf(partial, "<TNotes><Bars Version='1' Tempo='100' MetreUp='4' MetreDown='4'>"
                     "<Bar Time='0' End='44100'/><Bar Time='44100'/></Bars></TNotes>");
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial.tempo, 100.0);

    // A zero denominator is read without dividing by zero.
    TBars zero;
    EXPECT_EQ(errorOf(zero, "<TNotes><Bars Version='1' Tempo='120' MetreUp='4' MetreDown='0'>"
                            "<Bar Time='0' End='44100'/></Bars></TNotes>"), "");
    EXPECT_EQ(zero.size(), 1u);
}
