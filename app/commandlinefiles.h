// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the files named on the command line, one at a time from the event
// loop, so that the program can be used meanwhile and the splash screen
// closes at once. With many files a progress window counts them and its
// Cancel stops the opening (what is open stays). A second audio file is
// passed over (one audio window at a time). At the end one message names
// every file that was not opened with its reason, and the window of the
// last file opened is made active.
//
// GUI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/mdifactory.h"
#include "foundation/hfilename.h"

class QProgressDialog;
class QWidget;
class TMDIChild;

class TCommandLineFiles : public QObject
{
    Q_OBJECT
public:
    // From this many files on, the progress window shows.
    static constexpr int kProgressFrom = 10;
    // The message lists this many files and says how many more there are.
    static constexpr int kListedFiles = MDIFactory::kListedFiles;

    // `names`: the files as given (bytes in the system's encoding).
    TCommandLineFiles(std::vector<std::string> names, QObject* parent);
    ~TCommandLineFiles() override;

    // Opens the first file at the next turn of the event loop.
    void start();
    // Stops at once: no more files open, nothing more is said.
    void stop();
    // Until finished is sent (or stop).
    bool isRunning() const { return mRunning; }
    // The progress window while it shows, else null.
    QProgressDialog* progressWindow() const;

    // The text of the message naming the files not opened, each with its
    // reason, at most kListedFiles of them, then how many more there are.
    static QString notOpenedText(const std::vector<std::pair<QString, QString>>& notOpened);

signals:
    // All files were tried (or the person cancelled); the message, if any,
    // has been closed and the last window opened was asked to activate.
    // `lastWindow` is null when none was opened.
    void finished(TMDIChild* lastWindow);

private:
    void openNext();
    void finish();

    std::vector<std::string> mNames;
    std::size_t mNext = 0;
    bool mRunning = false;
    // Shown name and reason of each file not opened.
    std::vector<std::pair<QString, QString>> mNotOpened;
    bool mFailed = false;
    hfilename mLastOpened;
    QPointer<QProgressDialog> mProgress;
};
