// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of TGenUtil that need the document windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "app/mdichild.h"
#include "app/mdimanager.h"
#include "dialogs/midipropertyform.h"
#include "foundation/drawing.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/hfile.h"
#include "foundation/shellservices.h"
#include "foundation/takenote.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/wavesizes.h"
#include "model/algdat.h"
#include "model/options.h"

namespace {

// The main window as a widget, or null while the window manager or its main window is not there;
// callers pass it as the parent of their dialogs.
QWidget* mainWindowWidget()
{
    if (TMDIChild::mManager && TMDIChild::mManager->getMainWindow())
        return qobject_cast<QWidget*>(TMDIChild::mManager->getMainWindow()->asEventFilter());
    return nullptr;
}

// The left takes whose end never reached the disk (the program ended while
// the disk held it back), each with how much it lacks: one line each, after
// an empty line; empty when there are none.
QString unwrittenEndsText(const std::vector<hfilename>& left)
{
    QString text;
    for (const hfilename& path : left) {
        takenote::TRecorded recorded;
        if (!takenote::read(path, recorded))
            continue;
        // A negative held size means the file's data size could not be learned, and such a take is
        // skipped. So is a take whose note records no more bytes than the disk holds, because it
        // lacks nothing.
        const std::int64_t held = wavesizes::heldDataBytes(path);
        if (held < 0 || recorded.bytes <= static_cast<std::uint64_t>(held))
            continue;
        // Turns bytes into seconds with two decimals, so 88200 bytes at 176400 bytes per second is
        // half a second.
        const auto seconds = [&recorded](std::uint64_t bytes) {
            return xGraphics::decimalText(double(bytes) / recorded.bytesPerSecond, 2);
        };
        text += QStringLiteral("\n")
                + QLL("The take %1 lacks its last %2 s of the %3 s recorded: the program ended before the disk had "
                      "taken them.",
                      96200)
                      .arg(path.getFullName().toQString(), seconds(recorded.bytes - static_cast<std::uint64_t>(held)),
                           seconds(recorded.bytes));
    }
    // Each line already starts with a newline, so the one added in front leaves an empty line
    // between the question and the list.
    return text.isEmpty() ? text : QStringLiteral("\n") + text;
}

// The length of `bytes` of audio, "h:mm:ss.cc".
QString lengthText(std::uint64_t bytes, unsigned bytesPerSecond)
{
    // Whole milliseconds, with a zero rate giving 0 instead of dividing by zero. For example,
    // 352800 bytes at 176400 bytes per second is 2000 ms.
    const std::uint64_t ms = bytesPerSecond ? bytes * 1000 / bytesPerSecond : 0;
    return QString::fromStdString(TGenUtil::MsTime2string(static_cast<std::uint32_t>(ms)));
}

// Whether offerOnceEnded is polling.
bool gWaitingForEndingProcesses = false;

// Processes that were ending while this one started (the disk held their
// takes back): once they have ended, their folders are tidied and their
// takes offered, as at a start after them. Polled, so that nothing waits.
void offerOnceEnded(const std::vector<std::string>& ending)
{
    // Only one poll runs at a time. A call made while one is polling is dropped, together with the
    // folders it was given.
    if (gWaitingForEndingProcesses || ending.empty())
        return;
    gWaitingForEndingProcesses = true;
    // The timer is owned by the main window when there is one, otherwise by the application, so it
    // goes when its owner goes.
    QObject* owner = mainWindowWidget() ? static_cast<QObject*>(mainWindowWidget()) : QCoreApplication::instance();
    auto* poll = new QTimer(owner);
    // The flag is also cleared when the timer is destroyed with its owner, so a poll that never
    // finished does not block later ones.
    QObject::connect(poll, &QObject::destroyed, [] { gWaitingForEndingProcesses = false; });
    poll->setInterval(200);
    // Every 200 ms all folders are checked, and the lambda returns early while any process is
    // still ending.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ending]() {
        for (const std::string& folder : ending)
            if (!hfile::hasEnded(folder))
                return;
        poll->stop();
        poll->deleteLater();
        // The flag is cleared before offerLeftRecordings runs. That call comes back through
        // offerOnceEnded, so it may start a new poll for processes that began ending meanwhile.
        gWaitingForEndingProcesses = false;
        TGenUtil::tidyAfterEndedProcesses();
        TGenUtil::offerLeftRecordings();
    });
    poll->start();
}

}  // namespace

