// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI output through the virtual MIDI backend and the built-in synthesiser:
// device numbers and names, shared devices with per-link sounding notes,
// slot reuse, message lengths, the program-change block, reset, sends while
// other links open and close, shutdown.
#include "devices/midiout.h"

#include "platform/midi.h"
#include "platform/status.h"

#include "tests/devices/midi_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace ruvo::test;
using Bytes = std::vector<std::uint8_t>;

namespace {

class MidiOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pal::midi::clearRecordedMessages();
        NMidiOut::setBlockProgramChange(false);
    }
    // A test that stopped half-way leaves no link open to the next.
    void TearDown() override
    {
        for (int l = MIDIOutDevices.linkCount - 1; l >= 0; --l)
            NMidiOut::Close(l);
    }
};

}  // namespace

TEST_F(MidiOutTest, DeviceNumbersAndNames)
{
    ASSERT_EQ(NMidiOut::GetDeviceCount(), 3u);
    EXPECT_EQ(NMidiOut::DeviceToName(0), "Built-in Synthesizer");
    EXPECT_EQ(NMidiOut::DeviceToName(1), "Virtual MIDI Out 1");
    EXPECT_EQ(NMidiOut::DeviceToName(2), "Virtual MIDI Out 2");
    EXPECT_EQ(NMidiOut::DeviceToName(3), "");
    const struct
    {
        const char* name;
        unsigned device;
    } cases[] = {{"MIDI Mapper", 0}, {"", 0}, {"Virtual MIDI Out", 0}, {"Virtual MIDI Out 2", 2},
                 {"Built-in Synthesizer", 0}, {"Virtual MIDI Out 1", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(NMidiOut::NameToDevice(c.name), c.device) << c.name;
    // What the person is told, with what to do about it.
    EXPECT_EQ(NMidiOut::result2string(-10834), "The chosen MIDI output is not available. Connect it, or choose "
                                               "another MIDI output under Options, General Options, Devices.");
    EXPECT_EQ(NMidiOut::result2string(-10829),
              "The MIDI output cannot be reached: the system's MIDI service does not answer. Choose another MIDI "
              "output, such as the built-in synthesizer, under Options, General Options, Devices.");
    EXPECT_EQ(NMidiOut::result2string(0), "");
}

// Closing one link of a shared device silences that link's own notes and
// leaves the device to the other; the last close silences its notes and
// closes the device after 100 ms.
TEST_F(MidiOutTest, SharedDeviceClosesLinkByLink)
{
    int a = -1, b = -1;
    ASSERT_EQ(NMidiOut::Open(a, 1), 0);
    ASSERT_EQ(NMidiOut::Open(b, 1), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(MIDIOutDevices.devices.at(1).refCount, 2);
    EXPECT_EQ(NMidiOut::ShortMsg(a, 0x643C90), 0);  // ch 0, note 60, vel 100
    EXPECT_EQ(NMidiOut::ShortMsg(b, 0x503E91), 0);  // ch 1, note 62, vel 80
    NMidiOut::Close(a);
    EXPECT_EQ(MIDIOutDevices.devices.count(1), 1u) << "b still holds the device";
    EXPECT_EQ(NMidiOut::ShortMsg(a, 0x643C90), -10834) << "a's slot is free";
    EXPECT_EQ(NMidiOut::ShortMsg(b, 0x004091), 0);  // b can still send
    const auto t0 = std::chrono::steady_clock::now();
    NMidiOut::Close(b);
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(95));
    EXPECT_EQ(MIDIOutDevices.devices.count(1), 0u);
    const std::vector<Bytes> expected = {{0x90, 60, 100}, {0x91, 62, 80}, {0x80, 60, 0},
                                         {0x91, 64, 0},   {0x81, 62, 0},  {0x81, 64, 0}};
    EXPECT_EQ(sentTo(0), expected);
    EXPECT_EQ(NMidiOut::ShortMsg(a, 0x643C90), -10830) << "both slots are gone";
    EXPECT_EQ(NMidiOut::ShortMsg(b, 0x643C90), -10830) << "both slots are gone";
}

// Closing an earlier link frees its slot for the next open; closing the
// last one shrinks the table past every free slot before it.
TEST_F(MidiOutTest, SlotsAreReusedAndTheLastOneShrinks)
{
    int l0, l1, l2, again;
    ASSERT_EQ(NMidiOut::Open(l0, 2), 0);
    ASSERT_EQ(NMidiOut::Open(l1, 2), 0);
    ASSERT_EQ(NMidiOut::Open(l2, 2), 0);
    EXPECT_EQ(MIDIOutDevices.linkCount, 3);
    NMidiOut::Close(l1);
    EXPECT_EQ(NMidiOut::ShortMsg(l1, 0x90), -10834) << "a free slot";
    ASSERT_EQ(NMidiOut::Open(again, 2), 0);
    EXPECT_EQ(again, l1);
    NMidiOut::Close(l2);
    EXPECT_EQ(MIDIOutDevices.linkCount, 2);
    EXPECT_EQ(NMidiOut::ShortMsg(l2, 0x90), -10830) << "beyond the slots in use";
    NMidiOut::Close(l2);  // twice: nothing
    NMidiOut::Close(99);
    NMidiOut::Close(l0);
    EXPECT_EQ(MIDIOutDevices.linkCount, 2) << "an earlier slot is only freed";
    NMidiOut::Close(again);
    EXPECT_EQ(MIDIOutDevices.linkCount, 0);
    EXPECT_TRUE(MIDIOutDevices.devices.empty());
}

TEST_F(MidiOutTest, MessageLengthsProgramBlockAndReset)
{
    int l;
    ASSERT_EQ(NMidiOut::Open(l, 1), 0);
    EXPECT_EQ(NMidiOut::ShortMsg(l, 0x0005C3), 0);  // program change: 2 bytes
    EXPECT_EQ(NMidiOut::ShortMsg(l, 0x0040D3), 0);  // channel pressure: 2 bytes
    EXPECT_EQ(NMidiOut::ShortMsg(l, 0x7F07B3), 0);  // controller: 3 bytes
    NMidiOut::setBlockProgramChange(true);
    EXPECT_EQ(NMidiOut::ShortMsg(l, 0x0009C3), 0);  // swallowed
    NMidiOut::setBlockProgramChange(false);
    EXPECT_EQ(sentTo(0), (std::vector<Bytes>{{0xC3, 5}, {0xD3, 0x40}, {0xB3, 7, 0x7F}}));

    pal::midi::clearRecordedMessages();
    EXPECT_EQ(NMidiOut::ShortMsg(l, 0x7F4592), 0);
    NMidiOut::Reset(l);
    const auto sent = sentTo(0);
    ASSERT_EQ(sent.size(), 33u);
    for (unsigned ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(sent[1 + ch], (Bytes{std::uint8_t(0xB0 | ch), 121, 0}));
        EXPECT_EQ(sent[17 + ch], (Bytes{std::uint8_t(0xB0 | ch), 123, 0}));
    }
    // The sounding table survives the reset: the close still ends the note.
    pal::midi::clearRecordedMessages();
    NMidiOut::Close(l);
    EXPECT_EQ(sentTo(0), (std::vector<Bytes>{{0x82, 0x45, 0}}));
}

// One thread sends on its link without pause while the main thread opens
// and closes other links: every send succeeds (run under ASan/TSan).
TEST_F(MidiOutTest, SendsStaySafeWhileOtherLinksOpenAndClose)
{
    int live;
    ASSERT_EQ(NMidiOut::Open(live, 2), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, sends{0};
    std::thread sender([&] {
        while (!stop) {
            if (NMidiOut::ShortMsg(live, 0x000AB0) != 0)
                ++failures;
            ++sends;
        }
    });
    while (sends == 0)
        std::this_thread::yield();
    std::vector<int> held;
    for (int round = 0; round < 2000; ++round) {
        int l;
        ASSERT_EQ(NMidiOut::Open(l, 2), 0);
        held.push_back(l);
        if (held.size() > 100 || round % 3 == 2) {
            NMidiOut::Close(held.front());
            held.erase(held.begin());
        }
    }
    stop = true;
    sender.join();
    for (int l : held)
        NMidiOut::Close(l);
    NMidiOut::Close(live);
    EXPECT_EQ(failures, 0);
    EXPECT_GT(sends, 0);
}

namespace {

// The 16-bit samples "Virtual Output" has written into its file so far (its
// header does not count them until the file is closed).
std::vector<short> samplesWrittenSoFar(const std::string& path)
{
    const std::string bytes = readText(path);
    const std::size_t data = bytes.find("data");
    if (data == std::string::npos || bytes.size() < data + 8)
        return {};
    std::vector<short> samples((bytes.size() - data - 8) / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
}

}  // namespace

// A note-on of any non-zero velocity sounds at velocity 120 on the built-in
// synthesiser: velocity 20 and velocity 120 render alike. Each is measured
// over the same stretch from its first sound on, however late the note met
// the running device.
TEST_F(MidiOutTest, SynthesiserPlaysEveryNoteOnAtVelocity120)
{
    const std::size_t stretch = 16384;  // samples
    auto render = [stretch](std::uint32_t velocity) {
        const std::string dir = scratchDir("synth-vel-" + std::to_string(velocity));
        const std::string path = dir + "out.wav";
        ScopedEnv output("RUVO_VIRTUAL_OUTPUT", path.c_str());
        ScopedEnv speed("RUVO_VIRTUAL_SPEED", "4");
        int l;
        EXPECT_EQ(NMidiOut::Open(l, 0), 0);
        EXPECT_TRUE(MIDIUtil::isInternalSynthStarted);
        NMidiOut::ShortMsg(l, 0x4590 | (velocity << 16));
        std::size_t onset = 0;
        const auto heard = [&] {
            const std::vector<short> written = samplesWrittenSoFar(path);
            // The note's first sound: far above what the synthesiser gives
            // before it (the faint end of the last note it played), far
            // below the note's level.
            const auto first =
                std::find_if(written.begin(), written.end(), [](short s) { return s > 100 || s < -100; });
            onset = static_cast<std::size_t>(first - written.begin());
            return first != written.end() && written.size() >= onset + stretch;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool sounded = false;
        while (!(sounded = heard()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        NMidiOut::Close(l);
        EXPECT_FALSE(MIDIUtil::isInternalSynthStarted);
        EXPECT_TRUE(sounded) << "velocity " << velocity;
        const std::vector<short> out = readSndfile(path);
        if (!sounded || out.size() < onset + stretch)
            return 0.0;
        double sum = 0;
        for (std::size_t i = onset; i < onset + stretch; ++i)
            sum += double(out[i]) * out[i];
        return std::sqrt(sum / stretch);
    };
    const double soft = render(20);
    const double loud = render(120);
    EXPECT_GT(loud, 300.0);
    EXPECT_NEAR(soft / loud, 1.0, 0.25);
}

TEST_F(MidiOutTest, NothingOpensAfterShutdown)
{
    auto body = [] {
            int l;
            NMidiOut::Open(l, 1);
            NMidiOut::ShortMsg(l, 0x403C90);
            pal::midi::clearRecordedMessages();
            NMidiOut::Shutdown();
            const bool silenced = sentTo(0) == std::vector<Bytes>{{0x80, 0x3C, 0}};
            int other = -1;
            const bool refused = NMidiOut::Open(other, 1) == -10830 && NMidiOut::ShortMsg(l, 0x90) == -10830;
            NMidiOut::Close(l);
            NMidiOut::Reset(l);
            std::_Exit(silenced && refused && MIDIOutDevices.devices.empty() ? 0 : 1);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}
