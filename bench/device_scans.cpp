// SPDX-License-Identifier: GPL-3.0-or-later
// Device-list work per user action: how many times the audio devices are
// scanned and how many ALSA PCM opens the program makes for one Play of the
// file player, for naming every output, for filling a device menu afresh,
// and for opening the built-in synthesiser. Counted, not timed: the ALSA
// calls are interposed in this program (a scan is one PCM name-hint query,
// an open one snd_pcm_open attempt, successful or not).
//
// Runs on JUCE's real ALSA type over six ALSA "null" devices described in a
// configuration file of its own (ALSA_CONFIG_PATH), so no sound card is
// needed. Each case prints its counts as counters: scans, pcm_opens.
#include "devices/audiodevices.h"
#include "devices/midiout.h"
#include "devices/waveplayer.h"
#include "model/options.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::atomic<int> pcmOpens{0};
std::atomic<int> scans{0};

}  // namespace

// The interposed ALSA entry points: count, then call alsa-lib's own.
extern "C" int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    using Fn = int (*)(snd_pcm_t**, const char*, snd_pcm_stream_t, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "snd_pcm_open"));
    ++pcmOpens;
    return real(pcm, name, stream, mode);
}

extern "C" int snd_device_name_hint(int card, const char* iface, void*** hints)
{
    using Fn = int (*)(int, const char*, void***);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "snd_device_name_hint"));
    if (iface && std::string(iface) == "pcm")
        ++scans;
    return real(card, iface, hints);
}

namespace {

constexpr int kDevices = 6;

// Six null devices with descriptions, and a one-second 16-bit stereo WAV.
struct Setup
{
    std::string dir;
    std::string wav;

    Setup()
    {
        char pattern[] = "/tmp/ruvo-bench-devices-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream conf(dir + "/asound.conf");
        for (int i = 1; i <= kDevices; ++i)
            conf << "pcm.bench" << i << " {\n  type null\n  hint { show on description \"Bench output " << i
                 << "\" }\n}\n";
        conf.close();
        setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
        unsetenv("RUVO_AUDIO_BACKEND");
        setenv("RUVO_MIDI_BACKEND", "virtual", 1);
        if (!getenv("RUVO_SOUNDFONT"))
            setenv("RUVO_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);

        wav = dir + "/tone.wav";
        const std::uint32_t rate = 44100, frames = rate, bytes = frames * 4;
        std::ofstream out(wav, std::ios::binary);
        auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(rate);
        u32(rate * 4);
        u16(4);
        u16(16);
        out.write("data", 4);
        u32(bytes);
        const std::vector<char> silence(bytes, 0);
        out.write(silence.data(), bytes);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void report(benchmark::State& state, int scansBefore, int opensBefore)
{
    state.counters["scans"] = scans - scansBefore;
    state.counters["pcm_opens"] = pcmOpens - opensBefore;
}

// The program's start: the first player makes the device lists.
void BM_StartUp(benchmark::State& state)
{
    setup();
    const int s = scans, o = pcmOpens;
    for (auto _ : state) {
        TWavePlayer player;
        benchmark::DoNotOptimize(player.GetCurrentDevice());
    }
    report(state, s, o);
    state.counters["outputs"] = AudioDevices_ns::outputDevicesAvailable;
}

// One Play and its Stop on an open file.
void BM_Play(benchmark::State& state)
{
    TWavePlayer player;
    player.Open(setup().wav);
    const int s = scans, o = pcmOpens;
    for (auto _ : state) {
        if (!player.Play())
            state.SkipWithError(player.GetLastErrorText().c_str());
        player.Stop(true);
    }
    report(state, s, o);
}

// The name of every output, as a device menu shows them.
void BM_NameEveryOutput(benchmark::State& state)
{
    TWavePlayer player;
    const unsigned count = TWavePlayer::GetDeviceCount();
    const int s = scans, o = pcmOpens;
    for (auto _ : state)
        for (unsigned i = 0; i < count; ++i)
            benchmark::DoNotOptimize(TWavePlayer::DeviceToName(i));
    report(state, s, o);
    state.counters["outputs"] = count;
}

// A device menu filled afresh: the count (which rescans), then every name.
void BM_ListOutputs(benchmark::State& state)
{
    TWavePlayer player;
    const int s = scans, o = pcmOpens;
    unsigned count = 0;
    for (auto _ : state) {
        count = TWavePlayer::GetDeviceCount();
        for (unsigned i = 0; i < count; ++i)
            benchmark::DoNotOptimize(TWavePlayer::DeviceToName(i));
    }
    report(state, s, o);
    state.counters["outputs"] = count;
}

// Opening (and closing) the built-in synthesiser on the chosen output.
void BM_OpenSynthesiser(benchmark::State& state)
{
    TWavePlayer player;
    Data::Options.audioOutputDevice = "Bench output 3";
    const int s = scans, o = pcmOpens;
    for (auto _ : state) {
        if (const int status = MIDIUtil::OpenInternalSynth())
            state.SkipWithError(("synthesiser status " + std::to_string(status)).c_str());
        MIDIUtil::CloseInternalSynth();
    }
    report(state, s, o);
}

}  // namespace

BENCHMARK(BM_StartUp)->Iterations(1);
BENCHMARK(BM_Play)->Iterations(1);
BENCHMARK(BM_NameEveryOutput)->Iterations(1);
BENCHMARK(BM_ListOutputs)->Iterations(1);
BENCHMARK(BM_OpenSynthesiser)->Iterations(1);
