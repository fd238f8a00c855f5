// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the settings root and the application object, then
// the start-up, the event loop and the orderly end (app/startup.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>

#include "app/startup.h"
#include "foundation/settings.h"
#include "foundation/version.h"

namespace {

// Whether the window system can be reached: a platform chosen explicitly
// (offscreen, vnc...) or a running X11 or Wayland session.
bool haveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0 && std::strncmp(platform, "wayland", 7) != 0)
        return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // The command line's own answers need no display and no window.
    const startup::CommandLine command = startup::readCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (command.action) {
    case startup::CommandLine::Help:
        std::fputs(startup::helpText().c_str(), stdout);
        return 0;
    case startup::CommandLine::Version:
        std::fputs(startup::versionText().c_str(), stdout);
        return 0;
    case startup::CommandLine::Refuse:
        std::fprintf(stderr, "ruvo: %s\nTry 'ruvo --help' for more information.\n", command.refusal.c_str());
        return 2;
    case startup::CommandLine::Run:
        break;
    }
    if (!haveDisplay()) {
        std::fprintf(stderr, "ruvo: no display to show its windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    // 1.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // 2.
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    // 3.
    gApp = new QApplication(argc, argv);
    // The arguments without the toolkit's options, which it has taken out.
    const std::vector<std::string> arguments(argv, argv + argc);
    const int result = startup::run(arguments);
    // The quick exit leaves the application object alone.
    if (!startup::isQuickExit(arguments)) {
        delete gApp;
        gApp = nullptr;
    }
    return result;
}
