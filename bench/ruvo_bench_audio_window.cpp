// SPDX-License-Identifier: GPL-3.0-or-later
// Audio window benchmark, on the program's default options (the slowed-down
// copy made at once, in the background):
// 1. writes a long 44.1 kHz stereo 16-bit WAV (30 minutes by default), opens
//    it as the user does (MDIFactory::showWindow) and prints the time from
//    the open command to the first painted waveform; the slowed-down copy is
//    still being made then; right away a 5 s selection in the middle is
//    played with Slow Playback, and the time from the Play command to the
//    first slowed sound (the player's position moving) is printed; closing
//    the window cancels the copy;
// 2. opens a one-minute file, plays it through the audio output for a
//    number of seconds (real time) and prints the program's CPU share of one
//    core meanwhile (every thread of the process; the slow-down program is a
//    child process and not counted).
//   open_s=<s> slow_play_start_s=<s> open_cpu_s=<s> read_s=<s> copy_pending=<0|1> file_min=<min> play_s=<s>
//   play_cpu_pct=<%>
// (open_cpu_s: the program's CPU time until then, its child not counted;
// read_s: opening the document alone, for reference.)
//
//   ruvo_bench_audio_window [--minutes M] [--play-seconds S]
// Run it with the headless audio output (RUVO_AUDIO_BACKEND=virtual), as
// scripts/bench.sh does, or on a real one.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include "bench/bench_main_window.h"
#include "bench/cpu_time.h"
#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "app/mdimanager.h"
#include "foundation/hfile.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/settings.h"
#include "foundation/version.h"
#include "model/options.h"

using bench::BenchMainWindow;
using bench::cpuSeconds;

namespace {

void put32(std::ofstream& out, std::uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.write(b, 4);
}

void put16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    out.write(b, 2);
}

// A stereo 16-bit WAV of `seconds` at `rate`: two slowly gliding tones,
// written in blocks so that memory stays small.
bool writeLongWav(const std::string& path, double seconds, int rate)
{
    std::ofstream out(path, std::ios::binary);
    const std::uint64_t frames = static_cast<std::uint64_t>(seconds * rate);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 4);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * 4));
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    std::vector<std::int16_t> block;
    double phaseL = 0, phaseR = 0;
    for (std::uint64_t f = 0; f < frames;) {
        const std::uint64_t n = std::min<std::uint64_t>(65536, frames - f);
        block.resize(n * 2);
        for (std::uint64_t i = 0; i < n; ++i, ++f) {
            const double t = static_cast<double>(f) / rate;
            phaseL += 2 * M_PI * (220.0 + 110.0 * std::sin(t * 0.05)) / rate;
            phaseR += 2 * M_PI * (330.0 + 55.0 * std::sin(t * 0.031)) / rate;
            const double swell = 0.5 + 0.4 * std::sin(t * 0.7);
            block[2 * i] = static_cast<std::int16_t>(12000 * swell * std::sin(phaseL));
            block[2 * i + 1] = static_cast<std::int16_t>(9000 * swell * std::sin(phaseR));
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    }
    return static_cast<bool>(out);
}

// Notes the first paint of a widget.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            at = clock.elapsed();
        }
        return QObject::eventFilter(watched, event);
    }
    QElapsedTimer clock;
    bool painted = false;
    qint64 at = 0;  // ms
};

TChildW* openWindow(const std::string& path, TRUVOState& registry)
{
    if (!MDIFactory::showWindow(hfilename(path), true))
        return nullptr;
    return qobject_cast<TChildW*>(registry.findWavWindow());
}

}  // namespace

