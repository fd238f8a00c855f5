// SPDX-License-Identifier: GPL-3.0-or-later
// CPU use of the whole live recognition chain (capture with resampling, the
// detector, the note recorder, a MIDI output, the window output and a
// recording) while a polyphonic WAV, or digital silence, plays through
// "Virtual Input" in real time, as a share of one core: chords for the
// polyphonic sensors, a melody for the monophonic correlators (each
// recognises what it plays, so the recorder and the outputs get their notes
// too; a case that records none fails), or digital silence. Target: under
// 3% for every case, by the median of the runs.
//   ruvo_bench_live [SECONDS [RUNS]]   (default 8 s a run, 5 runs a case)
// The figure is the process's CPU time (every thread: the virtual device
// reading the file, capture's conversion and resampling, the processing
// thread, MIDI sends) over the wall time, so it is an upper bound of the
// chain's own share. On a shared machine single runs are noisy: each case
// prints every run and their median, and the median is held to the target.
// Runs on the headless audio and MIDI backends; with RUVO_BENCH_THREADS set
// it also prints each thread's share, with RUVO_BENCH_CASE only the cases
// whose names contain it.
#include "bench/cpu_time.h"
#include "devices/devicecatalogue.h"
#include "model/algdat.h"
#include "realtime/realtimeruvo.h"
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"
#include "tests/support/synth.h"
#include "tests/realtime/live_setup.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using bench::cpuSeconds;

namespace {

// CPU seconds per thread name, from /proc (for the breakdown).
std::map<std::string, double> threadSeconds()
{
    std::map<std::string, double> out;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::atof(field.c_str());
            if (i == 15)
                stime = std::atof(field.c_str());
        }
        out[name + " " + e->d_name] += (utime + stime) / tick;
    }
    closedir(dir);
    return out;
}

enum class Piece
{
    Chords,
    Melody,
    Silence
};

// Chords of three or four harmonic notes changing every half second; a
// melody of single harmonic notes, 0.4 s each, one every half second; or
// exact zeros (a muted input, an unconnected port). Written at the device's
// rate, so that the virtual device (test infrastructure) plays it without
// converting it.
std::string writePiece(double seconds, int rate, Piece kind)
{
    namespace synth = ruvo::test::synth;
    synth::TSignal piece(seconds, rate);
    const std::vector<std::vector<double>> chords = {
        {60, 64, 67}, {65, 69, 72, 77}, {67, 71, 74}, {48, 72, 79, 84}, {57, 60, 64, 69}};
    const std::vector<double> melody = {60, 64, 67, 72, 69, 65, 62, 71};
    if (kind == Piece::Chords)
        for (int i = 0; i * 0.5 < seconds; ++i)
            piece.chord(chords[static_cast<std::size_t>(i) % chords.size()], i * 0.5, 0.48, 0.08);
    if (kind == Piece::Melody)
        for (int i = 0; i * 0.5 < seconds; ++i)
            piece.note(melody[static_cast<std::size_t>(i) % melody.size()], i * 0.5, 0.4, 0.2);
    if (kind != Piece::Silence)
        piece.noise(0.0, seconds, 0.0005, 11);
    char folder[] = "/tmp/ruvo-bench-live-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    const std::string path = std::string(folder) + "/piece" + std::to_string(rate) + ".wav";
    synth::writeWav16(path, piece);
    return path;
}

