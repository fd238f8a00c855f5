// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/dialoghelpers.h"
#include "foundation/errors.h"
#include "foundation/filedialog.h"
#include "foundation/help.h"

#include "foundation/shellservices.h"
#include "foundation/systemfolders.h"
#include "tests/support/pipe_targets.h"
#include "tests/support/print_qt.h"
#include "tests/support/test_util.h"
#include "tests/support/scripted_ui.h"

#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using ruvo::test::scratchDir;
using ruvo::test::writeFile;

// What a file dialog showed when it came up.
struct Shown
{
    QString directory;
    QStringList selected;
    QStringList nameFilters;
    QString title;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool showDirsOnly = false;
    bool found = false;
    // The answerer of the last answerNextFileDialog: it ends with this
    // record, so that no later test's box or dialog is answered by it.
    std::unique_ptr<QTimer> answerer;
};

// Answers the next file dialog that comes up: records what it shows, then
// `act`s on it (select and accept, or reject). Polls, because the toolkit's
// static functions make the dialog inside their own event loop. The dialog
// reads folders on a thread of its own, so an accept can come too early for
// it (it then complains that a file does not exist and stays open): the
// answer is repeated, and any complaint dismissed, until the dialog is gone.
void answerNextFileDialog(Shown& shown, std::function<void(QFileDialog*)> act)
{
    shown.answerer = std::make_unique<QTimer>();
    QTimer* timer = shown.answerer.get();
    timer->setInterval(10);
    // The dialog answered first; later ticks look after that one only.
    auto target = std::make_shared<QPointer<QFileDialog>>();
    auto ticks = std::make_shared<int>(-1);  // -1 until the dialog is found
    QObject::connect(timer, &QTimer::timeout, [timer, &shown, act, target, ticks] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                box->accept();
                return;
            }
        }
        if (*ticks < 0) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible())
                    *target = candidate;
            if (!*target)
                return;
            shown.found = true;
            shown.directory = (*target)->directory().absolutePath();
            shown.selected = (*target)->selectedFiles();
            shown.nameFilters = (*target)->nameFilters();
            shown.title = (*target)->windowTitle();
            shown.fileMode = (*target)->fileMode();
            shown.showDirsOnly = (*target)->testOption(QFileDialog::ShowDirsOnly);
            *ticks = 0;
            act(*target);
            return;
        }
        if (!*target || !(*target)->isVisible()) {
            timer->stop();
            return;
        }
        if (++*ticks % 10 == 0)
            act(*target);  // still open 100 ms later: answer again
    });
    timer->start();
}

std::function<void(QFileDialog*)> choose(const QStringList& files)
{
    return [files](QFileDialog* dialog) {
        QStringList quoted;
        for (const QString& file : files)
            quoted << '"' + QFileInfo(file).fileName() + '"';
        dialog->setDirectory(QFileInfo(files.first()).absolutePath());
        const QString typed = files.size() == 1 ? QFileInfo(files.first()).fileName() : quoted.join(' ');
        // Typed as a user would: selectFile leaves the name field alone while
        // that field has the focus, which depends on window activation.
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(typed);
        else
            dialog->selectFile(typed);
        static_cast<QDialog*>(dialog)->accept();
    };
}

void cancel(QFileDialog* dialog)
{
    dialog->reject();
}

QString noSlash(const std::string& dir)
{
    return QString::fromStdString(dir).chopped(1);
}

}  // namespace

