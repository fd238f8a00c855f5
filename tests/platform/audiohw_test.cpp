// SPDX-License-Identifier: GPL-3.0-or-later
// The device list of the platform layer on the Virtual backend, and the
// device-type list on the ALSA backend.
#include "platform/audiohw.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"

#include <gtest/gtest.h>

#include <set>

using ruvo::test::ScopedEnv;

TEST(AudioHardware, VirtualBackendListsTwoDevicesWithStableIds)
{
    std::vector<pal::AudioDeviceInfo> devices;
    ASSERT_EQ(pal::audioDevices(devices), pal::status::kOk);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Virtual Output");
    EXPECT_EQ(devices[0].outputChannels, 2);
    EXPECT_EQ(devices[0].inputChannels, 0);
    EXPECT_EQ(devices[1].name, "Virtual Input");
    EXPECT_EQ(devices[1].inputChannels, 2);
    EXPECT_EQ(devices[1].outputChannels, 0);
    std::set<pal::AudioDeviceID> ids;
    for (const auto& d : devices) {
        EXPECT_EQ(d.typeName, "Virtual");
        EXPECT_NE(d.id, 0u);
        EXPECT_NE(d.id, pal::kNoAudioDevice);
        EXPECT_EQ(d.inputStatus, 0);
        EXPECT_EQ(d.outputStatus, 0);
        ids.insert(d.id);
    }
    EXPECT_EQ(ids.size(), 2u);

    std::vector<pal::AudioDeviceInfo> again;
    ASSERT_EQ(pal::audioDevices(again), pal::status::kOk);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].id, devices[0].id);
    EXPECT_EQ(again[1].id, devices[1].id);

    pal::AudioDeviceID id = 0;
    EXPECT_EQ(pal::defaultOutputDevice(id), pal::status::kOk);
    EXPECT_EQ(id, devices[0].id);

    pal::AudioDeviceInfo found;
    EXPECT_EQ(pal::findAudioDevice(devices[1].id, found), pal::status::kOk);
    EXPECT_EQ(found.name, "Virtual Input");
    EXPECT_EQ(pal::findAudioDevice(0, found), pal::status::kBadDevice);
    EXPECT_EQ(pal::findAudioDevice(pal::kNoAudioDevice, found), pal::status::kBadDevice);
}

// Without RUVO_AUDIO_BACKEND=virtual the list holds JUCE's ALSA type, then
// its JACK type; on a machine without a sound card or JACK server it may
// list nothing, but it never fails, and a default output, when there is one,
// is in the list.
TEST(AudioHardware, OtherwiseTheListIsAlsaThenJack)
{
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);
    juce::OwnedArray<juce::AudioIODeviceType> types;
    pal::createAudioDeviceTypes(types);
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0]->getTypeName(), "ALSA");
    EXPECT_EQ(types[1]->getTypeName(), "JACK");

    std::vector<pal::AudioDeviceInfo> devices;
    EXPECT_EQ(pal::audioDevices(devices), pal::status::kOk);
    pal::AudioDeviceID id = 0;
    const int status = pal::defaultOutputDevice(id);
    if (status == pal::status::kOk) {
        bool listed = false;
        for (const auto& d : devices)
            listed = listed || (d.id == id && d.outputChannels > 0);
        EXPECT_TRUE(listed);
    } else {
        EXPECT_EQ(status, pal::status::kBadDevice);
        EXPECT_EQ(id, pal::kNoAudioDevice);
    }
}

TEST(AudioHardware, FourCharacterCodesReadBigEndian)
{
    EXPECT_EQ(pal::fourCC("!dev"), 560227702);
    EXPECT_EQ(pal::fourCC("what"), 2003329396);
    EXPECT_EQ(pal::fourCC("who?"), 2003332927);
}
