// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mdifactory.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMetaObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QUrl>

#include "app/childm.h"
#include "app/childw.h"
#include "app/documents.h"
#include "app/mdimanager.h"
#include "foundation/errors.h"
#include "foundation/hfile.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/version.h"

#include <sys/stat.h>

namespace {

// The window openWindow opens a file for (messagesOver).
QPointer<QWidget> gMessagesOver;

// The document a file gives, by its kind; throws the failure to report.
// Null when the user keeps the audio window already open: that question
// comes before any decoding, over `over` (null: the main window).
std::shared_ptr<TWinData> openDocument(const hfilename& path, QWidget* over)
{
    if (!hfile::exists(path))
        throw std::runtime_error(LLL("File does not exist", 10168));
    // A folder, a pipe or a device is refused before any reader probes it
    // (a pipe would block the probe; a folder has no text of its own).
    struct stat kind {};
    ::stat(path.c_str(), &kind);
    if (S_ISDIR(kind.st_mode))
        throw std::runtime_error(std::string(LLL("This is a folder, not a file:", 93101)) + " " + path.str());
    if (!S_ISREG(kind.st_mode))
        throw std::runtime_error(std::string(LLL("This is not a regular file:", 93102)) + " " + path.str());
    const hFileInfo info = hFileInfo::Init(path);
    switch (info.kind) {
    case hFileInfo::kUnknown:
    case hFileInfo::kUndecodableWma:
        if (info.knownExtension || info.knownFormat)
            throw std::runtime_error(info.errorText);
        throw std::runtime_error(LLL("Unknown file type", 10495));
    case hFileInfo::kAudio:
    case hFileInfo::kMp3:
    case 8:
    case 9: {
        if (!TGenUtil::canReopenWave(over))
            return nullptr;
        std::shared_ptr<TWavData> audio;
        TWavData::New(path, audio, false);
        return audio;
    }
    case hFileInfo::kMidi: {
        std::shared_ptr<TMidData> midi;
        TMidData::New(path, midi);
        return midi;
    }
    case hFileInfo::kGS:
        throw std::runtime_error(LLL("GS files are no longer supported.", 10496));
    default:
        throw std::runtime_error(LLL("Unknown file type", 10495));
    }
}

}  // namespace

QWidget* MDIFactory::messagesOver()
{
    return gMessagesOver.data();
}

bool MDIFactory::openWindow(const hfilename& path, std::string& failure, QWidget* over)
{
    const QScopedValueRollback<QPointer<QWidget>> openingFor(gMessagesOver, over);
    const hfilename canonical = path.expandAndCanonize();
    if (RUVOState)
        if (TMDIChild* shown = RUVOState->findWindow(canonical)) {
            shown->activate();
            return true;
        }
    try {
        if (std::shared_ptr<TWinData> document = openDocument(canonical, over))
            showWindow(std::move(document));
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
    }
    if (failure.empty())
        failure = LLL("Unknown Error", 10155);
    QApplication::restoreOverrideCursor();
    return false;
}

bool MDIFactory::showWindow(const hfilename& path, bool quiet)
{
    std::string failure;
    if (openWindow(path, failure))
        return true;
    if (!quiet) {
        // The box names the file, when the failure's text does not.
        const std::string name = path.expandAndCanonize().str();
        showError(LLL("Error opening file", 10500),
                  failure.find(name) == std::string::npos ? name + ":\n" + failure : failure);
    }
    return false;
}

void MDIFactory::showWindow(std::shared_ptr<TWinData> document)
{
    if (!document)
        throw std::runtime_error("Internal error. No data.");
    switch (document->getType()) {
    case dtWave:
        showWavWindow(std::static_pointer_cast<TWavData>(document));
        return;
    case dtMidi:
        showMidWindow(std::static_pointer_cast<TMidData>(document));
        return;
    case dtGS:
        throw std::runtime_error(LLL("GS files are no longer supported.", 10496));
    default:
        throw std::runtime_error("Internal error. Unknown data type.");
    }
}

TChildW* MDIFactory::showWavWindow(std::shared_ptr<TWavData> document)
{
    if (!document || document->window)
        return nullptr;
    if (!TGenUtil::canReopenWave())
        return nullptr;
    return TChildW::New(std::move(document));
}

TChildM* MDIFactory::showMidWindow(std::shared_ptr<TMidData> document)
{
    return TChildM::New(document);
}

void MDIFactory::showSafeMIDIWindow(std::shared_ptr<TWinData> document)
{
    const char* title = LLL("MIDI Window Error", 10475);
    try {
        showWindow(std::move(document));
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showUnknownError(title);
    }
}

