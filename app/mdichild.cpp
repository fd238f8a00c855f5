// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mdichild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>

#include "app/mdifactory.h"
#include "app/mdimanager.h"
#include "foundation/dialoghelpers.h"
#include "foundation/filedialog.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"

TMDIManager* TMDIChild::mManager = nullptr;
bool TMDIChild::noToAll = false;
int TMDIChild::closeAllDepth = 0;

TMDIChild::CloseAllScope::CloseAllScope()
    : mSavedNoToAll(noToAll)
{
    ++closeAllDepth;
}

TMDIChild::CloseAllScope::~CloseAllScope()
{
    if (--closeAllDepth == 0)
        noToAll = mSavedNoToAll;
}

namespace {

IMDIMainWindow* mainWindowOfManager()
{
    return TMDIChild::mManager ? TMDIChild::mManager->getMainWindow() : nullptr;
}

}  // namespace

TMDIChild::TMDIChild(std::shared_ptr<TWinData> document)
    : QMainWindow(nullptr), data(std::move(document))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    gui::dialogs::markAsDocumentWindow(this);
    data->window = this;
    // Empty until the first save sets the title from a file path.
    setToolTip(caption());
    if (!data->filePath.empty())
        if (IMDIMainWindow* main = mainWindowOfManager())
            main->AddToMRUList(data->filePath);
    if (RUVOState)
        RUVOState->addChild(data);
}

void TMDIChild::dragEnterEvent(QDragEnterEvent* event)
{
    if (MDIFactory::acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMDIChild::dropEvent(QDropEvent* event)
{
    MDIFactory::takeDrop(event, this);
}

TMDIChild::~TMDIChild()
{
    // A window deleted without going through its close (at program exit, by
    // its owner) must not leave a dangling back-pointer, registry entry or
    // manager entry behind.
    if (data && data->window == this) {
        data->window = nullptr;
        if (RUVOState)
            RUVOState->removeChild(data.get());
    }
    if (mManager && mManager->getWindows().count(this))
        mManager->closeWindow(this);
}

EDataType TMDIChild::getType() const
{
    return data ? data->getType() : dtUnknown;
}

void TMDIChild::replaceWinData(std::shared_ptr<TWinData> document)
{
    if (data) {
        if (RUVOState)
            RUVOState->removeChild(data.get());
        if (data->window == this)
            data->window = nullptr;
    }
    data = std::move(document);
    data->window = this;
    if (RUVOState)
        RUVOState->addChild(data);
}

void TMDIChild::setCaption(const QString& caption)
{
    mCaption = caption;
    // "[*]" marks the place of the modified mark; one in a file name is
    // written twice to stand for itself.
    QString title = caption;
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(title + QLatin1String("[*]"));
    showSavedState();
}

void TMDIChild::showSavedState()
{
    setWindowModified(data && !data->saved);
}

void TMDIChild::addWindow(bool fixedSize)
{
    setCaption(QString::fromStdString(data->generateCaption()));
    if (mManager)
        mManager->addWindow(this, fixedSize);
    else
        show();
}

void TMDIChild::activate()
{
    if (isMinimized())
        showNormal();
    activateWindow();
    raise();
}

bool TMDIChild::saveWindow()
{
    if (!canSave())
        return true;
    if (canSaveInPlace() && !data->filePath.empty())
        return saveFile(data->filePath);
    return saveAsWindow();
}

bool TMDIChild::saveAsWindow()
{
    if (!canSave())
        return true;
    if (!saveDialog)
        return false;
    hfilename proposal = data->filePath;
    if (!canSaveInPlace() || proposal.empty()) {
        proposal = suggestNewFileName();
        // A bare name goes next to the document's file; without a file it
        // stays bare, so that the dialog starts in its default save folder.
        const hfilename folder = data->filePath.getDirectory();
        if (proposal.getDirectory().empty() && !folder.empty())
            proposal = hfilename::fromDirAndName(folder, proposal);
    }
    // The proposal carries the extension of the filter the dialog starts
    // with (its first), so that accepting it as it stands saves a file of
    // that kind.
    QString start = proposal.removeExtension().toQString();
    const QString extension = TFileDialog::filterExtension(saveDialog->nameFilters().value(0));
    if (!start.isEmpty() && !extension.isEmpty())
        start += QLatin1Char('.') + extension;
    saveDialog->mStartPath = start;
    if (!saveDialog->exec())
        return false;
    return saveFile(hfilename::fromQString(saveDialog->mSelectedFile));
}

bool TMDIChild::canSave()
{
    return true;
}

bool TMDIChild::needAskToSave()
{
    return false;
}

bool TMDIChild::canSaveInPlace()
{
    return true;
}

bool TMDIChild::saveFile(const hfilename& path)
{
    const hfilename canonical = path.expandAndCanonize();
    data->setFilePath(canonical);
    setCaption(QString::fromStdString(data->generateCaption()));
    setToolTip(caption());
    if (IMDIMainWindow* main = mainWindowOfManager())
        main->AddToMRUList(canonical);
    return true;
}

bool TMDIChild::canSaveAsMIDI()
{
    return false;
}

bool TMDIChild::saveAsMIDIWindow()
{
    if (!saveDialog)
        return false;
    if (!canSaveAsMIDI())
        return true;
    const QStringList kept = saveDialog->nameFilters();
    saveDialog->setNameFilters({DialogFilters::midiFilesFilter(), DialogFilters::allFilesFilter()});
    bool result = false;
    try {
        result = saveAsWindow();
    } catch (...) {
        saveDialog->setNameFilters(kept);
        throw;
    }
    saveDialog->setNameFilters(kept);
    return result;
}

IPlayWindowManager* TMDIChild::getPlayManager()
{
    return nullptr;
}

hfilename TMDIChild::suggestNewFileName()
{
    return data->name;
}

bool TMDIChild::canClose()
{
    return askSaveFile();
}

bool TMDIChild::askSaveFile()
{
    declined = false;
    if (!canSave() || data->saved || !needAskToSave() || noToAll)
        return true;
    const QString text = QLL("Save %1?", 95400).arg(caption());
    // The question opens over the window it names (at the end, one window
    // after the other), which comes to the front and is the one in use.
    if (isVisible() && QApplication::activeWindow() != this) {
        activate();
        QApplication::setActiveWindow(this);
    }
    for (;;) {
        const int answer =
            ui::question(this, QString(), text,
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel,
                         QMessageBox::Yes);
        switch (answer) {
        case QMessageBox::Yes:
            if (saveWindow())
                return true;
            break;  // failed or cancelled: ask again
        case QMessageBox::No:
            declined = true;
            return true;
        case QMessageBox::NoToAll:
            if (closeAllDepth > 0)
                noToAll = true;
            declined = true;
            return true;
        case QMessageBox::Cancel:
        case QMessageBox::Escape:
            return false;
        default:
            break;
        }
    }
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    if (!canClose()) {
        event->ignore();
        return;
    }
    if (declined)
        data->closedByUser();
    if (RUVOState)
        RUVOState->removeChild(data.get());
    if (data->window == this)
        data->window = nullptr;
    if (mManager)
        mManager->closeWindow(this);
    event->accept();
}
