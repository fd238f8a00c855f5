// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/translation.h"
#include "model/algdat.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::errorOf;

// Builds the message expected when an item refuses a value: the translated prefix, a space, then
// the item's name. For example, rangeText("MIDI.Tempo") is the prefix followed by " MIDI.Tempo".
// The tests compare it with the text that errorOf catches.
std::string rangeText(const std::string& name)
{
    return std::string(LLL("Error in parameter", 11490)) + " " + name;
}

// One parameter as the table below gives it: a pointer to the TDataItem member of halgdat, its
// registered name, its default, and its lowest and highest accepted values, both inclusive. The
// pointer lets one loop reach the same item on any record through p.*member.
struct Row
{
    TDataItem halgdat::*member;
    const char* name;
    int def;
    int min;
    int max;
};

// The parameters as the program documents them: name, default and range.
const std::vector<Row>& parameterTable()
{
    // Built once, on the first call. Lookups in the tests go by name or by member pointer, so the
    // order of the rows matters to no check.
    static const std::vector<Row> rows = {
        {&halgdat::Pitch_Method, "Pitch.Method", 10, 1, 10},
        {&halgdat::Pitch_TimeTick, "Pitch.TimeTick", 10, 7, 200},
        {&halgdat::Pitch_Veltrin_Sensitivity, "Pitch.Veltrin.Sensitivity", 50, 0, 100},
        {&halgdat::Pitch_Veltrin_HarmonicsFiltering, "Pitch.Veltrin.HarmonicsFiltering", 60, 0, 100},
        {&halgdat::Pitch_Veltrin_VibratoSuppression, "Pitch.Veltrin.VibratoSuppression", 60, 0, 100},
        {&halgdat::Pitch_FFT_BassShift, "Pitch.FFT.BassShift", 60, 0, 100},
        {&halgdat::Pitch_Sensors_BassShift, "Pitch.Sensors.BassShift", 0, 0, 100},
        {&halgdat::Pitch_AdvSensors_BassShift, "Pitch.AdvSensors.BassShift", 0, 0, 100},
        {&halgdat::Pitch_AdvSensors_AutoTune, "Pitch.AdvSensors.AutoTune", 1, 0, 1},
        {&halgdat::Pitch_AdvSensors_HarmFilter, "Pitch.AdvSensors.HarmFilter", 1, 0, 1},
        {&halgdat::Pitch_AdvSensors_Monophonic, "Pitch.AdvSensors.Monophonic", 0, 0, 1},
        {&halgdat::Pitch_Correlators_BassShift, "Pitch.Correlators.BassShift", 0, 0, 100},
        {&halgdat::Pitch_Correlators_AutoTune, "Pitch.Correlators.AutoTune", 0, 0, 1},
        {&halgdat::Pitch_Onsets_Sensitivity, "Pitch.Onsets.Sensitivity", 800, 1, 1000},
        {&halgdat::Pitch_Drums_DiffInstruments, "Pitch.Drums.DiffInstruments", 1, 0, 1},
        {&halgdat::Pitch_Drums_DiffVelocity, "Pitch.Drums.DiffVelocity", 1, 0, 1},
        {&halgdat::Pitch_Drums_Sensitivity, "Pitch.Drums.Sensitivity", 50, 0, 100},
        {&halgdat::Pitch_Drums_LowMarginKey, "Pitch.Drums.LowMarginKey", 32, 0, 83},
        {&halgdat::Pitch_Drums_HighMarginKey, "Pitch.Drums.HighMarginKey", 72, 0, 83},
        {&halgdat::Pitch_Drums_Low_Detect, "Pitch.Drums.Low.Detect", 1, 0, 1},
        {&halgdat::Pitch_Drums_Low_Instrument, "Pitch.Drums.Low.Instrument", 1, 0, 46},
        {&halgdat::Pitch_Drums_Low_Boost, "Pitch.Drums.Low.Boost", 0, -80, 80},
        {&halgdat::Pitch_Drums_Medium_Detect, "Pitch.Drums.Medium.Detect", 1, 0, 1},
        {&halgdat::Pitch_Drums_Medium_Instrument, "Pitch.Drums.Medium.Instrument", 3, 0, 46},
        {&halgdat::Pitch_Drums_Medium_Boost, "Pitch.Drums.Medium.Boost", 0, -80, 80},
        {&halgdat::Pitch_Drums_High_Detect, "Pitch.Drums.High.Detect", 1, 0, 1},
        {&halgdat::Pitch_Drums_High_Instrument, "Pitch.Drums.High.Instrument", 7, 0, 46},
        {&halgdat::Pitch_Drums_High_Boost, "Pitch.Drums.High.Boost", 30, -80, 80},
        {&halgdat::Notes_Method, "Notes.Method", 2, 1, 2},
        {&halgdat::Notes_MinDuration, "Notes.MinDuration", 40, 7, 2000},
        {&halgdat::Notes_MinVelocity, "Notes.MinVelocity", 15, 1, 127},
        {&halgdat::Notes_SingleTrack, "Notes.SingleTrack", 0, 0, 1},
        {&halgdat::Notes_VelocityRange, "Notes.VelocityRange", 0, -15, 15},
        {&halgdat::Notes_MusicPatch, "Notes.MusicPatch", 0, 0, 127},
        {&halgdat::Notes_Peak_Polyphony, "Notes.Peak.Polyphony", 6, 1, 18},
        {&halgdat::Notes_UseOnsetDetector, "Notes.UseOnsetDetector", 0, 0, 1},
        {&halgdat::Tuning_DetectGlobal, "Tuning.DetectGlobal", 1, 0, 1},
        {&halgdat::Tuning_ManualTuning, "Tuning.ManualTuning", 0, -50, 50},
        {&halgdat::Tuning_DetectGlobalIfLocalUsed, "Tuning.DetectGlobalIfLocalUsed", 0, 0, 1},
        {&halgdat::MIDI_Tempo, "MIDI.Tempo", 120, 30, 250},
        {&halgdat::MIDI_MetreUp, "MIDI.MetreUp", 4, 1, 32},
        {&halgdat::MIDI_MetreDown, "MIDI.MetreDown", 2, 0, 4},
        {&halgdat::MIDI_Key, "MIDI.Key", 0, -7, 7},
        {&halgdat::MIDI_Minor, "MIDI.Minor", 0, 0, 1},
        {&halgdat::MIDI_AutoDetermineKey, "MIDI.AutoDetermineKey", 1, 0, 1},
    };
    return rows;
}

