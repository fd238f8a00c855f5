// SPDX-License-Identifier: GPL-3.0-or-later
// Transcription benchmark: loads an audio file as cached samples at 22050 Hz,
// transcribes a range of it with default recognition parameters (through the
// recognition entry: the recognizer chosen by Pitch.Method, the general one
// unless --method says otherwise), writes the notes as a Standard MIDI File
// and prints one line of figures. With --steps-of-window it also takes the
// steps the audio window's Transcribe takes at these parameters: the global
// tuning detection before the recognition when the parameters ask for it
// (its result tunes the recognition), and the key detection after it when
// MIDI.AutoDetermineKey is on, so that its time compares with that path's.
// Figures:
//   audio_s=<selection seconds> wall_s=<seconds> realtime_x=<audio_s/wall_s>
//   cpu_s=<seconds> notes=<count> peak_rss_mb=<MB> start_rss_mb=<MB>
//   peak_mb_per_audio_hour=<MB> startup_cpu_ms=<ms>
// and, when the tuning detection ran, a second line
//   tuning_cents=<detune> tuning_quality=<quality>
// wall_s and cpu_s cover loading (decoding and rate conversion included),
// recognition and writing. startup_cpu_ms is the CPU time the process used
// before main (loading, static initialisation of every library linked);
// peak_mb_per_audio_hour is the peak memory above the start-up memory,
// scaled to an hour of audio. What the audio window says of a file that is
// not read whole (damage, parts passed over) goes to the error output, after
// the program's name and the file's.
//
//   ruvo_bench_transcribe [--method N] [--steps-of-window] [--begin SECONDS] [--end SECONDS]
//                         --out OUT.mid IN
//
// The selection is clamped to the file; the output must not be the input.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "bench/cpu_time.h"
#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "foundation/translation.h"
#include "model/algdat.h"
#include "model/audionote.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/keydetect.h"
#include "recognition/recognition.h"
#include "recognition/tuning.h"

using bench::cpuSeconds;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: ruvo_bench_transcribe [--method N] [--steps-of-window] [--begin SECONDS] [--end SECONDS] "
                 "--out OUT.mid IN\n");
    return 2;
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Whether two paths name one file: the same text, or (when both exist) the
// same file through links or other spellings.
bool sameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// A time in seconds as a frame at 22050 Hz within [0, length]; anything that
// is no number counts as 0.
int clampedFrame(double seconds, int length)
{
    const double frame = seconds * 22050.0;
    if (!(frame > 0))
        return 0;
    return frame >= length ? length : static_cast<int>(frame);
}

}  // namespace

int main(int argc, char** argv)
{
    const double startupCpu = cpuSeconds();
    const double startRss = peakRssMb();
    int method = -1;
    bool windowSteps = false;
    double beginSeconds = -1, endSeconds = -1;
    std::string out, in;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--method" && hasValue)
            method = std::atoi(argv[++i]);
        else if (a == "--steps-of-window")
            windowSteps = true;
        else if (a == "--begin" && hasValue)
            beginSeconds = std::atof(argv[++i]);
        else if (a == "--end" && hasValue)
            endSeconds = std::atof(argv[++i]);
        else if (a == "--out" && hasValue)
            out = argv[++i];
        else if (!a.empty() && a[0] != '-' && in.empty())
            in = a;
        else
            return usage();
    }
    if (in.empty() || out.empty()) return usage();
    if (sameFile(in, out)) {
        std::fprintf(stderr, "ruvo_bench_transcribe: the output would overwrite the input %s\n", in.c_str());
        return 2;
    }

    try {
        halgdat params;
        if (method >= 0) params.Pitch_Method = method;

        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = cpuSeconds();
        hwav wave(22050);
        if (const int rc = wave.readWave(in); rc != 0) {
            std::fprintf(stderr, "ruvo_bench_transcribe: cannot read %s (%d)\n", in.c_str(), rc);
            return 1;
        }
        const int begin = beginSeconds >= 0 ? clampedFrame(beginSeconds, wave.length) : 0;
        const int end = endSeconds >= 0 ? clampedFrame(endSeconds, wave.length) : wave.length;
        wave.setSelection(begin, end);

        std::shared_ptr<TNotes> notes;
        Notes::createNewNotes(params, notes);
        TFeatures features;
        if (windowSteps && params.NeedToDetectGlobalTuning()) {
            // A reader of its own, as the window's conversion gives each
            // pass: the recognition below reads as from a fresh load.
            hwav tuningWave(wave);
            TAutoTune tune(tuningWave, nullptr, nullptr);
            const TTuningInfo tuning = tune.getTuning();
            features.tuningState = tuning.state;
            features.detune = tuning.deviation;
            features.quality = tuning.quality;
        }
        HSpectralMatrix display;
        Recognition::processWaveToNotes(wave, &display, *notes, params, features, false);
        if (windowSteps && params.MIDI_AutoDetermineKey != 0)
            Tonality::getKey(*notes, features.keyCandidates);
        if (wave.reader) {
            // In the words of the audio window's box: where the audio ends
            // early, what was passed over, the damage inside the file.
            const TAudioNote note = audioNote(*wave.reader);
            if (!note.empty())
                std::fprintf(stderr, "ruvo_bench_transcribe: %s: %s\n", in.c_str(), note.text().c_str());
        }
        const size_t count = notes->getNoteCount();
        Stream::TMemoryStreamOut midi;
        Notes::transmid(*notes, midi);
        std::string reason;
        if (!midi.saveToFile(out, &reason)) {
            std::fprintf(stderr, "ruvo_bench_transcribe: %s\n", hfile::saveFailureText(out, reason).c_str());
            return 1;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpuSeconds() - cpu0;
        const double audio = (wave.selectionEnd - wave.selectionBegin) / 22050.0;
        const double peak = peakRssMb();
        const double perHour = audio > 0 ? (peak - startRss) * 3600.0 / audio : 0.0;
        std::printf("audio_s=%.3f wall_s=%.4f realtime_x=%.1f cpu_s=%.4f notes=%zu peak_rss_mb=%.1f "
                    "start_rss_mb=%.1f peak_mb_per_audio_hour=%.0f startup_cpu_ms=%.1f\n",
                    audio, wall, audio / wall, cpu, count, peak, startRss, perHour, startupCpu * 1000.0);
        if (features.tuningState != 0)
            std::printf("tuning_cents=%.9f tuning_quality=%.9f\n", features.detune, features.quality);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ruvo_bench_transcribe: %s\n", e.what());
        return 1;
    }
}