TEST(DialogFilters, ListsBuiltOnce)
{
    using namespace DialogFilters;
    EXPECT_EQ(&Basic(), &Basic()) << "built once";
    EXPECT_EQ(BasicWave(), QStringList{"WAVE & MP3 files (*.wav *.mp3)"});
    EXPECT_EQ(AdvancedWave(), (QStringList{"MPEG files (*.mp1 *.mp2 *.mp3)",
                                         "Audio Interchange File Format (*.aif *.aiff *.aifc)",
                                         "NeXT/Sun Format files (*.au *.snd)",
                                         "Berkeley/IRCAM/CARL Sound files (*.sf *.bicsf)",
                                         "Audio Visual Research AVR format (*.avr)",
                                         "Amiga IFF/8SVX Interchangeable File Format (*.iff)",
                                         "FLAC files (*.flac)",
                                         "Ogg Vorbis and Opus files (*.ogg *.oga *.opus)",
                                         "Core Audio, Wave64 and RF64 files (*.caf *.w64 *.rf64)"}));
    EXPECT_EQ(RuvoFiles(), QStringList{"MIDI Files (*.mid *.midi)"}) << "Save As writes .midi when it is typed";
    ASSERT_EQ(Basic().size(), 11);
    EXPECT_EQ(Basic().first(), BasicWave().first());
    EXPECT_EQ(Basic().at(1), RuvoFiles().first());
    EXPECT_EQ(Basic().mid(2), AdvancedWave());
    // Each pattern once, after a space.
    EXPECT_EQ(AllSupported(), QStringList{"All supported files (*.wav *.mp3 *.mid *.midi *.mp1 *.mp2 *.aif "
                                        "*.aiff *.aifc *.au *.snd *.sf *.bicsf *.avr *.iff *.flac *.ogg *.oga "
                                        "*.opus *.caf *.w64 *.rf64)"});
    EXPECT_EQ(AllSupportedWave(), QStringList{"All supported audio files (*.wav *.mp3 *.mp1 *.mp2 "
                                            "*.aif *.aiff *.aifc *.au *.snd *.sf *.bicsf *.avr *.iff *.flac "
                                            "*.ogg *.oga *.opus *.caf *.w64 *.rf64)"});
    // "*.*" would hide the many Linux files without a dot.
    EXPECT_EQ(SaveWave(), (QStringList{"Wave Files (*.wav)", "All Files (*)"}));
    EXPECT_EQ(allFilesFilter(), QString("All Files (*)"));
    EXPECT_EQ(midiFilesFilter(), RuvoFiles().first());
}

// The desktop entry offers the program for the audio files its open dialog
// lists: every type it names is one the system's MIME database knows (a
// type or an alias), and every extension of "All supported audio files" that
// the database types as audio has one of those types, or a type they are a
// kind of, in the entry (.aifc is audio/x-aifc, no kind of audio/x-aiff).
TEST(DialogFilters, DesktopEntryNamesTheAudioTypesTheProgramOpens)
{
    const std::vector<char> bytes = ruvo::test::readFile(ruvo::test::dataPath("../../resources/desktop/ruvo.desktop"));
    const QString entry = QString::fromUtf8(bytes.data(), int(bytes.size()));
    const QString key = QStringLiteral("MimeType=");
    QStringList types;
    for (const QString& line : entry.split('\n'))
        if (line.startsWith(key))
            types = line.mid(key.size()).split(';', Qt::SkipEmptyParts);
    ASSERT_FALSE(types.isEmpty());

    const QMimeDatabase mime;
    ASSERT_TRUE(mime.mimeTypeForName("audio/x-wav").isValid()) << "no MIME database";
    for (const QString& type : types)
        EXPECT_TRUE(mime.mimeTypeForName(type).isValid()) << type.toStdString() << " is no known type";

    const QString patterns = DialogFilters::AllSupportedWave().first().section('(', 1).chopped(1);
    for (const QString& pattern : patterns.split(' ')) {
        QStringList audio;
        bool offered = false;
        for (const QMimeType& type : mime.mimeTypesForFileName("x" + pattern.mid(1))) {
            if (!type.name().startsWith("audio/"))
                continue;
            audio << type.name();
            for (const QString& listed : types)
                offered = offered || type.inherits(listed);
        }
        EXPECT_TRUE(audio.isEmpty() || offered)
            << pattern.toStdString() << " (" << audio.join(", ").toStdString() << ") is not in the desktop entry";
    }
}

