// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/open.h"

#include <cstdlib>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "platform/status.h"

namespace pal {

std::string openProgram()
{
    // An unset or empty variable falls back to xdg-open; any other value is returned as given and
    // later handed to QProcess as the program name, so a bare name is looked up on the PATH.
    const char* program = std::getenv("RUVO_OPEN_PROGRAM");
    if (program && *program)
        return program;
    return "xdg-open";
}

int openTarget(const std::string& utf8)
{
    // An argument list, never a command line: QProcess hands each list entry
    // to execve() as one argv element.
    const QStringList arguments{QString::fromStdString(utf8)};
    // startDetached does not wait, so only whether the process could be started is reported; a
    // program that is missing or will not execute gives kFileNotFound.
    return QProcess::startDetached(QString::fromStdString(openProgram()), arguments) ? status::kOk
                                                                                     : status::kFileNotFound;
}

std::vector<std::string> audioSetupCandidates()
{
    // Set but empty means there is no utility at all, so the three defaults are then not offered
    // either.
    if (const char* chosen = std::getenv("RUVO_AUDIO_SETUP_PROGRAM"))
        return *chosen ? std::vector<std::string>{chosen} : std::vector<std::string>{};
    return {"pavucontrol", "pavucontrol-qt", "qasmixer"};
}

std::string audioSetupProgram()
{
    // Mirrors audioSetupCandidates() but resolves each name to a full path, so a non-empty result
    // can be started directly.
    if (const char* chosen = std::getenv("RUVO_AUDIO_SETUP_PROGRAM")) {
        if (!*chosen)
            return std::string();
        const QString found = QStandardPaths::findExecutable(QString::fromUtf8(chosen));
        if (!found.isEmpty())
            return found.toStdString();
        // An absolute path that findExecutable refused (not executable) is
        // not a utility either.
        return std::string();
    }
    // The first candidate found on the PATH wins.
    for (const std::string& candidate : audioSetupCandidates()) {
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(candidate));
        if (!found.isEmpty())
            return found.toStdString();
    }
    return std::string();
}

int openAudioSetup()
{
    const std::string program = audioSetupProgram();
    if (program.empty())
        return status::kFileNotFound;
    // Started without arguments, detached and not waited for, as openTarget's program is.
    return QProcess::startDetached(QString::fromStdString(program), QStringList()) ? status::kOk
                                                                                   : status::kFileNotFound;
}

}  // namespace pal
