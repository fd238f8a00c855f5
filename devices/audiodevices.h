// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output devices and the texts of audio status codes.
//
// The lists are process-wide, unlocked and used on the main thread. An
// output-device number is an index into outputDevices. The lists follow the
// platform layer's kept device list: devices keep their numbers across
// rescans while nothing is plugged or unplugged, and a busy device (one open
// elsewhere, or by this program) stays listed with its channel counts.
#pragma once

#include "platform/audiohw.h"

#include <string>
#include <vector>

using AudioDeviceID = pal::AudioDeviceID;

namespace AudioDevices_ns {

extern unsigned short devicesAvailable;        // devices the platform reports
extern unsigned short inputDevicesAvailable;   // entries of inputDevices
extern unsigned short outputDevicesAvailable;  // entries of outputDevices
// Devices with at least one input (output) channel, in the platform's order.
extern std::vector<AudioDeviceID> inputDevices;
extern std::vector<AudioDeviceID> outputDevices;

// Rescans the devices and rebuilds the lists: for device lists shown to the
// user, and when a device is not found. The status of the device-list query
// when that fails (both lists then empty), otherwise 0 or the failing status
// of the last device whose output side could not be read.
int updateAudioDeviceList();

// Rebuilds the lists from the devices as last scanned (scanning only when
// they never were); opens no device. Status as updateAudioDeviceList.
int syncAudioDeviceLists();

// outputDevices[index], or 0xFFFFFFFF when index >= outputDevicesAvailable.
// Does not update the lists.
AudioDeviceID findDeviceByIdx(unsigned short index);

// The text of an audio status; 0 gives "". Not translated.
std::string getAudioErrorText(int status);

}  // namespace AudioDevices_ns

// printf-style line to the system log, at most 299 bytes.
void DBGLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
