// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesiser rendered into "Virtual Output": an A4 note has its
// energy at 440 Hz and dies away after its note-off; the limiter holds loud
// chords under its ceiling; reset silences without reopening.
#include "platform/softsynth.h"
#include "platform/status.h"

#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

using namespace ruvo::test;

namespace {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Power of the left channel at `hz` over frames [from, to) (Goertzel).
double powerAt(const std::vector<short>& stereo, std::size_t from, std::size_t to, double hz, double rate)
{
    const double w = 2 * M_PI * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double s0 = stereo[2 * i] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(to - from);
}

double rms(const std::vector<short>& stereo, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i)
        sum += double(stereo[i]) * stereo[i];
    return std::sqrt(sum / double(2 * (to - from))) / 32768.0;
}

// The frame where the signal first exceeds `level` (full scale 1).
std::size_t onset(const std::vector<short>& stereo, double level)
{
    for (std::size_t i = 0; i < stereo.size(); ++i)
        if (std::abs(stereo[i]) > level * 32768)
            return i / 2;
    return stereo.size() / 2;
}

}  // namespace

TEST(SoftSynth, A4NoteSoundsAt440HzAndIsSilentAfterRelease)
{
    const std::string dir = scratchDir("synth-a4");
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100");
    pal::SoftSynth synth;
    ASSERT_EQ(synth.open(0), 0);
    EXPECT_TRUE(synth.isOpen());
    sleepMs(100);
    EXPECT_EQ(synth.shortMessage(0x90, 69, 120), 0);
    sleepMs(600);
    EXPECT_EQ(synth.shortMessage(0x80, 69, 0), 0);
    sleepMs(1800);
    synth.close();
    EXPECT_FALSE(synth.isOpen());

    int rate = 0;
    const std::vector<short> out = readSndfile(dir + "out.wav", &rate);
    ASSERT_EQ(rate, 44100);
    const std::size_t start = onset(out, 0.01);
    ASSERT_LT(start + 44100, out.size() / 2) << "no sound";
    // The note's first 400 ms: 440 Hz well above its neighbours.
    const std::size_t a = start + 2000, b = start + 17640;
    const double at440 = powerAt(out, a, b, 440, rate);
    EXPECT_GT(at440, 20 * powerAt(out, a, b, 415.3, rate));
    EXPECT_GT(at440, 20 * powerAt(out, a, b, 466.2, rate));
    EXPECT_GT(rms(out, a, b), 0.02) << "loud enough to hear";
    // The last 300 ms, well over a second after the note-off: silence.
    const std::size_t end = out.size() / 2;
    EXPECT_LT(rms(out, end - 13230, end), 0.0005);
}

TEST(SoftSynth, LimiterHoldsLoudChordsUnderTheCeilingAndResetSilences)
{
    const std::string dir = scratchDir("synth-limit");
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
    pal::SoftSynth synth;
    EXPECT_EQ(synth.shortMessage(0x90, 60, 100), pal::status::kUnitCannotDoInCurrentContext);
    EXPECT_EQ(synth.reset(), pal::status::kUnitCannotDoInCurrentContext);
    ASSERT_EQ(synth.open(0), 0);
    for (int ch = 0; ch < 4; ++ch) {
        synth.shortMessage(0xC0 | ch, 30, 0);  // distortion guitar
        for (int key = 40; key < 76; key += 3)
            synth.shortMessage(0x90 | ch, key, 127);
    }
    sleepMs(250);  // one second of audio at speed 4
    EXPECT_EQ(synth.reset(), 0);
    sleepMs(250);
    synth.close();

    const std::vector<short> out = readSndfile(dir + "out.wav");
    ASSERT_GT(out.size(), 2u * 44100);
    short peak = 0;
    for (short s : out)
        peak = std::max<short>(peak, static_cast<short>(std::abs(s)));
    EXPECT_GT(peak, 0.5 * 32768) << "the chord is loud";
    EXPECT_LE(peak, pal::SoftSynth::kLimiterCeiling * 32768 + 1);
    const std::size_t end = out.size() / 2;
    EXPECT_LT(rms(out, end - 4410, end), 0.0005) << "reset ends every note";
}

