// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/devicefailure.h"

#include "foundation/translation.h"
#include "platform/status.h"

namespace devicefailure {

namespace {

// What happened, then what to do about it, as one message.
std::string said(const char* happened, const char* toDo)
{
    // Joined with one space: each "happened" text ends with its own full stop.
    return std::string(happened) + " " + toDo;
}

}  // namespace

std::string outputNotAvailable()
{
    // Used when the chosen output is not among the devices; the texts are looked up at each call.
    return said(LLL("Selected output audio device is not available.", 97402),
                LLL("Choose an audio output under Options, General Options, Devices.", 97404));
}

std::string outputCannotOpen()
{
    // For an output that is listed but cannot be opened or started.
    return said(LLL("The audio output cannot be opened: another program may be using it, or it is no longer there.",
                    97450),
                LLL("Close that program, or choose another audio output under Options, General Options, Devices.",
                    97451));
}

std::string inputNotAvailable()
{
    return said(LLL("Cannot select Input Audio Device.", 97401),
                LLL("Choose an audio input under Options, General Options, Devices.", 97403));
}

std::string inputCannotOpen()
{
    return said(LLL("The audio input cannot be opened: another program may be using it, or it is no longer there.",
                    97452),
                LLL("Close that program, or choose another audio input under Options, General Options, Devices.",
                    97453));
}

// Groups statuses by the advice that helps: a missing endpoint, a failing synthesiser output unit,
// or anything else.
std::string midiOutputFailure(int status)
{
    namespace st = pal::status;
    switch (status) {
    case st::kOk:
        // A success status gives the empty string, which callers can read as no failure.
        return {};
    // The destination is gone, or the list never held it.
    case st::kMIDIUnknownEndpoint:
    case st::kMIDIObjectNotFound:
    case st::kMIDINoCurrentSetup:
    case st::kMIDIWrongEndpointType:
        return said(LLL("The chosen MIDI output is not available.", 97460),
                    LLL("Connect it, or choose another MIDI output under Options, General Options, Devices.", 97461));
    // The built-in synthesiser's output unit, when it gave no words of its
    // own: its audio output cannot be opened or started.
    case st::kUnitFailedInitialization:
    case st::kUnitUninitialized:
    case st::kUnitFormatNotSupported:
    case st::kBadDevice:
    case st::kPermissions:
    case st::kNotRunning:
    case st::kUnsupportedFormat:
        // These statuses get the same words as a synthesiser output that fails directly.
        return synthOutputCannotOpen();
    // The sequencer cannot be opened, refuses a port or an event.
    default:
        // Every status not listed above gets this sequencer message, including ones the switch
        // does not know.
        return said(LLL("The MIDI output cannot be reached: the system's MIDI service does not answer.", 97462),
                    LLL("Choose another MIDI output, such as the built-in synthesizer, under Options, General "
                        "Options, Devices.",
                        97463));
    }
}

std::string synthNoOutput()
{
    // Joined with ". " rather than through said(), because this first text carries no full stop of
    // its own.
    return std::string(LLL("No audio output device", 97405)) + ". "
           + LLL("Connect one, or choose another MIDI output under Options, General Options, Devices.", 97406);
}

std::string synthOutputCannotOpen()
{
    return said(LLL("The audio output of the built-in synthesizer cannot be opened: another program may be using "
                    "it, or it is no longer there.",
                    97454),
                LLL("Close that program, or choose another audio output or MIDI output under Options, General "
                    "Options, Devices.",
                    97455));
}

std::string synthNoSounds(const std::string& soundFont)
{
    // The SoundFont path is put in place of %1 through QString::arg, and the result goes back to
    // std::string before the advice is appended.
    return QLL("The built-in synthesizer has no instrument sounds: %1 cannot be read.", 97456)
               .arg(QString::fromStdString(soundFont))
               .toStdString()
           + " "
           + LLL("Install the package fluid-soundfont-gm or timgm6mb-soundfont, or choose another MIDI output "
                 "under Options, General Options, Devices.",
                 97457);
}

std::string synthCannotStart()
{
    return said(LLL("The built-in synthesizer cannot be started.", 97458),
                LLL("Choose another MIDI output under Options, General Options, Devices.", 97459));
}

}  // namespace devicefailure
