// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_ui/presetframe.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/hfile.h"
#include "foundation/inputstringform.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "foundation/winmac.h"
#include "foundation/xmlserial.h"
#include "model/algdat.h"

namespace {

// The characters a preset name may not hold: each would change the path
// built from it or is refused by some file system.
const QString kRefused = QStringLiteral(".\\/|:*?\"");

std::string illegalNameText()
{
    return LLL("Illegal preset name. Please do not use symbols .,/,\\,*,?,\"", 11487);
}

// A copy of the settings object and how to put it back. The two parameter
// kinds are copied member by member (their XML form leaves out derived and
// legacy values); anything else goes through its XML form.
std::function<void()> takeSnapshot(TXMLSerial* data)
{
    if (auto* parameters = dynamic_cast<halgdat*>(data)) {
        auto copy = std::make_shared<halgdat>(*parameters);
        return [parameters, copy] { *parameters = *copy; };
    }
    if (auto* block = dynamic_cast<halgdat::TEqualizerSettings*>(data)) {
        auto copy = std::make_shared<halgdat::TEqualizerSettings>(*block);
        return [block, copy] { *block = *copy; };
    }
    auto xml = std::make_shared<std::string>(data->toXMLString());
    return [data, xml] { data->fromXMLString(*xml); };
}

// The presets the program comes with: their files carry the English name
// (first), the list shows it in the interface language (second).
std::vector<std::pair<QString, QString>> ownPresets()
{
    return {{QStringLiteral("Default"), QLL("Default", 96150)},
            {QStringLiteral("Piano"), QLL("Piano", 96151)},
            {QStringLiteral("Voice"), QLL("Voice", 96152)},
            {QStringLiteral("Drums"), QLL("Drums", 96153)},
            {QStringLiteral("C major scale"), QLL("C major scale", 96154)},
            {QStringLiteral("Bass only"), QLL("Bass only", 96155)},
            {QStringLiteral("Flat"), QLL("Flat", 96156)}};
}

}  // namespace

QString TPresetFrame::shownPresetName(const QString& filePart)
{
    for (const auto& [file, shown] : ownPresets())
        if (filePart == file)
            return shown;
    return filePart;
}

QString TPresetFrame::presetFilePart(const QString& shown) const
{
    // A preset of the person's own with that very name is that one.
    if (hfile::exists(hfilename::fromDirAndName(
            mFolder, hfilename::fromNameAndExtension(hfilename::fromQString(shown), mExtension))))
        return shown;
    for (const auto& [file, ownShown] : ownPresets())
        if (shown == ownShown)
            return file;
    return shown;
}

TPresetFrame::TPresetFrame(QWidget* parent, QPushButton* add, QPushButton* remove, QPushButton* import,
                           QPushButton* exportButton, QComboBox* combo)
    : QObject(parent), mCombo(combo)
{
    setObjectName(QStringLiteral("TPresetFrame"));
    if (add)
        connect(add, &QPushButton::clicked, this, [this] { onAddPresetBtnClicked(); });
    if (remove)
        connect(remove, &QPushButton::clicked, this, [this] { onRemovePresetBtnClicked(); });
    if (import)
        connect(import, &QPushButton::clicked, this, [this] { onImportPresetBtnClicked(); });
    if (exportButton)
        connect(exportButton, &QPushButton::clicked, this, [this] { onExportPresetBtnClicked(); });
    connect(mCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onPresetsCBoxCurrentIndexChanged(index); });
    mCombo->setEditable(true);
    // Typed text never becomes an item by itself, and Return in the field
    // never reaches the host's default button (see eventFilter). Keys typed
    // by the user arrive at the combo box, which holds the focus (its line
    // edit names it as focus proxy) and hands them to the line edit directly,
    // past any filter there: both are watched.
    mCombo->setInsertPolicy(QComboBox::NoInsert);
    mCombo->installEventFilter(this);
    mNameField = mCombo->lineEdit();
    mNameField->installEventFilter(this);
    // Each time the host opens, the list is read again: files may have been
    // put into the folder or taken out of it meanwhile.
    if (parent)
        parent->installEventFilter(this);
    mSaveDialog.reset(xInitSaveDialog(parent, QString()));
    mOpenDialog.reset(xInitOpenDialog(parent, QString()));
    // Presets are the program's own: where they go is no place for the
    // user's documents.
    mSaveDialog->mProgramFolder = true;
    mOpenDialog->mProgramFolder = true;
}

TPresetFrame::~TPresetFrame() = default;

QWidget* TPresetFrame::host() const
{
    return qobject_cast<QWidget*>(parent());
}

void TPresetFrame::setXMLSettingData(TXMLSerial* data)
{
    mData = data;
    mNameResetAllowed = true;
}

void TPresetFrame::setPresetSection(const std::string& section)
{
    const hfilename folder = SystemFolders::getSpecificSettingsFolder(section);
    if (folder == mFolder)
        return;
    mFolder = folder;
    copyPresetsIfNeeded(section);
    mSaveDialog->mStartPath = mFolder.toQString();
    mOpenDialog->mStartPath = mFolder.toQString();
    RefreshPresetsList(QString());
}

