// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/chords.h"
#include "model/names.h"
#include "model/tonality.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include <QTranslator>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Restores the naming switch a test changes.
class NamingSwitch
{
public:
    // Saves the current setting before applying the new one, so the destructor restores it when
    // the scope ends, even after a failed ASSERT returns early.
    explicit NamingSwitch(bool useH) : mSaved(getUseNoteforSi()) { setUseNoteforSi(useH); }
    ~NamingSwitch() { setUseNoteforSi(mSaved); }

private:
    bool mSaved;
};

}  // namespace

// Each case gives a signature (positive for sharps, negative for flats), the expected tonic as a
// pitch class with C as 0, and the count the key reports back; a respelled key differs, e.g. 7
// sharps major gives tonic 1 and reports -5.
TEST(Tonality, KeysFromSignatures)
{
    struct Case { int sharps; bool major; unsigned tonic; int sharpsBack; };
    // The last row reduces to -13 + 12 = -1, so it must match the F major row: tonic 5 and -1
    // back.
    const Case cases[] = {
        {0, true, 0, 0},     // C major
        {0, false, 9, 0},    // A minor
        {-1, true, 5, -1},   // F major
        {3, false, 6, 3},    // F# minor
        {-5, false, 10, -5}, // Bb minor
        {7, true, 1, -5},    // C# major counts as Db major
        {-7, true, 11, 5},   // B major
        {-7, false, 8, 5},   // G# minor
        {7, false, 10, -5},  // A# minor
        {6, true, 6, 6},     // F# major
        {-6, false, 3, 6},   // Eb minor counts as D# minor
        {-13, true, 5, -1},  // any integer: taken modulo 12
    };
    for (const Case& c : cases) {
        const TTonality key = TTonality::createBySharpNumber(c.sharps, c.major);
        // The streamed signature and mode name the failing row, which the loop would otherwise
        // hide.
        EXPECT_EQ(key.tonic, c.tonic) << c.sharps << (c.major ? " major" : " minor");
        EXPECT_EQ(key.major, c.major);
        EXPECT_EQ(key.getNumberOfSharps(), c.sharpsBack) << c.sharps;
    }
}

TEST(Tonality, DegreesAndNames)
{
    const TTonality aMinor(9, false);
    // Degrees count from 0 at the tonic, so in A minor index 4 is the fifth note, E, pitch class
    // 4.
    EXPECT_EQ(aMinor.getDegree(4), 4u);  // E
    EXPECT_EQ(aMinor.getDegree(2), 0u);  // C
    EXPECT_EQ(aMinor.getDegree(7), 9u);  // the octave is the tonic
    EXPECT_EQ(aMinor.getDegree(9), aMinor.getDegree(1));
    // Counting from D: D, E, F#, G, A, B, C#, so index 6 is pitch class 1.
    EXPECT_EQ(TTonality(2, true).getDegree(6), 1u);  // C# in D major

    // The key names are the same under both settings, "H Maj" for tonic 11 included, so key names
    // do not follow the switch that changes note and chord names.
    for (bool useH : {true, false}) {
        NamingSwitch naming(useH);
        EXPECT_EQ(TTonality(1, true).toString(), "Db Maj");
        EXPECT_EQ(TTonality(1, false).toString(), "C# m");
        EXPECT_EQ(TTonality(10, true).toString(), "B Maj");
        EXPECT_EQ(TTonality(9, false).toString(), "A m");
        EXPECT_EQ(TTonality(11, true).toString(), "H Maj");
    }
    // A damaged tonic is reduced before it reaches a table.
    EXPECT_EQ(TTonality(13, true).toString(), "Db Maj");
    // Tonic 13 acts as tonic 1, Db major, which counts five flats as the signature table does.
    EXPECT_EQ(TTonality(13, true).getNumberOfSharps(), -5);
}

