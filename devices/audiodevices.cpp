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
    devicesAvailable = inputDevicesAvailable = outputDevicesAvailable = 0;
    inputDevices.clear();
    outputDevices.clear();

    std::vector<pal::AudioDeviceInfo> devices;
    const int listStatus = pal::audioDevices(devices);
    if (listStatus != pal::status::kOk)
        return listStatus;
    constexpr std::size_t maxCount = std::numeric_limits<unsigned short>::max();
    if (devices.size() > maxCount)
        devices.resize(maxCount);
    devicesAvailable = static_cast<unsigned short>(devices.size());

    int result = pal::status::kOk;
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
    if (index < outputDevicesAvailable && index < outputDevices.size())
        return outputDevices[index];
    return pal::kNoAudioDevice;
}

std::string getAudioErrorText(int status)
{
    namespace st = pal::status;
    switch (status) {
    case st::kOk: return "";
    case st::kNoOutputUnit: return "Cannot find AUHAL Audio Unit";
    case st::kUnitInvalidProperty: return "Audio Unit Invalid Property";
    case st::kUnitInvalidParameter: return "Audio Unit Invalid Parameter";
    case st::kUnitInvalidElement: return "Audio Unit Invalid Element";
    case st::kUnitNoConnection: return "Audio Unit No Connection";
    case st::kUnitFailedInitialization: return "Audio Unit Failed Initialization";
    case st::kUnitTooManyFramesToProcess: return "Audio Unit Too Many Frames To Process";
    case st::kUnitIllegalInstrument: return "Audio Unit Illegal Instrument";
    case st::kUnitInstrumentTypeNotFound: return "Audio Unit Instrument Type Not Found";
    case st::kUnitInvalidFile: return "Audio Unit Invalid File";
    case st::kUnitUnknownFileType: return "Audio Unit Unknown File Type";
    case st::kUnitFileNotSpecified: return "Audio Unit File Not Specified";
    case st::kUnitFormatNotSupported: return "Audio Unit Format Not Supported";
    case st::kUnitUninitialized: return "Audio Unit Uninitialized";
    case st::kUnitInvalidScope: return "Audio Unit Invalid Scope";
    case st::kUnitPropertyNotWritable: return "Audio Unit Property Not Writable";
    case st::kUnitCannotDoInCurrentContext: return "Audio Unit Cannot Do In Current Context";
    case st::kUnitInvalidPropertyValue: return "Audio Unit Invalid Property Value";
    case st::kUnitPropertyNotInUse: return "Audio Unit Property Not In Use";
    case st::kUnitInitialized: return "Audio Unit Initialized";
    case st::kUnitInvalidOfflineRender: return "Audio Unit Invalid Offline Render";
    case st::kUnitUnauthorized: return "Audio Unit Unauthorized";
    case st::kUnsupportedFormat: return "Audio Device Unsupported Format";
    case st::kBadDevice: return "Audio Hardware Bad Device";
    case st::kPermissions: return "Audio Device Permissions Error";
    case st::kBadObject: return "Audio Hardware Bad Object";
    case st::kBadPropertySize: return "Audio Hardware Bad Property Size";
    case st::kBadStream: return "Audio Hardware Bad Stream";
    case st::kIllegalOperation: return "Audio Hardware Illegal Operation";
    case st::kNotRunning: return "Audio Hardware Not Running";
    case st::kUnsupportedOperation: return "Audio Hardware Unsupported Operation";
    case st::kUnspecified: return "Audio Hardware Unspecified Error";
    case st::kUnknownProperty: return "Audio Hardware Unknown Property";
    default: return "Audio Hardware Error code " + std::to_string(status);
    }
}

}  // namespace AudioDevices_ns

void DBGLog(const char* format, ...)
{
    char line[300] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    pal::systemLogText(line);
}
