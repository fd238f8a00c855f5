#include "app/childm.h"

#include <QLabel>

#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/translation.h"
#include "model/options.h"

TChildM::TChildM(const std::shared_ptr<TMidData>& document)
    : TMDIChild(document)
{
    setObjectName(QStringLiteral("TChildM"));
    setCentralWidget(new QLabel(this));
    resize(480, 160);
    saveDialog.reset(xInitSaveDialog(this, QLL("Save MIDI File", 48)));
    saveDialog->setNameFilters({QStringLiteral("MIDI ") + QLL("Files", 1406) + QStringLiteral(" (*.mid)"),
                                QLL("All Files", 1407) + QStringLiteral(" (*.*)")});
}

TChildM* TChildM::New(const std::shared_ptr<TMidData>& document)
{
    if (document->window)
        throw LLL("Window is already opened on this data.", 10400);
    auto* window = new TChildM(document);
    window->addWindow(true);
    return window;
}

std::shared_ptr<TMidData> TChildM::getMidData() const
{
    return std::static_pointer_cast<TMidData>(data);
}

bool TChildM::needAskToSave()
{
    return Data::Options.askToSaveUnsavedMidi;
}

bool TChildM::saveFile(const hfilename& path)
{
    const char* title = LLL("Error writing MIDI file", 10401);
    try {
        const std::shared_ptr<TWinData> document = data;
        TRUVOState::saveAs(*document, path);
        return TMDIChild::saveFile(path);
    } catch (const std::exception& e) {
        showException(title, e);
    } catch (...) {
        showError(std::string(title) + "\n" + LLL("(RUVO damaged?)", 20001));
    }
    return false;
}
