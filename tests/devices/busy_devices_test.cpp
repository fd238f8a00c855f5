// SPDX-License-Identifier: GPL-3.0-or-later
// The file player and the synthesiser on JUCE's real ALSA type over ALSA's
// own plugins (no sound card needed): the player's own busy device stays
// available to it and keeps its number; with no output at all the
// synthesiser says so.
#include "devices/audiodevices.h"
#include "devices/midiout.h"
#include "devices/waveplayer.h"

#include "model/options.h"
#include "platform/audiohw.h"
#include "platform/status.h"

#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ruvo::test;

namespace {

// Two null devices, the last one exclusive (one opener at a time, as a
// direct hardware device).
std::string writeConfig(const std::string& dir)
{
    const std::string path = dir + "asound.conf";
    writeFile(path, std::string("pcm_hook_type.exclusive {\n"
                                "    install \"ruvo_exclusive_install\"\n"
                                "    lib \"")
                        + RUVO_ALSA_EXCLUSIVE_HOOK
                        + "\"\n}\n"
                          "pcm.first { type null hint { show on description \"First null\" } }\n"
                          "pcm.busy {\n"
                          "    type hooks\n"
                          "    slave.pcm { type null }\n"
                          "    hooks.0 { type exclusive }\n"
                          "    hint { show on description \"Exclusive null\" }\n"
                          "}\n");
    return path;
}

}  // namespace

// Pause opens the device, Play then finds it busy in its own hands: it must
// still be there, under the same number, through a rescan too.
TEST(BusyOutputDevice, PauseThenPlayOnTheDeviceThePlayerHolds)
{
    const std::string dir = scratchDir("busy-player");
    ScopedEnv config("ALSA_CONFIG_PATH", writeConfig(dir).c_str());
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    AudioDevices_ns::updateAudioDeviceList();
    std::vector<short> silence(2 * 44100, 0);
    ASSERT_TRUE(writeSndfile(dir + "quiet.wav", silence, 44100, 2));

    TWavePlayer player;
    ASSERT_TRUE(player.Open(dir + "quiet.wav"));
    const unsigned busy = TWavePlayer::NameToDevice("Exclusive null");
    ASSERT_EQ(TWavePlayer::DeviceToName(busy), "Exclusive null");
    const unsigned count = TWavePlayer::GetDeviceCount();
    ASSERT_EQ(busy, count - 1) << "the busy device is the last output";
    const pal::AudioDeviceID id = AudioDevices_ns::findDeviceByIdx(static_cast<unsigned short>(busy));

    ASSERT_TRUE(player.SelectDevice(busy));
    ASSERT_TRUE(player.Pause()) << player.GetLastErrorText();
    EXPECT_TRUE(player.Play()) << player.GetLastErrorText();
    EXPECT_EQ(player.GetState(), TWavePlayer::Playing);

    AudioDevices_ns::updateAudioDeviceList();  // a device list shown meanwhile
    EXPECT_EQ(TWavePlayer::GetDeviceCount(), count);
    EXPECT_EQ(AudioDevices_ns::findDeviceByIdx(static_cast<unsigned short>(busy)), id);
    EXPECT_TRUE(player.Pause());
    EXPECT_TRUE(player.Play()) << player.GetLastErrorText();
    player.Stop(true);
    player.Close();
    AudioDevices_ns::updateAudioDeviceList();
}

TEST(BusyOutputDevice, TheSynthesiserSaysWhenThereIsNoOutput)
{
    const std::string dir = scratchDir("no-output");
    writeFile(dir + "asound.conf", "\n");
    ScopedEnv config("ALSA_CONFIG_PATH", (dir + "asound.conf").c_str());
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    ScopedEnv server("JACK_DEFAULT_SERVER", ("ruvo-none-" + std::to_string(getpid())).c_str());
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    AudioDevices_ns::updateAudioDeviceList();
    ASSERT_EQ(TWavePlayer::GetDeviceCount(), 0u);
    const int status = MIDIUtil::OpenInternalSynth();
    EXPECT_EQ(status, pal::status::kBadDevice);
    const std::string said =
        "No audio output device. Connect one, or choose another MIDI output under Options, General Options, Devices.";
    EXPECT_EQ(MIDIUtil::getErrorText(status), said);
    EXPECT_EQ(NMidiOut::result2string(status), said);
}