TEST(FileDialog, NameFiltersRoundTrip)
{
    TFileDialog dialog;
    EXPECT_EQ(dialog.nameFilters(), QStringList{""}) << "an empty filter text is one empty entry";
    const QStringList filters = {"Wave Files (*.wav)", "", "All Files (*.*)"};
    dialog.setNameFilters(filters);
    EXPECT_EQ(dialog.mFilters, QString("Wave Files (*.wav);;;;All Files (*.*)"));
    EXPECT_EQ(dialog.nameFilters(), filters);
}

TEST(FileDialog, MadeByKind)
{
    QWidget parent;
    const std::pair<TFileDialog* (*)(QWidget*, const QString&), int> makers[] = {
        {xInitSelectDirDialog, 0}, {xInitOpenDialog, 1}, {xInitSaveDialog, 2}};
    for (const auto& [make, mode] : makers) {
        std::unique_ptr<TFileDialog> dialog(make(&parent, "Caption"));
        EXPECT_EQ(dialog->mMode, mode);
        EXPECT_EQ(dialog->mParent, &parent);
        EXPECT_EQ(dialog->mCaption, QString("Caption"));
        EXPECT_TRUE(dialog->mStartPath.isEmpty() && dialog->mFilters.isEmpty() &&
                    dialog->mSelectedFile.isEmpty() && dialog->mSelectedFiles.isEmpty());
        EXPECT_FALSE(dialog->mMultiSelection);
    }
}

