// What the foundation uses of the application shell: the shutdown flag, the
// main window pointer, the progress-text hook and the file-filter helper.
// The shell sets these; the foundation only reads them.
#pragma once

#include <cstdint>
#include <string>

#include <QString>
#include <QStringList>

#include "foundation/translation.h"  // GlobalShutdown

class TMainWindow;

// The one main window; null until start-up has built it and again after it
// is deleted at shutdown. GUI thread.
extern TMainWindow* MainWindow;

// Receives progress texts from code running inside a long operation (see
// sendinfo in foundation/errors.h); null when nobody listens. The conversion
// driver points it at SetLongOperationComment before a transcription.
using TInfoHook = void (*)(const char* text);
extern TInfoHook __sendinfo;

class TGenUtil
{
public:
    // The file chosen in the main window's open dialog, empty when
    // cancelled; the dialog starts in the folder stored under "openDialog"
    // until it has returned a file, and a chosen file's folder is stored
    // there. Defined by the application shell (app/).
    static QString executeOpenDialog();
    // Runs the wave recorder and opens the recording in an audio window;
    // true when a recording was made and shown. Defined by the shell.
    static bool recordNewWave();

    // The patterns of file-dialog filters ("Audio files (*.wav *.mp3)") as
    // one filter: "(" + each filter's text between its first "(" and the
    // next ")", separated by one space, + ")". A pattern in two filters is
    // listed twice; a filter without both brackets adds nothing.
    static QString ExtractExtensions(const QStringList& filters);
    // The program's time text of a duration in milliseconds: hours without
    // a leading zero, two-digit minutes and seconds, hundredths ("0:01:01.23"
    // for 61234 ms); wraps after 24 hours. UTF-8.
    static std::string MsTime2string(std::uint32_t milliseconds);
    // Whether a new audio window may open now: only one is open at a time,
    // so an open one is asked to close (after the question "Only one Audio
    // file may be opened at a time..." when the options ask for it). Defined
    // by the application shell (app/), which owns the windows.
    static bool canReopenWave();
};
