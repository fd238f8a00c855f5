// SPDX-License-Identifier: GPL-3.0-or-later
// Devices as a desktop has them, through JUCE's real ALSA type over ALSA's
// own plugins (no sound card needed): a busy device keeps its place and its
// channel counts, the list is not scanned again unless asked, and alsa-lib
// stays quiet on stderr after a device-type list is destroyed.
#include "platform/audiohw.h"
#include "platform/audiooutput.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using ruvo::test::ScopedEnv;

namespace {

// Three null devices; "Exclusive null" lets one opener at a time through, as
// a direct hardware device does.
std::string writeConfig(const std::string& dir)
{
    const std::string path = dir + "asound.conf";
    ruvo::test::writeFile(path, std::string("pcm_hook_type.exclusive {\n"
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
                                      "}\n"
                                      "pcm.last { type null hint { show on description \"Last null\" } }\n");
    return path;
}

std::vector<pal::AudioDeviceInfo> devicesNow()
{
    std::vector<pal::AudioDeviceInfo> devices;
    EXPECT_EQ(pal::audioDevices(devices), pal::status::kOk);
    return devices;
}

const pal::AudioDeviceInfo* named(const std::vector<pal::AudioDeviceInfo>& devices, const std::string& name)
{
    for (const auto& d : devices)
        if (d.name == name)
            return &d;
    return nullptr;
}

void expectSameList(const std::vector<pal::AudioDeviceInfo>& a, const std::vector<pal::AudioDeviceInfo>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name) << i;
        EXPECT_EQ(a[i].id, b[i].id) << a[i].name;
        EXPECT_EQ(a[i].outputChannels, b[i].outputChannels) << a[i].name;
        EXPECT_EQ(a[i].inputChannels, b[i].inputChannels) << a[i].name;
    }
}

class BusyDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config.emplace("ALSA_CONFIG_PATH", writeConfig(ruvo::test::scratchDir("busy")).c_str());
        backend.emplace("RUVO_AUDIO_BACKEND", nullptr);
        ASSERT_EQ(pal::rescanAudioDevices(), pal::status::kOk);
        before = devicesNow();
        const pal::AudioDeviceInfo* busy = named(before, "Exclusive null");
        ASSERT_NE(busy, nullptr);
        ASSERT_GT(busy->outputChannels, 0);
        busyId = busy->id;
    }
    void TearDown() override
    {
        backend.reset();
        config.reset();
        pal::rescanAudioDevices();
    }

    std::optional<ScopedEnv> config, backend;
    std::vector<pal::AudioDeviceInfo> before;
    pal::AudioDeviceID busyId = 0;
};

}  // namespace

// Another program holds the device: a rescan keeps it where it was, with
// its channels; once free it opens again.
TEST_F(BusyDevices, ADeviceOpenElsewhereKeepsItsPlaceAndChannels)
{
    snd_pcm_t* other = nullptr;
    ASSERT_EQ(snd_pcm_open(&other, "busy", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK), 0);
    ASSERT_EQ(pal::rescanAudioDevices(), pal::status::kOk);
    expectSameList(devicesNow(), before);

    pal::AudioOutputUnit unit;
    const auto render = [](void*, std::uint32_t) { return 0u; };
    EXPECT_EQ(unit.open(busyId, pal::StreamFormat{}, render), pal::status::kUnitFailedInitialization)
        << "a busy device refuses to open, it does not vanish";
    snd_pcm_close(other);
    EXPECT_EQ(unit.open(busyId, pal::StreamFormat{}, render), pal::status::kOk);
}

// The program holds the device itself: the list, the default output and the
// device's own lookup are as before, and nothing is scanned behind its back.
TEST_F(BusyDevices, TheProgramsOwnOpenDeviceStaysAvailableToIt)
{
    pal::AudioOutputUnit unit;
    ASSERT_EQ(unit.open(busyId, pal::StreamFormat{}, [](void*, std::uint32_t) { return 0u; }), pal::status::kOk);
    ASSERT_EQ(unit.start(), pal::status::kOk);
    const long scans = pal::audioDeviceScanCount();
    pal::AudioDeviceInfo found;
    EXPECT_EQ(pal::findAudioDevice(busyId, found), pal::status::kOk);
    EXPECT_EQ(found.outputChannels, named(before, "Exclusive null")->outputChannels);
    expectSameList(devicesNow(), before);
    EXPECT_EQ(pal::audioDeviceScanCount(), scans) << "lookups read the kept list";

    ASSERT_EQ(pal::rescanAudioDevices(), pal::status::kOk);
    expectSameList(devicesNow(), before);
    unit.close();
}

// JUCE's ALSA type puts alsa-lib's default error printing back when it is
// destroyed; the layer keeps it silent.
TEST(AudioHardware, AlsaErrorsStayOffStderrAfterTheDeviceTypesGo)
{
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    {
        juce::OwnedArray<juce::AudioIODeviceType> types;
        pal::createAudioDeviceTypes(types);
    }
    const std::string path = ruvo::test::scratchDir("stderr") + "stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    snd_pcm_t* pcm = nullptr;
    const int result = snd_pcm_open(&pcm, "ruvo_no_such_device", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    EXPECT_LT(result, 0);
    EXPECT_EQ(ruvo::test::readText(path), "");
}
