// SPDX-License-Identifier: GPL-3.0-or-later
// The preset bar: turns a host dialog's combo box and up to four of its
// buttons (Add, Remove, Import, Export) into a list of named presets of one
// XML-kept settings object. A preset is one XML file named after the preset
// in a per-kind folder below the program's settings folder; that folder is
// seeded once from the folder of the same name among the program's
// resources.
//
// The bar never reads the host's controls: before it writes it emits
// BeforeSaveSettings (the host stores its controls into the settings
// object), and after it has loaded a preset it emits OnSettingsChange (the
// host shows the settings object again).
//
// Preset names never reach a path unchecked: every name that becomes a file
// name (Add, Remove, selection) must pass IsValidPresetName. A preset that
// fails to load leaves the settings object exactly as it was.
//
// Main thread only. Failures are reported in boxes (foundation/uiseams.h);
// nothing thrown leaves a handler.
#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "foundation/hfilename.h"

class QComboBox;
class QPushButton;
class QWidget;
class TFileDialog;
class TXMLSerial;

class TPresetFrame : public QObject
{
    Q_OBJECT
public:
    // Any button may be null. The combo is made editable.
    TPresetFrame(QWidget* parent, QPushButton* add, QPushButton* remove, QPushButton* import,
                 QPushButton* exportButton, QComboBox* combo);
    ~TPresetFrame() override;

    // Set-up, in this order, then Init.
    void setXMLSettingData(TXMLSerial* data);
    void setPresetSection(const std::string& section);
    void setFileExtension(const hfilename& extension);  // without the dot
    void setPresetTypeName(const std::string& name);
    // Ends the busy state set at construction; lists the presets.
    void Init();

    // Selects the blank item, unless the bar is telling its host of a load.
    void ResetPresetName();
    // Rebuilds the list and selects the item whose text is `selected`
    // exactly (the blank item when there is none). Loads nothing.
    void RefreshPresetsList(const QString& selected);
    // With true, keeps the combo's current text selected; else none.
    void RefreshPresetsList(bool keepSelection);
    // Emits OnSettingsChange with ResetPresetName switched off meanwhile.
    void CallFOnSettingsChange();

    // Creates the per-kind settings folder and fills it from the resource
    // folder of the same name, only when it does not exist yet.
    static void copyPresetsIfNeeded(const std::string& section);

    bool SavePreset(const QString& name);
    // With `askOverwrite`, an existing file is replaced only after the
    // question; Export has had the file dialog's question already.
    bool SavePresetToFile(const hfilename& file, bool askOverwrite = true);
    // The preset named by the combo's current text.
    bool LoadPreset();
    bool LoadPresetFromFile(const hfilename& file);
    bool DeletePreset(const QString& name);
    // No . / \ | : * ? " and not blank.
    static bool IsValidPresetName(const QString& name);
    // The file of the preset the list shows as `name`.
    hfilename PresetToFileName(const QString& name) const;
    // How the list shows the preset of a file's name part: the program's own
    // presets (files with English names) in the interface language, the
    // person's as they are named.
    static QString shownPresetName(const QString& filePart);
    // The file's name part of a shown name: the person's preset of that
    // name when there is one, else the program's own preset shown so.
    QString presetFilePart(const QString& shown) const;
    // The file's name part with each refused character made a blank, trimmed.
    static QString FileNameToPreset(const hfilename& file);

    const hfilename& folder() const { return mFolder; }
    const hfilename& extension() const { return mExtension; }
    TFileDialog* saveDialog() const { return mSaveDialog.get(); }
    TFileDialog* openDialog() const { return mOpenDialog.get(); }

protected:
    // Return in the name field: loads the preset of that name when the list
    // holds one, else nothing. The key never reaches the host. Leaving the
    // name field loads nothing. The host shown: the list is read again,
    // keeping the name shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Store your controls into the settings object now.
    void BeforeSaveSettings();
    // The settings object was replaced: show it again.
    void OnSettingsChange();

private:
    void onPresetsCBoxCurrentIndexChanged(int index);
    void onReturnInName();
    void onAddPresetBtnClicked();
    void onRemovePresetBtnClicked();
    void onImportPresetBtnClicked();
    void onExportPresetBtnClicked();
    void SetFileFilter();
    // The list's item (past the blank one) whose text is `name` exactly; -1
    // when none is.
    int findItem(const QString& name) const;
    QWidget* host() const;

    std::unique_ptr<TFileDialog> mSaveDialog;
    std::unique_ptr<TFileDialog> mOpenDialog;
    QComboBox* mCombo = nullptr;
    // The combo box's name field. The filter compares watched objects with
    // these two and calls neither: it also sees the events of a combo box
    // that is being destroyed, which is no longer a QComboBox then.
    QObject* mNameField = nullptr;
    bool mBusy = true;
    hfilename mExtension;
    hfilename mFolder;
    QString mTypeName;
    TXMLSerial* mData = nullptr;
    bool mNameResetAllowed = true;
    // The preset the settings object was last set from through this bar
    // and still matches (the list's selection as the bar left it); "" for
    // none.
    QString mShownName;
    // The name field's focus-out is being handled (see eventFilter).
    bool mLeavingName = false;
};
