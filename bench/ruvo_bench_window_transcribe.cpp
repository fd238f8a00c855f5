// SPDX-License-Identifier: GPL-3.0-or-later
// Transcription from the audio window: opens an audio file in its window
// (offscreen), selects the whole file and times the Transcribe path until
// the MIDI window is shown; then, in the same run, times the transcription
// benchmark program (ruvo_bench_transcribe, beside this program) on the
// same file and selection, and prints both figures and their ratio.
//
// Both sides do the same work: the recognition parameters are the defaults
// on both, and the program is run with --steps-of-window, so that it also
// detects the global tuning first and the key afterwards, as Transcribe
// does at those parameters. The program's plain run (recognition only) is
// timed as well, for reference. The audio window decodes a compressed file
// into a temporary WAV file when it opens; that opening is timed apart
// (open_s) and is not part of window_s, while the program decodes the file
// as it goes.
//
// With --runs N the Transcribe path and each program run are repeated N
// times (the MIDI window closed in between) and the medians are printed:
//   window_s=<s> window_cpu_s=<s> program_s=<s> program_cpu_s=<s> ratio=<window_s/program_s>
//   plain_program_s=<s> plain_ratio=<window_s/plain_program_s> open_s=<s> notes=<count>
//   program_notes=<count> runs=<N> loadavg=<1-minute load before, after>
// CPU times count every thread of the process.
//
//   ruvo_bench_window_transcribe [--runs N] IN

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/bench_main_window.h"
#include "bench/cpu_time.h"
#include "app/childm.h"
#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "app/mdimanager.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/features.h"
#include "model/notes.h"
#include "model/options.h"

using bench::BenchMainWindow;
using bench::cpuSeconds;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string first;
    in >> first;
    return first;
}

struct ProgramRun
{
    double wall = 0;
    double cpu = 0;
    long notes = 0;
};

// Runs the benchmark program on `in`; false when it failed.
bool runProgram(const std::string& in, const QStringList& options, ProgramRun& run)
{
    QProcess program;
    const QString self = QCoreApplication::applicationDirPath() + "/ruvo_bench_transcribe";
    program.start(self, options + QStringList{"--out", QDir::temp().filePath("ruvo_bench_window.mid"),
                                              QString::fromStdString(in)});
    program.waitForFinished(-1);
    const QString line = QString::fromUtf8(program.readAllStandardOutput());
    const QRegularExpressionMatch wall = QRegularExpression("wall_s=([0-9.]+)").match(line);
    const QRegularExpressionMatch cpu = QRegularExpression("cpu_s=([0-9.]+)").match(line);
    const QRegularExpressionMatch notes = QRegularExpression("notes=([0-9]+)").match(line);
    if (!wall.hasMatch() || !cpu.hasMatch() || !notes.hasMatch()) {
        std::fprintf(stderr, "the benchmark program failed: %s\n", line.toUtf8().constData());
        return false;
    }
    run.wall = wall.captured(1).toDouble();
    run.cpu = cpu.captured(1).toDouble();
    run.notes = notes.captured(1).toLong();
    return true;
}

TChildM* findMidiWindow(TMDIManager& manager)
{
    for (TMDIChild* w : manager.getWindows())
        if (auto* m = qobject_cast<TChildM*>(w))
            return m;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 1;
    std::string in;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (in.empty() && !a.empty() && a[0] != '-')
            in = a;
        else
            in.clear(), i = argc;
    }
    if (in.empty()) {
        std::fprintf(stderr, "usage: ruvo_bench_window_transcribe [--runs N] IN\n");
        return 2;
    }
    const std::string loadBefore = loadAverage();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    globalinit();
    Data::Options.createSlowAudioImmediately = false;
    Data::Options.autoOpenCompositionAnalysis = false;
    // The same parameters as the benchmark program: the defaults.
    Data::AlgorithmSettings = halgdat();

    // The decoded copy of a compressed file goes into a folder of its own,
    // removed at the end.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    hfile::setTempDir(hfilename::fromDirAndName(hfilename::fromQString(temporary.path()), hfilename()));

    BenchMainWindow main;
    TRUVOState registry;
    RUVOState = &registry;
    TMDIManager manager;
    manager.init(&main);
    TLongOperationForm progress;
    iLongOperationForm = &progress;

    const auto opening = std::chrono::steady_clock::now();
    if (!MDIFactory::showWindow(hfilename(in), true)) {
        std::fprintf(stderr, "cannot open %s\n", in.c_str());
        return 1;
    }
    const double open = seconds(opening);
    auto* audio = qobject_cast<TChildW*>(registry.findWavWindow());
    if (!audio)
        return 1;
    const auto document = audio->getWavData();
    document->selectionBegin = 0;
    document->selectionEnd = document->sampleCount - 1;

    TMDIChild::noToAll = true;
    std::vector<double> windowWall, windowCpu;
    size_t notes = 0;
    for (int r = 0; r < runs; ++r) {
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = TGenUtil::processWaveWindow(audio);
        TChildM* midi = findMidiWindow(manager);
        windowWall.push_back(seconds(t0));
        windowCpu.push_back(cpuSeconds() - cpu0);
        if (!ok || !midi || !midi->isVisible()) {
            std::fprintf(stderr, "the transcription did not open a MIDI window\n");
            return 1;
        }
        notes = midi->getMidData()->notes->getNoteCount();
        midi->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<double> programWall, programCpu, plainWall;
    ProgramRun run;
    long programNotes = 0;
    for (int r = 0; r < runs; ++r) {
        if (!runProgram(in, {"--steps-of-window"}, run))
            return 1;
        programWall.push_back(run.wall);
        programCpu.push_back(run.cpu);
        programNotes = run.notes;
        if (!runProgram(in, {}, run))
            return 1;
        plainWall.push_back(run.wall);
    }

    const double window = median(windowWall), program = median(programWall), plain = median(plainWall);
    std::printf("window_s=%.3f window_cpu_s=%.3f program_s=%.3f program_cpu_s=%.3f ratio=%.2f "
                "plain_program_s=%.3f plain_ratio=%.2f open_s=%.3f notes=%zu program_notes=%ld runs=%d "
                "loadavg=%s,%s\n",
                window, median(windowCpu), program, median(programCpu), window / program, plain, window / plain,
                open, notes, programNotes, runs, loadBefore.c_str(), loadAverage().c_str());
    manager.tryCloseAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
