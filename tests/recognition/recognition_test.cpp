// SPDX-License-Identifier: GPL-3.0-or-later
// The offline recognition entry: every Pitch.Method reaches its recognizer
// (told apart by what each leaves in the notes document), a null display,
// and the error for a too short selection.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/recognition.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

class RecognitionEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSignal sig(1.5);
        sig.note(69, 0.3, 0.9, 0.3, 4);
        sig.noise(0, sig.seconds(), 0.001, 9);
        const std::string path = ruvo::test::scratchDir("entry") + "a4.wav";
        ruvo::test::synth::writeWav16(path, sig);
        ASSERT_EQ(wave.readWave(path), 0);
        wave.setSelection(0, -1);
    }

    hwav wave{22050};
};

TEST_F(RecognitionEntry, EachMethodReachesItsRecognizer)
{
    for (int method = 1; method <= 10; ++method) {
        halgdat p;
        p.Pitch_Method = method;
        TNotes notes;
        notes.InsertNote(0, 50, 80, 0, 0, 7, 3);  // a marker the document already holds (channel 3)
        TFeatures features;
        HSpectralMatrix display;
        Recognition::processWaveToNotes(wave, method == 5 ? nullptr : &display, notes, p, features, false);
        TNoteArray all;
        notes.getAllNotes(all);
        bool markerKept = false, a4 = false, drums = false, other = false;
        for (const TNote* n : all) {
            if (n->channel == 3 && n->key == 80)
                markerKept = true;
            else if (n->channel == 10)
                drums = true;
            else if (n->key == 45)
                a4 = true;
            else
                other = true;
        }
        SCOPED_TRACE("method " + std::to_string(method));
        if (method == 3) {
            // The note map's result replaces the document.
            EXPECT_FALSE(markerKept);
            EXPECT_TRUE(a4);
            EXPECT_FALSE(drums);
        } else if (method == 9) {
            // Percussion notes only, inserted beside the marker.
            EXPECT_TRUE(markerKept);
            EXPECT_FALSE(a4);
            EXPECT_FALSE(other);
        } else {
            EXPECT_TRUE(markerKept);
            EXPECT_TRUE(a4);
            EXPECT_FALSE(drums);
        }
        EXPECT_EQ(display.frameCount, method == 5 ? 0 : 150);  // 1.5 s in 220.5-sample frames
    }
}

TEST_F(RecognitionEntry, TooShortSelectionWritesNothing)
{
    for (int method : {3, 9, 10}) {
        wave.setSelection(1000, 1000 + 11024);
        halgdat p;
        p.Pitch_Method = method;
        TNotes notes;
        notes.InsertNote(0, 50, 80, 0, 0, 7, 3);
        TFeatures features;
        try {
            Recognition::processWaveToNotes(wave, nullptr, notes, p, features, false);
            FAIL() << method;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Selected audio is too short");
        }
        EXPECT_EQ(notes.getNoteCount(), 1u);
    }
}

}  // namespace
