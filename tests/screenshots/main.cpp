// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshot program: runs every registered maker (or the ones named
// after the output folder) and writes NAME.png into the output folder.
//   ruvo_screenshots OUTDIR [NAME...]
//   ruvo_screenshots --list          the registered names
// Run by scripts/screenshots.sh under xvfb-run.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include "foundation/hfile.h"
#include "foundation/uiseams.h"
#include "tests/screenshots/shots.h"
#include "tests/support/interface_language.h"
#include "tests/support/test_env.h"

namespace shots {

std::map<std::string, Maker>& registry()
{
    static std::map<std::string, Maker> makers;
    return makers;
}

}  // namespace shots

namespace {

// Lets layouts, timers and repaints run for a moment.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Closing a window can ask (an unsaved transcription: "save changes?"); with
// nobody at the screen such a box would wait for ever. While pictures are
// put away every question is answered with "No" (else the first button
// offered) and noted on stderr.
int answerWithoutAsking(const ui::MessageRequest& request)
{
    std::fprintf(stderr, "answered without asking: %s\n", qPrintable(request.text));
    if (request.buttons & QMessageBox::No)
        return QMessageBox::No;
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (request.buttons & bit)
            return static_cast<int>(bit);
    return QMessageBox::Ok;
}

}  // namespace

int main(int argc, char** argv)
{
    ruvo::test::prepareEnvironment();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& entry : shots::registry())
            std::printf("%s\n", entry.first.c_str());
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: ruvo_screenshots OUTDIR [NAME...]\n");
        return 2;
    }
    // RUVO_SHOT_LANGUAGE=German: every window in that language, as after
    // choosing it in the languages dialog and starting again.
    if (const char* language = std::getenv("RUVO_SHOT_LANGUAGE"); language && *language)
        ruvo::test::chooseInterfaceLanguage(language);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // The program's own temporary files (slowed-down audio, converted
    // copies) go to the process's private folder; unset, they would land in
    // the current folder.
    const std::string temp = ruvo::test::processDir() + "temp/";
    QDir().mkpath(QString::fromStdString(temp));
    hfile::setTempDir(hfilename(temp));
    std::set<std::string> wanted;
    for (int i = 2; i < argc; ++i)
        wanted.insert(argv[i]);

    int failures = 0;
    for (const auto& [name, maker] : shots::registry()) {
        if (!wanted.empty() && !wanted.count(name))
            continue;
        QWidget* widget = nullptr;
        try {
            widget = maker();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        }
        if (!widget) {
            std::fprintf(stderr, "%s: no window\n", name.c_str());
            ++failures;
            continue;
        }
        settle(400);
        const QString file = QDir(outDir).filePath(QString::fromStdString(name) + ".png");
        if (!widget->grab().save(file)) {
            std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
        const ui::MessageHandler asking = ui::setMessageHandler(answerWithoutAsking);
        widget->close();
        delete widget;
        settle(50);
        ui::setMessageHandler(asking);
    }
    // The makers' static windows go when the program ends: no questions then
    // either.
    ui::setMessageHandler(answerWithoutAsking);
    return failures == 0 ? 0 : 1;
}
