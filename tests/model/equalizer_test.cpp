// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/translation.h"
#include "model/algdat.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::errorOf;

using EQ = halgdat::TEqualizerSettings;

// Mask values by semitone above the tonic: 1000 on the seven steps of a major scale (0, 2, 4, 5,
// 7, 9, 11) and 0 on the other five, so with a C tonic only the white keys keep their gain.
const std::array<int, 12> kMajorScale = {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 1000, 0, 1000};
// Exact texts the range checks throw, compared whole by the tests below.
const char* const kPitchRange = "EQ Pitch coefficients must be in range 0..1000";
const char* const kMaskRange = "EQ Diatonic Mask coefficients must be in range 0..1000";

// Pitch classes (0 = C) whose keys keep their full gain.
std::string keptPitchClasses(const EQ& eq)
{
    std::string kept;
    for (int pc = 0; pc < 12; ++pc) {
        // Every key must match the key of its pitch class in the lowest octave, so the
        // 12-character result stands for the whole keyboard.
        for (int key = pc; key < halgdat::kKeyCount; key += 12)
            EXPECT_EQ(eq.frequencyArray[key], eq.frequencyArray[pc]) << "same for every octave";
        // Only a gain of exactly 1000 counts as kept; a partial gain such as 499 shows as '.'.
        kept += eq.frequencyArray[pc] == 1000 ? 'x' : '.';
    }
    return kept;
}

// A default block has every coefficient at 1000, C major as its key and recognized keys switched
// off.
TEST(EqualizerSettings, NewBlock)
{
    EQ eq;
    for (int k = 0; k < halgdat::kKeyCount; ++k) {
        ASSERT_EQ(eq.pitchCoefficients[k], 1000);
        ASSERT_EQ(eq.frequencyArray[k], 1000);
    }
    for (int m : eq.scaleMask)
        EXPECT_EQ(m, 1000);
    EXPECT_EQ(int(eq.Equalizer_Tonality), 0);
    EXPECT_EQ(int(eq.Equalizer_Major), 1);
    EXPECT_EQ(int(eq.Equalizer_UseRecognizedKey), 0);
    // The parameter's name is the dotted attribute name that the XML form and the parameter errors
    // use.
    EXPECT_EQ(eq.Equalizer_Tonality.name, "Equalizer.Tonality");
}

TEST(EqualizerSettings, ScaleMaskFollowsTheKey)
{
    struct Case {
        int tonality;
        bool major;
        const char* kept;  // C C# D D# E F F# G G# A A# B
    };
    // A minor key takes the notes of the major key three semitones up: A minor (9) gives 12, which
    // is C, and E minor (4) gives 7, which is G.
    const Case cases[] = {
        {0, true, "x.x.xx.x.x.x"},   // C major
        {9, false, "x.x.xx.x.x.x"},  // A minor: same notes
        {7, true, "x.x.x.xx.x.x"},   // G major: F sharp instead of F
        {4, false, "x.x.x.xx.x.x"},  // E minor: G major's notes
    };
    for (const Case& c : cases) {
        EQ eq;
        eq.scaleMask = kMajorScale;
        eq.Equalizer_Tonality = c.tonality;
        eq.Equalizer_Major = c.major;
        eq.updateFrequencyArray();
        EXPECT_EQ(keptPitchClasses(eq), c.kept) << c.tonality << (c.major ? " major" : " minor");

        // The same gains without touching the stored key.
        EQ other;
        other.scaleMask = kMajorScale;
        // This computes the gains for the given key only; the stored tonality keeps its default of
        // 0.
        other.setFrequencyArrayForTonality(c.tonality, c.major);
        EXPECT_EQ(other.frequencyArray, eq.frequencyArray);
        EXPECT_EQ(int(other.Equalizer_Tonality), 0);
    }

    EQ eq;
    eq.pitchCoefficients[40] = 500;
    // With tonality 0, key 40 falls on pitch class 40 mod 12 = 4, which is mask index 4.
    eq.scaleMask[4] = 999;  // key 40 is an E
    eq.updateFrequencyArray();
    // The gain is pitch times mask over 1000: 500 * 999 / 1000 = 499.5, and the fraction is
    // dropped.
    EXPECT_EQ(eq.frequencyArray[40], 499) << "truncated";
}

TEST(EqualizerSettings, CoefficientChecks)
{
    EQ eq;
    eq.pitchCoefficients[3] = 1001;
    eq.scaleMask[2] = -1;
    const auto before = eq.frequencyArray;
    // Both arrays are out of range, and the pitch check runs first, so its message wins.
    EXPECT_EQ(errorOf([&] { eq.updateFrequencyArray(); }), kPitchRange) << "pitch checked first";
    // A failed check leaves the earlier gains in place.
    EXPECT_EQ(eq.frequencyArray, before);

    // Resetting the mask still recomputes the gains, and the bad pitch coefficient makes that
    // fail.
    EXPECT_EQ(errorOf([&] { eq.resetScaleMask(); }), kPitchRange);
    EXPECT_EQ(eq.scaleMask[2], 1000) << "mask reset before the check";

    eq.pitchCoefficients[3] = 1000;
    eq.scaleMask[11] = 1200;
    // Once the pitch coefficients are valid, a mask value of 1200 is refused with the mask
    // message.
    EXPECT_EQ(errorOf([&] { eq.updateFrequencyArray(); }), kMaskRange);
}

