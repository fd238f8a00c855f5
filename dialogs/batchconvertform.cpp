// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/batchconvertform.h"

#include <exception>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/dialogshell.h"
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/hfilename.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "model/algdat.h"

TBatchConvertForm* BatchConvertForm = nullptr;

void batchConvert()
{
    if (BatchConvertForm)
        BatchConvertForm->batchConvert();
}

TBatchConvertForm::TBatchConvertForm(QWidget* parent) : QDialog(parent)
{
    buildForm();
    setProperty("HelpContext", QStringLiteral("batch_convert_module"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);

    SaveRVNECBox->setChecked(false);
    SaveRVNECBox->setEnabled(false);

    openDialog.reset(xInitOpenDialog(this, QString::fromUtf8(LLL("Add Audio Files", 42))));
    openDialog->mMultiSelection = true;
    openDialog->setNameFilters(DialogFilters::AllSupportedWave() + DialogFilters::BasicWave()
                               + DialogFilters::AdvancedWave() + QStringList{DialogFilters::allFilesFilter()});
    folderDialog.reset(xInitSelectDirDialog(this, QString::fromUtf8(LLL("Select Output Directory", 40))));

    gui::dialogs::setHelpButton(this, HelpBtn);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

TBatchConvertForm::~TBatchConvertForm() = default;

void TBatchConvertForm::buildForm()
{
    setObjectName(QStringLiteral("TBatchConvertForm"));
    setWindowTitle(QString::fromUtf8(LLL("Batch Conversion", 31)));
    resize(520, 380);

    MainPanel = new QFrame(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* grid = new QGridLayout(MainPanel);

    Label1 = new QLabel(QString::fromUtf8(LLL("Files:", 0)), MainPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    FilesLBox = new QListWidget(MainPanel);
    FilesLBox->setObjectName(QStringLiteral("FilesLBox"));
    FilesLBox->setSelectionMode(QAbstractItemView::MultiSelection);
    Label1->setBuddy(FilesLBox);

    AddBtn = new QPushButton(QString::fromUtf8(LLL("Add...", 0)), MainPanel);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    RemoveBtn = new QPushButton(QString::fromUtf8(LLL("Remove", 0)), MainPanel);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    ClearBtn = new QPushButton(QString::fromUtf8(LLL("Clear", 0)), MainPanel);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(AddBtn);
    listButtons->addWidget(RemoveBtn);
    listButtons->addWidget(ClearBtn);
    listButtons->addStretch(1);

    Label2 = new QLabel(QString::fromUtf8(LLL("Output Directory:", 0)), MainPanel);
    Label2->setObjectName(QStringLiteral("Label2"));
    OutputDirEdit = new QLineEdit(MainPanel);
    OutputDirEdit->setObjectName(QStringLiteral("OutputDirEdit"));
    Label2->setBuddy(OutputDirEdit);
    OutDirSelectBtn = new QToolButton(MainPanel);
    OutDirSelectBtn->setObjectName(QStringLiteral("OutDirSelectBtn"));
    OutDirSelectBtn->setText(QStringLiteral("..."));

    SaveMIDICBox = new QCheckBox(QString::fromUtf8(LLL("Save MIDI files", 0)), MainPanel);
    SaveMIDICBox->setObjectName(QStringLiteral("SaveMIDICBox"));
    SaveMIDICBox->setChecked(true);
    SaveRVNECBox = new QCheckBox(QString::fromUtf8(LLL("Save Pelvaro Editor files", 0)), MainPanel);
    SaveRVNECBox->setObjectName(QStringLiteral("SaveRVNECBox"));

    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(FilesLBox, 1, 0, 1, 2);
    grid->addLayout(listButtons, 1, 2);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(OutputDirEdit, 3, 0, 1, 2);
    grid->addWidget(OutDirSelectBtn, 3, 2, Qt::AlignLeft);
    grid->addWidget(SaveMIDICBox, 4, 0, 1, 3);
    grid->addWidget(SaveRVNECBox, 5, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setMinimumHeight(60);
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(20, 0, 20, 0);
    ConvertBtn = new QPushButton(QString::fromUtf8(LLL("Convert", 0)), BottomPanel);
    ConvertBtn->setObjectName(QStringLiteral("ConvertBtn"));
    ConvertBtn->setDefault(true);
    HelpBtn = new QPushButton(QString::fromUtf8(LLL("Help", 0)), BottomPanel);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    CancelBtn = new QPushButton(QString::fromUtf8(LLL("Cancel", 0)), BottomPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addStretch(1);
    bottom->addWidget(ConvertBtn);
    bottom->addWidget(HelpBtn);
    bottom->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MainPanel, 1);
    layout->addWidget(BottomPanel);
}

void TBatchConvertForm::on_AddBtn_clicked()
{
    if (!openDialog->exec())
        return;
    const QStringList chosen = openDialog->mSelectedFiles.isEmpty() ? QStringList{openDialog->mSelectedFile}
                                                                     : openDialog->mSelectedFiles;
    for (const QString& path : chosen)
        if (!path.isEmpty())
            FilesLBox->addItem(path);
}

void TBatchConvertForm::on_RemoveBtn_clicked()
{
    for (int row = FilesLBox->count() - 1; row >= 0; --row)
        if (FilesLBox->item(row)->isSelected())
            delete FilesLBox->takeItem(row);
}

void TBatchConvertForm::on_ClearBtn_clicked()
{
    FilesLBox->clear();
}

void TBatchConvertForm::on_OutDirSelectBtn_clicked()
{
    folderDialog->mStartPath = OutputDirEdit->text();
    if (folderDialog->exec())
        OutputDirEdit->setText(folderDialog->mSelectedFile);
}

void TBatchConvertForm::on_ConvertBtn_clicked()
{
    if (FilesLBox->count() == 0) {
        showError(LLL("No files to convert", 10140));
        return;
    }
    if (!SaveMIDICBox->isChecked() && !SaveRVNECBox->isChecked()) {
        showError(LLL("No files to save after conversion", 10141));
        return;
    }
    if (OutputDirEdit->text().isEmpty()) {
        showError(LLL("Please select Output Directory", 10142));
        return;
    }
    accept();
}

void TBatchConvertForm::batchConvert()
{
    if (gui::dialogs::executeAsModal(this) != QDialog::Accepted)
        return;
    runBatch();
}

void TBatchConvertForm::runBatch()
{
    std::vector<hfilename> files;
    files.reserve(static_cast<std::size_t>(FilesLBox->count()));
    for (int row = 0; row < FilesLBox->count(); ++row)
        files.emplace_back(FilesLBox->item(row)->text().toUtf8().toStdString());
    const char* errorTitle = LLL("Error in conversion process", 10396);
    dlgshell::TBatchOutcome outcome;
    try {
        if (dlgshell::batchProcess)
            outcome = dlgshell::batchProcess(files, hfilename(OutputDirEdit->text().toUtf8().toStdString()),
                                             SaveMIDICBox->isChecked(), SaveRVNECBox->isChecked(),
                                             Data::AlgorithmSettings);
    } catch (const std::exception& e) {
        showException(errorTitle, e);
        return;
    } catch (...) {
        showUnknownError(errorTitle);
        return;
    }
    // A stop or a declined replacement was the user's own answer.
    if (outcome.stopped || outcome.declinedReplace)
        return;
    QString text = QString::fromUtf8(LLL("Processing complete", 10143));
    if (outcome.skipped > 0)
        text += QStringLiteral("\n") + QString::fromUtf8(LLL("Files skipped: %1", 20334)).arg(outcome.skipped);
    ui::information(QApplication::activeWindow(), QString::fromUtf8(LLL("Batch Conversion", 31)), text);
}
