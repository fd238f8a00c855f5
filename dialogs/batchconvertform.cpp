// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/batchconvertform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/dialogshell.h"
#include "foundation/drawing.h"
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/hfile.h"
#include "foundation/hfilename.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"
#include "model/algdat.h"

// This is the single form instance; batchConvert below does nothing while it is null.
TBatchConvertForm* BatchConvertForm = nullptr;

void batchConvert()
{
    if (BatchConvertForm)
        BatchConvertForm->batchConvert();
}

TBatchConvertForm::TBatchConvertForm(QWidget* parent) : QDialog(parent)
{
    // buildForm must run first, because every later line and connectSlotsByName use the widgets
    // and object names it creates.
    buildForm();
    setProperty("HelpContext", QStringLiteral("batch_convert_module"));
    // Drops the title bar's context-help button and adds maximise; the list grows with the window.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);

    // This output kind is off and cannot be switched on, so the Convert check that some output is
    // chosen in effect requires the MIDI box.
    SaveRVNECBox->setChecked(false);
    SaveRVNECBox->setEnabled(false);

    // Both file dialogs are made once and reused. The open dialog takes several files, and its
    // filters are listed in this order with "all files" last.
    openDialog.reset(xInitOpenDialog(this, QString::fromUtf8(LLL("Add Audio Files", 42))));
    openDialog->mMultiSelection = true;
    openDialog->setNameFilters(DialogFilters::AllSupportedWave() + DialogFilters::BasicWave()
                               + DialogFilters::AdvancedWave() + QStringList{DialogFilters::allFilesFilter()});
    folderDialog.reset(xInitSelectDirDialog(this, QString::fromUtf8(LLL("Select Output Directory", 40))));

    gui::dialogs::setHelpButton(this, HelpBtn);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Links each on_<objectName>_<signal> slot to the child with that object name, so the names
    // set in buildForm must match the slot names. CancelBtn has no such slot and is connected
    // explicitly above.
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
    // In MultiSelection mode a click toggles an item without modifier keys, and Remove deletes
    // every selected row.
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
    // Row 1 and column 0 take the spare space, so the file list grows with the window while the
    // buttons stay in column 2.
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
    // Cancelling the dialog leaves the list unchanged.
    if (!openDialog->exec())
        return;
    // Falls back to the single selection when the multiple one is empty. Empty paths are skipped,
    // but a path already listed is added again.
    const QStringList chosen = openDialog->mSelectedFiles.isEmpty() ? QStringList{openDialog->mSelectedFile}
                                                                     : openDialog->mSelectedFiles;
    for (const QString& path : chosen)
        if (!path.isEmpty())
            FilesLBox->addItem(path);
}

void TBatchConvertForm::on_RemoveBtn_clicked()
{
    // Walks from the last row down, so taking an item does not shift rows still to be visited.
    // takeItem hands the item over, hence the delete.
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
    // The browser starts at whatever is typed. On cancel the field keeps its text.
    folderDialog->mStartPath = OutputDirEdit->text();
    if (folderDialog->exec())
        OutputDirEdit->setText(folderDialog->mSelectedFile);
}

namespace {

// Why `folder` cannot take new files (the system's own words), or empty when
// it can: a file is made there and removed again.
std::string whyNotWritable(const std::string& folder)
{
    std::error_code ec;
    // A missing path returns false without setting ec, so it is reported with the ENOTDIR text, as
    // is a regular file. An error while reaching the path reports that error instead.
    if (!std::filesystem::is_directory(folder, ec))
        return std::strerror(ec ? ec.value() : ENOTDIR);
    std::string probe = (std::filesystem::path(folder) / ".ruvo-write-XXXXXX").string();
    // mkstemp replaces the six X's with a unique suffix and creates the file exclusively, so no
    // existing file is touched. On failure, errno (for example for a read-only folder) becomes the
    // message.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return std::string();
}

}  // namespace

