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