int main(int argc, char** argv)
{
    double minutes = 30.0;
    double playSeconds = 10.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--minutes")
            minutes = std::atof(argv[i + 1]);
        else if (arg == "--play-seconds")
            playSeconds = std::atof(argv[i + 1]);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    globalinit();
    // The program's default options: the slowed-down copy is made at once.
    Data::Options = Data::TOptions();

    QTemporaryDir temporary;
    if (!temporary.isValid())
        return 1;
    const std::string folder = temporary.path().toStdString() + "/";
    hfile::setTempDir(hfilename(folder));
    const std::string longFile = folder + "long.wav";
    const std::string shortFile = folder + "minute.wav";
    if (!writeLongWav(longFile, minutes * 60.0, 44100) || !writeLongWav(shortFile, 60.0, 44100)) {
        std::fprintf(stderr, "cannot write the input files\n");
        return 1;
    }

    BenchMainWindow main;
    main.resize(1200, 700);
    main.show();
    TRUVOState registry;
    RUVOState = &registry;
    TMDIManager manager;
    manager.init(&main);
    TLongOperationForm progress;
    iLongOperationForm = &progress;
    TMDIChild::noToAll = true;

    // For reference: reading the file into the sample cache alone.
    QElapsedTimer reading;
    reading.start();
    {
        Data::Options.createSlowAudioImmediately = false;
        std::shared_ptr<TWavData> alone;
        TWavData::New(hfilename(longFile), alone, false);
        Data::Options.createSlowAudioImmediately = true;
    }
    const double readSeconds = reading.elapsed() / 1000.0;

    // 1. Open to first painted waveform.
    PaintWatch watch;
    const double openCpu0 = cpuSeconds();
    watch.clock.start();
    TChildW* window = openWindow(longFile, registry);
    if (!window) {
        std::fprintf(stderr, "cannot open %s\n", longFile.c_str());
        return 1;
    }
    QWidget* paintBox = window->findChild<QWidget*>("PaintBoxPanel");
    paintBox->installEventFilter(&watch);
    window->show();
    paintBox->update();
    while (!watch.painted && watch.clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double openSeconds = watch.at / 1000.0;
    const double openCpu = cpuSeconds() - openCpu0;
    const bool pending = window->getWavData()->slowAudioPending();
    paintBox->removeEventFilter(&watch);

    // Slow playback of 5 s in the middle, at once.
    double slowStartSeconds = -1;
    {
        const std::shared_ptr<TWavData> document = window->getWavData();
        document->selectionBegin = document->sampleCount / 2;
        document->selectionEnd = document->selectionBegin + 5 * 22050;
        QAction* slowAction = window->findChild<QAction*>("doSetSlowPlayback");
        if (!slowAction->isChecked())
            slowAction->trigger();
        QElapsedTimer slowClock;
        slowClock.start();
        window->findChild<QAction*>("doPlay")->trigger();
        while (window->isPlaying() && window->getPlayer().GetMlscPosition() == 0 && slowClock.elapsed() < 900000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (window->isPlaying() && window->isSlow())
            slowStartSeconds = slowClock.elapsed() / 1000.0;
        else
            std::fprintf(stderr, "slow playback did not start\n");
        window->findChild<QAction*>("doStop")->trigger();
        slowAction->trigger();
    }
    manager.tryCloseAllWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // 2. Playing: the process's CPU time over the played seconds.
    Data::Options.createSlowAudioImmediately = false;
    window = openWindow(shortFile, registry);
    if (!window) {
        std::fprintf(stderr, "cannot open %s\n", shortFile.c_str());
        return 1;
    }
    window->show();
    QApplication::processEvents();
    window->findChild<QAction*>("doPlayAll")->trigger();
    if (!window->isPlaying()) {
        std::fprintf(stderr, "playback did not start\n");
        return 1;
    }
    const double cpu0 = cpuSeconds();
    QElapsedTimer played;
    played.start();
    {
        // The program's own event loop, idle but for what playback does.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(playSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double wall = played.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    window->findChild<QAction*>("doStop")->trigger();
    manager.tryCloseAllWindows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    iLongOperationForm = nullptr;
    RUVOState = nullptr;

    std::printf("open_s=%.3f slow_play_start_s=%.3f open_cpu_s=%.3f read_s=%.3f copy_pending=%d file_min=%.1f "
                "play_s=%.1f play_cpu_pct=%.2f\n",
                openSeconds, slowStartSeconds, openCpu, readSeconds, pending ? 1 : 0, minutes, wall,
                100.0 * cpu / wall);
    return 0;
}
