// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output device lists and the audio status texts.
#include "devices/audiodevices.h"
#include "platform/audiohw.h"

#include <gtest/gtest.h>

// Checks the device lists the virtual backend builds: one output and one input, each found by
// name, plus index lookups.
TEST(AudioDevices, VirtualBackendGivesOneInputAndOneOutput)
{
    // Each count below is read only after the update has returned 0.
    ASSERT_EQ(AudioDevices_ns::updateAudioDeviceList(), 0);
    // The total counts both directions together, so one output plus one input gives 2.
    EXPECT_EQ(AudioDevices_ns::devicesAvailable, 2);
    ASSERT_EQ(AudioDevices_ns::outputDevicesAvailable, 1);
    ASSERT_EQ(AudioDevices_ns::inputDevicesAvailable, 1);

    // The platform's own list is fetched separately so the IDs kept in the lists can be checked
    // against device names.
    std::vector<pal::AudioDeviceInfo> devices;
    ASSERT_EQ(pal::audioDevices(devices), 0);
    // The lambda maps an ID back to its name and gives "(none)" when nothing matches, so a wrong
    // ID fails with a readable value.
    auto nameOf = [&](AudioDeviceID id) {
        for (const auto& d : devices)
            if (d.id == id)
                return d.name;
        return std::string("(none)");
    };
    EXPECT_EQ(nameOf(AudioDevices_ns::outputDevices[0]), "Virtual Output");
    EXPECT_EQ(nameOf(AudioDevices_ns::inputDevices[0]), "Virtual Input");

    // Index lookup runs over the output list only: index 0 must give the first output's ID.
    EXPECT_EQ(AudioDevices_ns::findDeviceByIdx(0), AudioDevices_ns::outputDevices[0]);
    EXPECT_NE(AudioDevices_ns::findDeviceByIdx(0), 0u);
    // An index equal to the output count (1 here) is one past the end, and must give 0xFFFFFFFFu,
    // as a far larger index does.
    EXPECT_EQ(AudioDevices_ns::findDeviceByIdx(AudioDevices_ns::outputDevicesAvailable), 0xFFFFFFFFu);
    EXPECT_EQ(AudioDevices_ns::findDeviceByIdx(65535), 0xFFFFFFFFu);

    // An update replaces the lists wholesale.
    ASSERT_EQ(AudioDevices_ns::updateAudioDeviceList(), 0);
    // The same totals and sizes after a second update show nothing was appended to the earlier
    // lists.
    EXPECT_EQ(AudioDevices_ns::devicesAvailable, 2);
    EXPECT_EQ(AudioDevices_ns::outputDevices.size(), 1u);
    EXPECT_EQ(AudioDevices_ns::inputDevices.size(), 1u);
}

TEST(AudioDevices, StatusTexts)
{
    // Each row pairs a status with its exact text; 0 must give the empty string.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {4455135, "Cannot find AUHAL Audio Unit"},
        {-10879, "Audio Unit Invalid Property"},
        {-10878, "Audio Unit Invalid Parameter"},
        {-10877, "Audio Unit Invalid Element"},
        {-10876, "Audio Unit No Connection"},
        {-10875, "Audio Unit Failed Initialization"},
        {-10874, "Audio Unit Too Many Frames To Process"},
        {-10873, "Audio Unit Illegal Instrument"},
        {-10872, "Audio Unit Instrument Type Not Found"},
        {-10871, "Audio Unit Invalid File"},
        {-10870, "Audio Unit Unknown File Type"},
        {-10869, "Audio Unit File Not Specified"},
        {-10868, "Audio Unit Format Not Supported"},
        {-10867, "Audio Unit Uninitialized"},
        {-10866, "Audio Unit Invalid Scope"},
        {-10865, "Audio Unit Property Not Writable"},
        {-10863, "Audio Unit Cannot Do In Current Context"},
        {-10851, "Audio Unit Invalid Property Value"},
        {-10850, "Audio Unit Property Not In Use"},
        {-10849, "Audio Unit Initialized"},
        {-10848, "Audio Unit Invalid Offline Render"},
        {-10847, "Audio Unit Unauthorized"},
        {560226676, "Audio Device Unsupported Format"},
        {560227702, "Audio Hardware Bad Device"},
        {560492391, "Audio Device Permissions Error"},
        {560947818, "Audio Hardware Bad Object"},
        {561211770, "Audio Hardware Bad Property Size"},
        {561214578, "Audio Hardware Bad Stream"},
        {1852797029, "Audio Hardware Illegal Operation"},
        {1937010544, "Audio Hardware Not Running"},
        {1970171760, "Audio Hardware Unsupported Operation"},
        {2003329396, "Audio Hardware Unspecified Error"},
        {2003332927, "Audio Hardware Unknown Property"},
        // Everything else: the fallback with the signed number.
        {-10864, "Audio Hardware Error code -10864"},
        {-50, "Audio Hardware Error code -50"},
        {-43, "Audio Hardware Error code -43"},
        {1, "Audio Hardware Error code 1"},
        {-2147483647 - 1, "Audio Hardware Error code -2147483648"},
        {1954115647, "Audio Hardware Error code 1954115647"},  // 'typ?'
    };
    // The status is streamed into the failure message so a mismatch names the case that failed.
    for (const auto& [status, text] : cases)
        EXPECT_EQ(AudioDevices_ns::getAudioErrorText(status), text) << status;
}

// Nothing is asserted: the test passes if a 1000-byte argument plus an integer is formatted and
// logged without a crash.
TEST(AudioDevices, DebugLogAcceptsLongLines)
{
    // The line is cut to 299 bytes before it reaches the system log.
    DBGLog("%s %d", std::string(1000, 'x').c_str(), 42);
}