QString TBatchConvertForm::absoluteFolder(const QString& typed)
{
    QString path = typed;
    // A leading "~" is the home folder, as in a shell.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // Relative paths resolve against the process's current folder, and cleanPath removes ".", ".."
    // and doubled separators: with current folder /home/a, "out/../midi" becomes /home/a/midi.
    // Only "~" and "~/…" are expanded, never "~name".
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

std::vector<hfilename> batchOutputNames(const std::vector<hfilename>& files)
{
    std::vector<hfilename> names;
    std::set<std::string> taken;
    for (const hfilename& file : files) {
        const std::string stem = file.getFullName().removeExtension().str();
        std::string name = stem + ".mid";
        for (int n = 2; taken.count(name) != 0; ++n)
            name = stem + " (" + std::to_string(n) + ").mid";
        taken.insert(name);
        names.emplace_back(name);
    }
    return names;
}

void TBatchConvertForm::on_ConvertBtn_clicked()
{
    // The checks run in this order and stop at the first failure, each with its own message; the
    // folder itself is checked only after all three pass.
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
    // The folder the files will go to, as the questions and the closing
    // note name it.
    OutputDirEdit->setText(absoluteFolder(OutputDirEdit->text()));
    // Short-circuiting means the replace question is asked only for a folder that exists and is
    // writable. The form is accepted, which lets batchConvert go on to runBatch, only when both
    // checks return true.
    if (!checkOutputFolder() || !confirmReplacing())
        return;
    accept();
}

bool TBatchConvertForm::checkOutputFolder()
{
    const QString shown = OutputDirEdit->text();
    const std::string folder = shown.toUtf8().toStdString();
    std::error_code ec;
    // A dangling symbolic link counts as present, so no folder is created over it; whyNotWritable
    // then reports it as not a directory.
    if (!std::filesystem::exists(folder, ec) && !std::filesystem::is_symlink(folder, ec)) {
        const QString text =
            QString::fromUtf8(LLL("The output folder %1 does not exist. Create it?", 94300)).arg(shown);
        // Yes is the default button. Any other answer, including closing the box, leaves the form
        // open.
        if (ui::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes)
            != QMessageBox::Yes)
            return false;
        // create_directories also makes any missing parent folders. On failure, ec carries the
        // system error shown in the message.
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            showError(QString::fromUtf8(LLL("Cannot create the output folder %1:\n%2", 94301))
                          .arg(shown, QString::fromLocal8Bit(std::strerror(ec.value())))
                          .toUtf8()
                          .toStdString());
            return false;
        }
    }
    // This check runs both for a folder that already existed and for one just created.
    const std::string why = whyNotWritable(folder);
    if (!why.empty()) {
        showError(QString::fromUtf8(LLL("Cannot write into the output folder %1:\n%2", 94302))
                      .arg(shown, QString::fromLocal8Bit(why.c_str()))
                      .toUtf8()
                      .toStdString());
        return false;
    }
    return true;
}

bool TBatchConvertForm::confirmReplacing()
{
    const hfilename folder(OutputDirEdit->text().toUtf8().toStdString());
    const std::vector<hfilename> names = batchOutputNames(listedFiles());
    // Counts the generated names already present in the folder: with 5 files listed and 2 names
    // present, the question reads "2 of the 5 output files…".
    const auto existing = std::count_if(names.begin(), names.end(), [&folder](const hfilename& name) {
        return hfile::exists(hfilename::fromDirAndName(folder, name));
    });
    // Nothing would be replaced, so no question is asked.
    if (existing == 0)
        return true;
    const QString text =
        QString::fromUtf8(LLL("%1 of the %2 output files already exist in the output folder. Replace them?", 20332))
            .arg(existing)
            .arg(names.size());
    // Cancel is the default button, so pressing Return does not replace any files.
    return ui::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
           == QMessageBox::Yes;
}

std::vector<hfilename> TBatchConvertForm::listedFiles() const
{
    std::vector<hfilename> files;
    files.reserve(static_cast<std::size_t>(FilesLBox->count()));
    // Files come out in list order, the order batchOutputNames uses for its numbering.
    for (int row = 0; row < FilesLBox->count(); ++row)
        files.emplace_back(FilesLBox->item(row)->text().toUtf8().toStdString());
    return files;
}

void TBatchConvertForm::batchConvert()
{
    // runBatch starts only after on_ConvertBtn_clicked has accepted the form; closing or
    // cancelling does nothing. The list and folder stay in the form for the next call.
    if (gui::dialogs::executeAsModal(this) != QDialog::Accepted)
        return;
    runBatch();
}