TEST(RecognitionParameters, EveryItemHasItsNameDefaultAndRange)
{
    // The 45 rows must cover every registered plain item. The master holds 48 definitions: these
    // 45 plus the 3 that equalizerItemPlaces places in the equalizer block.
    ASSERT_EQ(parameterTable().size(), 45u);
    const TDataItemMaster& master = TDataItemMaster::instance();
    // The global DataItemMaster pointer and instance() must name the same object, so code using
    // either sees the same definitions.
    EXPECT_EQ(DataItemMaster, &master);
    EXPECT_EQ(master.definitions.size(), 48u);
    EXPECT_EQ(master.itemPlaces.size(), 45u);
    EXPECT_EQ(master.equalizerItemPlaces.size(), 3u);

    for (const Row& row : parameterTable()) {
        SCOPED_TRACE(row.name);
        halgdat p;
        // A fresh record for each row means every item is checked from its default, whatever
        // earlier rows assigned.
        TDataItem& item = p.*row.member;
        EXPECT_EQ(item.name, row.name);
        EXPECT_EQ(int(item), row.def);

        const auto def = master.definitions.find(row.name);
        ASSERT_NE(def, master.definitions.end());
        EXPECT_EQ(def->second.defaultValue, row.def);
        const auto place = master.itemPlaces.find(row.name);
        ASSERT_NE(place, master.itemPlaces.end());
        // The name must lead back to the very member that carries it, so reading by name writes
        // the field the table names.
        EXPECT_EQ(place->second, row.member);

        // Both bounds are accepted. For example, Pitch.TimeTick takes 7 and 200.
        item = row.min;
        EXPECT_EQ(int(item), row.min);
        item = row.max;
        EXPECT_EQ(int(item), row.max);
        // One step outside each bound must throw the range message. For Pitch.TimeTick these are 6
        // and 201.
        for (int outside : {row.min - 1, row.max + 1}) {
            EXPECT_EQ(errorOf([&] { item = outside; }), rangeText(row.name)) << outside;
            // A refused value leaves the item as it was. Here that is row.max, the last value
            // accepted above.
            EXPECT_EQ(int(item), row.max) << "value kept";
        }
    }
}