bool MDIFactory::acceptsDrop(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

std::vector<hfilename> MDIFactory::droppedFiles(const QMimeData* data)
{
    std::vector<hfilename> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(hfilename::fromQString(url.toLocalFile()));
    return files;
}

void MDIFactory::takeDrop(QDropEvent* event, QWidget* window)
{
    std::vector<hfilename> files = droppedFiles(event->mimeData());
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Not inside the drop: its questions and messages would keep the drag's
    // source (another program) waiting for the drop's answer meanwhile.
    QPointer<QWidget> over(window);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [files = std::move(files), over] { openDropped(files, over.data()); },
        Qt::QueuedConnection);
}

namespace {

// Whether the file is one the audio window opens (the kinds openDocument
// gives an audio document); a pipe or a device is not probed.
bool isAudioFile(const hfilename& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int kind = hFileInfo::Init(path).kind;
    return kind == hFileInfo::kAudio || kind == hFileInfo::kMp3 || kind == 8 || kind == 9;
}

}  // namespace

int MDIFactory::openDropped(const std::vector<hfilename>& files, QWidget* window)
{
    // The window dropped on may go meanwhile: the audio window, closed for
    // the dropped audio file.
    const QPointer<QWidget> droppedOn(window);
    std::vector<std::pair<QString, QString>> notOpened;
    bool failed = false;
    std::string singleFailure;
    // The first audio file of the drop is the one tried (the question
    // whether to close the open audio window is asked once, for it); the
    // others are passed over, whatever the answer.
    bool audioTried = false;
    int opened = 0;
    for (const hfilename& path : files) {
        // As dropped, without a folder's closing separator.
        QString shown = path.toQString();
        while (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
            shown.chop(1);
        if (isAudioFile(path)) {
            if (audioTried) {
                notOpened.emplace_back(shown, QLL("passed over: one audio file is opened at a time", 95403));
                continue;
            }
            audioTried = true;
        }
        std::string failure;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool done = openWindow(path, failure, droppedOn.data());
        QApplication::restoreOverrideCursor();
        if (done) {
            ++opened;
        } else {
            // A reason that names the file (a folder, a device) names it
            // once, at the head of its line.
            QString reason = QString::fromUtf8(failure.c_str());
            const QString named = path.expandAndCanonize().toQString();
            if (!named.isEmpty() && reason.endsWith(named)) {
                reason.chop(named.size());
                while (reason.endsWith(QLatin1Char(' ')) || reason.endsWith(QLatin1Char(':')))
                    reason.chop(1);
            }
            notOpened.emplace_back(shown, reason);
            singleFailure = failure;
            failed = true;
        }
    }
    if (notOpened.empty())
        return opened;
    // Over the window dropped on; when that was the audio window the drop
    // replaced, over the audio window that took its place; else over the
    // main window.
    QWidget* over = droppedOn && droppedOn->isVisible() ? droppedOn.data() : nullptr;
    if (!over && RUVOState)
        over = RUVOState->findWavWindow();
    if (!over && TMDIChild::mManager && TMDIChild::mManager->getMainWindow())
        over = qobject_cast<QWidget*>(TMDIChild::mManager->getMainWindow()->asEventFilter());
    if (files.size() == 1) {
        // As File > Open says it: the box names the file, when the
        // failure's text does not.
        const std::string name = files.front().expandAndCanonize().str();
        const std::string text =
            singleFailure.find(name) == std::string::npos ? name + ":\n" + singleFailure : singleFailure;
        ui::messageOver(over, QMessageBox::Critical, QLL("Error opening file", 10500), QString::fromUtf8(text.c_str()));
    } else if (failed) {
        ui::messageOver(over, QMessageBox::Critical, QLL("Error opening file", 10500),
                        notOpenedText(QLL("These dropped files were not opened:", 95410), notOpened));
    } else {
        ui::messageOver(over, QMessageBox::Information, QString::fromUtf8(Version::ProgramName),
                        notOpenedText(QLL("These dropped files were not opened:", 95410), notOpened));
    }
    return opened;
}

QString MDIFactory::notOpenedText(const QString& heading, const std::vector<std::pair<QString, QString>>& notOpened)
{
    QString text = heading;
    const std::size_t listed = std::min(notOpened.size(), static_cast<std::size_t>(kListedFiles));
    for (std::size_t i = 0; i < listed; ++i)
        text += QLatin1Char('\n') + notOpened[i].first + QStringLiteral(": ") + notOpened[i].second;
    if (notOpened.size() > listed)
        text += QLatin1Char('\n') + QLL("and %1 more", 95405).arg(notOpened.size() - listed);
    return text;
}
