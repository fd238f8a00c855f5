// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mdifactory.h"

#include <stdexcept>

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/childm.h"
#include "app/childw.h"
#include "app/documents.h"
#include "foundation/errors.h"
#include "foundation/hfile.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"

#include <sys/stat.h>

namespace {

// The document a file gives, by its kind; throws the failure to report.
// Null when the user keeps the audio window already open: that question
// comes before any decoding.
std::shared_ptr<TWinData> openDocument(const hfilename& path)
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
        if (info.knownExtension)
            throw std::runtime_error(info.errorText);
        throw std::runtime_error(LLL("Unknown file type", 10495));
    case hFileInfo::kAudio:
    case hFileInfo::kMp3:
    case 8:
    case 9: {
        if (!TGenUtil::canReopenWave())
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

bool MDIFactory::openWindow(const hfilename& path, std::string& failure)
{
    const hfilename canonical = path.expandAndCanonize();
    if (RUVOState)
        if (TMDIChild* shown = RUVOState->findWindow(canonical)) {
            shown->activate();
            return true;
        }
    try {
        if (std::shared_ptr<TWinData> document = openDocument(canonical))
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

bool MDIFactory::openDropped(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && showWindow(hfilename::fromQString(url.toLocalFile()), true))
            return true;
    return false;
}
