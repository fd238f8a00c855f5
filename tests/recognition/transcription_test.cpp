// End to end: synthetic audio from known notes goes through a WAV file, the
// cached samples and the general recognizer; the notes that come back are
// compared with the notes that went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/generalrecognizer.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

struct Found
{
    int key;
    double begin, end;  // seconds
    int velocity;
    int track;
};

struct Result
{
    std::vector<Found> notes;  // by begin, then key
    HSpectralMatrix display;
};

Result transcribe(const TSignal& sig, const halgdat& params = halgdat(), int begin = 0, int end = -1,
               const TFeatures& features = TFeatures())
{
    static int counter = 0;
    const std::string path = ruvo::test::scratchDir("transcribe") + "in" + std::to_string(++counter) + ".wav";
    ruvo::test::synth::writeWav16(path, sig);
    hwav wave(22050);
    EXPECT_EQ(wave.readWave(path), 0);
    wave.setSelection(begin, end);
    TNotes notes;
    TFeatures f = features;
    Result run;
    TVeltrinRecognizer rec(wave, &run.display, notes, params, f);
    rec.processWaveToNotes();
    TNoteArray all;
    notes.getAllNotes(all);
    for (TNote* n : all)
        run.notes.push_back({n->key, n->GetBeginTime() / 22050.0, n->GetEndTime() / 22050.0,
                             n->GetMidiVelocity(), n->getTrack()});
    std::sort(run.notes.begin(), run.notes.end(),
              [](const Found& a, const Found& b) { return a.begin != b.begin ? a.begin < b.begin : a.key < b.key; });
    return run;
}

std::string describe(const std::vector<Found>& notes)
{
    std::string s;
    char buf[96];
    for (const Found& n : notes) {
        std::snprintf(buf, sizeof buf, "[key %d %.3f-%.3f v%d t%d] ", n.key, n.begin, n.end, n.velocity, n.track);
        s += buf;
    }
    return s;
}

std::vector<int> keysOf(const std::vector<Found>& notes)
{
    std::vector<int> k;
    for (const Found& n : notes)
        k.push_back(n.key);
    std::sort(k.begin(), k.end());
    return k;
}

TEST(Transcription, HarmonicA4OfOneSecond)
{
    TSignal sig(2.0);
    sig.note(69, 0.5, 1.0, 0.3, 8);
    const Result run = transcribe(sig);
    ASSERT_EQ(run.notes.size(), 1u) << describe(run.notes);
    const Found& n = run.notes[0];
    EXPECT_EQ(n.key, 45);
    EXPECT_NEAR(n.begin, 0.5, 0.02);
    EXPECT_NEAR(n.end - n.begin, 1.0, 0.15);
    EXPECT_EQ(n.velocity, 127);
    // The display spectrogram came along: 170 bins, one frame per 10 ms.
    EXPECT_EQ(run.display.binsPerFrame, 170);
    EXPECT_EQ(run.display.frameCount, 200);
}

TEST(Transcription, MajorTriadOfHarmonicTones)
{
    TSignal sig(2.0);
    sig.chord({60, 64, 67}, 0.3, 1.2, 0.2, 8);
    const Result run = transcribe(sig);
    EXPECT_EQ(keysOf(run.notes), (std::vector<int>{36, 40, 43})) << describe(run.notes);
    for (const Found& n : run.notes)
        EXPECT_NEAR(n.begin, 0.3, 0.02);
}

}  // namespace
