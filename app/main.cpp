// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the settings root and the application object, then
// the start-up, the event loop and the orderly end (app/startup.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QString>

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

// While the application object is made, the toolkit's messages are held
// back: a platform that cannot start (no such X display, a Wayland without
// Qt's plugin for it) ends in the toolkit's fatal message and an abort; the
// program says instead that the display cannot be opened and exits 1, as
// without a display. When the application starts, the held messages are
// passed on as they came.
struct HeldMessage
{
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> gHeldMessages;
QtMessageHandler gToolkitHandler = nullptr;
// The platform plugin the toolkit did not find, and the one it found but
// could not start, as it said.
QString gMissingPlugin;
QString gFailedPlugin;

// The name in quotes after `prefix` at the start of `text`, or empty.
QString quotedAfter(const QString& text, const char* prefix)
{
    const QString start = QString::fromLatin1(prefix) + QLatin1Char('"');
    return text.startsWith(start) ? text.mid(start.size()).section(QLatin1Char('"'), 0, 0) : QString();
}

[[noreturn]] void refuseWithoutDisplay()
{
    const char* display = std::getenv("DISPLAY");
    std::string why;
    if (!gMissingPlugin.isEmpty())
        why = "Qt's plugin for the window system \"" + gMissingPlugin.toStdString() + "\" is not installed" +
              (gMissingPlugin == QLatin1String("wayland") ? " (package qtwayland5)" : "");
    else if (!gFailedPlugin.isEmpty() && gFailedPlugin != QLatin1String("xcb"))
        why = "the window system \"" + gFailedPlugin.toStdString() + "\" cannot start";
    else
        why = std::string("the X display \"") + (display ? display : "") + "\" cannot be reached";
    std::fprintf(stderr, "ruvo: cannot open the display to show its windows on: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void holdToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        refuseWithoutDisplay();
    // 'Could not find the Qt platform plugin "wayland" in ""', 'Could not
    // load the Qt platform plugin "xcb" in "" even though it was found.'
    if (const QString name = quotedAfter(text, "Could not find the Qt platform plugin "); !name.isEmpty())
        gMissingPlugin = name;
    if (const QString name = quotedAfter(text, "Could not load the Qt platform plugin "); !name.isEmpty())
        gFailedPlugin = name;
    gHeldMessages.push_back({type, context.category ? context.category : "", text});
}

void passHeldMessages()
{
    for (const HeldMessage& held : gHeldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.c_str());
        if (gToolkitHandler)
            gToolkitHandler(held.type, context, held.text);
    }
    gHeldMessages.clear();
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
    gToolkitHandler = qInstallMessageHandler(holdToolkitMessage);
    gApp = new QApplication(argc, argv);
    qInstallMessageHandler(gToolkitHandler);
    passHeldMessages();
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
