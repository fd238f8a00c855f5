// The parts of TGenUtil that need the document windows.
#include <exception>

#include <QMessageBox>
#include <QStandardPaths>

#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "app/mdifactory.h"
#include "app/mdichild.h"
#include "app/mdimanager.h"
#include "dialogs/midipropertyform.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "model/algdat.h"
#include "model/options.h"

bool TGenUtil::canReopenWave()
{
    TMDIChild* open = RUVOState ? RUVOState->findWavWindow() : nullptr;
    if (!open)
        return true;
    if (!Data::Options.askToClosePreviousWave)
        return open->close();
    QWidget* parent = nullptr;
    if (TMDIChild::mManager && TMDIChild::mManager->getMainWindow())
        parent = qobject_cast<QWidget*>(TMDIChild::mManager->getMainWindow()->asEventFilter());
    const int answer = ui::question(
        parent, QString(),
        QLL("Only one Audio file may be opened at a time. Would you like to close previous Audio file?", 10153),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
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
    if (dialog.mStartPath.isEmpty()) {
        const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
        if (!desktops.isEmpty())
            dialog.mStartPath = desktops.first();
    }
    dialog.mFilters = DialogFilters::AllSupportedWave().join(";;") + ";;" + DialogFilters::BasicWave().join(";;") +
                      ";;" + DialogFilters::AdvancedWave().join(";;") +
                      ";;" + QStringLiteral("All files (*.*)");
    if (!dialog.exec() || dialog.mSelectedFile.isEmpty())
        return QString();
    return QString::fromStdString(hfilename::fromQString(dialog.mSelectedFile).expandAndCanonize().str());
}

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

TChildW* TGenUtil::getParentWaveWindow(const std::shared_ptr<TGSData>& spectrogram, bool keepFocus)
{
    if (!spectrogram || !spectrogram->source)
        return nullptr;
    const std::shared_ptr<TWavData>& source = spectrogram->source;
    if (RUVOState) {
        if (auto* open = qobject_cast<TChildW*>(RUVOState->findWavWindow())) {
            const std::shared_ptr<TWavData> shown = open->getWavData();
            if (shown && shown->filePath.str() == source->filePath.str()) {
                if (!keepFocus)
                    open->activate();
                return open;
            }
        }
    }
    TMDIChild* active = TMDIChild::mManager ? TMDIChild::mManager->getActiveWindow() : nullptr;
    MDIFactory::showWavWindow(source);
    if (keepFocus && active)
        active->activate();
    return qobject_cast<TChildW*>(source->window);
}

void TGenUtil::prepareWaveForPlaying(TChildW* audioWindow, int begin, int end, IWaveWindowListener* listener,
                                     bool slow)
{
    audioWindow->preparePlayback(static_cast<long long>(begin), static_cast<long long>(end), slow, listener);
}

void TGenUtil::startWavePlayback(TChildW* audioWindow)
{
    audioWindow->resumePlayback();
}

void TGenUtil::stopWavePlayback(TChildW* audioWindow)
{
    audioWindow->Stop();
}

bool TGenUtil::editMidiProperty(const std::shared_ptr<TNotes>& notes, const std::string& title)
{
    return MidiPropertyForm && MidiPropertyForm->editMidiProperty(notes, title);
}
