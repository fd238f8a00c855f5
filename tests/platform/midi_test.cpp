// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI layer on its virtual backend: destinations and sources with their
// names, sends recorded and logged, input injected into connected ports.
#include "platform/midi.h"
#include "platform/status.h"

#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <unistd.h>
#include <sstream>

using namespace ruvo::test;
namespace midi = pal::midi;

// The virtual backend has a fixed layout of two destinations and one source, so every index below
// depends on that layout.
TEST(PalMidi, VirtualEndpointsAndTheirNames)
{
    ASSERT_TRUE(midi::isVirtual());
    // Both return 0 on success; they run before any count is read.
    EXPECT_EQ(midi::ensureClient(), 0);
    EXPECT_EQ(midi::ensureOutputPort(), 0);
    ASSERT_EQ(midi::destinationCount(), 2);
    ASSERT_EQ(midi::sourceCount(), 1);
    // Indices outside 0 to count-1, negative ones included, give endpoint 0 instead of failing.
    EXPECT_EQ(midi::destination(2), 0u);
    EXPECT_EQ(midi::destination(-1), 0u);
    EXPECT_EQ(midi::source(1), 0u);
    midi::EndpointInfo info;
    ASSERT_TRUE(midi::endpointInfo(midi::destination(1), info));
    // The full name is manufacturer, model and name joined by single spaces.
    EXPECT_EQ(info.manufacturer + " " + info.model + " " + info.name, "Virtual MIDI Out 2");
    ASSERT_TRUE(midi::endpointInfo(midi::source(0), info));
    EXPECT_EQ(info.name, "In 1");
    // A failed lookup also empties `info`, which held "In 1" from the line before, so stale fields
    // never survive a miss.
    EXPECT_FALSE(midi::endpointInfo(0x12345, info));
    EXPECT_TRUE(info.name.empty());
    // Each real destination is nonzero, which lets 0 stand for "no endpoint" in the calls above.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(midi::destination(i), 0u);
        EXPECT_NE(midi::destination(i), 0xFF00FF00u);
    }
}

TEST(PalMidi, SendsAreRecordedInOrderAndLogged)
{
    // The log path is set before any send, and the recording is cleared so that sends from earlier
    // tests do not shift the indices checked below.
    const std::string log = scratchDir("midi-log") + "sent.log";
    ScopedEnv env("RUVO_VIRTUAL_MIDI_LOG", log.c_str());
    midi::clearRecordedMessages();
    const std::uint8_t on[] = {0x91, 60, 100};
    const std::uint8_t pc[] = {0xC1, 5};
    EXPECT_EQ(midi::send(midi::destination(0), on, 3), 0);
    EXPECT_EQ(midi::send(midi::destination(1), pc, 2), 0);
    // An unknown endpoint, endpoint 0 and a zero length all fail, and none of them is recorded,
    // which is why exactly two messages remain.
    EXPECT_EQ(midi::send(0x20003, on, 3), pal::status::kMIDIUnknownEndpoint);
    EXPECT_EQ(midi::send(0, on, 3), pal::status::kMIDIUnknownEndpoint);
    EXPECT_EQ(midi::send(midi::destination(0), on, 0), pal::status::kParam);

    const auto sent = midi::recordedMessages();
    ASSERT_EQ(sent.size(), 2u);
    // The recording keeps the destination's index, not its endpoint value.
    EXPECT_EQ(sent[0].destination, 0);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x91, 60, 100}));
    EXPECT_EQ(sent[1].destination, 1);
    EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{0xC1, 5}));
    EXPECT_LE(sent[0].hostNanos, sent[1].hostNanos);

    std::ifstream in(log);
    std::string line1, line2;
    std::getline(in, line1);
    std::getline(in, line2);
    // Each log line is the send time in decimal, the destination index, then each byte as two
    // upper-case hex digits: 60 is 3C, 100 is 64, 5 is 05.
    EXPECT_EQ(line1, std::to_string(sent[0].hostNanos) + " 0 91 3C 64");
    EXPECT_EQ(line2, std::to_string(sent[1].hostNanos) + " 1 C1 05");
}

TEST(PalMidi, InjectedInputReachesConnectedPortsOnly)
{
    std::vector<std::vector<std::uint8_t>> got;
    std::vector<std::uint64_t> times;
    midi::InputPort port;
    ASSERT_EQ(port.open([&](std::uint64_t t, const std::uint8_t* b, std::size_t n) {
                  got.emplace_back(b, b + n);
                  times.push_back(t);
              }),
              0);
    const std::uint8_t note[] = {0x90, 64, 1};
    // A source index that exists is accepted even with no port connected; index 1 is rejected at
    // the later call because only one source exists.
    EXPECT_TRUE(midi::injectInput(0, note, 3, 77));
    // `got` is read right after each injection with no wait, so delivery must happen within
    // injectInput's call.
    EXPECT_TRUE(got.empty()) << "not connected yet";
    // Only sources can be connected; a destination's endpoint is not found.
    EXPECT_EQ(port.connect(midi::destination(0)), pal::status::kMIDIObjectNotFound);
    ASSERT_EQ(port.connect(midi::source(0)), 0);
    EXPECT_TRUE(midi::injectInput(0, note, 3, 78));
    EXPECT_FALSE(midi::injectInput(1, note, 3, 79));
    port.disconnect(midi::source(0));
    // After the disconnect, time 80 is accepted but not delivered, leaving only the send at time
    // 78.
    EXPECT_TRUE(midi::injectInput(0, note, 3, 80));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<std::uint8_t>{0x90, 64, 1}));
    EXPECT_EQ(times[0], 78u);
    port.close();
}