void TGenUtil::showRecordedTake(std::shared_ptr<TWavData> take)
{
    if (!take)
        return;
    // A take that gets its window needs nothing more.
    if (MDIFactory::showWavWindow(take))
        return;
    // Not shown: the take goes to a file the user names, or stays where it
    // is for the next start; it is never dropped.
    std::unique_ptr<TFileDialog> dialog(
        xInitSaveDialog(mainWindowWidget(), QLL("Save Audio as Wave (Uncompressed)", 1007)));
    dialog->setNameFilters(DialogFilters::SaveWave());
    dialog->mStartPath = take->sourceFile.getFullName().toQString();
    // The dialog is asked again after each failed move, until the move succeeds or the person
    // cancels. A cancel leaves the take's file where it was.
    while (dialog->exec()) {
        const hfilename target = hfilename::fromQString(dialog->mSelectedFile);
        // moveReplacing returns an empty text on success, otherwise the cause of the failure.
        const std::string failure = hfile::moveReplacing(take->sourceFile, target);
        if (failure.empty()) {
            // The file now belongs to the user, so the document must no longer delete its source
            // file when it goes.
            take->temporarySource = false;
            return;
        }
        showError(LLL("Error writing WAVE file", 10422), hfile::saveFailureText(target, failure));
        // The next dialog opens at the target that failed, so the person can correct it.
        dialog->mStartPath = dialog->mSelectedFile;
    }
}

void TGenUtil::offerLeftRecordings()
{
    // Processes still ending are polled first, so their takes are offered once they have ended and
    // not lost now.
    offerOnceEnded(hfile::endingProcessFolders());
    const std::vector<hfilename> left = hfile::findLeftRecordings();
    if (left.empty())
        return;
    const QString text =
        QLL("Recordings that were not saved were left when the program ended before: %1. Open them, keep them "
            "for later (Ignore) or discard them?",
            93106)
            .arg(left.size());
    // Open is the default answer. Ignore, or closing the box, leaves the files for the next start.
    const int answer = ui::question(mainWindowWidget(), QLL("Recordings", 93107), text + unwrittenEndsText(left),
                                    QMessageBox::Open | QMessageBox::Ignore | QMessageBox::Discard,
                                    QMessageBox::Open);
    if (answer == QMessageBox::Discard) {
        for (const hfilename& path : left) {
            // The take's note goes with its file.
            takenote::remove(path);
            hfile::discardLeftRecording(path);
        }
        return;
    }
    if (answer != QMessageBox::Open)
        return;
    for (const hfilename& path : left) {
        // The note is removed before adopting, since its lacking end has already been told in the
        // question.
        takenote::remove(path);  // told above
        // An empty result means the file could not be adopted, and that take is skipped.
        const hfilename adopted = hfile::adoptLeftRecording(path);
        if (adopted.empty())
            continue;
        std::shared_ptr<TWavData> take;
        try {
            // Opened as a temporary recording, the take stays unsaved and has no file path.
            TWavData::New(adopted, take, true);
        } catch (const std::exception& e) {
            // A take that fails to open is reported on its own, and the remaining takes are still
            // offered.
            showException(LLL("Error opening Source File", 10408), e);
            continue;
        }
        showRecordedTake(take);
    }
}

void TGenUtil::tidyAfterEndedProcesses()
{
    for (const hfile::TMendedTake& take : hfile::tidyEndedProcessFolders()) {
        const QString held = lengthText(static_cast<std::uint64_t>(take.dataBytes), take.bytesPerSecond);
        const QString file = QString::fromUtf8(take.file.c_str());
        // The lacking part is clamped at 0 when the disk holds at least what was recorded, and the
        // shorter message is chosen then.
        const std::uint64_t lacking = take.recordedBytes > static_cast<std::uint64_t>(take.dataBytes)
                                          ? take.recordedBytes - static_cast<std::uint64_t>(take.dataBytes)
                                          : 0;
        const QString text =
            lacking == 0
                ? QLL("A recording into %1 was not completed when the program ended before. Its file has been "
                      "mended: it holds the whole recording, %2, for every program.",
                      93160)
                      .arg(file, held)
                : QLL("A recording into %1 was not completed when the program ended before: it lacks its last %2 "
                      "of the %3 recorded, which the disk had not taken. Its file holds the rest, %4, for every "
                      "program.",
                      96201)
                      .arg(file, lengthText(lacking, take.bytesPerSecond),
                           lengthText(take.recordedBytes, take.bytesPerSecond), held);
        // One information box is shown for each mended take.
        ui::information(mainWindowWidget(), QLL("Recordings", 93107), text);
    }
}