TEST(RecognitionParameters, NewRecordAndBooleanAssignment)
{
    halgdat p;
    EXPECT_EQ(p.Pitch_Onsets_SetName, "Layer.mts");
    // Every one of the kKeyCount keys starts at 1000, both in the coefficients and in the derived
    // gains.
    for (int k = 0; k < halgdat::kKeyCount; ++k) {
        ASSERT_EQ(p.Equalizer.pitchCoefficients[k], 1000);
        ASSERT_EQ(p.Equalizer.frequencyArray[k], 1000);
    }
    EXPECT_EQ(p.Equalizer.Equalizer_Major.name, "Equalizer.Major");

    // The boolean form stores 1 or 0 without a lookup.
    p.MIDI_Minor = true;
    EXPECT_EQ(int(p.MIDI_Minor), 1);
    // A default-constructed item has no name. It takes a bool, but an int throws std::range_error
    // because there is no registered range to check it against.
    TDataItem unnamed;
    unnamed = true;
    EXPECT_EQ(int(unnamed), 1);
    EXPECT_THROW(unnamed = 5, std::range_error) << "an int needs a registered name";

    // The global record starts at the defaults too.
    EXPECT_EQ(int(Data::AlgorithmSettings.Pitch_Method), 10);
}

TEST(RecognitionParameters, DefaultXMLFormListsItemsInNameOrder)
{
    TiXmlElement e("Noname");
    // toXMLNode renames the element it is given, whatever it was called before.
    halgdat().toXMLNode(e);
    EXPECT_EQ(e.ValueStr(), "halgdat");

    std::vector<std::string> names;
    for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next())
        names.push_back(a->Name());
    // There are 47 attributes: Version, the 45 table items and Pitch.Onsets.SetName. The three
    // equalizer items are written into the EQ child, not here.
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names.front(), "Version");
    EXPECT_EQ(std::string(e.Attribute("Version")), "1");
    EXPECT_EQ(names.back(), "Pitch.Onsets.SetName");
    EXPECT_EQ(std::string(e.Attribute("Pitch.Onsets.SetName")), "Layer.mts");
    // Only the items between Version and SetName are required to be sorted by name.
    const std::vector<std::string> items(names.begin() + 1, names.end() - 1);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    for (const Row& row : parameterTable())
        EXPECT_EQ(std::string(e.Attribute(row.name)), std::to_string(row.def)) << row.name;

    // The equalizer is written as exactly one child element, named EQ.
    ASSERT_NE(e.FirstChildElement(), nullptr);
    EXPECT_EQ(e.FirstChildElement()->ValueStr(), "EQ");
    EXPECT_EQ(e.FirstChildElement()->NextSiblingElement(), nullptr);
}