TEST(EqualizerSettings, AdoptingTheRecognizedKey)
{
    EQ eq;
    eq.scaleMask = kMajorScale;
    // With recognized keys off, the given key is ignored, but the gains are still recomputed for
    // the stored key.
    eq.setTonalityIfNeeded(5, false);
    EXPECT_EQ(int(eq.Equalizer_Tonality), 0);
    EXPECT_EQ(int(eq.Equalizer_Major), 1);
    EXPECT_EQ(keptPitchClasses(eq), "x.x.xx.x.x.x") << "recomputed for the stored key";

    eq.Equalizer_UseRecognizedKey = 1;
    // F minor (5) uses the notes of the major key at 5 + 3 = 8, which gives pitch classes 8, 10,
    // 0, 1, 3, 5 and 7.
    eq.setTonalityIfNeeded(5, false);  // F minor: A flat major's notes
    EXPECT_EQ(int(eq.Equalizer_Tonality), 5);
    EXPECT_EQ(int(eq.Equalizer_Major), 0);
    EXPECT_EQ(keptPitchClasses(eq), "xx.x.x.xx.x.");

    // Tonality 12 is refused, and the error text ends with the parameter's name.
    EXPECT_EQ(errorOf([&] { eq.setTonalityIfNeeded(12, true); }),
              std::string(LLL("Error in parameter", 11490)) + " Equalizer.Tonality");
}

TEST(EqualizerSettings, DefaultXMLForm)
{
    std::string expected =
        "<EQ Version=\"1\" Equalizer.Major=\"1\" Equalizer.Tonality=\"0\" Equalizer.UseRecognizedKey=\"0\"><Pitch";
    // There is one N attribute for each key index from 0 to 83 and one D attribute for each mask
    // index from 0 to 11; the gains are not written.
    for (int i = 0; i < 84; ++i)
        expected += " N" + std::to_string(i) + "=\"1000\"";
    expected += " /><ScaleMask";
    for (int d = 0; d < 12; ++d)
        expected += " D" + std::to_string(d) + "=\"1000\"";
    expected += " /></EQ>";
    EXPECT_EQ(EQ().toXMLString(), expected);
}

TEST(EqualizerSettings, PresetFileReadsBackWhatItWrites)
{
    EQ eq;
    for (int k = 0; k < halgdat::kKeyCount; ++k)
        eq.pitchCoefficients[k] = (k * 37) % 1001;
    eq.scaleMask = kMajorScale;
    eq.scaleMask[6] = 333;
    eq.Equalizer_Tonality = 2;
    eq.Equalizer_Major = 0;
    eq.Equalizer_UseRecognizedKey = 1;
    eq.updateFrequencyArray();

    const std::string file = ruvo::test::scratchDir("eq-presets") + "Bass boost." +
                             ruvo::filetypes::EqualizerPreset.extension;
    eq.writeToXMLFile(file);
    EQ back;
    back.readFromXMLFile(file);
    EXPECT_EQ(back.pitchCoefficients, eq.pitchCoefficients);
    EXPECT_EQ(back.scaleMask, eq.scaleMask);
    EXPECT_EQ(int(back.Equalizer_Tonality), 2);
    EXPECT_EQ(int(back.Equalizer_Major), 0);
    EXPECT_EQ(int(back.Equalizer_UseRecognizedKey), 1);
    // The gains are not part of the XML form, so they can only match if reading recomputes them.
    EXPECT_EQ(back.frequencyArray, eq.frequencyArray) << "gains recomputed on reading";
}

TEST(EqualizerSettings, ReadingPartialAndDamagedBlocks)
{
    EQ eq;
    eq.pitchCoefficients[7] = 3;
    eq.Equalizer_Tonality = 5;
    // Reading first resets every field to its default, so an empty block gives a default block.
    eq.fromXMLString("<EQ />");
    EXPECT_EQ(eq.pitchCoefficients[7], 1000) << "reset to defaults";
    EXPECT_EQ(int(eq.Equalizer_Tonality), 0);

    // An attribute that is not a number, such as "x", and a missing attribute both keep the
    // default of 1000.
    eq.fromXMLString("<EQ><Pitch N0=\"10\" N4=\"x\" N83=\"20\" /></EQ>");
    EXPECT_EQ(eq.pitchCoefficients[0], 10);
    EXPECT_EQ(eq.pitchCoefficients[4], 1000);
    EXPECT_EQ(eq.pitchCoefficients[5], 1000);
    EXPECT_EQ(eq.pitchCoefficients[83], 20);
    // The gains are recomputed after reading: 10 * 1000 / 1000 = 10.
    EXPECT_EQ(eq.frequencyArray[0], 10);

    EQ bad;
    // The values are stored before the range check, so the check throws only after they are in the
    // block.
    EXPECT_EQ(errorOf([&] { bad.fromXMLString("<EQ><Pitch N5=\"-1\" /><ScaleMask D3=\"7\" /></EQ>"); }),
              kPitchRange);
    EXPECT_EQ(bad.pitchCoefficients[5], -1) << "every value read is kept";
    EXPECT_EQ(bad.scaleMask[3], 7);
    EXPECT_EQ(bad.frequencyArray[5], 1000) << "gains of the reset";

    EXPECT_EQ(errorOf([&] { bad.fromXMLString("<EQ><ScaleMask D11=\"1001\" /></EQ>"); }), kMaskRange);
    EXPECT_EQ(errorOf([&] { bad.fromXMLString("<EQ Equalizer.Major=\"2\" />"); }),
              std::string(LLL("Error in parameter", 11490)) + " Equalizer.Major");

    EQ keep;
    keep.pitchCoefficients[1] = 1;
    // A root named "<Eq>" rather than "<EQ>" is refused before any reset, so the block keeps its
    // values.
    EXPECT_EQ(errorOf([&] { keep.fromXMLString("<Eq />"); }),
              LLL("Equalizer Settings data is damaged.", 10000));
    EXPECT_EQ(keep.pitchCoefficients[1], 1) << "block unchanged";
}

}  // namespace