// Only one audio window may be open at a time. The result says whether the caller may go on
// opening another.
bool TGenUtil::canReopenWave(QWidget* over)
{
    TMDIChild* open = RUVOState ? RUVOState->findWavWindow() : nullptr;
    if (!open)
        return true;
    // Without asking, the previous window is closed. Its close result is returned, so a window
    // that stays open keeps the new file from opening.
    if (!Data::Options.askToClosePreviousWave)
        return open->close();
    const QString text =
        QLL("Only one Audio file may be opened at a time. Would you like to close the previous Audio file?", 10153);
    const QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    // Asked for a window (the one files were dropped on): over that one,
    // wherever the person works.
    const int answer = over ? ui::messageOver(over, QMessageBox::Question, QString(), text, buttons, QMessageBox::Yes)
                            : ui::question(mainWindowWidget(), QString(), text, buttons, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    return open->close();
}

QString TGenUtil::executeWavOpenDialog(QWidget* parent, const hfilename& startPath)
{
    TFileDialog dialog;
    dialog.mParent = parent;
    dialog.mMode = TFileDialog::Open;
    dialog.mStartPath = QString::fromStdString(startPath.str());
    // With no start path, the dialog opens on the first desktop folder the platform reports, if it
    // reports any.
    if (dialog.mStartPath.isEmpty()) {
        const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
        if (!desktops.isEmpty())
            dialog.mStartPath = desktops.first();
    }
    // Filters are joined with ";;". The all-supported group comes first and the all-files filter
    // last.
    dialog.mFilters = DialogFilters::AllSupportedWave().join(";;") + ";;" + DialogFilters::BasicWave().join(";;") +
                      ";;" + DialogFilters::AdvancedWave().join(";;") +
                      ";;" + DialogFilters::allFilesFilter();
    if (!dialog.exec() || dialog.mSelectedFile.isEmpty())
        return QString();
    // Returns the canonical path, or an empty string when the dialog was cancelled or nothing was
    // chosen.
    return QString::fromStdString(hfilename::fromQString(dialog.mSelectedFile).expandAndCanonize().str());
}

// Runs the transcription of the window's audio with the global algorithm settings. Any exception
// is shown to the user, and false is returned.
bool TGenUtil::processWaveWindow(TChildW* audioWindow)
{
    const char* title = LLL("Error in conversion process", 10396);
    try {
        if (!audioWindow)
            return false;
        a2mProcess::processWaveWindow(audioWindow->getWavData(), Data::AlgorithmSettings);
        return true;
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showUnknownError(title);
    }
    return false;
}

// Finds the window showing the audio the spectrogram came from, or opens one for it. It returns
// null when the spectrogram has no source.
TChildW* TGenUtil::getParentWaveWindow(const std::shared_ptr<TGSData>& spectrogram, bool keepFocus)
{
    if (!spectrogram || !spectrogram->source)
        return nullptr;
    const std::shared_ptr<TWavData>& source = spectrogram->source;
    if (RUVOState) {
        if (auto* open = qobject_cast<TChildW*>(RUVOState->findWavWindow())) {
            const std::shared_ptr<TWavData> shown = open->getWavData();
            // The document itself first; a path only when there is one
            // (unsaved recordings have none, and two of them are not one).
            const bool same = shown == source
                              || (shown && !source->filePath.empty() && shown->filePath.str() == source->filePath.str());
            if (same) {
                if (!keepFocus)
                    open->activate();
                return open;
            }
        }
    }
    // The active window is remembered before opening the audio, so that with keepFocus the focus
    // can be handed back to it.
    TMDIChild* active = TMDIChild::mManager ? TMDIChild::mManager->getActiveWindow() : nullptr;
    MDIFactory::showWavWindow(source);
    if (keepFocus && active)
        active->activate();
    // May be null when showWavWindow could not show the audio.
    return qobject_cast<TChildW*>(source->window);
}

bool TGenUtil::prepareWaveForPlaying(TChildW* audioWindow, int begin, int end, IWaveWindowListener* listener,
                                     bool slow)
{
    // Returns true only when preparation left the player paused, waiting for startWavePlayback.
    audioWindow->preparePlayback(static_cast<long long>(begin), static_cast<long long>(end), slow, listener);
    // Prepared, the player waits paused for its start.
    return audioWindow->isPaused();
}

void TGenUtil::startWavePlayback(TChildW* audioWindow)
{
    audioWindow->resumePlayback();
}

void TGenUtil::pauseWavePlayback(TChildW* audioWindow)
{
    // The player is paused only while it plays, but the buttons are refreshed in either state.
    if (audioWindow->isPlaying())
        audioWindow->getPlayer().Pause();
    audioWindow->updateStateAndButtons();
}

void TGenUtil::stopWavePlayback(TChildW* audioWindow)
{
    audioWindow->Stop();
}

bool TGenUtil::editMidiProperty(const std::shared_ptr<TNotes>& notes, const std::string& title)
{
    // Returns false when there is no MIDI property form.
    return MidiPropertyForm && MidiPropertyForm->editMidiProperty(notes, title);
}
