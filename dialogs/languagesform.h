// SPDX-License-Identifier: GPL-3.0-or-later
// The "Language Manager" dialog: lists the interface translations in the
// user's translations folder and chooses the one the next start loads. The
// running interface does not change. One instance, the global LanguagesForm,
// made at start-up; the main window's Languages command runs it through
// invokeLanguageManager. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "foundation/hfilename.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

class TLanguagesForm : public QDialog
{
    Q_OBJECT
public:
    struct Form
    {
        QLabel* label = nullptr;
        QComboBox* LanguagesCBox = nullptr;
        QLabel* label_2 = nullptr;
        QWidget* BottomPanel = nullptr;
        QPushButton* OKBtn = nullptr;
        QPushButton* HelpBtn = nullptr;
        QPushButton* CancelBtn = nullptr;
        void setupUi(QDialog* dialog);
        void retranslateUi(QDialog* dialog);
    };

    // Seeds the user's translations folder from the program's resources the
    // first time (an existing folder is left alone).
    explicit TLanguagesForm(QWidget* parent = nullptr);
    ~TLanguagesForm() override;

    // setControls on the one dialog, then runs it modally; its result (0
    // without the dialog).
    static int invokeLanguageManager();

    // Rescans the folder, refills the list (each language shown by its own
    // name, the file's name as the entry's data) and selects the language
    // the program shows: the active one, else English (the fallback of
    // every lookup), else none.
    void setControls();
    // A language's name in that language ("German" gives "Deutsch"), the
    // name itself for a language the toolkit does not know.
    static QString nativeLanguageName(const QString& language);
    // The translations in the folder: files whose extension is exactly
    // "qm" (start-up loads "<name>.qm", so another spelling would never
    // load), by name without folder and extension, in folder-list order.
    void loadTranslationList();

    const std::vector<std::string>& languageNames() const { return mLanguageNames; }
    const hfilename& folder() const { return mFolder; }
    Form* form() const { return ui.get(); }

private slots:
    // Stores the current entry's language as the language of the next
    // start and accepts.
    void on_OKBtn_clicked();

private:
    std::vector<std::string> mLanguageNames;
    hfilename mFolder;
    std::unique_ptr<Form> ui;
};

// The one instance, made at start-up; null before and after.
extern TLanguagesForm* LanguagesForm;