void TPresetFrame::setFileExtension(const hfilename& extension)
{
    if (extension == mExtension)
        return;
    mExtension = extension;
    SetFileFilter();
    RefreshPresetsList(QString());
}

void TPresetFrame::setPresetTypeName(const std::string& name)
{
    const QString typeName = QString::fromStdString(name);
    if (typeName == mTypeName)
        return;
    mTypeName = typeName;
    SetFileFilter();
}

void TPresetFrame::SetFileFilter()
{
    const QStringList filters{mTypeName + QStringLiteral(" (*.") + mExtension.toQString() + QStringLiteral(")"),
                              DialogFilters::allFilesFilter()};
    mSaveDialog->setNameFilters(filters);
    mOpenDialog->setNameFilters(filters);
}

void TPresetFrame::Init()
{
    mBusy = false;
    RefreshPresetsList(QString());
}

void TPresetFrame::ResetPresetName()
{
    if (mNameResetAllowed) {
        mCombo->setCurrentIndex(0);
        mShownName.clear();
    }
}

void TPresetFrame::RefreshPresetsList(const QString& selected)
{
    // The index changes made here must not load anything.
    const bool wasBusy = mBusy;
    mBusy = true;
    mCombo->clear();
    mCombo->addItem(QString());
    std::vector<hfilename> files;
    hfile::getFileListInDir(mFolder, files);
    std::vector<QString> names;
    for (const hfilename& file : files)
        if (file.getExtension().isEqualTo(mExtension))
            names.push_back(shownPresetName(file.getNamePart().toQString()));
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& name : names)
        mCombo->addItem(name);
    const int index = std::max(0, findItem(selected));
    mCombo->setCurrentIndex(index);
    // An editable combo keeps typed text when the index does not move.
    mCombo->setEditText(mCombo->itemText(index));
    mShownName = mCombo->itemText(index);
    mBusy = wasBusy;
}

int TPresetFrame::findItem(const QString& name) const
{
    for (int i = 1; i < mCombo->count(); ++i)
        if (mCombo->itemText(i) == name)
            return i;
    return -1;
}

void TPresetFrame::RefreshPresetsList(bool keepSelection)
{
    RefreshPresetsList(keepSelection ? mCombo->currentText() : QString());
}

void TPresetFrame::CallFOnSettingsChange()
{
    mNameResetAllowed = false;
    emit OnSettingsChange();
    mNameResetAllowed = true;
}

void TPresetFrame::copyPresetsIfNeeded(const std::string& section)
{
    const hfilename folder = SystemFolders::getSpecificSettingsFolder(section);
    if (hfile::dirExists(folder))
        return;
    if (!hfile::makePath(folder))
        return;
    const hfilename resources = SystemFolders::getSpecificResourceSettingsFolder(section);
    if (hfile::dirExists(resources))
        WinMac_ns::copyAllFilesFromDirToDir(folder, resources);
}

bool TPresetFrame::IsValidPresetName(const QString& name)
{
    for (const QChar c : name)
        if (kRefused.contains(c))
            return false;
    return !name.trimmed().isEmpty();
}

hfilename TPresetFrame::PresetToFileName(const QString& name) const
{
    return hfilename::fromDirAndName(
        mFolder, hfilename::fromNameAndExtension(hfilename::fromQString(presetFilePart(name)), mExtension));
}

QString TPresetFrame::FileNameToPreset(const hfilename& file)
{
    QString name = file.getNamePart().toQString();
    for (QChar& c : name)
        if (kRefused.contains(c))
            c = QLatin1Char(' ');
    return name.trimmed();
}

bool TPresetFrame::SavePreset(const QString& name)
{
    if (!mData)
        return false;
    try {
        if (!IsValidPresetName(name))
            throw std::runtime_error(illegalNameText());
        return SavePresetToFile(PresetToFileName(name));
    } catch (const std::exception& e) {
        showError(LLL("Error saving preset", 10257), e.what());
        return false;
    }
}