// German writes each key its own way: major with a capital, minor in lower
// case, the accidentals spelled out, joined by a hyphen. Read from the
// shipped German file under each name's identifier.
TEST(Tonality, GermanKeyNames)
{
    QTranslator german;
    // ASSERT stops the test if the file is not found in the language folder, since every lookup
    // below would come back empty.
    ASSERT_TRUE(german.load(QStringLiteral("German.qm"),
                            SystemFolders::getSpecificResourceSettingsFolder(cLanguageFilesSection).toQString()));
    const char* const major[12] = {"C-Dur", "Des-Dur", "D-Dur", "Es-Dur", "E-Dur", "F-Dur",
                                   "Fis-Dur", "G-Dur", "As-Dur", "A-Dur", "B-Dur", "H-Dur"};
    const char* const minor[12] = {"c-Moll", "cis-Moll", "d-Moll", "dis-Moll", "e-Moll", "f-Moll",
                                   "fis-Moll", "g-Moll", "gis-Moll", "a-Moll", "b-Moll", "h-Moll"};
    for (unsigned tonic = 0; tonic < 12; ++tonic)
        for (bool isMajor : {true, false}) {
            const std::string english = TTonality(tonic, isMajor).toString();
            // Each mode has its own run of twelve consecutive identifiers in tonic order.
            const int id = (isMajor ? 94420 : 94432) + int(tonic);
            // The lookup uses the English text from toString as source and the identifier as
            // disambiguation, so a change to either breaks it.
            const QString shown = german.translate("QObject", english.c_str(), QByteArray::number(id).constData());
            EXPECT_EQ(shown.toStdString(), isMajor ? major[tonic] : minor[tonic]) << english;
        }
}

TEST(NoteNames, BothNamingsSharpAndFlat)
{
    struct Case { int pc; bool sharp; const char* h; const char* b; };
    // The first name is expected when the naming argument or switch is true, the second when
    // false; 23 and -2 are reduced to 11 and 10.
    const Case cases[] = {
        {10, true, "B", "A#"},  {10, false, "B", "Bb"}, {11, true, "H", "B"},
        {1, true, "C#", "C#"},  {1, false, "Db", "Db"}, {23, true, "H", "B"},
        {-2, true, "B", "A#"},  // a negative number does not index before the table
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getNoteName(c.pc, c.sharp, true), c.h) << c.pc;
        EXPECT_EQ(getNoteName(c.pc, c.sharp, false), c.b) << c.pc;
        {
            NamingSwitch naming(true);
            // The two-argument form must agree with the explicit one, taking its choice from the
            // global switch.
            EXPECT_EQ(getNoteName(c.pc, c.sharp), c.h);
        }
        // This switch lasts to the end of the loop body, so the setting is restored before the
        // next case.
        NamingSwitch naming(false);
        EXPECT_EQ(getNoteName(c.pc, c.sharp), c.b);
    }
}

TEST(NoteNames, GeneralMidiTables)
{
    const auto& patches = GMPatchNames();
    EXPECT_STREQ(patches[0], "0 Acoustic Grand Piano");
    EXPECT_STREQ(patches[75], "75 Pan Flute ");
    EXPECT_STREQ(patches[127], "127 Gunshot");
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(std::string(patches[i]).substr(0, std::to_string(i).size() + 1), std::to_string(i) + " ");
    const auto& drums = GMDrumNames();
    EXPECT_STREQ(drums[0], "35 Acoustic Bass Drum");
    EXPECT_STREQ(drums[42 - GMDrumFirstNote], "42 Closed Hi-hat");
    // Drum entries start at GMDrumFirstNote, 35 by the first entry, so index 46 holds note 81.
    EXPECT_STREQ(drums[46], "81 Open Triangle");
    // The same address on a second call shows the table is built once, not per call.
    EXPECT_EQ(&GMPatchNames(), &patches);  // filled once
}