// A record as a user would leave it after tuning the settings.
halgdat customised()
{
    // Several values sit on a bound (-80, 46, 2000, -15, -50), and the set name holds a quote, an
    // ampersand and angle brackets, so writing and reading must escape and unescape them.
    halgdat p;
    p.Pitch_Method = 3;
    p.Pitch_TimeTick = 25;
    p.Pitch_AdvSensors_Monophonic = 1;
    p.Pitch_Onsets_SetName = "Piano \"soft\" & <loud>.mts";
    p.Pitch_Onsets_Sensitivity = 1;
    p.Pitch_Drums_Low_Boost = -80;
    p.Pitch_Drums_High_Instrument = 46;
    p.Notes_MinDuration = 2000;
    p.Notes_VelocityRange = -15;
    p.Tuning_ManualTuning = -50;
    p.MIDI_Tempo = 97;
    p.MIDI_Key = -3;
    p.MIDI_Minor = 1;
    p.Equalizer.pitchCoefficients[0] = 0;
    p.Equalizer.pitchCoefficients[83] = 250;
    p.Equalizer.scaleMask[1] = 0;
    p.Equalizer.Equalizer_Tonality = 9;
    p.Equalizer.Equalizer_Major = 0;
    p.Equalizer.Equalizer_UseRecognizedKey = 1;
    // frequencyArray is derived from the other equalizer fields and is not recomputed by their
    // assignments. It is rebuilt here so that a record read back from XML can match it.
    p.Equalizer.updateFrequencyArray();
    return p;
}

void expectSameRecord(const halgdat& a, const halgdat& b)
{
    // The XML text covers every written value. Names and the derived gains are compared directly,
    // because equal text alone would not show them.
    EXPECT_EQ(a.toXMLString(), b.toXMLString());
    for (const Row& row : parameterTable())
        EXPECT_EQ((a.*row.member).name, (b.*row.member).name);
    EXPECT_EQ(a.Equalizer.frequencyArray, b.Equalizer.frequencyArray);
}

TEST(RecognitionParameters, StringAndPresetFileReadBackWhatTheyWrite)
{
    const halgdat original = customised();

    halgdat fromText;
    // A string round trip must rebuild the record, including the escaped set name.
    fromText.fromXMLString(original.toXMLString());
    expectSameRecord(fromText, original);
    EXPECT_EQ(fromText.Pitch_Onsets_SetName, original.Pitch_Onsets_SetName);
    EXPECT_EQ(int(fromText.MIDI_Tempo), 97);

    // The preset file uses the extension the RecognitionPreset file type declares.
    const std::string dir = ruvo::test::scratchDir("presets");
    const std::string file =
        dir + "Choir." + ruvo::filetypes::RecognitionPreset.extension;
    original.writeToXMLFile(file);
    halgdat fromFile;
    fromFile.readFromXMLFile(file);
    expectSameRecord(fromFile, original);
}

TEST(RecognitionParameters, ReadingResetsToDefaultsFirst)
{
    halgdat p = customised();
    // An element with no attributes gives a record equal to a fresh one. Reading starts from the
    // defaults, so nothing is merged into the old values.
    p.fromXMLString("<halgdat />");
    expectSameRecord(p, halgdat());

    p = customised();
    // An unknown Version and an unknown item are ignored. A non-numeric value leaves that item at
    // its default, 15. Pitch.TimeTick's 33 is taken, and every item the string omits returns to
    // its default, as MIDI.Tempo does with 120.
    p.fromXMLString("<halgdat Version=\"7\" Notes.MinVelocity=\"abc\" Unknown.Item=\"5\""
                    " Pitch.TimeTick=\"33\" />");
    EXPECT_EQ(int(p.Notes_MinVelocity), 15);
    EXPECT_EQ(int(p.Pitch_TimeTick), 33);
    EXPECT_EQ(int(p.MIDI_Tempo), 120);
    EXPECT_EQ(p.Pitch_Onsets_SetName, "Layer.mts");
    EXPECT_EQ(p.Equalizer.pitchCoefficients[0], 1000) << "no EQ child: equalizer defaults";
}

