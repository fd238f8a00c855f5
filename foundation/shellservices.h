// SPDX-License-Identifier: GPL-3.0-or-later
// What the foundation uses of the application shell: the shutdown flag, the
// main window pointer, the progress-text hook and the file-filter helper.
// The shell sets these; the foundation only reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

#include "foundation/translation.h"  // GlobalShutdown

class hfilename;
class IWaveWindowListener;
class QWidget;
class TChildW;
class TGSData;
class TMainWindow;
class TNotes;
class TWavData;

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
    // Shows a finished recording in an audio window. When it cannot be shown
    // (another audio window stays open), the recording is offered for saving
    // ("Record<N>.wav" proposed); Cancel keeps it in the temporary folder for
    // the next start. It is never deleted here. Defined by the shell.
    static void showRecordedTake(std::shared_ptr<TWavData> take);
    // At start-up: recordings left by processes that have ended are offered
    // once (open them, keep them for later, or discard them). Defined by the
    // shell.
    static void offerLeftRecordings();
    // At start-up, before that offer: what processes that have ended left
    // besides their recordings is deleted, and a take they were writing into
    // a file of the user's is mended (hfile::tidyEndedProcessFolders); each
    // mended file is named with its length. Defined by the shell.
    static void tidyAfterEndedProcesses();

    // The patterns of file-dialog filters ("Audio files (*.wav *.mp3)") as
    // one filter: "(" + each filter's text between its first "(" and the
    // next ")", separated by one space, + ")". Each pattern is listed once,
    // where it first appears; a filter without both brackets adds nothing.
    static QString ExtractExtensions(const QStringList& filters);
    // The program's time text of a duration in milliseconds: hours without
    // a leading zero, two-digit minutes and seconds, hundredths ("0:01:01.23"
    // for 61234 ms); wraps after 24 hours. UTF-8.
    static std::string MsTime2string(std::uint32_t milliseconds);
    // The question of every window that would lose a take: "Discard the
    // recording? (h:mm:ss.cc)" with the take's length, Yes and No (No the
    // default). True when the answer was Yes.
    static bool askDiscardRecording(QWidget* parent, const QString& title, std::uint64_t milliseconds);
    // That question's text.
    static QString discardRecordingQuestion(std::uint64_t milliseconds);
    // Whether a new audio window may open now: only one is open at a time,
    // so an open one is asked to close (after the question "Only one Audio
    // file may be opened at a time..." when the options ask for it: over
    // `over`, wherever the person works, or as the main window's when that
    // is null). Defined by the application shell (app/), which owns the
    // windows.
    static bool canReopenWave(QWidget* over = nullptr);

    // An audio file chosen in an open dialog that starts in `startPath` (or
    // on the desktop when that is empty): canonical, empty when cancelled.
    // Defined by the shell.
    static QString executeWavOpenDialog(QWidget* parent, const hfilename& startPath);
    // Transcribes the audio window's selection and opens the result; a
    // failure (cancellation too) is shown under "Error in conversion
    // process" and gives false. Defined by the shell.
    static bool processWaveWindow(TChildW* audioWindow);
    // The audio window showing the source audio of a transcription, opened
    // when needed (with `keepFocus` the active window stays active); null
    // when there is none or none can be had. Defined by the shell.
    static TChildW* getParentWaveWindow(const std::shared_ptr<TGSData>& spectrogram, bool keepFocus);
    // Playback requests handed on to the audio window. Defined by the shell.
    // prepareWaveForPlaying is false when the audio window could not
    // prepare the playback (it has said why).
    static bool prepareWaveForPlaying(TChildW* audioWindow, int begin, int end, IWaveWindowListener* listener,
                                      bool slow);
    static void startWavePlayback(TChildW* audioWindow);
    // Pauses what plays; the prepared playback stays for startWavePlayback.
    static void pauseWavePlayback(TChildW* audioWindow);
    static void stopWavePlayback(TChildW* audioWindow);
    // The MIDI properties dialog on `notes`; true when anything changed.
    // Defined by the shell.
    static bool editMidiProperty(const std::shared_ptr<TNotes>& notes, const std::string& title);
};
