#include "app/childw.h"

#include <algorithm>

#include <QLabel>

#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/translation.h"
#include "model/options.h"

TChildW::TChildW(std::shared_ptr<TWavData> document)
    : TMDIChild(std::move(document))
{
    setObjectName(QStringLiteral("TChildW"));
    setCentralWidget(new QLabel(this));
    resize(640, 320);
    saveDialog.reset(xInitSaveDialog(this, QLL("Save Audio as Wave (Uncompressed)", 1007)));
    saveDialog->setNameFilters(DialogFilters::SaveWave());
    endFunction = [this] { QMetaObject::invokeMethod(this, [this] { playbackEnded(); }, Qt::QueuedConnection); };
}

TChildW::~TChildW()
{
    Stop();
}

void TChildW::tellListener(bool stopped)
{
    IWaveWindowListener* told = listener;
    listener = nullptr;
    if (told)
        told->WavePlaybackFinished(stopped);
}

void TChildW::playbackEnded()
{
    player.Stop(true);
    tellListener(false);
}

void TChildW::preparePlayback(long long begin, long long end, bool, IWaveWindowListener* newListener)
{
    Stop();
    const std::shared_ptr<TWavData> document = getWavData();
    if (!player.Open(document->sourceFile)) {
        showError(LLL("Audio Playback Error", 10417), player.GetLastErrorText());
        return;
    }
    player.SetEndCallback(&endFunction);
    player.SetMlscSelectionBegin(static_cast<unsigned>(std::max<long long>(begin, 0) * 1000 / 22050));
    if (end >= 0)
        player.SetMlscSelectionEnd(static_cast<unsigned>(end * 1000 / 22050));
    listener = newListener;
    player.Pause();
}

void TChildW::resumePlayback()
{
    if (!player.Play())
        showError(LLL("Audio Playback Error", 10417), player.GetLastErrorText());
}

void TChildW::Stop()
{
    player.Stop(true);
    player.Close();
    tellListener(true);
}

long long TChildW::getPlayingPosition()
{
    return static_cast<long long>(player.GetMlscPosition()) * 22050 / 1000;
}

TChildW* TChildW::New(std::shared_ptr<TWavData> document)
{
    if (document->window)
        throw LLL("Window is already opened on this data.", 10400);
    auto* window = new TChildW(std::move(document));
    window->addWindow(false);
    return window;
}

std::shared_ptr<TWavData> TChildW::getWavData() const
{
    return std::static_pointer_cast<TWavData>(data);
}

bool TChildW::needAskToSave()
{
    return Data::Options.askToSaveUnsavedWave;
}

bool TChildW::saveFile(const hfilename& path)
{
    try {
        const std::shared_ptr<TWavData> document = getWavData();
        if (document->sourceFile.expandAndCanonize() == path.expandAndCanonize()) {
            // Saved under the name of the file it reads: nothing to write,
            // and the file stops being temporary.
            document->temporarySource = false;
            return TMDIChild::saveFile(path);
        }
        TRUVOState::saveAs(*document, path);
        std::shared_ptr<TWavData> written;
        TWavData::New(path, written, false);
        written->selectionBegin = std::clamp<std::int64_t>(document->selectionBegin, 0, written->sampleCount);
        written->selectionEnd = std::clamp<std::int64_t>(document->selectionEnd, 0, written->sampleCount);
        replaceWinData(written);
        return TMDIChild::saveFile(path);
    } catch (const std::exception& e) {
        showException(LLL("Error writing WAVE file", 10422), e);
    } catch (...) {
        showUnknownError(LLL("Error writing WAVE file", 10422));
    }
    return false;
}

hfilename TChildW::suggestNewFileName()
{
    const std::shared_ptr<TWavData> document = getWavData();
    if (!document->filePath.empty())
        return document->filePath;
    return document->sourceFile.getFullName().changeExtension("wav");
}