bool TPresetFrame::SavePresetToFile(const hfilename& file, bool askOverwrite)
{
    if (!mData)
        return false;
    if (askOverwrite && hfile::exists(file)
        && ui::question(host(), QLL("Save Preset", 10256), QLL("This preset already exists. Overwrite it?", 10255),
                        QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    mData->writeToXMLFile(file);
    mSaveDialog->mStartPath = file.toQString();
    return true;
}

bool TPresetFrame::LoadPreset()
{
    const QString name = mCombo->currentText();
    if (!IsValidPresetName(name)) {
        showError(LLL("Error loading preset", 10264), illegalNameText());
        emit BeforeSaveSettings();
        return false;
    }
    const hfilename file = PresetToFileName(name);
    if (!LoadPresetFromFile(file))
        return false;
    mSaveDialog->mStartPath = file.toQString();
    return true;
}

bool TPresetFrame::LoadPresetFromFile(const hfilename& file)
{
    if (!mData || file.empty())
        return false;
    std::function<void()> restore;
    try {
        restore = takeSnapshot(mData);
        if (!hfile::exists(file))
            throw std::runtime_error(LLL("The file does not exist.", 10263));
        mData->readFromXMLFile(file);
        return true;
    } catch (const std::exception& e) {
        if (restore) {
            try {
                restore();
            } catch (const std::exception&) {
                // The copy was taken from this very object; putting it back
                // cannot be refused.
            }
        }
        showException(LLL("Error loading preset", 10264), e);
        emit BeforeSaveSettings();
        return false;
    }
}

bool TPresetFrame::DeletePreset(const QString& name)
{
    if (!mData)
        return false;
    if (!IsValidPresetName(name)) {
        showError(LLL("Delete preset", 10258), illegalNameText());
        return false;
    }
    const hfilename file = PresetToFileName(name);
    if (!hfile::exists(file))
        return false;
    const QString title = QLL("Delete preset", 10258);
    if (ui::question(host(), title, title + QStringLiteral(" \"") + name + QStringLiteral("\"?"),
                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    return hfile::remove(file);
}

void TPresetFrame::onPresetsCBoxCurrentIndexChanged(int /*index*/)
{
    if (mBusy)
        return;
    mBusy = true;
    if (!mCombo->currentText().isEmpty()) {
        const bool loaded = LoadPreset();
        CallFOnSettingsChange();
        // A refused preset left the settings as they were: so is the name
        // shown for them (the preset's that gave them, or none).
        if (loaded) {
            mShownName = mCombo->currentText();
        } else {
            const int shown = mShownName.isEmpty() ? 0 : std::max(0, findItem(mShownName));
            mCombo->setCurrentIndex(shown);
            mCombo->setEditText(mCombo->itemText(shown));
            mShownName = mCombo->itemText(shown);
        }
    }
    mBusy = false;
}

bool TPresetFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous()) {
        if (!mBusy)
            RefreshPresetsList(mShownName);
        return QObject::eventFilter(watched, event);
    }
    // Leaving the name field makes the combo box select the item that bears
    // the typed name. That selection must not load the preset: the typed
    // name is the one Add saves the settings under, edits and all.
    // (The combo box hands its focus-out to the line edit directly.)
    const bool nameField = watched == mCombo || watched == mNameField;
    if (nameField && event->type() == QEvent::FocusOut && !mLeavingName) {
        mLeavingName = true;
        const bool wasBusy = mBusy;
        mBusy = true;
        QCoreApplication::sendEvent(watched, event);
        mBusy = wasBusy;
        mLeavingName = false;
        return true;
    }
    if (event->type() != QEvent::KeyPress || !nameField)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QObject::eventFilter(watched, event);
    onReturnInName();
    return true;
}

void TPresetFrame::onReturnInName()
{
    if (mBusy)
        return;
    const int index = mCombo->findText(mCombo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index <= 0)
        return;
    if (index != mCombo->currentIndex())
        mCombo->setCurrentIndex(index);  // the selection handler loads it
    else
        onPresetsCBoxCurrentIndexChanged(index);
}

void TPresetFrame::onAddPresetBtnClicked()
{
    if (mBusy)
        return;
    mBusy = true;
    QString name = mCombo->currentText().trimmed();
    bool go = true;
    if (name.isEmpty()) {
        go = TInputStringForm::InputString(QLL("Add Preset", 10260), QLL("Enter preset name:", 10261),
                                           QStringLiteral("savingsettings"), name);
        name = name.trimmed();
    }
    if (go) {
        emit BeforeSaveSettings();
        if (SavePreset(name))
            RefreshPresetsList(name);
    }
    mBusy = false;
}

void TPresetFrame::onRemovePresetBtnClicked()
{
    const QString name = mCombo->currentText();
    if (!name.isEmpty() && DeletePreset(name))
        RefreshPresetsList(QString());
}

void TPresetFrame::onImportPresetBtnClicked()
{
    if (mBusy)
        return;
    mBusy = true;
    if (mOpenDialog->exec()) {
        const hfilename chosen = hfilename::fromQString(mOpenDialog->mSelectedFile);
        const QString name = FileNameToPreset(chosen);
        if (LoadPresetFromFile(chosen)) {
            // Compared as canonical paths: another spelling of the preset
            // folder (a link, a doubled separator) is still that folder.
            const hfilename from = chosen.getDirectory().expandAndCanonize();
            const hfilename to = mFolder.expandAndCanonize();
            if (!from.isEqualTo(to))
                SavePreset(name);
            RefreshPresetsList(shownPresetName(name));
            CallFOnSettingsChange();
        }
    }
    mBusy = false;
}

void TPresetFrame::onExportPresetBtnClicked()
{
    if (mBusy)
        return;
    mBusy = true;
    if (mSaveDialog->exec()) {
        emit BeforeSaveSettings();
        try {
            SavePresetToFile(hfilename::fromQString(mSaveDialog->mSelectedFile), false);
        } catch (const std::exception& e) {
            showError(LLL("Error saving preset", 10257), e.what());
        }
        RefreshPresetsList(true);
    }
    mBusy = false;
}