// A missing SoundFont, then a file that is no SoundFont, each say what is
// wrong; once a real one is in place the next open loads it (no restart).
TEST(SoftSynth, SoundFontFailuresAreNamedAndTriedAgainAtTheNextOpen)
{
    const std::string font = scratchDir("synth-font") + "later.sf2";
    ScopedEnv path("RUVO_SOUNDFONT", font.c_str());
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "44100");
    EXPECT_EQ(pal::SoftSynth::soundFontPath(), font);
    pal::SoftSynth synth;
    const int first = synth.open(0);
    if (first == pal::status::kOk)
        GTEST_SKIP() << "a SoundFont was loaded earlier in this process; run this test on its own";
    EXPECT_EQ(first, pal::status::kUnitInvalidFile);
    EXPECT_EQ(synth.lastErrorText().rfind("SoundFont not found: " + font, 0), 0u) << synth.lastErrorText();
    EXPECT_NE(synth.lastErrorText().find("fluid-soundfont-gm"), std::string::npos);
    EXPECT_EQ(synth.lastFailure(), pal::SoftSynth::Failure::SoundFont);
    EXPECT_FALSE(synth.isOpen());
    EXPECT_EQ(synth.shortMessage(0x90, 60, 100), pal::status::kUnitCannotDoInCurrentContext);

    writeFile(font, "RIFF, but not a SoundFont");
    EXPECT_EQ(synth.open(0), pal::status::kUnitInvalidFile);
    EXPECT_EQ(synth.lastErrorText(), "SoundFont could not be loaded: " + font);

    writeFile(font, std::string(readFile("/usr/share/sounds/sf2/TimGM6mb.sf2").data(),
                                readFile("/usr/share/sounds/sf2/TimGM6mb.sf2").size()));
    EXPECT_EQ(synth.open(0), pal::status::kOk);
    EXPECT_EQ(synth.lastErrorText(), "");
    EXPECT_EQ(synth.lastFailure(), pal::SoftSynth::Failure::None);
    EXPECT_TRUE(synth.isOpen());
    synth.close();

    ScopedEnv none("RUVO_SOUNDFONT", nullptr);
    EXPECT_EQ(pal::SoftSynth::soundFontPath().rfind("/usr/share/sounds/sf2/", 0), 0u);
}

// With no audio output at all, the synthesiser says so.
TEST(SoftSynth, NoOutputDeviceIsNamed)
{
    const std::string dir = scratchDir("synth-no-output");
    writeFile(dir + "asound.conf", "\n");
    ScopedEnv config("ALSA_CONFIG_PATH", (dir + "asound.conf").c_str());
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    ScopedEnv server("JACK_DEFAULT_SERVER", ("ruvo-none-" + std::to_string(getpid())).c_str());
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    pal::rescanAudioDevices();
    pal::SoftSynth synth;
    EXPECT_EQ(synth.open(0), pal::status::kBadDevice);
    EXPECT_EQ(synth.lastErrorText(), "No audio output device");
    EXPECT_EQ(synth.lastFailure(), pal::SoftSynth::Failure::NoOutput);
}

// An output that offers no sample rate cannot be opened: the output is
// what failed.
TEST(SoftSynth, AnOutputThatCannotOpenIsTheOutputsFailure)
{
    ScopedEnv rates("RUVO_VIRTUAL_RATES", "");
    pal::rescanAudioDevices();
    pal::SoftSynth synth;
    EXPECT_NE(synth.open(0), pal::status::kOk);
    EXPECT_EQ(synth.lastFailure(), pal::SoftSynth::Failure::Output);
    EXPECT_FALSE(synth.isOpen());
}
