// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/languagesform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVariant>

#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/hfile.h"
#include "foundation/settings.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "settings_ui/presetframe.h"

// The destructor resets this pointer to null, after which invokeLanguageManager returns 0 instead
// of using a destroyed dialog.
TLanguagesForm* LanguagesForm = nullptr;

// Builds the form in code as a grid: the label and language box on row 0, the restart note across
// row 1 and the button bar across row 2. The object names matter, because connectSlotsByName binds
// on_OKBtn_clicked to OKBtn by name.
void TLanguagesForm::Form::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("TLanguagesForm"));
    dialog->setProperty("HelpContext", QStringLiteral("languagemanager"));
    dialog->resize(330, 120);
    auto* grid = new QGridLayout(dialog);
    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    LanguagesCBox = new QComboBox(dialog);
    LanguagesCBox->setObjectName(QStringLiteral("LanguagesCBox"));
    LanguagesCBox->setMinimumWidth(150);
    grid->addWidget(LanguagesCBox, 0, 1);
    label_2 = new QLabel(dialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label_2, 1, 0, 1, 2);
    BottomPanel = new QWidget(dialog);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    OKBtn = new QPushButton(BottomPanel);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    HelpBtn = new QPushButton(BottomPanel);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    CancelBtn = new QPushButton(BottomPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // The three buttons share one minimum width, so the bar stays even whatever their translated
    // texts are.
    for (QPushButton* b : {OKBtn, HelpBtn, CancelBtn}) {
        b->setMinimumWidth(92);
        buttons->addWidget(b);
    }
    grid->addWidget(BottomPanel, 2, 0, 1, 2);
    retranslateUi(dialog);
    // This must come after every button exists and carries its object name; otherwise the OK
    // handler is never connected.
    QMetaObject::connectSlotsByName(dialog);
}

void TLanguagesForm::Form::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("TLanguagesForm", "Language Manager"));
    label->setText(QCoreApplication::translate("TLanguagesForm", "Select Active Language:"));
    label_2->setText(QCoreApplication::translate("TLanguagesForm", "Restart the program to apply."));
    OKBtn->setText(QCoreApplication::translate("TLanguagesForm", "OK"));
    HelpBtn->setText(QCoreApplication::translate("TLanguagesForm", "Help"));
    CancelBtn->setText(QCoreApplication::translate("TLanguagesForm", "Cancel"));
}

TLanguagesForm::TLanguagesForm(QWidget* parent)
    : QDialog(parent), mFolder(SystemFolders::getSpecificSettingsFolder(cLanguageFilesSection)),
      ui(std::make_unique<Form>())
{
    // Presets are copied before anything reads mFolder, so the first setControls already finds the
    // translations that ship with the program.
    TPresetFrame::copyPresetsIfNeeded(cLanguageFilesSection);
    ui->setupUi(this);
    gui::dialogs::setFixedNoHints(this);
    gui::dialogs::setBasicButtons(this, nullptr, ui->CancelBtn, ui->HelpBtn);
}

TLanguagesForm::~TLanguagesForm()
{
    if (LanguagesForm == this)
        LanguagesForm = nullptr;
}

int TLanguagesForm::invokeLanguageManager()
{
    // The 0 returned without a dialog is the same value as QDialog::Rejected.
    if (!LanguagesForm)
        return 0;
    // The list is rebuilt on every run, so translation files added to the folder since the last
    // run appear.
    LanguagesForm->setControls();
    return gui::dialogs::executeAsModal(LanguagesForm);
}

void TLanguagesForm::loadTranslationList()
{
    std::vector<hfilename> files;
    hfile::getFileListInDir(mFolder, files);
    // A folder with no qm files leaves the list, and so the combo box, empty.
    mLanguageNames.clear();
    for (const hfilename& file : files) {
        if (file.getExtension().str() != "qm")
            continue;
        mLanguageNames.push_back(file.getNamePart().str());
    }
}

QString TLanguagesForm::nativeLanguageName(const QString& language)
{
    // English is written without its regional variant ("American English").
    if (language == QLatin1String("English"))
        return language;
    // Walks every QLocale language value and compares the file name with that language's English
    // name. The first match decides: a match without a native name ends the search and returns the
    // input unchanged.
    for (int i = QLocale::AnyLanguage + 1; i <= QLocale::LastLanguage; ++i) {
        const auto code = static_cast<QLocale::Language>(i);
        if (QLocale::languageToString(code) != language)
            continue;
        const QString native = QLocale(code).nativeLanguageName();
        if (native.isEmpty())
            break;
        // Only the first character is uppercased; for example "français" becomes "Français".
        return native.left(1).toUpper() + native.mid(1);
    }
    return language;
}

void TLanguagesForm::setControls()
{
    loadTranslationList();
    ui->LanguagesCBox->clear();
    // Each language by its own name; the file's name is what is stored.
    for (const std::string& name : mLanguageNames) {
        const QString language = QString::fromStdString(name);
        ui->LanguagesCBox->addItem(nativeLanguageName(language), language);
    }
    // The language the program shows now: the chosen one when it has a
    // file, else English, what a lookup falls back to.
    int index = -1;
    // An empty setting skips this lookup. The match is exact and case-sensitive against the stored
    // file name, so the chosen language is found only while its file is still in the folder.
    if (!InterfaceLanguage.empty())
        index = ui->LanguagesCBox->findData(QString::fromStdString(InterfaceLanguage), Qt::UserRole,
                                            Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = ui->LanguagesCBox->findData(QStringLiteral("English"), Qt::UserRole,
                                            Qt::MatchExactly | Qt::MatchCaseSensitive);
    // When neither lookup finds an entry, index stays -1 and the box has no selection; OK then
    // stores an empty language, because currentData is invalid.
    ui->LanguagesCBox->setCurrentIndex(index);
}

void TLanguagesForm::on_OKBtn_clicked()
{
    InterfaceLanguage = ui->LanguagesCBox->currentData().toString().toStdString();
    InterfaceLanguagePicked = true;
    // Stored now: the pick holds at the next start whether or not the
    // options are saved at the end, and survives an end that never comes.
    if (!TSettings().writeString("Language", InterfaceLanguage))
        showError(TSettings::writeFailureText());
    // The dialog is accepted even after a failed write, so the pick still holds in memory for this
    // run.
    accept();
}
