// SPDX-License-Identifier: GPL-3.0-or-later
// Status codes of the platform layer.
//
// Every function of the layer that can fail returns an int status, 0 for
// success. The numbers are those the program's status-text table
// (AudioDevices_ns::getAudioErrorText) and its callers already know: the
// four-character codes read as big-endian 32-bit numbers ('!dev' is
// 0x21646576 = 560227702) and the small negative numbers of the audio-unit
// and file services. Each constant below says which Linux failure it stands
// for. This is the one table of the layer's codes; add new ones here.
#pragma once

#include <cstdint>
#include <string>

namespace pal {

// A four-character code read big-endian: fourCC("!dev") == 560227702.
constexpr int fourCC(const char (&code)[5])
{
    return static_cast<int>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24)
                            | (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16)
                            | (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8)
                            | static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

namespace status {

constexpr int kOk = 0;

// --- Audio hardware (device list, device objects) -------------------------
// The data format (sample rate, channel mask) cannot be set on the device.
constexpr int kUnsupportedFormat = fourCC("!dat");
// No device has the given id or name, or its device object cannot be made.
constexpr int kBadDevice = fourCC("!dev");
// The device is busy or access to it is denied (EBUSY, EACCES).
constexpr int kPermissions = fourCC("!hog");
// A handle the layer does not know.
constexpr int kBadObject = fourCC("!obj");
// A size or count argument out of range.
constexpr int kBadPropertySize = fourCC("!siz");
// A device stream (channel set) that does not exist.
constexpr int kBadStream = fourCC("!str");
// The operation is not allowed in the object's current state.
constexpr int kIllegalOperation = fourCC("nope");
// The device was asked to run but is not running.
constexpr int kNotRunning = fourCC("stop");
// The backend cannot do this at all.
constexpr int kUnsupportedOperation = fourCC("unop");
// Any other failure of the audio backend (JUCE, ALSA).
constexpr int kUnspecified = fourCC("what");
// A property or query the backend does not answer.
constexpr int kUnknownProperty = fourCC("who?");

// --- Audio output unit (render-callback playback) --------------------------
constexpr int kUnitInvalidProperty = -10879;
constexpr int kUnitInvalidParameter = -10878;
constexpr int kUnitInvalidElement = -10877;
constexpr int kUnitNoConnection = -10876;
// The output device could not be opened or started.
constexpr int kUnitFailedInitialization = -10875;
constexpr int kUnitTooManyFramesToProcess = -10874;
constexpr int kUnitIllegalInstrument = -10873;
constexpr int kUnitInstrumentTypeNotFound = -10872;
constexpr int kUnitInvalidFile = -10871;
constexpr int kUnitUnknownFileType = -10870;
constexpr int kUnitFileNotSpecified = -10869;
// The stream format asked of the output unit is not one it can play.
constexpr int kUnitFormatNotSupported = -10868;
constexpr int kUnitUninitialized = -10867;
constexpr int kUnitInvalidScope = -10866;
constexpr int kUnitPropertyNotWritable = -10865;
constexpr int kUnitCannotDoInCurrentContext = -10863;
constexpr int kUnitInvalidPropertyValue = -10851;
constexpr int kUnitPropertyNotInUse = -10850;
constexpr int kUnitInitialized = -10849;
constexpr int kUnitInvalidOfflineRender = -10848;
constexpr int kUnitUnauthorized = -10847;
// The audio file player's own status when no output unit can be made.
constexpr int kNoOutputUnit = 4455135;  // 0x43FADF

// --- General and file statuses ---------------------------------------------
// End of file reached where data was expected.
constexpr int kEndOfFile = -39;
// The path names no file (ENOENT, ENOTDIR).
constexpr int kFileNotFound = -43;
// An argument out of range (null buffer, zero size).
constexpr int kParam = -50;
// Permission to read the file is denied (EACCES, EPERM).
constexpr int kFilePermission = -54;
// Memory could not be allocated.
constexpr int kMemFull = -108;

// --- Audio file service ------------------------------------------------------
// The file is not in any format the decoder knows (not audio, empty file).
constexpr int kFileUnsupportedType = fourCC("typ?");
// The file's data format is known but cannot be decoded.
constexpr int kFileUnsupportedDataFormat = fourCC("fmt?");
// The file is malformed (truncated header, corrupt data).
constexpr int kFileInvalid = fourCC("dta?");
// Any other failure of the decoder.
constexpr int kFileUnspecified = fourCC("wht?");
// The file's sample rate is outside what any recording uses (below 1000 Hz
// or above 768 kHz): a damaged header, refused before it sets a length.
constexpr int kFileUnsupportedSampleRate = fourCC("rat?");
// The file is audio of a format the decoder knows, but holds none: its
// headers end where the file ends (a FLAC of only its metadata blocks).
constexpr int kFileNoAudio = fourCC("nau?");
// As kFileNoAudio, but the file goes on after its headers with the start of
// its audio and ends before that is whole (a download cut short).
constexpr int kFileCutAfterHeaders = fourCC("cut?");
// The file is audio of a format the decoder knows, and bytes follow its
// headers, but none of them can be read as audio (every frame damaged).
constexpr int kFileNoReadableAudio = fourCC("nra?");
// Client-format and position errors of the converting reader.
constexpr int kExtFileNonPCMClientFormat = -66563;
constexpr int kExtFileInvalidOperationOrder = -66565;
constexpr int kExtFileInvalidDataFormat = -66566;
constexpr int kExtFileInvalidSeek = -66568;

// --- MIDI (pal::midi; texts in MacUtils::getMIDIErrorText) -----------------
// No client, or the layer is shutting down.
constexpr int kMIDIInvalidClient = -10830;
// The output or input port could not be created.
constexpr int kMIDIInvalidPort = -10831;
constexpr int kMIDIWrongEndpointType = -10832;
constexpr int kMIDINoConnection = -10833;
// The endpoint names no destination or source (gone, or never existed).
constexpr int kMIDIUnknownEndpoint = -10834;
constexpr int kMIDIUnknownProperty = -10835;
constexpr int kMIDIWrongPropertyType = -10836;
constexpr int kMIDINoCurrentSetup = -10837;
// The sequencer refused the event (snd_seq_event_output_direct failed).
constexpr int kMIDIMessageSendErr = -10838;
// The sequencer could not be opened.
constexpr int kMIDIServerStartErr = -10839;
constexpr int kMIDISetupFormatErr = -10840;
constexpr int kMIDIWrongThread = -10841;
constexpr int kMIDIObjectNotFound = -10842;
constexpr int kMIDIIDNotUnique = -10843;

}  // namespace status

// The program's text of an audio status: "" for 0, a fixed text for the
// hardware and output-unit codes above, otherwise "Audio Hardware Error code "
// and the signed number. Not translated. (AudioDevices_ns::getAudioErrorText
// gives the same texts.)
std::string audioStatusText(int status);

// The cause of a failure of the audio file service in a few words ("No such
// file", "Permission denied", "Not an audio file", ...), to follow the
// program's own message; "" for statuses that are not about files. Not
// translated.
std::string fileStatusText(int status);

}  // namespace pal