// A long run keeps only the latest sends, in order.
TEST(PalMidi, RecordedSendsKeepABoundedWindow)
{
    midi::clearRecordedMessages();
    const midi::Endpoint out = midi::destination(0);
    const std::size_t extra = 1000;
    for (std::size_t i = 0; i < midi::kRecordedMessagesKept + extra; ++i) {
        // The loop counter is split into two 7-bit data bytes, so each send up to 16384 is
        // distinct and every data byte stays below 0x80.
        const std::uint8_t bytes[3] = {0x90, static_cast<std::uint8_t>(i & 0x7F), static_cast<std::uint8_t>((i >> 7) & 0x7F)};
        ASSERT_EQ(midi::send(out, bytes, 3), 0);
    }
    const auto sent = midi::recordedMessages();
    ASSERT_EQ(sent.size(), midi::kRecordedMessagesKept);
    // The oldest kept send is number `extra`: 1000 is 7 * 128 + 104, so the bytes are {0x90, 104,
    // 7}.
    EXPECT_EQ(sent.front().bytes, (std::vector<std::uint8_t>{0x90, extra & 0x7F, (extra >> 7) & 0x7F}));
    const std::size_t last = midi::kRecordedMessagesKept + extra - 1;
    EXPECT_EQ(sent.back().bytes, (std::vector<std::uint8_t>{0x90, last & 0x7F, (last >> 7) & 0x7F}));
    midi::clearRecordedMessages();
}

// What `run` writes to the standard error stream (file descriptor 2).
std::string stderrOf(const std::function<void()>& run)
{
    const std::string path = ruvo::test::scratchDir("stderr") + "captured.txt";
    // Stdio's buffer is flushed first, so text written earlier goes to the real stderr and not to
    // the file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    // Descriptor 2 now refers to the file, so the descriptor from open can be closed.
    close(file);
    run();
    std::cerr.flush();
    // Both streams are flushed before fd 2 is restored; otherwise buffered text would land on the
    // terminal.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Chosen automatically on a machine with neither a sequencer nor a JACK
// server, there is no backend: no destinations, no sources, and sends and
// connections fail instead of going nowhere. The virtual backend is only
// ever chosen by name.
TEST(PalMidi, NoPhantomPortsWithoutASequencerOrServer)
{
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    // With the backend unset, Automatic chooses. The JACK server name is unique per process and
    // autostart is off, so no JACK server is found or started.
    ScopedEnv backend("RUVO_MIDI_BACKEND", nullptr);
    ScopedEnv server("JACK_DEFAULT_SERVER", ("ruvo-none-" + std::to_string(getpid())).c_str());
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    midi::clearRecordedMessages();
    // Nothing reaches the terminal: the program simply goes on without.
    const std::string printed = stderrOf([] {
        // A failing ASSERT here returns from the lambda only, so stderrOf still restores
        // descriptor 2.
        ASSERT_EQ(midi::selectBackend(midi::Backend::Automatic), 0);
        // Automatic succeeds with nothing found, but asking for ALSA by name fails.
        EXPECT_EQ(midi::selectBackend(midi::Backend::Alsa), pal::status::kMIDIServerStartErr);
        ASSERT_EQ(midi::selectBackend(midi::Backend::Automatic), 0);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(midi::backend(), midi::Backend::None);
    EXPECT_EQ(midi::backendName(), "");
    EXPECT_EQ(midi::destinationCount(), 0);
    EXPECT_EQ(midi::sourceCount(), 0);
    EXPECT_EQ(midi::destination(0), 0u);
    // With no backend, client creation, sends and input ports all fail with distinct statuses.
    EXPECT_EQ(midi::ensureClient(), pal::status::kMIDIServerStartErr);
    const std::uint8_t note[3] = {0x90, 60, 100};
    EXPECT_EQ(midi::send(0x20001, note, 3), pal::status::kMIDIUnknownEndpoint);
    midi::InputPort port;
    EXPECT_EQ(port.open([](std::uint64_t, const std::uint8_t*, std::size_t) {}), pal::status::kMIDIInvalidPort);
    EXPECT_TRUE(midi::recordedMessages().empty());
    EXPECT_EQ(midi::selectBackend(midi::Backend::Jack), pal::status::kMIDIServerStartErr);

    // Choosing the virtual backend by name still works here, and it leaves the layout the other
    // tests expect.
    ASSERT_EQ(midi::selectBackend(midi::Backend::Virtual), 0);
    EXPECT_EQ(midi::destinationCount(), 2);
}
