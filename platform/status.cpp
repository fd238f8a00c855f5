// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/status.h"

namespace pal {

// Each hardware and output-unit status of status.h maps to a fixed English text. kOk gives an
// empty string, and every other number falls to the default.
std::string audioStatusText(int status)
{
    namespace st = pal::status;
    switch (status) {
    // Success gives the empty string, not a message.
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
    // SoftSynth::reset and shortMessage return this status while the synthesiser is closed.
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
    // Any code not listed, file statuses included, is given as its signed decimal number:
    // kEndOfFile (-39) gives "Audio Hardware Error code -39".
    default: return "Audio Hardware Error code " + std::to_string(status);
    }
}

// Only the file and general statuses listed have a text. kOk, kParam, the hardware and unit codes,
// and the other converting-reader codes give an empty string.
std::string fileStatusText(int status)
{
    namespace st = pal::status;
    switch (status) {
    case st::kFileNotFound: return "No such file";
    case st::kFilePermission: return "Permission denied";
    case st::kFileUnsupportedType: return "Not an audio file";
    case st::kFileUnsupportedDataFormat: return "Audio format not supported";
    // The range in the text is the one that defines kFileUnsupportedSampleRate in status.h.
    case st::kFileUnsupportedSampleRate: return "Sample rate not supported (1000 Hz to 768 kHz)";
    case st::kFileInvalid: return "The audio file is damaged";
    case st::kFileNoAudio: return "The audio file holds no audio, only its headers";
    // It begins as the kFileNoAudio text does, then gives the reason the audio is missing.
    case st::kFileCutAfterHeaders: return "The audio file holds no audio, only its headers: it is cut short after them";
    case st::kFileNoReadableAudio: return "The audio file holds no audio that can be read: it is damaged";
    case st::kFileUnspecified: return "The audio file cannot be read";
    // The general statuses kEndOfFile and kMemFull have texts here, although they are not
    // file-service codes.
    case st::kEndOfFile: return "Unexpected end of file";
    case st::kMemFull: return "Out of memory";
    // Of the converting reader's four codes, only the seek error has a text.
    case st::kExtFileInvalidSeek: return "Position beyond the end of the audio file";
    default: return "";
    }
}

}  // namespace pal
