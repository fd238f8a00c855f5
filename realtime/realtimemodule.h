// SPDX-License-Identifier: GPL-3.0-or-later
// The entry to live recognition: the real-time window's settings, kept in
// the settings store as the binary record "RealtimeModule", the opening of
// the window, the notes of the last take, and equalizer changes passed on to
// the live detector.
//
// Record layout (little-endian): "RealtimeModule" and a NUL, version 1
// (32-bit), the algorithm text (64-bit length + UTF-8 bytes), noise gate,
// polyphony gate, harmonics gate (32-bit floats), wave in, MIDI out (one
// byte each): 41 + text length bytes.
//
// The record is read by init at start-up and written by store, which the
// shell calls at shut-down on every path (the destructor of the global
// writes nothing: at process exit the settings store may already be gone).
// Everything runs on the main thread; nothing throws.
#pragma once

#include "foundation/binarystream.h"
#include "realtime/equalizerlistener.h"

#include <functional>
#include <memory>
#include <string>

class TNotes;

class TRealTimeModule : public TEqualizerListener
{
public:
    struct TData
    {
        std::string algorithm;       // the window's row text, UTF-8; matched when applied
        float noiseGate = -40.0f;    // dB, -50..0
        float polyphonyGate = 0.25f; // 1 - polyphony slider / 100, 0..1
        float harmonicsGate = 0.2f;  // harmonics slider / 100, 0..1
        bool waveIn = true;          // capture starts with the window
        bool midiOut = true;         // notes played on the MIDI output

        void writeTo(Stream::TBinaryOut& out) const;
        // Throws Stream::ioexception for a foreign signature or a short record.
        // A gate outside its range or not finite takes its default.
        void readFrom(Stream::TBinaryIn& in);
    };

    TRealTimeModule() = default;
    ~TRealTimeModule() override = default;

    // Loads the record; false (values kept) when it is missing or damaged.
    bool init();
    // Writes the record; the store's result.
    bool store() const;

    // Gives the callback to the real-time window, registers this module as
    // equalizer listener, opens the window and returns. The window calls
    // the callback when it closes: 5 when a take with notes was finished
    // with Done, else 0.
    void startRealtime(std::function<void(int)> callback);
    // The notes of the last finished take (empty when none).
    const std::shared_ptr<TNotes>& getNotes() const;

    // Gain value x 0.001 to the window's current detector.
    void onEqualizerChanged(int band, int value) override;

    TData data;
};

extern TRealTimeModule RealTimeModule;
