// SPDX-License-Identifier: GPL-3.0-or-later
// Real MIDI end to end: the notes sequencer plays through RtMidi's JACK API
// into a JACK MIDI port on a private JACK server (dummy backend: no sound
// card, no kernel sequencer); a loop-back client hands every event to its
// output port, and the MIDI input recorder takes them from there. What comes
// back is what the sequencer played, byte for byte and in order. Skipped,
// saying why, only where jackd cannot start.
#include "devices/midiin.h"
#include "devices/midiout.h"
#include "devices/sequencer.h"

#include "model/notes.h"
#include "platform/midi.h"

#include "tests/devices/gui/event_loop.h"
#include "tests/support/jack_server.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace ruvo::test;

namespace {

class Collector : public TMIDIRecorder::TListener
{
public:
    void OnSpeakerMessage(const TMIDIRecorderMessage& m) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(m.message());
    }
    std::vector<std::uint32_t> notes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::uint32_t> out;
        for (std::uint32_t m : messages)
            if ((m & 0xE0) == 0x80)
                out.push_back(m);
        return out;
    }
    std::mutex mutex;
    std::vector<std::uint32_t> messages;
};

// Puts the MIDI layer on JACK for the test, and back on the tests' virtual
// backend afterwards.
struct OnJack
{
    int status = pal::midi::selectBackend(pal::midi::Backend::Jack);
    ~OnJack() { pal::midi::selectBackend(pal::midi::Backend::Virtual); }
};

std::uint32_t message(std::uint32_t status, std::uint32_t note, std::uint32_t velocity)
{
    return status | (note << 8) | (velocity << 16);
}

}  // namespace

TEST(JackMidi, SequencedNotesComeBackThroughTheRecorder)
{
    JackServer server;
    if (!server.running())
        GTEST_SKIP() << "jackd could not start here: " << server.whyNot();
    OnJack jack;
    ASSERT_EQ(jack.status, 0);
    EXPECT_EQ(pal::midi::backendName(), "JACK");
    JackMidiLoop loop("ruvo_midi_loop");
    ASSERT_TRUE(loop.ok());

    // The loop's input is a destination (after the built-in synthesiser),
    // its output a source; the program's own ports are in neither list.
    const unsigned out = NMidiOut::NameToDevice("ruvo_midi_loop  in");
    ASSERT_GE(out, 1u);
    EXPECT_EQ(NMidiOut::DeviceToName(out), "ruvo_midi_loop  in");
    EXPECT_EQ(NMidiOut::GetDeviceCount(), 2u);
    ASSERT_EQ(TMIDIRecorder::GetDeviceCount(), 1u);
    EXPECT_EQ(TMIDIRecorder::DeviceToName(0), "ruvo_midi_loop  out");

    TMIDIRecorder recorder;
    Collector collector;
    recorder.AddListener(&collector);
    ASSERT_TRUE(recorder.SelectDevice("ruvo_midi_loop  out"));
    ASSERT_TRUE(recorder.Start()) << recorder.GetLastErrorText();

    constexpr long long kSecond = 22050;
    TNotes notes;
    notes.InsertNote(0, kSecond / 5, 60 - 24, 0, 0, 0, 1);
    notes.InsertNote(kSecond / 4, kSecond / 4 + kSecond / 5, 62 - 24, 0, 0, 0, 2);
    notes.InsertNote(kSecond / 2, kSecond / 2 + kSecond / 5, 64 - 24, 0, 0, 0, 3);
    TNotesPlayer player;
    bool ended = false;
    ASSERT_TRUE(player.Open(notes, 22050));
    ASSERT_TRUE(player.SelectDevice(out));
    player.SetEndOfPlay([&] { ended = true; });
    ASSERT_TRUE(player.Play()) << player.GetLastErrorText();
    ASSERT_TRUE(runUntil([&] { return ended; }));

    const std::vector<std::uint32_t> expected = {
        message(0x90, 60, 127), message(0x80, 60, 0), message(0x91, 62, 127),
        message(0x81, 62, 0),   message(0x92, 64, 127), message(0x82, 64, 0)};
    EXPECT_TRUE(runUntil([&] { return collector.notes().size() >= expected.size(); }));
    recorder.Stop();
    EXPECT_EQ(collector.notes(), expected);
    recorder.RemoveListener(&collector);
}