TEST(FileDialog, SaveStartsInTheLastSaveFolder)
{
    const ruvo::test::Restored<QString> restoredDefault(TFileDialog::mDefaultSaveDirectory);
    EXPECT_EQ(TFileDialog::mDefaultSaveDirectory, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        << "the documents folder at start";
    EXPECT_TRUE(TFileDialog::mDefaultSaveDirectory.startsWith(qEnvironmentVariable("HOME")));
    const std::string first = scratchDir("save-first");
    const std::string second = scratchDir("save-second");
    TFileDialog::mDefaultSaveDirectory = noSlash(first);

    std::unique_ptr<TFileDialog> dialog(xInitSaveDialog(nullptr, "Save Audio as Wave (Uncompressed)"));
    dialog->setNameFilters(DialogFilters::SaveWave());

    // A bare name goes into the default folder.
    dialog->mStartPath = "take1.wav";
    Shown shown;
    answerNextFileDialog(shown, choose({QString::fromStdString(second) + "chosen.wav"}));
    ASSERT_TRUE(dialog->exec());
    ASSERT_TRUE(shown.found);
    EXPECT_EQ(shown.directory, noSlash(first));
    EXPECT_EQ(shown.selected.value(0), QString::fromStdString(first) + "take1.wav");
    EXPECT_EQ(shown.nameFilters, DialogFilters::SaveWave());
    EXPECT_EQ(shown.title, QString("Save Audio as Wave (Uncompressed)"));
    EXPECT_EQ(dialog->mSelectedFile, QString::fromStdString(second) + "chosen.wav");
    EXPECT_EQ(TFileDialog::mDefaultSaveDirectory, noSlash(second)) << "follows the last save";

    // The next bare name starts there; Cancel changes nothing.
    dialog->mStartPath = "take2.wav";
    answerNextFileDialog(shown, cancel);
    EXPECT_FALSE(dialog->exec());
    EXPECT_EQ(shown.directory, noSlash(second));
    EXPECT_TRUE(dialog->mSelectedFile.isEmpty());
    EXPECT_EQ(TFileDialog::mDefaultSaveDirectory, noSlash(second));

    // A start path with a folder is used as it is.
    dialog->mStartPath = QString::fromStdString(first) + "take3.wav";
    answerNextFileDialog(shown, cancel);
    EXPECT_FALSE(dialog->exec());
    EXPECT_EQ(shown.directory, noSlash(first));
    EXPECT_EQ(dialog->mStartPath, QString::fromStdString(first) + "take3.wav");
    EXPECT_EQ(TFileDialog::mDefaultSaveDirectory, noSlash(second));
}

// A name typed without an extension into the real save dialog gets the
// selected filter's; "All files" adds none; a name keeps its own extension
// only when it is one of the filter's ("take 1.2" and "song.mp3" are names
// with a dot, not MIDI files). The overwrite question is asked once, about the final name; No opens
// the dialog again.
TEST(FileDialog, SaveAddsTheSelectedFiltersExtension)
{
    const ruvo::test::Restored<QString> restoredDefault(TFileDialog::mDefaultSaveDirectory);
    const std::string folder = scratchDir("save-extension");
    ruvo::test::ScriptedUi ui;
    std::unique_ptr<TFileDialog> dialog(xInitSaveDialog(nullptr, "Save"));
    dialog->setNameFilters({"MIDI Files (*.mid *.midi)", "All Files (*.*)"});
    const auto save = [&](std::initializer_list<ruvo::test::ScriptedUi::TypedName> typed) {
        for (const auto& t : typed)
            ui.typedFileNames.push_back(t);
        dialog->mStartPath = QString::fromStdString(folder) + "proposal.mid";
        const bool chosen = dialog->exec();
        EXPECT_TRUE(ui.typedFileNames.empty());
        return chosen ? QDir::fromNativeSeparators(dialog->mSelectedFile).toStdString() : std::string();
    };
    EXPECT_EQ(save({{"piano"}}), folder + "piano.mid");
    EXPECT_EQ(save({{"notes", 1}}), folder + "notes") << "All Files adds nothing";
    EXPECT_EQ(save({{"take.midi"}}), folder + "take.midi");
    EXPECT_EQ(save({{"TAKE.MID"}}), folder + "TAKE.MID");
    EXPECT_EQ(save({{"take 1.2"}}), folder + "take 1.2.mid");
    EXPECT_EQ(save({{"song.mp3"}}), folder + "song.mp3.mid");
    EXPECT_EQ(save({{"song.mp3", 1}}), folder + "song.mp3") << "All Files keeps any name";
    EXPECT_EQ(save({{"proposal.mid"}}), folder + "proposal.mid");
    EXPECT_TRUE(ui.messages.empty()) << "nothing to replace yet";

    writeFile(folder + "piano.mid", "old");
    ui.messageAnswers = {QMessageBox::No};
    EXPECT_EQ(save({{"piano"}, {"organ"}}), folder + "organ.mid");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString("piano.mid already exists. Do you want to replace it?"));
    ui.messages.clear();
    ui.messageAnswers = {QMessageBox::Yes};
    EXPECT_EQ(save({{"piano"}}), folder + "piano.mid");
    EXPECT_EQ(ui.messages.size(), 1u) << "asked once";
}

// A named pipe or a character device under the typed name is written into,
// not replaced: the save question asks nothing about replacing it.
TEST(FileDialog, APipeOrADeviceIsNotOfferedForReplacing)
{
    const ruvo::test::Restored<QString> restoredDefault(TFileDialog::mDefaultSaveDirectory);
    const std::string folder = scratchDir("save-in-place");
    ASSERT_EQ(::mkfifo((folder + "pipe.mid").c_str(), 0600), 0);
    std::vector<std::string> names = {"pipe.mid"};
    if (ruvo::test::makeNullDevice(folder + "null.mid"))
        names.push_back("null.mid");
    ruvo::test::ScriptedUi ui;
    std::unique_ptr<TFileDialog> dialog(xInitSaveDialog(nullptr, "Save"));
    dialog->setNameFilters({"MIDI Files (*.mid *.midi)"});
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ui.typedFileNames.push_back({QString::fromStdString(name)});
        dialog->mStartPath = QString::fromStdString(folder) + "proposal.mid";
        ASSERT_TRUE(dialog->exec());
        EXPECT_EQ(QDir::fromNativeSeparators(dialog->mSelectedFile).toStdString(), folder + name);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
    }
}

