// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/filedialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "foundation/hfile.h"
#include "foundation/shellservices.h"
#include "foundation/translation.h"
#include "foundation/uiseams.h"

QString TFileDialog::mDefaultSaveDirectory;

QString TFileDialog::filterExtension(const QString& filter)
{
    const int open = filter.lastIndexOf(QLatin1Char('('));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QStringLiteral("*.")))
        return QString();
    const QString extension = first.mid(2);
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?'))
        || extension.contains(QLatin1Char('[')))
        return QString();
    return extension;
}

QString TFileDialog::withFilterExtension(const QString& name, const QString& filter)
{
    const QString extension = filterExtension(filter);
    if (name.isEmpty() || extension.isEmpty())
        return name;
    const QString fileName = QFileInfo(QDir::fromNativeSeparators(name)).fileName();
    if (fileName.isEmpty())
        return name;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString own = fileName.mid(dot + 1);
        const int open = filter.lastIndexOf(QLatin1Char('('));
        const int close = filter.lastIndexOf(QLatin1Char(')'));
        const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
        for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (pattern.startsWith(QStringLiteral("*.")) && pattern.mid(2).compare(own, Qt::CaseInsensitive) == 0)
                return name;
    }
    return name + QLatin1Char('.') + extension;
}

void TFileDialog::setNameFilters(const QStringList& filters)
{
    mFilters = filters.join(QStringLiteral(";;"));
}

