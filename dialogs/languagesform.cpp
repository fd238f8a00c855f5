// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/languagesform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "foundation/dialoghelpers.h"
#include "foundation/hfile.h"
#include "foundation/systemfolders.h"
#include "foundation/translation.h"
#include "settings_ui/presetframe.h"

TLanguagesForm* LanguagesForm = nullptr;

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
    for (QPushButton* b : {OKBtn, HelpBtn, CancelBtn}) {
        b->setMinimumWidth(92);
        buttons->addWidget(b);
    }
    grid->addWidget(BottomPanel, 2, 0, 1, 2);
    retranslateUi(dialog);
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
    if (!LanguagesForm)
        return 0;
    LanguagesForm->setControls();
    return gui::dialogs::executeAsModal(LanguagesForm);
}

void TLanguagesForm::loadTranslationList()
{
    std::vector<hfilename> files;
    hfile::getFileListInDir(mFolder, files);
    mLanguageNames.clear();
    for (const hfilename& file : files) {
        if (file.getExtension().str() != "qm")
            continue;
        mLanguageNames.push_back(file.getNamePart().str());
    }
}

void TLanguagesForm::setControls()
{
    loadTranslationList();
    ui->LanguagesCBox->clear();
    for (const std::string& name : mLanguageNames)
        ui->LanguagesCBox->addItem(QString::fromStdString(name));
    const QString active =
        InterfaceLanguage.empty() ? QStringLiteral("<Undefined>") : QString::fromStdString(InterfaceLanguage);
    ui->LanguagesCBox->setCurrentIndex(ui->LanguagesCBox->findText(active, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TLanguagesForm::on_OKBtn_clicked()
{
    InterfaceLanguage = ui->LanguagesCBox->currentText().toStdString();
    accept();
}
