// SPDX-License-Identifier: GPL-3.0-or-later
// The program options: behaviour and auto-save choices, the audio and MIDI
// devices by name, device latencies, the temporary folder and the note-editor
// block, with their stored form (binary record "Options", version 10).
//
// The global Data::Options holds the current options; dialogs copy it, edit
// the copy and write it back. The record is plain data: copying copies every
// member. Used on the main thread.
#pragma once

#include <cstdint>
#include <string>

namespace Stream {
class TBinaryOut;
class TBinaryIn;
}  // namespace Stream

namespace Data {

class TOptions
{
public:
    class TNoteEditor
    {
    public:
        class TStave
        {
        public:
            TStave();

            std::int32_t kind;            // 0 by default; stored after the rest, see readFrom
            unsigned char flags1to4[4];   // 1 each
            unsigned char flags5and6[2];  // 1 each
            unsigned char flag7;          // 0
            std::int32_t value;           // 4
        };

        // Every default except flag 22, which only TOptions' constructor sets.
        TNoteEditor();

        unsigned char flags1to8[8];    // 1, 0, 0, 1, 1, 0, 0, 0
        std::int32_t value1;           // 50
        unsigned char flags9to14[6];   // 1, 1, 1, 0, 1, 1
        std::int32_t value2;           // 30
        unsigned char flags15to22[8];  // 0, 1, 1, 1, 1, 1, 1, then flag 22
        TStave stave;
    };

    // The defaults. The device names "MIDI Mapper" and "Wave Mapper" name no
    // device (the first one is used) and are never shown, so they are not
    // translated: the global options are made before the interface
    // language is known.
    TOptions();

    // The stored form: signature "Options", version 10, then the fields in
    // the stored order (which is not the member order).
    void writeTo(Stream::TBinaryOut& out) const;
    // Ranges of the stored values that something computes with; a value
    // read outside its range takes its default. The other fields are flags,
    // names and note-editor values kept as they are.
    static constexpr std::int32_t kMinSlowAudioSpeed = 25;  // percent: the slowed copy at most 4 times as long
    static constexpr std::int32_t kMaxSlowAudioSpeed = 100;
    static constexpr std::int32_t kMaxLatency = 500;  // ms, as the options dialog offers (from 0)

    // Reads a record of version 0 to 10 (all share one layout). A newer
    // version (compared unsigned, so a negative one too) throws
    // std::runtime_error "Unknown data format version" before anything
    // changes. A short or foreign record throws Stream::ioexception; members
    // read before it keep their new values.
    void readFrom(Stream::TBinaryIn& in);

    bool autoSaveInterface = true;          // store the whole record (and the language) at exit
    bool autoSaveRecognitionSettings = false;  // store and reload "Settings"
    bool askToClosePreviousWave = true;
    bool askToSaveUnsavedWave = true;
    bool askToSaveUnsavedMidi = true;
    bool autoOpenNoteEditor = true;
    bool autoOpenCompositionAnalysis = true;
    unsigned char reserved1 = 1;
    bool largeIcons = false;
    unsigned char reserved2 = 1;
    bool startUpWithWizard = true;
    bool showNews = true;
    unsigned char reserved3 = 1;
    std::string midiOutputDevice;   // UTF-8 name; no such output: the built-in synthesiser
    std::string midiInputDevice;    // always stored empty by the options dialog
    std::string audioOutputDevice;  // no such device: the first output
    std::string audioInputDevice;
    bool neverSendProgramChange = false;
    bool recordToTemporaryFiles = true;
    bool createSlowAudioImmediately = true;
    std::int32_t slowAudioSpeed = 50;  // percent, kMinSlowAudioSpeed..kMaxSlowAudioSpeed
    bool useHForSi = true;             // B natural named H
    unsigned char reserved4 = 1;
    std::int32_t waveLatency = 0;  // ms, 0..kMaxLatency
    std::int32_t midiLatency = 0;  // ms, 0..kMaxLatency
    TNoteEditor noteEditor;
    std::string tempFolder;  // empty: the system's temporary folder
};

// The current options; constructed during static initialisation.
extern TOptions Options;

}  // namespace Data