double run(TRealTimeRuvo::TRealTimeRuvoAlgorithm algorithm, const char* deviceRates, Piece kind, double seconds,
           std::size_t& notes)
{
    setenv("RUVO_VIRTUAL_RATES", deviceRates, 1);
    const std::string piece = writePiece(seconds + 5.0, std::atoi(deviceRates), kind);
    setenv("RUVO_VIRTUAL_INPUT", piece.c_str(), 1);
    audio::devices::initialize();
    TRealTimeRuvo engine(22050, 45, 84);
    engine.SelectWaveDevice("Virtual Input");
    engine.SelectMidiDevice(1u);
    engine.SelectAlgorithm(algorithm);
    ruvo::test::configureLiveDetector(engine);
    engine.OpenMidiOut();
    engine.OpenWindowOut([](unsigned int, int) {});
    engine.SetMinimalNoteDurationMlsc(40);
    engine.SetMinimalPauseDurationMlsc(40);
    if (!engine.WaveStart()) {
        std::fprintf(stderr, "capture: %s\n", engine.GetLastError().c_str());
        return -1;
    }
    engine.BeginRecording(false);
    const auto threads0 = threadSeconds();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    if (std::getenv("RUVO_BENCH_THREADS"))
        for (const auto& [name, sec] : threadSeconds()) {
            const auto before = threads0.find(name);
            std::printf("    thread %-16s %5.2f%%\n", name.c_str(),
                        (sec - (before == threads0.end() ? 0.0 : before->second)) / wall * 100.0);
        }
    engine.EndRecording();
    engine.WaveStop();
    notes = engine.GetRecordedArray().size() / 2;
    return cpu / wall;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    setenv("RUVO_AUDIO_BACKEND", "virtual", 0);
    setenv("RUVO_MIDI_BACKEND", "virtual", 0);
    setenv("RUVO_VIRTUAL_SPEED", "1", 1);

    const struct
    {
        const char* name;
        TRealTimeRuvo::TRealTimeRuvoAlgorithm algorithm;
        const char* rates;
        Piece piece;
    } cases[] = {{"sensors, device 44100 Hz", TRealTimeRuvo::algAdvancedSensors, "44100", Piece::Chords},
                 {"sensors, device 48000 Hz", TRealTimeRuvo::algAdvancedSensors, "48000", Piece::Chords},
                 {"sensors, silence, 48000 Hz", TRealTimeRuvo::algAdvancedSensors, "48000", Piece::Silence},
                 {"correlators, device 44100 Hz", TRealTimeRuvo::algCorrelators, "44100", Piece::Melody},
                 {"correlators, device 48000 Hz", TRealTimeRuvo::algCorrelators, "48000", Piece::Melody},
                 {"correlators, silence, 48000 Hz", TRealTimeRuvo::algCorrelators, "48000", Piece::Silence}};
    std::printf("%d runs of %.0f s a case; load average at start %s\n", runs, seconds, [] {
        static char text[64] = "?";
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (!std::fgets(text, sizeof text, f))
                text[0] = 0;
            std::fclose(f);
            if (char* nl = std::strchr(text, '\n'))
                *nl = 0;
        }
        return text;
    }());
    int failures = 0;
    const char* only = std::getenv("RUVO_BENCH_CASE");  // a part of the cases' names to run
    for (const auto& c : cases) {
        if (only && !std::strstr(c.name, only))
            continue;
        std::vector<double> shares;
        std::size_t notes = 0;
        std::string each;
        bool failed = false;
        for (int r = 0; r < runs; ++r) {
            const double share = run(c.algorithm, c.rates, c.piece, seconds, notes);
            failed = failed || share < 0;
            shares.push_back(share);
            char text[16];
            std::snprintf(text, sizeof text, " %.2f", share * 100.0);
            each += text;
        }
        std::sort(shares.begin(), shares.end());
        const std::size_t n = shares.size();
        const double median = n % 2 ? shares[n / 2] : (shares[n / 2 - 1] + shares[n / 2]) / 2;
        // A piece with notes that records none leaves the recorder and the
        // outputs out of the figure.
        const bool deaf = c.piece != Piece::Silence && notes == 0;
        const bool ok = !failed && !deaf && median < 0.03;
        failures += ok ? 0 : 1;
        std::printf("%-32s median %5.2f%% of one core (runs:%s; %zu notes recorded in the last)%s\n", c.name,
                    median * 100.0, each.c_str(), notes,
                    deaf ? "  NO NOTES RECOGNISED" : ok ? "" : "  ABOVE TARGET");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 3;
}