// The same rule for an answer that does not come from the toolkit's dialog:
// the filter it was chosen with, else the first.
TEST(FileDialog, AnswersGetTheFiltersExtension)
{
    const struct
    {
        const char* name;
        const char* filter;
        const char* expected;
    } cases[] = {
        {"/music/take 1.2", "MIDI Files (*.mid)", "/music/take 1.2.mid"},
        {"/music/song.mp3", "Wave Files (*.wav)", "/music/song.mp3.wav"},
        {"/music/song.WAV", "Wave Files (*.wav)", "/music/song.WAV"},
        {"/music/song.mp3", "All Files (*.*)", "/music/song.mp3"},
        {"/music/song", "All Files (*)", "/music/song"},
        {"/music.d/song", "Wave Files (*.wav)", "/music.d/song.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileDialog::withFilterExtension(c.name, c.filter), QString(c.expected)) << c.name;

    const ruvo::test::Restored<QString> restoredDefault(TFileDialog::mDefaultSaveDirectory);
    ruvo::test::ScriptedUi ui;
    TFileDialog dialog;
    dialog.mMode = TFileDialog::Save;
    dialog.setNameFilters(DialogFilters::SaveWave());
    ui.fileAnswers.push_back({"/music/song.mp3"});
    EXPECT_TRUE(dialog.exec());
    EXPECT_EQ(dialog.mSelectedFile, QString("/music/song.mp3.wav"));
}

TEST(FileDialog, OpenRemembersTheFolderOfTheChosenFile)
{
    const std::string music = scratchDir("music");
    const std::string other = scratchDir("other");
    for (const char* name : {"a.wav", "b.wav", "c.mp3"})
        writeFile(music + name, "x");

    std::unique_ptr<TFileDialog> dialog(xInitOpenDialog(nullptr, QString()));
    dialog->setNameFilters(DialogFilters::AllSupported() + DialogFilters::Basic());
    dialog->mStartPath = QString::fromStdString(other);
    Shown shown;
    answerNextFileDialog(shown, choose({QString::fromStdString(music) + "a.wav"}));
    ASSERT_TRUE(dialog->exec());
    EXPECT_EQ(shown.directory, noSlash(other));
    EXPECT_EQ(shown.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->mSelectedFile, QString::fromStdString(music) + "a.wav");
    EXPECT_EQ(dialog->mStartPath, noSlash(music));

    // The next open starts there; Cancel keeps the start path.
    answerNextFileDialog(shown, cancel);
    EXPECT_FALSE(dialog->exec());
    EXPECT_EQ(shown.directory, noSlash(music));
    EXPECT_TRUE(dialog->mSelectedFile.isEmpty());
    EXPECT_EQ(dialog->mStartPath, noSlash(music));

    // Several files: all of them, the first as the selected file.
    dialog->mMultiSelection = true;
    dialog->mStartPath = QString::fromStdString(other);
    const QStringList three = {QString::fromStdString(music) + "a.wav", QString::fromStdString(music) + "b.wav",
                               QString::fromStdString(music) + "c.mp3"};
    answerNextFileDialog(shown, [&](QFileDialog* d) {
        d->setNameFilter("All (*)");
        choose(three)(d);
    });
    ASSERT_TRUE(dialog->exec());
    EXPECT_EQ(shown.fileMode, QFileDialog::ExistingFiles);
    QStringList got = dialog->mSelectedFiles;
    got.sort();
    EXPECT_EQ(got, three);
    EXPECT_EQ(dialog->mSelectedFile, dialog->mSelectedFiles.first());
    EXPECT_EQ(dialog->mStartPath, noSlash(music));
}

// A question without a start of its own (File > Open and the batch's Add
// Files at first, the recorder's save) starts among the user's documents:
// the folder the toolkit remembers from the last dialog, which may be one
// of the program's own, plays no part. A documents folder not made yet
// gives the folder it would be in.
TEST(FileDialog, AQuestionWithoutAStartBeginsAmongTheDocuments)
{
    const ruvo::test::Restored<QString> restoredDefault(TFileDialog::mDefaultSaveDirectory);
    const std::string own = scratchDir("own-presets");
    const std::string above = scratchDir("documents-above");
    const QString documents = QString::fromStdString(above) + "Documents";
    TFileDialog::mDefaultSaveDirectory = documents;
    const struct
    {
        const char* what;
        TFileDialog* (*make)(QWidget*, const QString&);
        const char* start;
    } cases[] = {
        {"an open", xInitOpenDialog, ""},
        {"a folder question", xInitSelectDirDialog, ""},
        {"a save", xInitSaveDialog, ""},
        {"a save of a bare name", xInitSaveDialog, "take.wav"},
    };
    for (const bool made : {false, true}) {
        if (made) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (made ? "" : ", no documents folder"));
            std::unique_ptr<TFileDialog> presets(xInitOpenDialog(nullptr, "Import"));
            presets->mStartPath = QString::fromStdString(own);
            Shown shown;
            answerNextFileDialog(shown, cancel);
            EXPECT_FALSE(presets->exec());
            EXPECT_EQ(shown.directory, noSlash(own));

            std::unique_ptr<TFileDialog> dialog(c.make(nullptr, "Question"));
            dialog->mStartPath = c.start;
            answerNextFileDialog(shown, cancel);
            EXPECT_FALSE(dialog->exec());
            ASSERT_TRUE(shown.found);
            EXPECT_EQ(shown.directory, made ? documents : noSlash(above));
            if (std::string(c.start).empty()) {
                EXPECT_TRUE(shown.selected.isEmpty() || QFileInfo(shown.selected.first()).isDir())
                    << "no name proposed: " << shown.selected.join(", ").toStdString();
            }
        }
    }
}

