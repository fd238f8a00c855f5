// SPDX-License-Identifier: GPL-3.0-or-later
// Batch conversion benchmark: writes ten 60-second WAV files of generated
// music (a different seeded melody with chords in each), converts them into
// MIDI files in one batch with default recognition parameters and default
// program options, exactly as
// the batch conversion dialog does (each file opened as an audio document,
// recognized as a long operation with its progress dialog, written as a
// Standard MIDI File), and prints one line of figures:
//   files=<n> audio_s=<total seconds> wall_s=<seconds> files_per_s=<n/wall_s>
//   realtime_x=<audio_s/wall_s> notes=<notes written>
// The batch converts one file after the other on one conversion context, so
// it runs one file at a time.
//
//   ruvo_bench_batch [--files N] [--seconds S]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <QApplication>

#include "app/conversiontask.h"
#include "app/documents.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "model/algdat.h"
#include "model/midireader.h"
#include "model/notes.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

namespace synth = ruvo::test::synth;

namespace {

// A 60-second piece: a melody of quarter notes over held chords, the notes
// drawn from a seeded generator so that every file differs.
synth::TSignal piece(int seed, double seconds)
{
    synth::TSignal s(seconds);
    unsigned state = 2654435761u * static_cast<unsigned>(seed + 1);
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    };
    const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    for (double t = 0.0; t + 2.0 <= seconds; t += 2.0) {
        const int root = 48 + scale[next() % 7];
        s.chord({double(root), double(root + 4), double(root + 7)}, t, 1.95, 0.12);
    }
    for (double t = 0.0; t + 0.5 <= seconds; t += 0.5)
        s.note(72 + scale[next() % 7], t, 0.45, 0.25);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 10;
    double seconds = 60.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--files")
            files = std::atoi(argv[i + 1]);
        else if (arg == "--seconds")
            seconds = std::atof(argv[i + 1]);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TLongOperationForm progress;
    iLongOperationForm = &progress;
    TRUVOState registry;
    RUVOState = &registry;

    const std::string dir = ruvo::test::scratchDir("bench-batch");
    const std::string out = dir + "out/";
    hfile::makePath(hfilename(out));
    hfile::setTempDir(hfilename(ruvo::test::scratchDir("bench-batch-temp")));
    std::vector<hfilename> inputs;
    for (int i = 0; i < files; ++i) {
        const std::string path = dir + "piece" + std::to_string(i) + ".wav";
        synth::writeWav16(path, piece(i, seconds));
        inputs.emplace_back(path);
    }

    const auto start = std::chrono::steady_clock::now();
    try {
        const a2mProcess::TBatchOutcome outcome =
            a2mProcess::batchProcess(inputs, hfilename(out), true, false, Data::AlgorithmSettings);
        if (outcome.converted != files) {
            std::fprintf(stderr, "converted %d of %d files\n", outcome.converted, files);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "batch failed: %s\n", e.what());
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::size_t notes = 0;
    for (int i = 0; i < files; ++i) {
        TNotes read;
        if (MIDIParser::importmid(read, hfilename(out + "piece" + std::to_string(i) + ".mid")) != 0) {
            std::fprintf(stderr, "piece%d.mid missing or unreadable\n", i);
            return 1;
        }
        notes += read.getNoteCount();
    }
    iLongOperationForm = nullptr;
    RUVOState = nullptr;
    std::printf("files=%d audio_s=%.1f wall_s=%.2f files_per_s=%.3f realtime_x=%.1f notes=%zu\n", files,
                files * seconds, wall, files / wall, files * seconds / wall, notes);
    return 0;
}