QStringList TFileDialog::nameFilters() const
{
    return mFilters.split(QStringLiteral(";;"), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

bool TFileDialog::exec()
{
    if (mMode == Save) {
        // Only "/" counts: a bare name goes into the default save folder, and
        // no name at all is that folder (a closing "/" says it is one).
        if (mStartPath.isEmpty() && !mDefaultSaveDirectory.isEmpty())
            mStartPath = mDefaultSaveDirectory + QLatin1Char('/');
        else if (!mStartPath.contains(QLatin1Char('/')))
            mStartPath = QFileInfo(QDir(mDefaultSaveDirectory), mStartPath).filePath();
    }
    if (mMode == Save)
        mSelectedFilter.clear();
    if (!ui::askFile(*this)) {
        mSelectedFile.clear();
        if (mMode == Open && mMultiSelection)
            mSelectedFiles.clear();
        return false;
    }
    if (mMode == Open && mMultiSelection)
        mSelectedFile = mSelectedFiles.isEmpty() ? QString() : mSelectedFiles.first();
    if (mMode == Save && !mSelectedFile.isEmpty()) {
        const QString filter = mSelectedFilter.isEmpty() ? nameFilters().value(0) : mSelectedFilter;
        mSelectedFile = withFilterExtension(mSelectedFile, filter);
    }
    if (!mSelectedFile.isEmpty()) {
        if (mMode == Save && !mProgramFolder)
            mDefaultSaveDirectory = QFileInfo(QDir::fromNativeSeparators(mSelectedFile)).absolutePath();
        else if (mMode == Open)
            mStartPath = QFileInfo(QDir::fromNativeSeparators(mSelectedFile)).absolutePath();
    }
    mSelectedFile = QDir::toNativeSeparators(mSelectedFile);
    return !mSelectedFile.isEmpty();
}

namespace {

// Where a dialog starts: the start path when it exists, else the nearest
// folder above it that does (the toolkit would type the missing part, a
// desktop folder the desktop never made, into the name field); without a
// start path, the documents' folder the same way. Never empty: the toolkit
// would start an empty one, or one that is not there, where its last dialog
// was, a folder of the program's own perhaps.
QString existingStart(const QString& start)
{
    QString wanted = start.isEmpty() ? TFileDialog::mDefaultSaveDirectory : start;
    if (wanted.isEmpty())
        wanted = QDir::homePath();
    QFileInfo place(QDir::fromNativeSeparators(wanted));
    while (!place.exists()) {
        const QString above = place.absolutePath();
        if (above == place.absoluteFilePath())
            return QDir::homePath();
        place = QFileInfo(above);
    }
    return place.absoluteFilePath();
}

// The toolkit's save dialog. A name typed without an extension gets the
// selected filter's (the toolkit's own dialog adds it as it accepts; a
// platform dialog may not, so it is added again here). The overwrite
// question is the program's, asked once about the final name (the toolkit's
// would ask about the name as typed), and only about a file that would be
// replaced. No reopens the dialog on that name, as
// does a name that cannot be written (a read-only file), which is refused
// with its reason before any question.
QString askSaveName(TFileDialog& dialog)
{
    QString start = dialog.mStartPath;
    QString filter;
    for (;;) {
        QFileDialog box(dialog.mParent, dialog.mCaption);
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        box.setOption(QFileDialog::DontConfirmOverwrite);
        if (!dialog.mFilters.isEmpty())
            box.setNameFilter(dialog.mFilters);
        if (!filter.isEmpty())
            box.selectNameFilter(filter);
        // A folder (or a path ending in "/") is where to start; anything
        // else is a proposed name in its folder. A name proposed in a folder
        // that is not there is proposed in the folder shown instead.
        const QString path = QDir::fromNativeSeparators(start);
        const QFileInfo place(path);
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || place.isDir()) {
            box.setDirectory(existingStart(path));
        } else {
            box.setDirectory(existingStart(place.absolutePath()));
            box.selectFile(place.fileName());
        }
        const auto followFilter = [&box](const QString& chosen) {
            box.setDefaultSuffix(TFileDialog::filterExtension(chosen));
        };
        followFilter(box.selectedNameFilter());
        QObject::connect(&box, &QFileDialog::filterSelected, &box, followFilter);
        if (box.exec() != QDialog::Accepted)
            return QString();
        filter = box.selectedNameFilter();
        dialog.mSelectedFilter = filter;
        const QString chosen = TFileDialog::withFilterExtension(box.selectedFiles().value(0), filter);
        if (chosen.isEmpty())
            return QString();
        const QFileInfo target(chosen);
        // A file that cannot be written is refused at once, with the reason,
        // before any question whether to replace it.
        const std::string refusal = hfile::writeRefusal(hfilename::fromQString(chosen));
        if (!refusal.empty()) {
            ui::critical(dialog.mParent, dialog.mCaption,
                         QString::fromStdString(hfile::saveFailureText(hfilename::fromQString(chosen), refusal)));
            start = chosen;
            continue;
        }
        // A named pipe or a device is written into, not replaced: there is
        // nothing to ask.
        if (target.exists() && !hfile::writesInPlace(hfilename::fromQString(chosen))) {
            const QString text =
                QLL("%1 already exists. Do you want to replace it?", 93103).arg(target.fileName());
            if (ui::question(dialog.mParent, dialog.mCaption, text, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No)
                != QMessageBox::Yes) {
                start = chosen;
                continue;
            }
        }
        return chosen;
    }
}

}  // namespace

// The toolkit's own questions; answers the file question for ui::askFile when
// no handler is installed.
bool ui::askFileForReal(TFileDialog& dialog)
{
    switch (dialog.mMode) {
    case TFileDialog::Save:
        dialog.mSelectedFile = askSaveName(dialog);
        break;
    case TFileDialog::Open:
        if (dialog.mMultiSelection) {
            dialog.mSelectedFiles = QFileDialog::getOpenFileNames(dialog.mParent, dialog.mCaption,
                                                                  existingStart(dialog.mStartPath),
                                                                  dialog.mFilters, nullptr, QFileDialog::Options());
            dialog.mSelectedFile = dialog.mSelectedFiles.isEmpty() ? QString() : dialog.mSelectedFiles.first();
        } else {
            dialog.mSelectedFile = QFileDialog::getOpenFileName(dialog.mParent, dialog.mCaption,
                                                                existingStart(dialog.mStartPath),
                                                                dialog.mFilters, nullptr, QFileDialog::Options());
        }
        break;
    case TFileDialog::SelectDir:
        dialog.mSelectedFile = QFileDialog::getExistingDirectory(dialog.mParent, dialog.mCaption,
                                                                 existingStart(dialog.mStartPath),
                                                                 QFileDialog::ShowDirsOnly);
        break;
    default:
        dialog.mSelectedFile.clear();
        break;
    }
    return !dialog.mSelectedFile.isEmpty();
}

namespace {

TFileDialog* newDialog(QWidget* parent, const QString& caption, int mode)
{
    auto* dialog = new TFileDialog;
    dialog->mParent = parent;
    dialog->mCaption = caption;
    dialog->mMode = mode;
    return dialog;
}

}  // namespace

TFileDialog* xInitSaveDialog(QWidget* parent, const QString& caption)
{
    return newDialog(parent, caption, TFileDialog::Save);
}

TFileDialog* xInitOpenDialog(QWidget* parent, const QString& caption)
{
    return newDialog(parent, caption, TFileDialog::Open);
}

TFileDialog* xInitSelectDirDialog(QWidget* parent, const QString& caption)
{
    return newDialog(parent, caption, TFileDialog::SelectDir);
}

namespace DialogFilters {
namespace {

const TInitDialogFilters& lists()
{
    static const TInitDialogFilters InitDialogFilters;
    return InitDialogFilters;
}

}  // namespace

TInitDialogFilters::TInitDialogFilters()
{
    BasicWave << QLL("WAVE & MP3 files", 94400) + QStringLiteral(" (*.wav *.mp3)");
    AdvancedWave << QLL("MPEG files", 94401) + QStringLiteral(" (*.mp1 *.mp2 *.mp3)")
                 << QLL("Audio Interchange File Format", 94402) + QStringLiteral(" (*.aif *.aiff *.aifc)")
                 << QLL("NeXT/Sun Format files", 94403) + QStringLiteral(" (*.au *.snd)")
                 << QLL("Berkeley/IRCAM/CARL Sound files", 94404) + QStringLiteral(" (*.sf *.bicsf)")
                 << QLL("Audio Visual Research AVR format", 94405) + QStringLiteral(" (*.avr)")
                 << QLL("Amiga IFF/8SVX Interchangeable File Format", 94406) + QStringLiteral(" (*.iff)")
                 << QLL("FLAC files", 94407) + QStringLiteral(" (*.flac)")
                 << QLL("Ogg Vorbis and Opus files", 94408) + QStringLiteral(" (*.ogg *.oga *.opus)")
                 << QLL("Core Audio, Wave64 and RF64 files", 94409) + QStringLiteral(" (*.caf *.w64 *.rf64)");
    RuvoFiles << midiFilesFilter();
    Basic = BasicWave;
    Basic << RuvoFiles << AdvancedWave;
    AllSupported << QLL("All supported files", 11486) + ' ' + TGenUtil::ExtractExtensions(Basic);
    AllSupportedWave << QLL("All supported audio files", 20335) + ' '
                            + TGenUtil::ExtractExtensions(QStringList(BasicWave) << AdvancedWave);
    SaveWave << QLL("Wave Files", 94410) + QStringLiteral(" (*.wav)") << allFilesFilter();
}

QString midiFilesFilter()
{
    return QLL("MIDI Files", 94411) + QStringLiteral(" (*.mid *.midi)");
}

QString allFilesFilter()
{
    // "*": on Linux many files have no dot in their names.
    return QLL("All Files", 1407) + QStringLiteral(" (*)");
}

const QStringList& BasicWave()
{
    return lists().BasicWave;
}

const QStringList& AdvancedWave()
{
    return lists().AdvancedWave;
}

const QStringList& RuvoFiles()
{
    return lists().RuvoFiles;
}

const QStringList& Basic()
{
    return lists().Basic;
}

const QStringList& AllSupported()
{
    return lists().AllSupported;
}

const QStringList& AllSupportedWave()
{
    return lists().AllSupportedWave;
}

const QStringList& SaveWave()
{
    return lists().SaveWave;
}

}  // namespace DialogFilters

namespace {

// When the application object is made: the documents folder of the
// program's own environment (before main it might not be set up yet).
void initDefaultSaveDirectory()
{
    if (TFileDialog::mDefaultSaveDirectory.isEmpty())
        TFileDialog::mDefaultSaveDirectory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(initDefaultSaveDirectory)
