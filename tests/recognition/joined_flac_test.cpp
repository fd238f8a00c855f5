// SPDX-License-Identifier: GPL-3.0-or-later
// FLACs joined with themselves, read as the program reads them: through the
// cached samples (whose load opens the file a second time, sets the client
// format and seeks to the start) and a transcription of them, compared with
// the same audio as a WAV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "model/wavereader.h"
#include "recognition/recognition.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace {

using ruvo::test::synth::TSignal;

struct Heard
{
    int key;
    int begin, end;  // frames at 22050 Hz
    bool operator==(const Heard& o) const { return key == o.key && begin == o.begin && end == o.end; }
};

std::vector<Heard> transcribe(hwav& wave)
{
    std::shared_ptr<TNotes> notes;
    const halgdat params;
    Notes::createNewNotes(params, notes);
    TFeatures features;
    Recognition::processWaveToNotes(wave, nullptr, *notes, params, features, false);
    TNoteArray all;
    notes->getAllNotes(all);
    std::vector<Heard> heard;
    for (TNote* n : all)
        heard.push_back({n->key, static_cast<int>(n->GetBeginTime()), static_cast<int>(n->GetEndTime())});
    std::sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.key < b.key;
    });
    return heard;
}

}  // namespace

// Two notes, then the same two notes again: a FLAC followed by itself, or
// by its own frames without a header (numbered from 0 again), stereo and
// mono. The cached samples are the WAV's, in order and back again, the
// transcription finds the WAV's four notes at their places, and nothing is
// said of damage.
TEST(JoinedFlac, CachedSamplesAndNotesAreThoseOfTheSameAudioAsWav)
{
    if (std::system("flac --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the flac program is missing";
    const std::string dir = ruvo::test::scratchDir("joined-flac");
    const int rate = 44100;
    TSignal part(3.0, rate);
    part.note(60, 0.25, 1.0, 0.25).note(67, 1.6, 1.0, 0.25);
    part.noise(0.0, 3.0, 0.0005, 17);
    const std::vector<std::int16_t> mono = part.toPcm16();
    std::vector<std::int16_t> stereo;
    for (const std::int16_t v : mono) {
        stereo.push_back(v);
        stereo.push_back(static_cast<std::int16_t>(v / 2));
    }
    struct Case { const char* name; int channels; bool header; };
    const Case cases[] = {{"stereo-itself", 2, true}, {"stereo-own-frames", 2, false}, {"mono-itself", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t>& samples = c.channels == 2 ? stereo : mono;
        const std::string base = dir + c.name;
        ruvo::test::synth::writeWav16(base + "-part.wav", samples, rate, c.channels);
        const std::string flac = ruvo::test::encodeFlac(base + "-part.wav", base + "-part.flac");
        ASSERT_FALSE(flac.empty());
        ruvo::test::writeFile(base + ".flac", flac + (c.header ? flac : flac.substr(ruvo::test::flacFirstFrame(flac))));
        std::vector<std::int16_t> twice = samples;
        twice.insert(twice.end(), samples.begin(), samples.end());
        ruvo::test::synth::writeWav16(base + ".wav", twice, rate, c.channels);

        hwav fromFlac(22050), fromWav(22050);
        ASSERT_EQ(fromFlac.readWave(hfilename(base + ".flac")), 0);
        ASSERT_EQ(fromWav.readWave(hfilename(base + ".wav")), 0);
        ASSERT_EQ(fromWav.length, 6 * 22050);
        EXPECT_EQ(fromFlac.length, fromWav.length);
        // In order, then back again (each block read anew from the file).
        const int step = 22050 / 2;
        std::vector<int> ours, theirs;
        int wrong = 0, firstWrong = -1;
        for (bool back : {false, true}) {
            for (int i = 0; i < fromWav.length / step; ++i) {
                const int at = (back ? fromWav.length / step - 1 - i : i) * step;
                fromFlac.makeBlock(ours, at, step);
                fromWav.makeBlock(theirs, at, step);
                if (ours != theirs && wrong++ == 0)
                    firstWrong = at;
            }
        }
        EXPECT_EQ(wrong, 0) << "blocks unlike the WAV's, the first at " << firstWrong;

        fromFlac.setSelection(0, -1);
        fromWav.setSelection(0, -1);
        const std::vector<Heard> notes = transcribe(fromFlac);
        const std::vector<Heard> expected = transcribe(fromWav);
        ASSERT_EQ(expected.size(), 4u);
        EXPECT_TRUE(notes == expected) << notes.size() << " notes of the WAV's " << expected.size();
        EXPECT_EQ(fromFlac.reader->readableEnd, -1) << "damage said at frame " << fromFlac.reader->readableEnd;
    }
}