TEST(Chords, NamesAndQueries)
{
    TChord am7;
    am7.root = 9;
    am7.type = 8;
    TChord bMajor;
    bMajor.root = 10;
    bMajor.type = 1;
    {
        NamingSwitch naming(true);
        EXPECT_EQ(am7.toString(), "Am7");
        EXPECT_EQ(bMajor.toString(), "B");
    }
    NamingSwitch naming(false);
    EXPECT_EQ(am7.toString(), "Am7");
    // With the switch off, root 10 is spelled "A#", so chord names follow the switch while key
    // names do not.
    EXPECT_EQ(bMajor.toString(), "A#");
    TChord unknown;
    // A default chord prints root C with "?" in place of a type suffix.
    EXPECT_EQ(unknown.toString(), "C?");

    TChords chords;
    for (int t : {1000, 2000, 3000, 4000}) {
        TChord c;
        c.time = t;
        // The root is the time in thousands, so each chord can be recognized: the one at 2000 has
        // root 2.
        c.root = t / 1000;
        chords.insertChord(c);
    }
    TChord duplicate;
    duplicate.time = 2000;
    duplicate.root = 7;
    // insertChord returns the chord already at that time, and the new one is not added.
    EXPECT_EQ(chords.insertChord(duplicate)->root, 2);  // the first chord at a time stays

    TChords inside;
    chords.getIntersectedChords(2000, 3000, inside);
    ASSERT_EQ(inside.size(), 2u);  // both bounds included
    EXPECT_EQ(inside.begin()->time, 2000);
    // The next chord lies strictly after the given time: from 2000 it is 3000, and none follows
    // 4000.
    EXPECT_EQ(chords.getNearestNextChord(2000)->time, 3000);
    EXPECT_EQ(chords.getNearestNextChord(4000), chords.end());

    // The chord at 2000 goes although its root 2 differs from 7, so deletion does not compare
    // roots.
    chords.deleteChord(duplicate);
    chords.deleteChord(duplicate);  // not there any more: nothing happens
    EXPECT_EQ(chords.size(), 3u);
}

TEST(ChordsXml, TimesSurviveRootsAndTypesDoNot)
{
    TChords chords;
    for (int t : {500, 22050, 100000}) {
        TChord c;
        c.time = t;
        c.root = 4;
        c.type = 2;
        chords.insertChord(c);
    }
    TiXmlElement root("TNotes");
    TiXmlElement node("Noname");
    chords.toXMLNode(node);
    EXPECT_STREQ(node.Value(), "Chords");
    // fromXMLNode is given the parent and reads its Chords child, so the list must sit under a
    // TNotes element.
    root.InsertEndChild(node);

    TChords back;
    back.fromXMLNode(root);
    ASSERT_EQ(back.size(), 3u);
    auto it = chords.begin();
    // Both sets iterate in time order, so read chords pair with originals; only times are kept,
    // roots and types read as 0.
    for (const TChord& c : back) {
        EXPECT_EQ(c.time, it->time);
        EXPECT_EQ(c.root, 0);
        EXPECT_EQ(c.type, 0);
        ++it;
    }
}

TEST(ChordsXml, OldOrMissingListGivesNoChordsAndDamageIsReported)
{
    auto read = [](TChords& chords, const char* xml) {
        TiXmlDocument doc;
        doc.Parse(xml);
        chords.fromXMLNode(*doc.RootElement());
    };
    TChord c;
    c.time = 5;
    // No list, a list without Version and Version 0 each empty the set without throwing.
    for (const char* xml : {"<TNotes/>", "<TNotes><Chords><Chord Time='1'/></Chords></TNotes>",
                            "<TNotes><Chords Version='0'><Chord Time='1'/></Chords></TNotes>"}) {
        TChords chords;
        // The preloaded chord at time 5 shows that reading replaces content rather than merging.
        chords.insertChord(c);
        EXPECT_NO_THROW(read(chords, xml)) << xml;
        EXPECT_TRUE(chords.empty()) << xml;
    }

    TChords damaged;
    try {
        // The first chord reads; the non-numeric time of the second throws after it was inserted.
        read(damaged, "<TNotes><Chords Version='1'><Chord Time='7'/><Chord Time='x'/></Chords></TNotes>");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing or incorrect data in saved file.");
    }
    EXPECT_EQ(damaged.size(), 1u);  // the chords read before stay
}
