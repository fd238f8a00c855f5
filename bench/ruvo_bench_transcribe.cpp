// Transcription benchmark: loads an audio file as cached samples at 22050 Hz,
// transcribes a range of it with default recognition parameters (through the
// recognition entry: the recognizer chosen by Pitch.Method, the general one
// unless --method says otherwise), writes the notes as a Standard MIDI File
// and prints one line of figures:
//   audio_s=<selection seconds> wall_s=<seconds> realtime_x=<audio_s/wall_s>
//   notes=<count> peak_rss_mb=<MB>
// wall_s covers loading (decoding and rate conversion included), recognition
// and writing.
//
//   ruvo_bench_transcribe [--method N] [--begin SECONDS] [--end SECONDS] --out OUT.mid IN
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "foundation/binarystream.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/hwav.h"
#include "model/midiwriter.h"
#include "model/notes.h"
#include "model/spectralmatrix.h"
#include "recognition/recognition.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: ruvo_bench_transcribe [--method N] [--begin SECONDS] [--end SECONDS] --out OUT.mid IN\n");
    return 2;
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv)
{
    int method = -1;
    double beginSeconds = -1, endSeconds = -1;
    std::string out, in;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--method" && hasValue)
            method = std::atoi(argv[++i]);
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

    try {
        halgdat params;
        if (method >= 0) params.Pitch_Method = method;

        const auto t0 = std::chrono::steady_clock::now();
        hwav wave(22050);
        if (const int rc = wave.readWave(in); rc != 0) {
            std::fprintf(stderr, "ruvo_bench_transcribe: cannot read %s (%d)\n", in.c_str(), rc);
            return 1;
        }
        const int begin = beginSeconds >= 0 ? static_cast<int>(beginSeconds * 22050) : 0;
        const int end = endSeconds >= 0 ? std::min(static_cast<int>(endSeconds * 22050), wave.length) : -1;
        wave.setSelection(begin, end);

        std::shared_ptr<TNotes> notes;
        Notes::createNewNotes(params, notes);
        TFeatures features;
        HSpectralMatrix display;
        Recognition::processWaveToNotes(wave, &display, *notes, params, features, false);
        const size_t count = notes->getNoteCount();
        Stream::TMemoryStreamOut midi;
        Notes::transmid(*notes, midi);
        if (!midi.saveToFile(out)) {
            std::fprintf(stderr, "ruvo_bench_transcribe: cannot write %s\n", out.c_str());
            return 1;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double audio = (wave.selectionEnd - wave.selectionBegin) / 22050.0;
        std::printf("audio_s=%.3f wall_s=%.4f realtime_x=%.1f notes=%zu peak_rss_mb=%.1f\n", audio, wall,
                    audio / wall, count, peakRssMb());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ruvo_bench_transcribe: %s\n", e.what());
        return 1;
    }
}
