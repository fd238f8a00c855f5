// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using NoteTuple = std::tuple<long long, long long, int, long long, int, int, int, std::uint64_t>;

// Flattens each note into a tuple of begin, end, key, level, program, track, channel and flags,
// then sorts the tuples. Two note sets then compare equal whatever order getNoteSet yields, which
// the round-trip test needs because written note order follows object addresses.
std::vector<NoteTuple> contentOf(const TNotes& notes)
{
    std::vector<NoteTuple> out;
    for (const TNote* n : notes.getNoteSet())
        out.emplace_back(n->GetBeginTime(), n->GetEndTime(), n->key, n->level, n->program, n->getTrack(),
                         n->channel, n->flags);
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the message of a std::runtime_error thrown while reading, or an empty string when the
// read succeeds. Other exception types pass through to the test.
std::string errorOf(TNotes& notes, const std::string& xml)
{
    try {
        notes.fromXMLString(xml);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// A minimal document around `body`, with root attributes `attrs`.
std::string doc(const std::string& body, const std::string& attrs =
                    "Version='2' Frequency='22050' Tempo='120' MetreUp='4' MetreDown='2' Key='0' Minor='0'")
{
    // Every document carries track 0 and a version 1 Bars element with its own metre, so the
    // reading tests only vary the root attributes or the notes in body.
    return "<TNotes " + attrs + "><Tracks><Track Num='0' Name=''/></Tracks>"
           "<Bars Version='1' Tempo='120' MetreUp='4' MetreDown='4'/>" + body + "</TNotes>";
}

std::string note(const std::string& k, const std::string& extra = "")
{
    // Each note spans 22050 to 44100 samples at the root's 22050 Hz on track 0. Fl='12' reads back
    // as kept and audible. K is the written key, which reading lowers by 24, so K='60' becomes key
    // 36.
    return "<Note BT='22050' ET='44100' K='" + k + "' V='-10' P='0' Tr='0' Ch='1' Tg='0' Fl='12'" + extra + "/>";
}

// The message every attribute-level failure in the refusal cases is expected to carry.
const std::string Missing = "Missing or incorrect data in saved file.";

}  // namespace

TEST(NotesXml, RealisticDocumentRoundTrips)
{
    TNotes notes;
    // UTF-8 text, an ampersand and angle brackets, which the writer must escape and the reader
    // restore.
    notes.copyright = "\xC2\xA9 2024 K\xC3\xBCnstler & <Band>";
    notes.key = -2;
    notes.minor = true;
    notes.bars.metreNumerator = 3;
    notes.bars.tempo = 100;
    // Four bars of 33075 samples each, starting at 0, 33075, 66150 and 99225.
    for (long long t = 0; t < 4 * 33075; t += 33075)
        notes.bars.insertBar(TBar(t, t + 33075));
    notes.bars.makeConsistent();
    TChord chord;
    chord.time = 33075;
    notes.chords.insertChord(chord);
    notes.tracks.resize(3);
    notes.tracks[1].name = "Piano right hand";
    notes.tracks[2].name = "Drums";

    // The arguments are begin, end, key, level, program, track and channel, as the attribute check
    // in NoteAttributesAndFlagPacking shows. Track 1 receives five of the notes below and track 2
    // one, the counts checked after reading.
    notes.InsertNote(0, 11025, 36, -100, 0, 1, 1);
    notes.InsertNote(11025, 22050, 40, 0, 128, 1, 1)->flags |= NoteFlags::Mark1;
    notes.InsertNote(22050, 88200, 43, -2000, 33, 1, 2)->flags |= NoteFlags::Mark2;
    notes.InsertNote(5000000000LL, 5000022050LL, 83, -5, 0, 2, 10);  // beyond 32-bit sample counts
    // Key 0 with only the kept bit stays below NoteFlags::Audible, so the expected-flags loop
    // below gives it no high bits.
    TNote* silent = notes.InsertNote(30000, 40000, 0, -1, 0, 1, 1);
    silent->flags = NoteFlags::Kept;  // not audible
    TNote* sounding = notes.InsertNote(50000, 60000, 12, -1, 0, 1, 1);
    sounding->flags |= NoteFlags::Playing;  // a player state, not kept

    const std::string xml = notes.toXMLString();
    TNotes back;
    back.fromXMLString(xml);

    EXPECT_EQ(back.copyright, notes.copyright);
    EXPECT_EQ(back.key, -2);
    EXPECT_TRUE(back.minor);
    EXPECT_EQ(back.bars.tempo, 100.0);
    EXPECT_EQ(back.bars.metreNumerator, 3u);
    EXPECT_EQ(back.bars.metreDenominator, 4u);
    EXPECT_EQ(back.bars.size(), 4u);
    EXPECT_EQ(back.chords.size(), 1u);
    ASSERT_EQ(back.tracks.size(), 3u);
    EXPECT_EQ(back.tracks[1].name, "Piano right hand");
    // The test never sets track counts, so these come from the reader recounting notes per track:
    // five notes were inserted on track 1 and one on track 2.
    EXPECT_EQ(back.tracks[1].count, 5);
    EXPECT_EQ(back.tracks[2].count, 1);

    // Audible notes come back with bits 31..63 set; the playing bit is not
    // written.
    auto expected = contentOf(notes);
    // Turns the inserted flags into what reading yields: the playing bit is dropped, and any value
    // at or above the audible one gains bits 31..63.
    for (auto& t : expected) {
        std::uint64_t& flags = std::get<7>(t);
        flags &= ~NoteFlags::Playing;
        if (flags >= NoteFlags::Audible)
            flags |= 0xFFFFFFFF80000000ULL;
    }
    // Sorted again because changing the flags can change the tuple order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contentOf(back), expected);

    // Written again, the document gives the same text apart from note order
    // (which follows object addresses).
    EXPECT_EQ(back.toXMLString().size(), xml.size());
}

TEST(NotesXml, HeaderAttributesAsWritten)
{
    TNotes notes;
    // 120.9 checks that the root Tempo attribute is truncated: it is written as "120" and reads
    // back as 120.0.
    notes.bars.tempo = 120.9;
    notes.bars.metreNumerator = 3;
    notes.bars.metreDenominator = 8;
    notes.key = -2;
    notes.minor = true;
    // The element's name "Noname" does not survive; toXMLNode renames it to TNotes.
    TiXmlElement element("Noname");
    notes.toXMLNode(element);
    EXPECT_STREQ(element.Value(), "TNotes");
    EXPECT_STREQ(element.Attribute("Version"), "2");
    EXPECT_STREQ(element.Attribute("Frequency"), "22050");
    EXPECT_STREQ(element.Attribute("Length"), "0");
    EXPECT_STREQ(element.Attribute("Tempo"), "120");
    EXPECT_STREQ(element.Attribute("MetreUp"), "3");
    // Root MetreDown holds the power of two of the denominator, so 8 is written as 3. The read
    // below still gives 8 because a version 2 document takes the metre from the Bars element.
    EXPECT_STREQ(element.Attribute("MetreDown"), "3");
    EXPECT_STREQ(element.Attribute("Key"), "-2");
    EXPECT_STREQ(element.Attribute("Minor"), "1");
    std::vector<std::string> children;
    for (const TiXmlElement* c = element.FirstChildElement(); c; c = c->NextSiblingElement())
        children.push_back(c->Value());
    // With no notes, no Note element follows Tracks, Bars and Chords.
    EXPECT_EQ(children, (std::vector<std::string>{"Tracks", "Bars", "Chords"}));

    TNotes back;
    back.fromXMLNode(element);
    EXPECT_EQ(back.bars.tempo, 120.0);
    EXPECT_EQ(back.bars.metreNumerator, 3u);
    EXPECT_EQ(back.bars.metreDenominator, 8u);  // from the "Bars" element
    EXPECT_EQ(back.key, -2);
}

TEST(NotesXml, NoteAttributesAndFlagPacking)
{
    TNotes notes;
    // Key 36 is written as K=60. A note inserted without setting flags writes Fl='12', which reads
    // back as the kept bit plus bits 31..63, 0xFFFFFFFFC0000000.
    notes.InsertNote(100, 200, 36, -100, 128, 2, 10);
    TiXmlElement element("Noname");
    notes.toXMLNode(element);
    const TiXmlElement* n = element.FirstChildElement("Note");
    ASSERT_NE(n, nullptr);
    const std::pair<const char*, const char*> attrs[] = {
        {"BT", "100"}, {"ET", "200"}, {"K", "60"}, {"V", "-100"}, {"P", "128"},
        {"Tr", "2"}, {"Ch", "10"}, {"Tg", "0"}, {"Fl", "12"},
    };
    for (const auto& [name, value] : attrs)
        EXPECT_STREQ(n->Attribute(name), value) << name;

    TNotes back;
    back.fromXMLNode(element);
    ASSERT_EQ(back.getNoteCount(), 1u);
    EXPECT_EQ((*back.getNoteSet().begin())->flags, 0xFFFFFFFFC0000000ULL);

    struct Case { int fl; std::uint64_t flags; };
    // Fl is a four-bit field: 1 gives Mark2, 2 gives Mark1, 4 gives the audible bits 31..63 and 8
    // gives Kept. 15 gives the union of all four, 0xFFFFFFFFD8000000.
    const Case cases[] = {
        {0, 0x0}, {1, NoteFlags::Mark2}, {2, NoteFlags::Mark1},
        {4, 0xFFFFFFFF80000000ULL}, {8, NoteFlags::Kept}, {15, 0xFFFFFFFFD8000000ULL},
    };
    for (const Case& c : cases) {
        TNotes one;
        one.fromXMLString(doc("<Note BT='0' ET='10' K='60' V='0' P='0' Tr='0' Ch='1' Tg='0' Fl='" +
                              std::to_string(c.fl) + "'/>"));
        ASSERT_EQ(one.getNoteCount(), 1u);
        EXPECT_EQ((*one.getNoteSet().begin())->flags, c.flags) << c.fl;
    }
}

TEST(NotesXml, KeysOutsideTheRecognizedRangeAreSkipped)
{
    TNotes notes;
    // Only K from 24 to 107 is read, becoming keys 0 to 83, so 20 and 110 are dropped. 280 arrives
    // as 24, so the value wraps modulo 256 before the range check.
    notes.fromXMLString(doc(note("20") + note("110") + note("24") + note("107") + note("280")));
    std::vector<int> keys;
    for (const TNote* n : notes.getNoteSet())
        keys.push_back(n->key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{0, 0, 83}));  // 280 is 24 modulo 256
}

TEST(NotesXml, OlderVersionKeepsTheMetreAtTheRoot)
{
    TNotes notes;
    // The Bars element is empty, so in version 1 MetreUp and MetreDown come from the root;
    // MetreDown='3' gives a denominator of 8.
    notes.fromXMLString(
        "<TNotes Version='1' Frequency='22050' Tempo='90' MetreUp='6' MetreDown='3' Key='1' Minor='0'>"
        "<Tracks><Track Num='0' Name='x'/></Tracks><Bars/></TNotes>");
    EXPECT_EQ(notes.bars.metreNumerator, 6u);
    EXPECT_EQ(notes.bars.metreDenominator, 8u);
    EXPECT_EQ(notes.bars.tempo, 90.0);
    EXPECT_EQ(notes.key, 1);
}

TEST(NotesXml, OtherSampleRatesAreRescaled)
{
    TNotes notes;
    // At 44100 Hz each time is scaled by 22050/44100. 44100 becomes 22050, and 88201 becomes
    // 44100.5, which is truncated to 44100.
    notes.fromXMLString(doc("<Note BT='44100' ET='88201' K='60' V='0' P='0' Tr='0' Ch='1' Tg='0' Fl='4'/>",
                            "Version='2' Frequency='44100' Tempo='120' Key='0' Minor='0'"));
    ASSERT_EQ(notes.getNoteCount(), 1u);
    const TNote* n = *notes.getNoteSet().begin();
    EXPECT_EQ(n->GetBeginTime(), 22050);
    EXPECT_EQ(n->GetEndTime(), 44100);  // truncated

    TNotes zero;
    // A zero frequency is refused with a message of its own, distinct from the missing-data one.
    EXPECT_EQ(errorOf(zero, doc("", "Version='2' Frequency='0' Tempo='120' Key='0' Minor='0'")),
              "Invalid data format");
}

TEST(NotesXml, TrackListIsRebuiltByIndex)
{
    TNotes notes;
    // Track entries may arrive in any order and with gaps. The list is sized to the highest Num
    // plus one, 6 here, and the escaped &amp; comes back as a plain ampersand.
    notes.fromXMLString("<TNotes Version='2' Frequency='22050' Tempo='120' Key='0' Minor='0'>"
                        "<Tracks><Track Num='3' Name='Streicher &amp; Bl\xC3\xA4ser'/><Track Num='0' Name='Lead'/>"
                        "<Track Num='5'/></Tracks><Bars Version='1' Tempo='120' MetreUp='4' MetreDown='4'/>"
                        "<Note BT='0' ET='10' K='60' V='0' P='0' Tr='3' Ch='1' Tg='0' Fl='4'/></TNotes>");
    ASSERT_EQ(notes.tracks.size(), 6u);
    EXPECT_EQ(notes.tracks[0].name, "Lead");
    EXPECT_EQ(notes.tracks[3].name, "Streicher & Bl\xC3\xA4ser");
    EXPECT_TRUE(notes.tracks[1].name.empty());
    EXPECT_TRUE(notes.tracks[5].name.empty());  // a track without a name is unnamed
    EXPECT_EQ(notes.tracks[3].count, 1);

    TNotes empty;
    // An empty Tracks element leaves no tracks at all, not even track 0.
    empty.fromXMLString("<TNotes Version='2' Frequency='22050' Tempo='120' Key='0' Minor='0'><Tracks/>"
                        "<Bars Version='1' Tempo='120' MetreUp='4' MetreDown='4'/></TNotes>");
    EXPECT_TRUE(empty.tracks.empty());
}

TEST(NotesXml, DamagedDocumentsAreRefused)
{
    const std::string header = "Version='2' Frequency='22050' Tempo='120' Key='0' Minor='0'";
    struct Case { std::string xml; std::string error; };
    // A wrong root name, a missing Tracks element and a missing Bars element each have their own
    // message. Every attribute that is absent, not a number or out of range yields Missing.
    const Case cases[] = {
        {"<Notes/>", "Note data is damaged"},
        {"<TNotes " + header + "><Bars/></TNotes>", "Track data not found."},
        {"<TNotes " + header + "><Tracks/></TNotes>", "Bar data not found."},
        {doc("", "Version='2' Tempo='120' Key='0' Minor='0'"), Missing},
        {doc("", "Version='2' Frequency='22050' Tempo='slow' Key='0' Minor='0'"), Missing},
        {doc("", "Version='2' Frequency='22050' Tempo='120' Minor='0'"), Missing},
        {doc("", "Version='1' Frequency='22050' Tempo='120' Key='0' Minor='0' MetreUp='3'"), Missing},
        // A key signature outside -7..7 is damaged data.
        {doc("", "Version='2' Frequency='22050' Tempo='120' Key='8' Minor='0'"), Missing},
        {doc("", "Version='2' Frequency='22050' Tempo='120' Key='-100' Minor='0'"), Missing},
        // Track indexes beyond the 256 a note can address are damaged data.
        {"<TNotes " + header + "><Tracks><Track Num='256' Name=''/></Tracks></TNotes>", Missing},
        {"<TNotes " + header + "><Tracks><Track Num='-1' Name=''/></Tracks></TNotes>", Missing},
        {"<TNotes " + header + "><Tracks><Track Name='a'/></Tracks></TNotes>", Missing},
        {doc("<Note BT='0' ET='10' K='60' V='0' P='0' Tr='0' Ch='1' Fl='4'/>"), Missing},
        {doc("<Note BT='0' ET='ten' K='60' V='0' P='0' Tr='0' Ch='1' Tg='0' Fl='4'/>"), Missing},
    };
    for (const Case& c : cases) {
        TNotes notes;
        EXPECT_EQ(errorOf(notes, c.xml), c.error) << c.xml;
    }

    // The notes read before a damaged one stay.
    TNotes partial;
    // The second note's unknown attribute Ch2 is ignored. The third note lacks everything but K
    // and throws, so the fourth is never read and only the first two remain.
    EXPECT_EQ(errorOf(partial, doc(note("60") + note("62", " Ch2='x'") + "<Note K='64'/>" + note("65"))), Missing);
    EXPECT_EQ(partial.getNoteCount(), 2u);
}

TEST(NotesXml, ReadingReplacesNotesAndKeepsCopyrightWhenAbsent)
{
    TNotes notes;
    notes.copyright = "kept";
    // This note is discarded by the read: only the two read notes remain, and track 0 counts two.
    notes.InsertNote(0, 100, 40, 0, 0, 0, 1);
    notes.fromXMLString(doc(note("61") + note("60")));
    EXPECT_EQ(notes.copyright, "kept");
    EXPECT_EQ(notes.getNoteCount(), 2u);
    EXPECT_EQ(notes.tracks[0].count, 2);
    TNoteArray playing;
    // Both read notes span 22050 to 44100 samples, so both sound at sample 30000.
    notes.GetPlayingNotesInSegment(playing, 30000, 30000);
    EXPECT_EQ(playing.size(), 2u);
}
