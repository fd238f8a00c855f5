// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the live recognition tests: a detector driven frame by frame by
// the test, an output that logs what it is told, a melody WAV for "Virtual
// Input", and the virtual MIDI backend's log as note events.
#pragma once

#include "platform/midi.h"
#include "realtime/noterecorder.h"
#include "tests/recognition/detector_support.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::test {

// A detector whose key states and levels the test sets; frame() reports one
// frame to the handler on the calling thread.
class FakeDetector : public INoteDetectorIface
{
public:
    explicit FakeDetector(int rate = 22050, int count = 84, int a4 = 45)
        : rate_(rate), count_(count), a4_(a4), states_(new bool[static_cast<std::size_t>(count)]()), levels_(count, 0.0f)
    {
    }
    void OnDataReceived(void*, unsigned long) override {}
    int GetNoteCount() override { return count_; }
    int GetA4Index() override { return a4_; }
    int GetSampleRate() override { return rate_; }
    int GetFrameLength() override { return rate_ / 100; }
    void SetNoteHandler(INoteHandler* h) override { handler_ = h; }
    INoteHandler* GetNoteHandler() override { return handler_; }
    bool* GetNoteStates() override { return states_.get(); }
    float* GetNoteLevels() override { return levels_.data(); }
    void Reset() override { ++resets; }
    float GetLatencyMlscForNote(int) const override { return latencyMs; }

    // One frame with exactly these keys sounding, each at `level`.
    void frame(std::initializer_list<int> on, float level = 1.0f)
    {
        std::fill(states_.get(), states_.get() + count_, false);
        std::fill(levels_.begin(), levels_.end(), 0.0f);
        for (int k : on) {
            states_[static_cast<std::size_t>(k)] = true;
            levels_[static_cast<std::size_t>(k)] = level;
        }
        if (handler_)
            handler_->OnFrameProcessed();
    }
    void setLevel(int key, float level) { levels_[static_cast<std::size_t>(key)] = level; }
    void frames(int n, std::initializer_list<int> on, float level = 1.0f)
    {
        for (int i = 0; i < n; ++i)
            frame(on, level);
    }

    float latencyMs = 0.0f;
    int resets = 0;

private:
    int rate_, count_, a4_;
    INoteHandler* handler_ = nullptr;
    std::unique_ptr<bool[]> states_;
    std::vector<float> levels_;
};

// Logs NoteOn/NoteOff/messages as text ("on 45", "off 45", "msg c0") and its
// releases; counts releases in a counter that outlives it.
class LogOut : public TmtNoteOut
{
public:
    LogOut(std::vector<std::string>& log, int* releases = nullptr, std::string name = "")
        : log_(log), releases_(releases), name_(std::move(name))
    {
    }
    void NoteOn(int key) override { log_.push_back(name_ + "on " + std::to_string(key)); }
    void NoteOff(int key) override { log_.push_back(name_ + "off " + std::to_string(key)); }
    void processMidiMessage(unsigned long m) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%smsg %lx", name_.c_str(), m);
        log_.push_back(text);
    }
    void autoStart() override
    {
        log_.push_back(name_ + "autostart");
        TmtNoteOut::autoStart();
    }
    void process() override
    {
        if (logProcess)
            log_.push_back(name_ + "process");
        TmtNoteOut::process();
    }
    void release() override
    {
        if (releases_)
            ++*releases_;
        TmtNoteOut::release();
    }
    bool logProcess = false;

private:
    std::vector<std::string>& log_;
    int* releases_;
    std::string name_;
};

// A MIDI note event seen by the virtual backend.
struct MidiEvent
{
    bool on;
    int note;
    std::uint64_t nanos;
    bool operator==(const MidiEvent& o) const { return on == o.on && note == o.note; }
};

// Note-ons (velocity > 0) and note-offs sent to destination `dest`.
inline std::vector<MidiEvent> midiNotes(int dest = 0)
{
    std::vector<MidiEvent> out;
    for (const auto& m : pal::midi::recordedMessages()) {
        if (m.destination != dest || m.bytes.size() < 3)
            continue;
        const int status = m.bytes[0] & 0xF0;
        if (status == 0x90 && m.bytes[2] > 0)
            out.push_back({true, m.bytes[1], m.hostNanos});
        else if (status == 0x80 || status == 0x90)
            out.push_back({false, m.bytes[1], m.hostNanos});
    }
    return out;
}

// A melody of separate notes: key (0 = MIDI 24), start and end in seconds.
struct MelodyNote
{
    int key;
    double start, end;
};

inline std::vector<MelodyNote> testMelody()
{
    // C4 E4 G4 C5 A4 (keys 36 40 43 48 45): 0.4 s notes, 0.2 s apart.
    return {{36, 0.3, 0.7}, {40, 0.9, 1.3}, {43, 1.5, 1.9}, {48, 2.1, 2.5}, {45, 2.7, 3.1}};
}

// Writes the melody as a 44.1 kHz mono WAV with a low noise floor; the path.
inline std::string writeMelodyWav(const std::vector<MelodyNote>& melody, double seconds, int rate = 44100)
{
    std::vector<Tone> tones;
    for (const MelodyNote& n : melody)
        tones.push_back({static_cast<double>(n.key), 7000, n.start, n.end, {1.0, 0.75, 0.5, 0.25}});
    const auto mono = synthesise(tones, rate, seconds, 4.0);
    const std::string path = scratchDir("melody") + "melody.wav";
    writeSndfile(path, std::vector<short>(mono.begin(), mono.end()), rate, 1);
    return path;
}

}  // namespace ruvo::test