// The program's own questions (its presets' Import and Export) never move
// the folder where the documents are saved.
TEST(FileDialog, AQuestionAboutTheProgramsOwnFilesLeavesTheDocumentsSaveFolder)
{
    const ruvo::test::Restored<QString> restoredDefault(TFileDialog::mDefaultSaveDirectory);
    const std::string own = scratchDir("own-presets-save");
    const std::string documents = scratchDir("own-documents");
    TFileDialog::mDefaultSaveDirectory = noSlash(documents);
    std::unique_ptr<TFileDialog> presets(xInitSaveDialog(nullptr, "Export"));
    presets->mProgramFolder = true;
    presets->mStartPath = QString::fromStdString(own) + "Piano.rvset";
    Shown shown;
    answerNextFileDialog(shown, choose({QString::fromStdString(own) + "Mine.rvset"}));
    ASSERT_TRUE(presets->exec());
    EXPECT_EQ(presets->mSelectedFile, QString::fromStdString(own) + "Mine.rvset");
    EXPECT_EQ(TFileDialog::mDefaultSaveDirectory, noSlash(documents));

    std::unique_ptr<TFileDialog> document(xInitSaveDialog(nullptr, "Save MIDI File"));
    document->mStartPath = "melody.mid";
    answerNextFileDialog(shown, cancel);
    EXPECT_FALSE(document->exec());
    EXPECT_EQ(shown.directory, noSlash(documents));
}

TEST(FileDialog, FolderQuestionKeepsItsStartPath)
{
    const std::string base = scratchDir("folders");
    QDir(QString::fromStdString(base)).mkdir("Output");
    std::unique_ptr<TFileDialog> dialog(xInitSelectDirDialog(nullptr, "Select Output Directory"));
    dialog->mStartPath = QString::fromStdString(base);
    Shown shown;
    answerNextFileDialog(shown, choose({QString::fromStdString(base) + "Output"}));
    ASSERT_TRUE(dialog->exec());
    EXPECT_EQ(shown.directory, noSlash(base));
    EXPECT_TRUE(shown.showDirsOnly);
    EXPECT_EQ(dialog->mSelectedFile, QString::fromStdString(base) + "Output");
    EXPECT_EQ(dialog->mStartPath, QString::fromStdString(base));
}

