// Transcription from the audio window: opens an audio file in its window
// (offscreen), selects the whole file and times the Transcribe path until
// the MIDI window is shown; then, in the same run, times the transcription
// benchmark program (ruvo_bench_transcribe, beside this program) on the
// same file and selection, and prints both figures and their ratio:
//   window_s=<seconds> program_s=<wall_s of the program> ratio=<window/program>
//
//   ruvo_bench_window_transcribe IN
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDir>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>

#include "app/childm.h"
#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "app/mdimanager.h"
#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/settings.h"
#include "foundation/shellservices.h"
#include "foundation/version.h"
#include "model/algdat.h"
#include "model/notes.h"
#include "model/options.h"

namespace {

class BenchMainWindow : public QMainWindow, public IMDIMainWindow
{
public:
    void onAddMDIChild(TMDIChild*) override {}
    void onRemoveMDIChild(TMDIChild*) override {}
    void onActivateMDIChild(TMDIChild*) override {}
    void onDeactivateMDIChild(TMDIChild*) override {}
    QMenuBar* appMenu() override { return menuBar(); }
    QMenu* windowListMenu() override { return nullptr; }
    void onChildWindowListShow(QMenu*) override {}
    void AddToMRUList(const hfilename&) override {}
    QObject* asEventFilter() override { return this; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ruvo_bench_window_transcribe IN\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    globalinit();
    Data::Options.createSlowAudioImmediately = false;
    Data::Options.autoOpenCompositionAnalysis = false;
    // The same parameters as the benchmark program: the defaults.
    Data::AlgorithmSettings = halgdat();

    BenchMainWindow main;
    TRUVOState registry;
    RUVOState = &registry;
    TMDIManager manager;
    manager.init(&main);
    TLongOperationForm progress;
    iLongOperationForm = &progress;

    const std::string in = argv[1];
    if (!MDIFactory::showWindow(hfilename(in), true)) {
        std::fprintf(stderr, "cannot open %s\n", in.c_str());
        return 1;
    }
    auto* audio = qobject_cast<TChildW*>(registry.findWavWindow());
    if (!audio)
        return 1;
    const auto document = audio->getWavData();
    document->selectionBegin = 0;
    document->selectionEnd = document->sampleCount - 1;

    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = TGenUtil::processWaveWindow(audio);
    TChildM* midi = nullptr;
    for (TMDIChild* w : manager.getWindows())
        if (auto* m = qobject_cast<TChildM*>(w))
            midi = m;
    const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok || !midi || !midi->isVisible()) {
        std::fprintf(stderr, "the transcription did not open a MIDI window\n");
        return 1;
    }

    QProcess program;
    const QString self = QCoreApplication::applicationDirPath() + "/ruvo_bench_transcribe";
    program.start(self, {"--out", QDir::temp().filePath("ruvo_bench_window.mid"), QString::fromStdString(in)});
    program.waitForFinished(-1);
    const QString line = QString::fromUtf8(program.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("wall_s=([0-9.]+)").match(line);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the benchmark program failed: %s\n", line.toUtf8().constData());
        return 1;
    }
    const double programSeconds = m.captured(1).toDouble();
    std::printf("window_s=%.3f program_s=%.3f ratio=%.2f notes=%zu\n", window, programSeconds,
                window / programSeconds, midi->getMidData()->notes->getNoteCount());
    TMDIChild::noToAll = true;
    manager.tryCloseAllWindows();
    return 0;
}
