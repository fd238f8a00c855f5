// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/audiodevices.h"

#include "platform/status.h"
#include "platform/syslog.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace AudioDevices_ns {

unsigned short devicesAvailable = 0;
unsigned short inputDevicesAvailable = 0;
unsigned short outputDevicesAvailable = 0;
std::vector<AudioDeviceID> inputDevices;
std::vector<AudioDeviceID> outputDevices;

int updateAudioDeviceList()
{
    pal::rescanAudioDevices();
    return syncAudioDeviceLists();
}

int syncAudioDeviceLists()
{
    // Everything is cleared before the query, so a failed device-list query returns its status
    // with both lists empty and all counts zero.
    devicesAvailable = inputDevicesAvailable = outputDevicesAvailable = 0;
    inputDevices.clear();
    outputDevices.clear();

    std::vector<pal::AudioDeviceInfo> devices;
    const int listStatus = pal::audioDevices(devices);
    if (listStatus != pal::status::kOk)
        return listStatus;
    // The counts are unsigned short, so at most 65535 devices are kept; any beyond that are
    // dropped from the end before counting.
    constexpr std::size_t maxCount = std::numeric_limits<unsigned short>::max();
    if (devices.size() > maxCount)
        devices.resize(maxCount);
    devicesAvailable = static_cast<unsigned short>(devices.size());

    int result = pal::status::kOk;
    // A device whose input side failed is only left out of inputDevices, but an output failure
    // also becomes the returned status. When several fail, the last one's status wins.
    for (const auto& device : devices) {
        if (device.inputStatus == pal::status::kOk && device.inputChannels > 0)
            inputDevices.push_back(device.id);
        if (device.outputStatus != pal::status::kOk)
            result = device.outputStatus;
        else if (device.outputChannels > 0)
            outputDevices.push_back(device.id);
    }
    inputDevicesAvailable = static_cast<unsigned short>(inputDevices.size());
    outputDevicesAvailable = static_cast<unsigned short>(outputDevices.size());
    return result;
}

AudioDeviceID findDeviceByIdx(unsigned short index)
{
    // Both bounds are checked, so an index stays safe even if the count and the vector ever
    // disagree.
    if (index < outputDevicesAvailable && index < outputDevices.size())
        return outputDevices[index];
    return pal::kNoAudioDevice;
}

std::string getAudioErrorText(int status)
{
    return pal::audioStatusText(status);
}

}  // namespace AudioDevices_ns

void DBGLog(const char* format, ...)
{
    char line[300] = {};
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text at 299 bytes and keeps the terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    pal::systemLogText(line);
}