TEST(DialogHelpers, ModalityAndSize)
{
    QDialog dialog;
    dialog.resize(321, 123);
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowContextHelpButtonHint);
    gui::dialogs::setFixedNoHints(&dialog);
    EXPECT_EQ(dialog.minimumSize(), QSize(321, 123));
    EXPECT_EQ(dialog.maximumSize(), QSize(321, 123));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

    // A layout that needs more wins; contents that grow later grow the
    // dialog, never below its designed size.
    QDialog laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    auto* label = new QLabel(QStringLiteral("Short"), &laidOut);
    layout->addWidget(label);
    laidOut.resize(300, 80);
    gui::dialogs::setFixedNoHints(&laidOut);
    EXPECT_EQ(laidOut.minimumSize(), QSize(300, 80));
    EXPECT_EQ(laidOut.maximumSize(), QSize(300, 80));
    QFont big = laidOut.font();
    big.setPointSize(big.pointSize() * 3);
    label->setFont(big);
    label->setText(QStringLiteral("Ausgewählte aktive Sprache, in großer Schrift:"));
    QApplication::sendPostedEvents(&laidOut, QEvent::LayoutRequest);
    const QSize need = layout->totalMinimumSize();
    EXPECT_GT(need.width(), 300);
    EXPECT_EQ(laidOut.minimumSize(), QSize(need.width(), std::max(80, need.height())));
    EXPECT_EQ(laidOut.maximumSize(), laidOut.minimumSize());
    laidOut.show();
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the text is not cut";
    label->setText(QStringLiteral("Short"));
    QApplication::sendPostedEvents(&laidOut, QEvent::LayoutRequest);
    EXPECT_EQ(laidOut.minimumSize().width(), std::max(300, layout->totalMinimumSize().width()));

    gui::dialogs::makeModal(&dialog, true);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    gui::dialogs::makeModal(&dialog, false);
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);

    // Runs application-modal, then non-modal again; the result code comes back.
    Qt::WindowModality during = Qt::NonModal;
    QTimer::singleShot(0, &dialog, [&] {
        during = dialog.windowModality();
        dialog.accept();
    });
    EXPECT_EQ(gui::dialogs::executeAsModal(&dialog), 1);
    EXPECT_EQ(during, Qt::ApplicationModal);
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);

    dialog.setWindowModality(Qt::WindowModal);
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(gui::dialogs::executeAsModal(&dialog), 0);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
}

// A text that grows on a page not shown (a tab's other page) grows the
// fixed dialog by the time it is shown: that page opens whole, and the
// dialog keeps its size when the person turns to it.
TEST(DialogHelpers, AFixedDialogHasRoomForThePagesNotShown)
{
    QDialog dialog;
    auto* tabs = new QTabWidget(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(tabs);
    tabs->addTab(new QLabel(QStringLiteral("First")), QStringLiteral("1"));
    auto* page = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("Group"), page);
    auto* column = new QVBoxLayout;
    column->addWidget(group);
    (new QHBoxLayout(page))->addLayout(column);
    auto* label = new QLabel(QStringLiteral("Short"), group);
    (new QVBoxLayout(group))->addWidget(label);
    tabs->addTab(page, QStringLiteral("2"));
    dialog.resize(200, 100);
    gui::dialogs::setFixedNoHints(&dialog);
    QApplication::sendPostedEvents();
    label->setText(QStringLiteral("Ausgewählte aktive Sprache, eine lange Zeile Text"));
    label->setMinimumHeight(150);
    QApplication::sendPostedEvents();
    dialog.show();
    QApplication::sendPostedEvents();
    const QSize shown = dialog.size();
    tabs->setCurrentIndex(1);
    QApplication::sendPostedEvents();
    EXPECT_EQ(dialog.size(), shown) << "the dialog keeps its size";
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the text is not cut";
    EXPECT_GE(label->height(), 150);
}

