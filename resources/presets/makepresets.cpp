// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the default presets that ship with the program, through the
// program's own parameter writers:
//   ruvo_make_presets RESOURCE_DIR
// makes RESOURCE_DIR/Recognition Settings/*.rvset and
// RESOURCE_DIR/Equalizer Presets/*.rveqp. The program seeds the user's preset
// folders from these on its first start.
#include <cstdio>
#include <exception>
#include <string>

#include "foundation/hfile.h"
#include "foundation/hfilename.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/filetypes.h"

namespace {

using EQ = halgdat::TEqualizerSettings;

// Scale steps of a major scale counted from its tonic (1000 in, 0 out).
constexpr int kMajorScale[12] = {1000, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 1000, 0, 1000};

EQ flat()
{
    return EQ();
}

EQ cMajorScale()
{
    EQ eq;
    for (int step = 0; step < halgdat::kScaleSteps; ++step)
        eq.scaleMask[step] = kMajorScale[step];
    eq.Equalizer_Tonality = 0;
    eq.Equalizer_Major = 1;
    eq.updateFrequencyArray();
    return eq;
}

// Keys C1..B2 (MIDI 24..47) at full weight, fading out over the third
// octave, nothing above.
EQ bassOnly()
{
    EQ eq;
    for (int key = 0; key < halgdat::kKeyCount; ++key)
        eq.pitchCoefficients[key] = key < 24 ? 1000 : key < 36 ? 1000 - (key - 23) * 1000 / 13 : 0;
    eq.updateFrequencyArray();
    return eq;
}

halgdat piano()
{
    halgdat p;
    p.Pitch_Method = 10;
    p.Pitch_Veltrin_Sensitivity = 55;
    p.Pitch_Veltrin_HarmonicsFiltering = 70;
    p.Pitch_Veltrin_VibratoSuppression = 40;
    p.Notes_Peak_Polyphony = 10;
    p.Notes_MinDuration = 30;
    p.Notes_MusicPatch = 0;  // Acoustic Grand Piano
    return p;
}

halgdat voice()
{
    halgdat p;
    p.Pitch_Method = 3;
    p.Pitch_AdvSensors_Monophonic = 1;
    p.Pitch_AdvSensors_AutoTune = 1;
    p.Notes_Peak_Polyphony = 1;
    p.Notes_MinDuration = 80;
    p.Notes_MusicPatch = 53;  // Voice Oohs
    return p;
}

halgdat drums()
{
    halgdat p;
    p.Pitch_Method = 9;
    p.Notes_MinDuration = 20;
    return p;
}

void write(const TXMLSerial& data, const hfilename& folder, const char* name, const char* extension)
{
    data.writeToXMLFile(hfilename::fromDirAndName(folder, hfilename::fromNameAndExtension(name, extension)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCE_DIR\n", argv[0]);
        return 2;
    }
    // Untranslated texts: no settings store or translator is needed here.
    GlobalShutdown = true;
    try {
        const hfilename resources = hfilename(argv[1]).ensureEndingPathSeparator();
        const hfilename recognition =
            hfilename::fromDirAndSubDir(resources, ruvo::filetypes::RecognitionPresetDir);
        const hfilename equalizer = hfilename::fromDirAndSubDir(resources, "Equalizer Presets");
        if (!hfile::makePath(recognition) || !hfile::makePath(equalizer))
            throw std::runtime_error("cannot make the preset folders in " + resources.str());
        const char* rvset = ruvo::filetypes::RecognitionPreset.extension;
        const char* rveqp = ruvo::filetypes::EqualizerPreset.extension;
        write(halgdat(), recognition, "Default", rvset);
        write(piano(), recognition, "Piano", rvset);
        write(voice(), recognition, "Voice", rvset);
        write(drums(), recognition, "Drums", rvset);
        write(flat(), equalizer, "Flat", rveqp);
        write(cMajorScale(), equalizer, "C major scale", rveqp);
        write(bassOnly(), equalizer, "Bass only", rveqp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