TEST(RecognitionParameters, DamagedRecordsAreReported)
{
    halgdat p = customised();
    // The root's name is matched with its case. A wrong name throws the damaged-data message
    // before anything is reset, so the record stays exactly as it was.
    EXPECT_EQ(errorOf([&] { p.fromXMLString("<Halgdat />"); }),
              LLL("Recognition Settings data is damaged.", 10003));
    expectSameRecord(p, customised());

    // An out-of-range value stops reading: names sorting before it keep
    // what the element gave, later ones their defaults.
    halgdat q = customised();
    // The attributes are read in name order. MIDI.Key (2) and MIDI.MetreDown (3) come before
    // MIDI.Tempo, so they keep their values. The Tempo of 300 is above 250 and throws.
    // Notes.MinVelocity, Pitch.Method and the set name come later and stay at their defaults, and
    // so does the EQ child.
    EXPECT_EQ(errorOf([&] {
                  q.fromXMLString("<halgdat MIDI.Key=\"2\" MIDI.MetreDown=\"3\" MIDI.Tempo=\"300\""
                                  " Notes.MinVelocity=\"99\" Pitch.Method=\"9\" Pitch.Onsets.SetName=\"x.mts\">"
                                  "<EQ Equalizer.Tonality=\"4\" /></halgdat>");
              }),
              rangeText("MIDI.Tempo"));
    EXPECT_EQ(int(q.MIDI_Key), 2);
    EXPECT_EQ(int(q.MIDI_MetreDown), 3);
    EXPECT_EQ(int(q.MIDI_Tempo), 120);
    EXPECT_EQ(int(q.Notes_MinVelocity), 15);
    EXPECT_EQ(int(q.Pitch_Method), 10);
    EXPECT_EQ(q.Pitch_Onsets_SetName, "Layer.mts");
    EXPECT_EQ(int(q.Equalizer.Equalizer_Tonality), 0);
}

TEST(RecognitionParameters, CopiesTakeEveryBlockAsItStands)
{
    halgdat source = customised();
    // Notes_LegacyPolyphony is not in the table and not among the written attributes, so only a
    // direct check shows that copies carry it.
    source.Notes_LegacyPolyphony = 11;
    source.Equalizer.pitchCoefficients[5] = 0;  // gains now stale on purpose
    const auto staleGains = source.Equalizer.frequencyArray;

    // The copy constructor copies the gains as they stand. The stale array must survive, which
    // shows it is not rebuilt from the coefficients.
    halgdat copy(source);
    EXPECT_EQ(copy.toXMLString(), source.toXMLString());
    EXPECT_EQ(copy.Notes_LegacyPolyphony, 11);
    EXPECT_EQ(copy.Equalizer.frequencyArray, staleGains) << "no recomputation on copy";

    halgdat assigned;
    assigned = source;
    EXPECT_EQ(assigned.toXMLString(), source.toXMLString());
    EXPECT_EQ(assigned.Notes_LegacyPolyphony, 11);

    // The drum dialog copies only its own block.
    halgdat drums;
    // Only the Pitch.Drums items come across. Pitch.Method and MIDI.Tempo stay at their defaults
    // of 10 and 120.
    drums.copyDrumDetectionItems(source);
    EXPECT_EQ(int(drums.Pitch_Drums_Low_Boost), -80);
    EXPECT_EQ(int(drums.Pitch_Drums_High_Instrument), 46);
    EXPECT_EQ(int(drums.Pitch_Method), 10);
    EXPECT_EQ(int(drums.MIDI_Tempo), 120);
    halgdat freeCopy, moved;
    // The free copy and the assignment from a temporary must give the same drum-only result as the
    // member copy.
    copyDrumDetectionItems(freeCopy, source);
    assignDrumDetectionItems(moved, halgdat(source));
    for (const halgdat* d : {&freeCopy, &moved}) {
        EXPECT_EQ(int(d->Pitch_Drums_Low_Boost), -80);
        EXPECT_EQ(int(d->Pitch_Drums_High_Instrument), 46);
        EXPECT_EQ(int(d->Pitch_Method), 10);
    }

    halgdat pitch;
    // The pitch copy takes every Pitch item, including the set name, the onset sensitivity and the
    // drum block. It leaves MIDI items and the equalizer at their defaults.
    pitch.copyPitchItems(source);
    EXPECT_EQ(int(pitch.Pitch_Method), 3);
    EXPECT_EQ(pitch.Pitch_Onsets_SetName, source.Pitch_Onsets_SetName);
    EXPECT_EQ(int(pitch.Pitch_Onsets_Sensitivity), 1);
    EXPECT_EQ(int(pitch.Pitch_Drums_Low_Boost), -80);
    EXPECT_EQ(int(pitch.MIDI_Tempo), 120);
    EXPECT_EQ(pitch.Equalizer.pitchCoefficients[0], 1000);
}