TEST(DialogHelpers, ButtonsAcceptRejectAndOpenTheDialogsTopic)
{
    QDialog dialog;
    dialog.setProperty("HelpContext", QStringLiteral("quickstart"));
    QPushButton ok, cancel, helpButton;
    gui::dialogs::setBasicButtons(&dialog, &ok, &cancel, &helpButton);

    QTimer::singleShot(0, &ok, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    QTimer::singleShot(0, &cancel, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);

    helpButton.click();
    ASSERT_NE(help::helpWindow(), nullptr);
    EXPECT_EQ(help::helpWindow()->browser()->source().toString(),
              QString::fromLatin1(Version::HelpURLPrefix) + "quickstart.htm");

    // Without an OK button, Cancel and Help are still wired.
    QDialog second;
    second.setProperty("HelpContext", QStringLiteral("progresswindow"));
    QPushButton cancel2, help2;
    gui::dialogs::setBasicButtons(&second, nullptr, &cancel2, &help2);
    QTimer::singleShot(0, &cancel2, &QPushButton::click);
    EXPECT_EQ(second.exec(), QDialog::Rejected);
    help2.click();
    EXPECT_EQ(help::helpWindow()->browser()->source().toString(),
              QString::fromLatin1(Version::HelpURLPrefix) + "progresswindow.htm");

    // The Help button alone.
    QDialog third;
    third.setProperty("HelpContext", QStringLiteral("settingrecognitionparameters"));
    QPushButton help3;
    gui::dialogs::setHelpButton(&third, &help3);
    help3.click();
    EXPECT_EQ(help::helpWindow()->browser()->source().toString(),
              QString::fromLatin1(Version::HelpURLPrefix) + "settingrecognitionparameters.htm");
    help::cleanup();
    std::filesystem::remove_all(SystemFolders::getSpecificSettingsFolder("Help").str());
}

// The replaceable points: a test's handlers answer error boxes, file
// questions and modal runs, the file question's bookkeeping still runs, and
// removing the handlers brings the real ones back.
TEST(UiSeams, HandlersAnswerBoxesFileQuestionsAndModalRuns)
{
    ruvo::test::ScriptedUi script;
    script.messageAnswers.push_back(QMessageBox::Ok);
    EXPECT_EQ(showError("Title", "Something failed"), int(QMessageBox::Ok));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(script.messages[0].title, "Title");
    EXPECT_EQ(script.messages[0].text, "Something failed");

    EXPECT_EQ(ui::question(nullptr, "", "Save x  ?", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              int(QMessageBox::Yes));
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.messages[1].title, "RUVO") << "a box without a title of its own shows the program's name";

    const QString folder = QDir::tempPath() + "/seam";
    std::unique_ptr<TFileDialog> open(xInitOpenDialog(nullptr, "Open"));
    script.fileAnswers.push_back({folder + "/a.wav"});
    ASSERT_TRUE(open->exec());
    EXPECT_EQ(open->mSelectedFile, folder + "/a.wav");
    EXPECT_EQ(open->mStartPath, folder);
    script.fileAnswers.push_back({});
    EXPECT_FALSE(open->exec());
    EXPECT_TRUE(open->mSelectedFile.isEmpty());
    EXPECT_EQ(script.fileQuestions, QStringList({"Open", "Open"}));

    QDialog dialog;
    dialog.setObjectName("Probe");
    script.modalScripts.push_back([](QDialog* d) {
        d->done(7);
        return d->result();
    });
    EXPECT_EQ(gui::dialogs::executeAsModal(&dialog), 7);
    EXPECT_EQ(gui::dialogs::executeAsModal(&dialog), int(QDialog::Rejected));
    EXPECT_EQ(script.modalRuns, QStringList({"Probe", "Probe"}));
}
