// SPDX-License-Identifier: GPL-3.0-or-later
// One real-ALSA smoke test: JUCE's ALSA type on ALSA's own "null" device,
// configured through ALSA_CONFIG_PATH, so it runs without a sound card.
#include "platform/audiohw.h"
#include "platform/status.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using ruvo::test::ScopedEnv;

namespace {

class CountingCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* out, int numOut,
                                          int frames, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOut; ++c)
            std::fill(out[c], out[c] + frames, 0.0f);
        blocks += 1;
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    std::atomic<int> blocks{0};
};

}  // namespace

TEST(AlsaSmoke, NullDeviceIsListedAndPlays)
{
    const std::string dir = ruvo::test::scratchDir("alsa");
    ruvo::test::writeFile(dir + "asound.conf",
                          "pcm.ruvonull {\n"
                          "    type null\n"
                          "    hint { show on description \"RUVO null device\" }\n"
                          "}\n");
    // Destroyed after the variables below are back: the kept list is that
    // of this process's own configuration again for the tests after this.
    struct RescanAtTheEnd
    {
        ~RescanAtTheEnd() { pal::rescanAudioDevices(); }
    } rescanAtTheEnd;
    ScopedEnv config("ALSA_CONFIG_PATH", (dir + "asound.conf").c_str());
    ScopedEnv backend("RUVO_AUDIO_BACKEND", nullptr);

    // The list an earlier test made in this process knew another ALSA
    // configuration: look again.
    ASSERT_EQ(pal::rescanAudioDevices(), pal::status::kOk);
    std::vector<pal::AudioDeviceInfo> devices;
    ASSERT_EQ(pal::audioDevices(devices), pal::status::kOk);
    const pal::AudioDeviceInfo* nullDevice = nullptr;
    for (const auto& d : devices)
        if (d.name.find("RUVO null device") != std::string::npos)
            nullDevice = &d;
    ASSERT_NE(nullDevice, nullptr) << devices.size() << " devices";
    EXPECT_EQ(nullDevice->typeName, "ALSA");
    EXPECT_GT(nullDevice->outputChannels, 0);
    EXPECT_NE(nullDevice->id, 0u);
    EXPECT_NE(nullDevice->id, pal::kNoAudioDevice);

    juce::OwnedArray<juce::AudioIODeviceType> types;
    pal::createAudioDeviceTypes(types);
    ASSERT_GE(types.size(), 1);
    ASSERT_EQ(types[0]->getTypeName(), "ALSA");
    types[0]->scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device(
        types[0]->createDevice(juce::String(nullDevice->name), {}));
    ASSERT_TRUE(device);
    ASSERT_EQ(device->open(0, 3, 44100, 512), "");
    CountingCallback callback;
    device->start(&callback);
    for (int i = 0; i < 200 && callback.blocks < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device->close();
    EXPECT_GE(callback.blocks, 10);
}