TEST(RecognitionParameters, GlobalTuningDecision)
{
    struct Case {
        const char* what;
        int detectGlobal, ifLocal, method, advAutoTune, corrAutoTune;
        bool expected;
    };
    // The cases pin down the rule. Tuning.DetectGlobal 0 always gives false. Method 10 gives true.
    // Method 3 gives false while AdvSensors.AutoTune is 1, unless DetectGlobalIfLocalUsed is 1.
    // Method 5 with Correlators.AutoTune 1 gives false, and method 9 gives false.
    const Case cases[] = {
        {"defaults", 1, 0, 10, 1, 0, true},
        {"advanced sensors tune locally", 1, 0, 3, 1, 0, false},
        {"advanced sensors without local tuning", 1, 0, 3, 0, 0, true},
        {"advanced sensors, detect anyway", 1, 1, 3, 1, 0, true},
        {"correlators tune locally", 1, 0, 5, 1, 1, false},
        {"drums", 1, 0, 9, 1, 0, false},
        {"switched off", 0, 1, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        halgdat p;
        p.Tuning_DetectGlobal = c.detectGlobal;
        p.Tuning_DetectGlobalIfLocalUsed = c.ifLocal;
        p.Pitch_Method = c.method;
        p.Pitch_AdvSensors_AutoTune = c.advAutoTune;
        p.Pitch_Correlators_AutoTune = c.corrAutoTune;
        EXPECT_EQ(p.NeedToDetectGlobalTuning(), c.expected) << c.what;
    }
}

TEST(RecognitionParameters, EqualizerCorrectionsFollowTheKey)
{
    halgdat p;
    int gains[halgdat::kKeyCount];
    // readfreqcorr writes kKeyCount gains into the caller's array. With default equalizer settings
    // every gain is 1000.
    p.readfreqcorr(gains);
    for (int g : gains)
        ASSERT_EQ(g, 1000);

    // The scale mask holds 12 entries, one for each semitone of an octave. Masked semitones get 0.
    const std::array<int, 12> major = {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 1000, 0, 1000};
    p.Equalizer.scaleMask = major;
    p.Equalizer.Equalizer_Tonality = 9;
    p.Equalizer.Equalizer_Major = 0;
    int aMinor[halgdat::kKeyCount];
    // With Tonality 9 and Major 0, the gain for key k equals major[k % 12]. For example, key 13
    // gets major[1], which is 0.
    p.readfreqcorr(aMinor);
    for (int k = 0; k < halgdat::kKeyCount; ++k)
        ASSERT_EQ(aMinor[k], major[k % 12]) << "A minor keeps the white keys, key " << k;
    // readfreqcorr fills only the caller's buffer. frequencyArray keeps its earlier value of 1000
    // even where the new mask gives 0.
    EXPECT_EQ(p.Equalizer.frequencyArray[1], 1000) << "stored gains are not touched";
}

}  // namespace