void TBatchConvertForm::runBatch()
{
    const std::vector<hfilename> files = listedFiles();
    const char* errorTitle = LLL("Error in conversion process", 10396);
    dlgshell::TBatchOutcome outcome;
    try {
        // The process function may be unset; the outcome then keeps its default values, and the
        // summary is shown for them.
        if (dlgshell::batchProcess)
            outcome = dlgshell::batchProcess(files, hfilename(OutputDirEdit->text().toUtf8().toStdString()),
                                             SaveMIDICBox->isChecked(), SaveRVNECBox->isChecked(),
                                             Data::AlgorithmSettings);
    } catch (const std::exception& e) {
        // An exception ends the run with an error message and no summary.
        showException(errorTitle, e);
        return;
    } catch (...) {
        showUnknownError(errorTitle);
        return;
    }
    // A stop was the user's own answer.
    if (outcome.stopped)
        return;
    // The summary is parented to whichever window is active now. Its count is out of the files
    // listed, not the outputs written.
    ui::information(QApplication::activeWindow(), QString::fromUtf8(LLL("Batch Conversion", 31)),
                    outcomeText(outcome, static_cast<int>(files.size()), OutputDirEdit->text()));
}

QString TBatchConvertForm::outcomeText(const dlgshell::TBatchOutcome& outcome, int listed, const QString& folder)
{
    // A cancelled run still gets the full summary of what was done, only with a different first
    // line.
    QString text = outcome.canceled ? QString::fromUtf8(LLL("The conversion was canceled.", 95401))
                                    : QString::fromUtf8(LLL("Processing complete", 10143));
    // Three of five files written gives "MIDI files written: 3 of 5, in" followed by the folder.
    text += QStringLiteral("\n") + QString::fromUtf8(LLL("MIDI files written: %1 of %2, in %3", 94303))
                                       .arg(outcome.converted)
                                       .arg(listed)
                                       .arg(folder);
    // Each following section appears only when its list is non-empty, is set off by a blank line
    // and has one line per file. The skip reasons are read as UTF-8.
    if (!outcome.skipped.empty()) {
        text += QStringLiteral("\n\n")
                + QString::fromUtf8(LLL("Files skipped: %1", 20334)).arg(static_cast<int>(outcome.skipped.size()));
        for (const auto& [file, why] : outcome.skipped)
            text += QStringLiteral("\n") + file.toQString() + QStringLiteral(": ") + QString::fromUtf8(why.c_str());
    }
    if (!outcome.withoutNotes.empty()) {
        text += QStringLiteral("\n\n")
                + QString::fromUtf8(LLL("No notes were found in these files; their MIDI files hold only the tempo "
                                        "and the metre:",
                                        94304));
        for (const hfilename& file : outcome.withoutNotes)
            text += QStringLiteral("\n") + file.toQString();
    }
    // Each read end is divided by 22050 and shown with two decimals, so an end of 44100 appears as
    // "2.00 s".
    if (!outcome.damaged.empty()) {
        text += QStringLiteral("\n\n")
                + QString::fromUtf8(LLL("These files are damaged: their audio could only be read up to the time "
                                        "given, and their MIDI files hold the notes up to there:",
                                        95660));
        // The time as the audio window's warning gives it.
        for (const auto& [file, end] : outcome.damaged)
            text += QStringLiteral("\n") + file.toQString() + QStringLiteral(": ")
                    + xGraphics::decimalText(static_cast<double>(end) / 22050, 2) + QStringLiteral(" s");
    }
    if (!outcome.passedOver.empty()) {
        text += QStringLiteral("\n\n")
                + QString::fromUtf8(LLL("Parts of these files cannot be read and were passed over; their MIDI files "
                                        "hold the notes of the rest:",
                                        95680));
        // The parts text, like the places text below, is shown as given, starting on the line
        // after the file name.
        for (const auto& [file, parts] : outcome.passedOver)
            text += QStringLiteral("\n") + file.toQString() + QStringLiteral(":\n") + QString::fromStdString(parts);
    }
    if (!outcome.damagedInside.empty()) {
        text += QStringLiteral("\n\n")
                + QString::fromUtf8(LLL("These files are damaged, or parts of them cannot be read; their MIDI files "
                                        "hold the notes of the audio that was read, each place given with its time "
                                        "in the audio:",
                                        95869));
        for (const auto& [file, places] : outcome.damagedInside)
            text += QStringLiteral("\n") + file.toQString() + QStringLiteral(":\n") + QString::fromStdString(places);
    }
    return text;
}
