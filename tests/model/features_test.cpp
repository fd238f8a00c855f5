// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/features.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns the message of a std::runtime_error thrown by reading, or an empty string when reading
// succeeds; other exception types propagate.
std::string errorOf(TFeatures& features, const std::string& xml)
{
    try {
        features.fromXMLString(xml);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

std::vector<std::pair<double, TTonality>> candidatesOf(const TFeatures& f)
{
    // The copy keeps the container's iteration order, so comparing two copies also checks the
    // order of the candidates.
    return std::vector<std::pair<double, TTonality>>(f.keyCandidates.begin(), f.keyCandidates.end());
}

}  // namespace

TEST(Features, NewObject)
{
    const TFeatures f;
    EXPECT_EQ(f.tuningState, 0);
    EXPECT_EQ(f.detune, 0.0);
    EXPECT_EQ(f.quality, 0.0);
    EXPECT_EQ(f.comment, "Not determined");
    EXPECT_TRUE(f.keyCandidates.empty());
    EXPECT_TRUE(f.onsets.empty());
}

TEST(FeaturesXml, DetectedTuningAndCandidatesRoundTrip)
{
    TFeatures f;
    f.tuningState = TFeatures::TuningDetected;
    f.detune = -13.456789012345;
    f.quality = 0.8765;
    // UTF-8 bytes, quotes and '<' must survive XML escaping unchanged.
    f.comment = "Tuning: -13 cents (good) \xE2\x80\x94 \"A4\" < 440 Hz";
    f.keyCandidates.emplace(0.25, TTonality(9, false));
    f.keyCandidates.emplace(0.75, TTonality(0, true));
    f.keyCandidates.emplace(0.25, TTonality(4, true));  // equal score, after the first
    f.probableKeyCount = 2;

    const std::string xml = f.toXMLString();
    TFeatures back;
    // Reading leaves probableKeyCount alone, so the 3 set here remains.
    back.probableKeyCount = 3;
    back.fromXMLString(xml);
    EXPECT_EQ(back.tuningState, 1);
    EXPECT_NEAR(back.detune, -13.456789012345, 1e-8);  // ten significant digits
    EXPECT_EQ(back.quality, 0.8765);
    EXPECT_EQ(back.comment, f.comment);
    EXPECT_EQ(candidatesOf(back), candidatesOf(f));
    EXPECT_EQ(back.probableKeyCount, 3);  // not part of the XML form

    // toXMLNode renames the given element to "TFeatures" and appends its children.
    TiXmlElement element("Noname");
    f.toXMLNode(element);
    EXPECT_STREQ(element.Value(), "TFeatures");
    std::vector<std::string> children;
    for (const TiXmlElement* c = element.FirstChildElement(); c; c = c->NextSiblingElement())
        children.push_back(c->Value());
    // There is one Tonality child per candidate, duplicate scores included, and an OnsetList even
    // when there are no onsets.
    EXPECT_EQ(children, (std::vector<std::string>{"TuningInfo", "Tonality", "Tonality", "Tonality", "OnsetList"}));
    EXPECT_STREQ(element.FirstChildElement("TuningInfo")->Attribute("Detune"), "-13.45678901");
}

TEST(FeaturesXml, OnlyADetectedTuningCarriesItsFigures)
{
    struct Case { int state; const char* written; };
    // State 2 is written as "Failed", 0 and any unknown value such as 7 as "Unknown", and only
    // state 1 carries Detune and Comment.
    const Case cases[] = {{2, "Failed"}, {0, "Unknown"}, {7, "Unknown"}};
    for (const Case& c : cases) {
        TFeatures f;
        f.tuningState = c.state;
        f.detune = 12;
        f.comment = "ignored";
        TiXmlElement element("Noname");
        f.toXMLNode(element);
        const TiXmlElement* info = element.FirstChildElement("TuningInfo");
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->Attribute("State"), c.written);
        EXPECT_EQ(info->Attribute("Detune"), nullptr);
        EXPECT_EQ(info->Attribute("Comment"), nullptr);
    }

    // Reading a failed or unknown state keeps the figures the object had.
    TFeatures f;
    f.detune = 5;
    f.comment = "before";
    // The Detune attribute is ignored for a failed state.
    f.fromXMLString("<TFeatures><TuningInfo State='Failed' Detune='9'/></TFeatures>");
    EXPECT_EQ(f.tuningState, 2);
    EXPECT_EQ(f.detune, 5.0);
    EXPECT_EQ(f.comment, "before");
    // A TuningInfo element without a State attribute reads as state 0.
    f.fromXMLString("<Anything><TuningInfo/></Anything>");  // the name is not examined
    EXPECT_EQ(f.tuningState, 0);
    // A missing TuningInfo element also gives state 0.
    f.fromXMLString("<TFeatures/>");
    EXPECT_EQ(f.tuningState, 0);
}

TEST(FeaturesXml, CandidateKeysAndModes)
{
    TFeatures f;
    // Reading replaces the candidates, so this entry does not appear in the expected list.
    f.keyCandidates.emplace(1.0, TTonality(2, true));
    f.fromXMLString("<TFeatures><TuningInfo State='Unknown'/>"
                    "<Tonality Map='3' Key='14.7'/>"
                    "<Tonality Map='3' Key='-1' Major='yes'/>"
                    "<Tonality Map='-1e3' Key='9' Major='0'/>"
                    "<OnsetList/></TFeatures>");
    // Candidates come in ascending score order, with equal scores in document order; "-1e3" reads
    // as -1000, "14.7" truncates to 14, and Major='yes' as well as Major='0' give a minor key.
    const std::vector<std::pair<double, TTonality>> expected{
        {-1000.0, TTonality(9, false)},
        {3.0, TTonality(2, true)},   // 14 modulo 12; no "Major" means major
        {3.0, TTonality(3, false)},  // -1 as an unsigned 32-bit value is 3 modulo 12
    };
    EXPECT_EQ(candidatesOf(f), expected);
}

TEST(FeaturesXml, DamagedInputIsRefused)
{
    const std::string missing = "Missing or incorrect data in saved file.";
    // Each case is refused with the same message: Detected without Quality, a Detune that is not a
    // number, no Map, an empty Key, a NaN score, and keys that do not fit in 32 bits.
    const char* cases[] = {
        "<TFeatures><TuningInfo State='Detected' Detune='3'/></TFeatures>",
        "<TFeatures><TuningInfo State='Detected' Detune='x' Quality='1'/></TFeatures>",
        "<TFeatures><Tonality Key='3'/></TFeatures>",
        "<TFeatures><Tonality Map='1' Key=''/></TFeatures>",
        // A score that is not a number would break the candidates' order;
        // a key beyond 32 bits has no pitch class.
        "<TFeatures><Tonality Map='nan' Key='3'/></TFeatures>",
        "<TFeatures><Tonality Map='1' Key='1e20'/></TFeatures>",
        "<TFeatures><Tonality Map='1' Key='inf'/></TFeatures>",
    };
    for (const char* xml : cases) {
        // A fresh object for each case keeps one failure from affecting the next.
        TFeatures f;
        EXPECT_EQ(errorOf(f, xml), missing) << xml;
    }
}
