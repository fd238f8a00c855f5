// SPDX-License-Identifier: GPL-3.0-or-later
// The device catalogue: its rules with made-up device types, and the Virtual
// devices of the headless backend.
#include "devices/devicecatalogue.h"

#include <gtest/gtest.h>

#include <memory>

namespace ad = audio::devices;

namespace {

class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice(const juce::String& name, const juce::String& type) : juce::AudioIODevice(name, type) {}
    juce::StringArray getOutputChannelNames() override { return {"1", "2"}; }
    juce::StringArray getInputChannelNames() override { return {"1", "2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return false; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

struct FakeTypeSpec
{
    juce::String name;
    juce::StringArray inputs, outputs;
    int defaultInput = 0, defaultOutput = 0;
};

class FakeType final : public juce::AudioIODeviceType
{
public:
    explicit FakeType(const FakeTypeSpec& description) : juce::AudioIODeviceType(description.name), spec_(description) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputs) const override { return wantInputs ? spec_.inputs : spec_.outputs; }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? spec_.defaultInput : spec_.defaultOutput; }
    int getIndexOfDevice(juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String& input) override
    {
        if ((input.isNotEmpty() && !spec_.inputs.contains(input)) || (output.isNotEmpty() && !spec_.outputs.contains(output)))
            return nullptr;
        return new FakeDevice(output.isNotEmpty() ? output : input, getTypeName());
    }

private:
    FakeTypeSpec spec_;
};

// The made-up machine; tests edit it between calls.
std::vector<FakeTypeSpec> machine;

class CatalogueRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        machine.clear();
        ad::testing::setDeviceTypeFactory([](juce::OwnedArray<juce::AudioIODeviceType>& types) {
            for (const auto& description : machine)
                types.add(new FakeType(description));
        });
    }
    void TearDown() override { ad::testing::setDeviceTypeFactory({}); }
};

std::unique_ptr<juce::AudioIODevice> input(const std::string& name)
{
    return std::unique_ptr<juce::AudioIODevice>(ad::createInputDeviceObject(name));
}

}  // namespace

TEST_F(CatalogueRules, NamesSortedByBytesLaterTypeWinsFirstTypeGivesDefaults)
{
    machine = {{"Empty", {}, {}},
               {"Alpha", {"zeta", "Beta", "alpha"}, {"OnlyOut", "zeta"}, 1, 1},
               {"Bravo", {"Beta", "Mic"}, {"Speakers"}, 1, 0}};
    EXPECT_EQ(ad::getInputDevices(), (std::vector<std::string>{"Beta", "Mic", "alpha", "zeta"}));
    EXPECT_EQ(ad::getOutputDevices(), (std::vector<std::string>{"OnlyOut", "Speakers", "zeta"}));

    ad::initialize();
    // Defaults from the first type that has devices, by its own default index.
    EXPECT_EQ(ad::getPreferredInputDevice(), "Beta");
    EXPECT_EQ(ad::getPreferredOutputDevice(), "zeta");

    // "Beta" is listed by both types: the later one makes its device.
    auto beta = input("Beta");
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->getTypeName(), "Bravo");
    EXPECT_EQ(input("zeta")->getTypeName(), "Alpha");

    // Names compare byte for byte; output-only names make no input device.
    EXPECT_EQ(ad::getInputByName("beta"), ad::InvalidDevice);
    EXPECT_EQ(ad::getInputByName("Beta"), "Beta");
    EXPECT_EQ(ad::getInputByName("OnlyOut"), ad::InvalidDevice);
    EXPECT_EQ(ad::getOutputByName("OnlyOut"), "OnlyOut");
    EXPECT_FALSE(input("OnlyOut"));
    EXPECT_FALSE(input("beta"));
    std::unique_ptr<juce::AudioIODevice> out(ad::createOutputDeviceObject("OnlyOut"));
    EXPECT_TRUE(out);
}

TEST_F(CatalogueRules, WindowsAudioDefaultsWinWherever)
{
    machine = {{"Alpha", {"a1", "a2"}, {"o1"}, 0, 0}, {"Windows Audio", {"w1", "w2"}, {"wo"}, 1, 0},
               {"Zulu", {"z1"}, {"zo"}, 0, 0}};
    ad::initialize();
    EXPECT_EQ(ad::getPreferredInputDevice(), "w2");
    EXPECT_EQ(ad::getPreferredOutputDevice(), "wo");
}

TEST_F(CatalogueRules, InitializeKeepsAValidPreferredName)
{
    machine = {{"Alpha", {"Mic", "Line"}, {"Out"}, 0, 0}};
    ad::initialize();
    EXPECT_EQ(ad::getPreferredInputDevice(), "Mic");

    // The default moves, the preferred name still names a device: it stays.
    machine = {{"Alpha", {"Line", "Mic"}, {"Out"}, 0, 0}};
    ad::initialize();
    EXPECT_EQ(ad::getPreferredInputDevice(), "Mic");

    // Lookups never change it, even when the device is gone (as seen by
    // the next scan, here the one of a device list shown)...
    machine = {{"Alpha", {"Line"}, {"Out"}, 0, 0}};
    EXPECT_EQ(ad::getInputDevices(), (std::vector<std::string>{"Line"}));
    EXPECT_EQ(ad::getInputByName("Mic"), ad::InvalidDevice);
    EXPECT_EQ(ad::getPreferredInputDevice(), "Mic");
    // ...but the next initialize adopts the default.
    ad::initialize();
    EXPECT_EQ(ad::getPreferredInputDevice(), "Line");
    // A name the catalogue lacks makes it look again: a device plugged in
    // since is found.
    machine = {{"Alpha", {"Line", "USB"}, {"Out"}, 0, 0}};
    EXPECT_EQ(ad::getInputByName("USB"), "USB");

    // No devices at all: everything stays "Invalid Device".
    machine.clear();
    ad::testing::setDeviceTypeFactory([](juce::OwnedArray<juce::AudioIODeviceType>&) {});
    ad::initialize();
    EXPECT_EQ(ad::getPreferredInputDevice(), ad::InvalidDevice);
    EXPECT_EQ(ad::getPreferredOutputDevice(), ad::InvalidDevice);
    EXPECT_TRUE(ad::getInputDevices().empty());
}

TEST(Catalogue, VirtualBackendDevices)
{
    ad::initialize();
    EXPECT_EQ(ad::getPreferredInputDevice(), "Virtual Input");
    EXPECT_EQ(ad::getPreferredOutputDevice(), "Virtual Output");
    EXPECT_EQ(ad::getInputDevices(), (std::vector<std::string>{"Virtual Input"}));
    EXPECT_EQ(ad::getInputName("Virtual Input"), "Virtual Input");
    auto device = input("Virtual Input");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getInputChannelNames().size(), 2);
    EXPECT_FALSE(input("Virtual Output"));
}
