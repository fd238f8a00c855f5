// SPDX-License-Identifier: GPL-3.0-or-later
// The batch conversion dialog through its widgets: files added through the
// file question, the output folder chosen, Convert; three generated files
// (WAV, MP3, FLAC) become three MIDI files whose notes are the tones played;
// the input checks and their order; a failing file skipped or stopping the
// batch; a typed output folder checked (made, or refused with the reason)
// before any work; inputs of one name; replacing existing outputs asked in
// the open dialog; the closing note (written, skipped, without notes,
// damaged with where their audio ends, parts passed over, damage inside a
// file against the flac program);
// Cancel in the progress window half-way and at every moment of a batch,
// in a file's steps and between them;
// Cancel of the dialog keeping the list.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/conversiontask.h"
#include "dialogs/batchconvertform.h"
#include "dialogs/dialogshell.h"
#include "foundation/longoperation.h"
#include "foundation/progress.h"
#include "foundation/progressseries.h"
#include "model/algdat.h"
#include "model/midireader.h"
#include "model/wavereader.h"
#include "recognition/tuning.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/event_count.h"

using namespace ruvo::test;

namespace {

struct Played
{
    int key;      // MIDI note number
    int onsetMs;  // from the start of the file
};

using Melody = std::vector<Played>;

// Two harmonic notes, 0.45 s each, a different pair for every file.
const Melody kWavMelody = {{60, 100}, {64, 650}};
const Melody kMp3Melody = {{67, 100}, {72, 650}};
const Melody kFlacMelody = {{57, 100}, {62, 650}};

std::vector<short> render(const Melody& melody, double seconds)
{
    synth::TSignal signal(seconds);
    for (const Played& p : melody)
        signal.note(p.key, p.onsetMs / 1000.0, 0.45, 0.3);
    const std::vector<std::int16_t> pcm = signal.toPcm16();
    return std::vector<short>(pcm.begin(), pcm.end());
}

// The notes of a MIDI file as the program reads it back.
std::unique_ptr<TNotes> readMidi(const std::string& path)
{
    auto notes = std::make_unique<TNotes>();
    const MIDIParser::RESULT result = MIDIParser::importmid(*notes, hfilename(path));
    EXPECT_EQ(result, MIDIParser::RESULT_OK) << path << ": " << MIDIParser::ResultToText(result);
    return notes;
}

// Every played note is there (its key, its onset within the tolerance) and
// nothing stands out: every audible note's key is one that was played.
void expectMelody(const TNotes& notes, const Melody& melody, int toleranceMs, const std::string& what)
{
    for (const Played& p : melody) {
        bool found = false;
        for (const TNote* n : notes.getNoteSet()) {
            const int onset = static_cast<int>(n->GetBeginTime() * 1000 / 22050);
            if (n->key + 24 == p.key && std::abs(onset - p.onsetMs) <= toleranceMs)
                found = true;
        }
        EXPECT_TRUE(found) << what << ": MIDI " << p.key << " at " << p.onsetMs << " ms";
    }
    for (const TNote* n : notes.getNoteSet()) {
        bool played = false;
        for (const Played& p : melody)
            played = played || n->key + 24 == p.key;
        EXPECT_TRUE(played) << what << ": unexpected MIDI " << n->key + 24;
    }
}

class BatchConvertTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useDefaultRecognition();
        // The shell's own conversion driver, as start-up sets it.
        dlgshell::batchProcess = a2mProcess::batchProcess;
        // The batch runs on the program's default options (a batch makes no
        // slowed-down copies whatever this option says).
        Data::Options.createSlowAudioImmediately = true;
        form = std::make_unique<TBatchConvertForm>(&mainWindow);
        BatchConvertForm = form.get();
        outFolder = dir + "out";
        outDir = outFolder + "/";
        ASSERT_TRUE(hfile::makePath(hfilename(outDir)));
    }
    void TearDown() override
    {
        BatchConvertForm = nullptr;
        form.reset();
        dlgshell::batchProcess = nullptr;
        ShellTest::TearDown();
    }

    std::string makeWav(const std::string& name, const Melody& melody, double seconds = 1.3)
    {
        const std::string path = dir + name;
        EXPECT_TRUE(writeSndfile(path, render(melody, seconds), synth::kRate, 1));
        return path;
    }
    std::string makeFlac(const std::string& name, const Melody& melody, double seconds = 1.3)
    {
        const std::string path = dir + name;
        EXPECT_TRUE(writeSndfile(path, render(melody, seconds), synth::kRate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
        return path;
    }
    std::string makeMp3(const std::string& name, const Melody& melody, double seconds = 1.3)
    {
        const std::string path = dir + name;
        EXPECT_TRUE(writeMp3WithLame(path, render(melody, seconds), synth::kRate, 1));
        return path;
    }

    // One run of the dialog: the script adds `files` with Add..., chooses
    // `folder` with the "..." button (when not empty) and presses Convert.
    // `progress`, when given, answers the progress dialogs' runs after it.
    void runDialog(const QStringList& files, const QString& folder,
                   const std::function<int(QDialog*)>& progress = nullptr)
    {
        answers.fileAnswers.push_back(files);
        if (!folder.isEmpty())
            answers.fileAnswers.push_back({folder});
        answers.modalScripts.push_back([folder](QDialog* d) {
            auto* f = static_cast<TBatchConvertForm*>(d);
            d->setResult(QDialog::Rejected);
            d->show();
            QTest::mouseClick(f->AddBtn, Qt::LeftButton);
            if (!folder.isEmpty())
                QTest::mouseClick(f->OutDirSelectBtn, Qt::LeftButton);
            QTest::mouseClick(f->ConvertBtn, Qt::LeftButton);
            const int result = d->result();
            d->hide();
            return result;
        });
        // (The dialog's own run is taken from the queue first.)
        for (int i = 0; progress && i < 64; ++i)
            answers.modalScripts.push_back(progress);
        batchConvert();
        if (progress)
            answers.modalScripts.clear();
    }

    std::string lastTitle() const
    {
        return answers.messages.empty() ? std::string() : answers.messages.back().title.toStdString();
    }
    std::string lastText() const
    {
        return answers.messages.empty() ? std::string() : answers.messages.back().text.toStdString();
    }
    std::unique_ptr<TBatchConvertForm> form;
    // The output folder as the dialog names it, and with a separator to
    // append file names to.
    std::string outFolder;
    std::string outDir;
};

}  // namespace

// The main road: three files of three kinds become three MIDI files in the
// chosen folder, each holding the tones of its own file; success is told
// under "Batch Conversion" and the list stays for the next use.
TEST_F(BatchConvertTest, ConvertsWavMp3AndFlacIntoMidiFilesWithTheirNotes)
{
    const QStringList files{QString::fromStdString(makeWav("first.wav", kWavMelody)),
                            QString::fromStdString(makeMp3("second.mp3", kMp3Melody)),
                            QString::fromStdString(makeFlac("third.flac", kFlacMelody))};
    runDialog(files, QString::fromStdString(outDir));

    EXPECT_EQ(answers.fileQuestions, (QStringList{"Add Audio Files", "Select Output Directory"}));
    ASSERT_EQ(answers.messages.size(), 1u) << lastText();
    EXPECT_EQ(lastTitle(), "Batch Conversion");
    EXPECT_EQ(lastText(), "Processing complete\nMIDI files written: 3 of 3, in " + outFolder);
    EXPECT_EQ(answers.messages.back().icon, QMessageBox::Information);

    expectMelody(*readMidi(outDir + "first.mid"), kWavMelody, 60, "WAV");
    // The decoder of compressed audio may shift the start by a frame.
    expectMelody(*readMidi(outDir + "second.mid"), kMp3Melody, 80, "MP3");
    expectMelody(*readMidi(outDir + "third.mid"), kFlacMelody, 60, "FLAC");

    // Nothing else was written there, no window opened, the context is empty.
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "first.wav")));
    EXPECT_TRUE(manager.getWindows().empty());
    EXPECT_FALSE(a2mProcess::Context.notes);
    EXPECT_FALSE(a2mProcess::Context.wave);
    EXPECT_EQ(form->FilesLBox->count(), 3);
    EXPECT_EQ(form->OutputDirEdit->text(), QString::fromStdString(outFolder));
}

// The checks run in their order and each leaves the dialog open: an empty
// list first (even with no folder), then nothing to save, then no folder.
TEST_F(BatchConvertTest, InputChecksInTheirOrder)
{
    form->show();
    EXPECT_FALSE(form->SaveRVNECBox->isEnabled());
    EXPECT_FALSE(form->SaveRVNECBox->isChecked());
    EXPECT_TRUE(form->SaveMIDICBox->isChecked());

    QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);
    form->FilesLBox->addItem(QString::fromStdString(makeWav("a.wav", kWavMelody)));
    form->OutputDirEdit->setText(QString::fromStdString(outDir));
    form->SaveMIDICBox->setChecked(false);
    QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);
    form->SaveMIDICBox->setChecked(true);
    form->OutputDirEdit->clear();
    QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);

    EXPECT_EQ(texts(), (std::vector<std::string>{"No files to convert", "No files to save after conversion",
                                                  "Please select Output Directory"}));
    for (const auto& m : answers.messages) {
        EXPECT_EQ(m.title.toStdString(), "Error");
        EXPECT_EQ(m.icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);

    // With everything given and the folder there the dialog is accepted.
    form->OutputDirEdit->setText(QString::fromStdString(outDir));
    QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(answers.messages.size(), 3u);
}

// The output folder is looked at before any work, and each refusal leaves
// the dialog open with nothing done: a missing folder is offered to be made
// (Cancel makes nothing, Yes makes it, parents too); a folder that cannot be
// made or written is named with the system's reason.
TEST_F(BatchConvertTest, OutputFolderIsCheckedBeforeAnyWork)
{
    form->show();
    form->FilesLBox->addItem(QString::fromStdString(makeWav("a.wav", kWavMelody)));
    const std::string blocker = dir + "plain-file";
    ruvo::test::writeFile(blocker, "x");
    struct Case
    {
        std::string folder;
        int answer;  // to the question, when one comes
        std::vector<std::string> said;
        bool accepted;
    };
    const std::string missing = dir + "new/deeper";
    const std::vector<Case> cases = {
        {missing, QMessageBox::Cancel, {"The output folder " + missing + " does not exist. Create it?"}, false},
        {blocker + "/out", QMessageBox::Yes,
         {"The output folder " + blocker + "/out does not exist. Create it?",
          "Cannot create the output folder " + blocker + "/out:\nNot a directory"},
         false},
        {blocker, QMessageBox::Yes, {"Cannot write into the output folder " + blocker + ":\nNot a directory"}, false},
        {missing, QMessageBox::Yes, {"The output folder " + missing + " does not exist. Create it?"}, true},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        answers.messageAnswers = {c.answer};
        form->setResult(QDialog::Rejected);
        form->OutputDirEdit->setText(QString::fromStdString(c.folder));
        QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);
        EXPECT_EQ(texts(), c.said) << c.folder;
        EXPECT_EQ(form->result() == QDialog::Accepted, c.accepted) << c.folder;
        EXPECT_EQ(form->isVisible(), !c.accepted) << c.folder;
        EXPECT_EQ(hfile::dirExists(hfilename(missing)), c.accepted) << c.folder;
    }
    EXPECT_TRUE(answers.messageAnswers.empty());
}

// A folder typed by hand is the one a shell would take: a leading "~" is
// the home folder and a relative path starts in the current folder. The
// field, the question and (later) the closing note name it whole; no folder
// named "~" is made.
TEST_F(BatchConvertTest, TypedFolderIsMadeAbsoluteBeforeTheQuestion)
{
    form->show();
    form->FilesLBox->addItem(QString::fromStdString(makeWav("a.wav", kWavMelody)));
    const QString home = QDir::homePath();
    const QString current = QDir::currentPath();
    const struct
    {
        QString typed, absolute;
    } cases[] = {
        {"~/midi-out", home + "/midi-out"},
        {"midi-out/../rel/", current + "/rel"},
        {"~user/x", current + "/~user/x"},
        {"~", home},  // exists: no question, the dialog is accepted
    };
    for (const auto& c : cases) {
        answers.messages.clear();
        answers.messageAnswers = {QMessageBox::Cancel};
        form->OutputDirEdit->setText(c.typed);
        QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);
        EXPECT_EQ(form->OutputDirEdit->text(), c.absolute) << c.typed.toStdString();
        if (c.absolute != home) {
            EXPECT_EQ(texts(), std::vector<std::string>{"The output folder " + c.absolute.toStdString() +
                                                        " does not exist. Create it?"})
                << c.typed.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(current + "/~"));
}

// The list's buttons: Add appends every chosen file (duplicates too), a
// cancelled question adds nothing, Remove takes the selected rows, Clear
// empties; Cancel closes without converting and keeps the list.
TEST_F(BatchConvertTest, ListButtonsAndCancelKeepingTheList)
{
    form->show();
    answers.fileAnswers.push_back({"/music/a.wav", "/music/b.mp3"});
    answers.fileAnswers.push_back({"/music/a.wav"});
    answers.fileAnswers.push_back({});
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(form->AddBtn, Qt::LeftButton);
    ASSERT_EQ(form->FilesLBox->count(), 3);
    EXPECT_EQ(form->FilesLBox->item(2)->text(), "/music/a.wav");

    // Each click toggles a row: rows 0 and 2 chosen, row 1 stays.
    auto clickRow = [&](int row) {
        const QRect r = form->FilesLBox->visualItemRect(form->FilesLBox->item(row));
        QTest::mouseClick(form->FilesLBox->viewport(), Qt::LeftButton, {}, r.center());
    };
    clickRow(0);
    clickRow(2);
    clickRow(1);
    clickRow(1);
    QTest::mouseClick(form->RemoveBtn, Qt::LeftButton);
    ASSERT_EQ(form->FilesLBox->count(), 1);
    EXPECT_EQ(form->FilesLBox->item(0)->text(), "/music/b.mp3");
    QTest::mouseClick(form->ClearBtn, Qt::LeftButton);
    EXPECT_EQ(form->FilesLBox->count(), 0);
    form->hide();

    // Cancel: nothing converted, nothing said, the list kept.
    form->FilesLBox->addItem(QString::fromStdString(makeWav("kept.wav", kWavMelody)));
    form->OutputDirEdit->setText(QString::fromStdString(outDir));
    answers.modalScripts.push_back([](QDialog* d) {
        auto* f = static_cast<TBatchConvertForm*>(d);
        d->show();
        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        return d->result();
    });
    batchConvert();
    EXPECT_TRUE(answers.messages.empty()) << lastText();
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "kept.mid")));
    EXPECT_EQ(form->FilesLBox->count(), 1);
}

// A file that fails is named with its cause (a ".wav" that holds no audio:
// "Not an audio file", as the command line says), and the person chooses:
// No stops the batch there (files before it keep their MIDI files, files
// after it are not converted, nothing more is said); Yes skips it and goes
// on, and the end tells how many were skipped.
TEST_F(BatchConvertTest, FailingFileIsSkippedOrStopsTheBatch)
{
    const QString first = QString::fromStdString(makeWav("one.wav", kWavMelody));
    const QString missing = QString::fromStdString(dir + "broken.wav");
    ruvo::test::writeFile(missing.toStdString(), "no audio in here");
    const QString third = QString::fromStdString(makeWav("three.wav", kFlacMelody));
    const std::string failure = "Cannot convert " + missing.toStdString() +
                                ":\nNot an audio file\n\nSkip this file and go on?";
    answers.messageAnswers.push_back(QMessageBox::No);
    runDialog({first, missing, third}, QString::fromStdString(outDir));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(lastTitle(), "Batch Conversion");
    EXPECT_EQ(lastText(), failure);
    expectMelody(*readMidi(outDir + "one.mid"), kWavMelody, 60, "first file");
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "broken.mid")));
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "three.mid")));

    // Again, replacing one.mid (asked once before the start) and skipping.
    form->FilesLBox->clear();
    answers.messages.clear();
    answers.messageAnswers.push_back(QMessageBox::Yes);
    answers.messageAnswers.push_back(QMessageBox::Yes);
    runDialog({first, missing, third}, QString::fromStdString(outDir));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "1 of the 3 output files already exist in the output folder. Replace them?", failure,
                           "Processing complete\nMIDI files written: 2 of 3, in " + outFolder + "\n\nFiles skipped: 1\n" +
                               missing.toStdString() + ": Not an audio file"}));
    expectMelody(*readMidi(outDir + "three.mid"), kFlacMelody, 60, "third file");

}

// Three files and an output folder typed by hand that does not exist: one
// question before any work makes the folder, then every file is converted
// into it; the closing note says how many were written and where, which
// file failed and why, and which file had no notes (its MIDI file is still
// written, with the tempo and the metre only).
TEST_F(BatchConvertTest, TypedMissingFolderIsMadeFirstAndTheEndSaysWhatHappened)
{
    const QString melody = QString::fromStdString(makeWav("melody.wav", kWavMelody));
    const QString silence = QString::fromStdString(makeWav("silence.wav", {}));
    const QString missing = QString::fromStdString(dir + "gone.wav");
    const QString tune = QString::fromStdString(makeFlac("tune.flac", kFlacMelody));
    const std::string typed = dir + "typed/out";
    answers.fileAnswers.push_back({melody, silence, missing, tune});
    answers.messageAnswers = {QMessageBox::Yes, QMessageBox::Yes};
    answers.modalScripts.push_back([typed](QDialog* d) {
        auto* f = static_cast<TBatchConvertForm*>(d);
        d->setResult(QDialog::Rejected);
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        // A click into the folder field, then the typing.
        QTest::mouseClick(f->OutputDirEdit, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), f->OutputDirEdit);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(typed));
        QTest::mouseClick(f->ConvertBtn, Qt::LeftButton);
        const int result = d->result();
        d->hide();
        return result;
    });
    batchConvert();

    const std::string failure = "Cannot convert " + missing.toStdString() +
                                ":\nNo such file\n\nSkip this file and go on?";
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "The output folder " + typed + " does not exist. Create it?", failure,
                           "Processing complete\nMIDI files written: 3 of 4, in " + typed +
                               "\n\nFiles skipped: 1\n" + missing.toStdString() +
                               ": No such file\n\nNo notes were found in these files; their MIDI "
                               "files hold only the tempo and the metre:\n" +
                               silence.toStdString()}));
    expectMelody(*readMidi(typed + "/melody.mid"), kWavMelody, 60, "melody.wav");
    expectMelody(*readMidi(typed + "/tune.mid"), kFlacMelody, 60, "tune.flac");
    EXPECT_EQ(readMidi(typed + "/silence.mid")->getNoteCount(), 0);
    EXPECT_FALSE(hfile::exists(hfilename(typed + "/gone.mid")));
}

// Inputs of one name from several folders give distinct outputs, each with
// its own file's notes; the progress dialogs name the file and how far
// through the list the batch is; outputs that exist are replaced only after
// one question, and Cancel there goes back to the open dialog with nothing
// done.
TEST_F(BatchConvertTest, SameNamesGetDistinctOutputsAndReplacingIsAskedFirst)
{
    std::vector<std::string> names;
    for (const hfilename& name : a2mProcess::batchOutputNames({hfilename("/m/a.wav"), hfilename("/n/a.flac"),
                                                               hfilename("/m/b.wav"), hfilename("/o/a.mp3"),
                                                               hfilename("/p/a (2).wav")}))
        names.push_back(name.str());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mid", "a (2).mid", "b.mid", "a (3).mid", "a (2) (2).mid"}));

    ASSERT_TRUE(hfile::makePath(hfilename(dir + "cd1")) && hfile::makePath(hfilename(dir + "cd2")));
    const QStringList files{QString::fromStdString(makeWav("cd1/01.wav", kWavMelody)),
                            QString::fromStdString(makeFlac("cd2/01.flac", kFlacMelody))};
    ruvo::test::writeFile(outDir + "01 (2).mid", "older");
    // Cancel on the question: back in the open dialog, nothing done; Convert
    // again and Yes: the batch runs.
    const QString replace = "1 of the 2 output files already exist in the output folder. Replace them?";
    answers.fileAnswers.push_back(files);
    answers.messageAnswers.push_back(QMessageBox::Cancel);
    answers.modalScripts.push_back([this, replace](QDialog* d) {
        auto* f = static_cast<TBatchConvertForm*>(d);
        d->setResult(QDialog::Rejected);
        d->show();
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        f->OutputDirEdit->setText(QString::fromStdString(outDir));
        QTest::mouseClick(f->ConvertBtn, Qt::LeftButton);
        EXPECT_EQ(texts(), std::vector<std::string>{replace.toStdString()});
        EXPECT_TRUE(d->isVisible());
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_EQ(f->FilesLBox->count(), 2);
        EXPECT_FALSE(hfile::exists(hfilename(outDir + "01.mid")));
        EXPECT_EQ(ruvo::test::readFile(outDir + "01 (2).mid").size(), 5u);
        answers.messages.clear();
        answers.messageAnswers.push_back(QMessageBox::Yes);
        QTest::mouseClick(f->ConvertBtn, Qt::LeftButton);
        const int result = d->result();
        d->hide();
        return result;
    });
    auto seen = std::make_shared<std::set<std::string>>();
    auto seenLock = std::make_shared<std::mutex>();
    ProgressMeter::GlobalContext.cancelCheck = [seen, seenLock] {
        if (TLongTask* t = CurrentLongTask.load()) {
            std::lock_guard<std::mutex> lock(*seenLock);
            seen->insert(t->description);
        }
        DefaultCancelChecker();
    };
    batchConvert();
    ProgressMeter::GlobalContext.cancelCheck = savedCheck;
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(texts()[0], replace.toStdString());
    EXPECT_EQ(lastText(), "Processing complete\nMIDI files written: 2 of 2, in " + outFolder);
    expectMelody(*readMidi(outDir + "01.mid"), kWavMelody, 60, "cd1/01.wav");
    expectMelody(*readMidi(outDir + "01 (2).mid"), kFlacMelody, 60, "cd2/01.flac");
    EXPECT_TRUE(seen->count("File 1 of 2: " + files[0].toStdString())) << *seen->begin();
    EXPECT_TRUE(seen->count("File 2 of 2: " + files[1].toStdString())) << *seen->begin();
}

// Cancel in the progress dialog during the second file: the first MIDI file
// is whole, the second and third were never written and nothing half-made
// is left in the folder. The person's own stop is no error: the closing
// note says so and what was written before it.
TEST_F(BatchConvertTest, CancelHalfWayLeavesNothingHalfMade)
{
    const QStringList files{QString::fromStdString(makeWav("first.wav", kWavMelody)),
                            QString::fromStdString(makeWav("second.wav", kMp3Melody, 12.0)),
                            QString::fromStdString(makeWav("third.wav", kFlacMelody))};
    // The person presses Cancel once the second file's recognition has run
    // for a while: the next cancel check finds the request.
    auto checks = std::make_shared<int>(0);
    auto secondStarted = std::make_shared<bool>(false);
    const std::string firstMid = outDir + "first.mid";
    ProgressMeter::GlobalContext.cancelCheck = [checks, secondStarted, firstMid] {
        if (!*secondStarted && hfile::exists(hfilename(firstMid)))
            *secondStarted = true;
        if (*secondStarted && ++*checks == 20)
            if (TLongTask* t = CurrentLongTask.load())
                t->canceled = true;
        DefaultCancelChecker();
    };
    runDialog(files, QString::fromStdString(outDir));
    ProgressMeter::GlobalContext.cancelCheck = savedCheck;

    EXPECT_GE(*checks, 20);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(lastTitle(), "Batch Conversion");
    EXPECT_EQ(answers.messages.back().icon, QMessageBox::Information);
    EXPECT_EQ(lastText(), "The conversion was canceled.\nMIDI files written: 1 of 3, in " + outFolder);
    expectMelody(*readMidi(firstMid), kWavMelody, 60, "first file");
    std::vector<hfilename> left;
    hfile::getFileListInDir(hfilename(outDir), left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].str(), "first.mid");
}

// A Cancel at every moment of a batch of three, pressed as a person does
// in the window in front: Escape when a file's step (the tuning detection,
// the recognition) starts, Escape between one file's last step and the next
// file's first and after the last file's, Cancel clicked once a step's work
// has ended but before its end has reached the window, and a cancel that
// comes after the recognition's last check. The batch has one progress
// window from its first file to its closing note, in front whenever the
// person acts; each time the batch ends there with the canceled box, which
// counts exactly the MIDI files on disk (the files before the moment).
TEST_F(BatchConvertTest, CancelAtAnyMomentEndsTheBatch)
{
    const QStringList files{QString::fromStdString(makeWav("first.wav", kWavMelody)),
                            QString::fromStdString(makeWav("second.wav", kMp3Melody)),
                            QString::fromStdString(makeWav("third.wav", kFlacMelody))};
    const std::vector<std::string> mids{"first.mid", "second.mid", "third.mid"};
    enum How { EscapeAtStart, ClickAfterTheEnd, CancelAfterTheLastCheck };
    struct Case
    {
        int file;          // from 0; 3: after the last file
        const char* step;  // "between" (before the file's first step), "tuning", "recognition"
        How how;
    };
    std::vector<Case> cases;
    for (int file = 0; file < 3; ++file)
        for (const char* step : {"between", "tuning", "recognition"})
            cases.push_back({file, step, EscapeAtStart});
    cases.push_back({3, "between", EscapeAtStart});
    cases.push_back({1, "recognition", ClickAfterTheEnd});
    cases.push_back({1, "tuning", ClickAfterTheEnd});
    cases.push_back({1, "recognition", CancelAfterTheLastCheck});

    Data::AlgorithmSettings.Tuning_DetectGlobal = 1;
    Data::AlgorithmSettings.Tuning_DetectGlobalIfLocalUsed = 1;
    ASSERT_TRUE(Data::AlgorithmSettings.NeedToDetectGlobalTuning());

    // The progress window's hiding: once, when the batch has ended.
    EventCount hides(progress.get(), QEvent::Hide);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("file ") + std::to_string(c.file + 1) + ", " + c.step + ", way " +
                     std::to_string(c.how));
        QDir(QString::fromStdString(outDir)).removeRecursively();
        ASSERT_TRUE(hfile::makePath(hfilename(outDir)));
        form->FilesLBox->clear();
        answers.messages.clear();
        hides.count = 0;
        int checkpoints = 0;
        int acted = 0;
        const std::string fileText = c.file < 3 ? files[c.file].toStdString() : std::string();
        const auto previous = TProgressSeries::setStepHook([&](const std::string& description, const TLongTask* run) {
            EXPECT_TRUE(progress->isVisible());
            EXPECT_EQ(hides.count, 0);
            bool chosen = false;
            if (!run) {
                chosen = ++checkpoints == c.file + 1 && std::string(c.step) == "between";
            } else {
                const bool tuning = dynamic_cast<const TAutoTuneTask*>(run) != nullptr;
                const bool recognition = dynamic_cast<const TConversionTask*>(run) != nullptr;
                chosen = description.find(fileText) != std::string::npos && c.file < 3 &&
                         ((tuning && std::string(c.step) == "tuning") ||
                          (recognition && std::string(c.step) == "recognition"));
            }
            if (!chosen)
                return;
            ++acted;
            auto* task = const_cast<TLongTask*>(run);
            if (c.how == EscapeAtStart) {
                // The key goes where the person's keys go: the window in
                // front, which is the progress window.
                EXPECT_EQ(QApplication::activeWindow(), progress.get());
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                              : QApplication::activeWindow();
                ASSERT_NE(target, nullptr);
                QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
                return;
            }
            // The work is done and its end is on the way to the window.
            while (!task->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (c.how == ClickAfterTheEnd)
                QTest::mouseClick(progress->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
            else
                task->canceled = true;
        });
        runDialog(files, QString::fromStdString(outDir));
        TProgressSeries::setStepHook(previous);

        EXPECT_EQ(acted, 1);
        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(hides.count, 1);
        const int before = std::min(c.file, 3);
        EXPECT_EQ(texts(), (std::vector<std::string>{"The conversion was canceled.\nMIDI files written: " +
                                                     std::to_string(before) + " of 3, in " + outFolder}));
        std::vector<hfilename> found;
        hfile::getFileListInDir(hfilename(outDir), found);
        std::set<std::string> written;
        for (const hfilename& name : found)
            written.insert(name.str());
        EXPECT_EQ(written, std::set<std::string>(mids.begin(), mids.begin() + before));
        if (before > 1)
            expectMelody(*readMidi(outDir + "second.mid"), kMp3Melody, 60, "second file");
    }
}

// A damaged FLAC among intact files: its last part is junk that no block of
// it decodes from, so its audio can be read only up to a point. Its MIDI
// file is written with the notes before that point, and the closing note
// names the file with the time its audio ends at, as the reader finds it.
TEST_F(BatchConvertTest, DamagedFileIsConvertedAndTheEndSaysWhereItsAudioEnds)
{
    const QString intact = QString::fromStdString(makeWav("intact.wav", kWavMelody));
    // The melody at the start, one more note after the damage; a little
    // noise throughout makes FLAC's blocks of like size, so the second half
    // of the file's bytes is about the second half of its audio.
    Melody played = kFlacMelody;
    played.push_back({69, 5000});
    std::vector<short> samples = render(played, 6.0);
    unsigned noise = 7;
    for (short& s : samples) {
        noise = noise * 1103515245u + 12345u;
        s = static_cast<short>(s + static_cast<int>((noise >> 16) & 0x7F) - 64);
    }
    const std::string path = dir + "damaged.flac";
    ASSERT_TRUE(writeSndfile(path, samples, synth::kRate, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    std::vector<char> bytes = ruvo::test::readFile(path);
    ASSERT_GT(bytes.size(), 4096u);
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(noise >> 16);
    }
    ruvo::test::writeFile(path, std::string(bytes.begin(), bytes.end()));

    // The reader finds where the audio ends: past the melody, before the
    // late note.
    std::int64_t end = -1;
    {
        TWaveReader reader;
        ASSERT_TRUE(reader.Open(hfilename(path), 22050, 1, 16));
        std::vector<short> buffer(4096);
        while (reader.ReadSamples(buffer.data(), 4096) > 0) {
        }
        end = reader.readableEnd;
    }
    ASSERT_GT(end, 22050 * 13 / 10);
    ASSERT_LT(end, 22050 * 5);

    const QString damaged = QString::fromStdString(path);
    runDialog({damaged, intact}, QString::fromStdString(outDir));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Processing complete\nMIDI files written: 2 of 2, in " + outFolder +
                           "\n\nThese files are damaged: their audio could only be read up to the time given, and "
                           "their MIDI files hold the notes up to there:\n" +
                           path + ": " + QString::number(static_cast<double>(end) / 22050, 'f', 2).toStdString() +
                           " s"}));
    std::vector<hfilename> found;
    hfile::getFileListInDir(hfilename(outDir), found);
    std::set<std::string> written;
    for (const hfilename& name : found)
        written.insert(name.str());
    EXPECT_EQ(written, (std::set<std::string>{"damaged.mid", "intact.mid"}));
    expectMelody(*readMidi(outDir + "intact.mid"), kWavMelody, 60, "intact file");
    // The notes of the readable part, nothing of the late note.
    expectMelody(*readMidi(outDir + "damaged.mid"), kFlacMelody, 60, "damaged file");
}

// A FLAC made by the flac program with a stretch of zeros in the middle of
// its bytes, converted beside the flac program's reading of it: the closing
// note says the damaged stretch once, within a second of where the flac
// program's audio first differs from its audio of the intact file, and the
// damaged file's MIDI file holds the notes of the flac program's reading
// away from the damage, those after it at their own time.
TEST_F(BatchConvertTest, DamageInsideAFileIsSaidOnceAndItsNotesAreThoseTheFlacProgramReads)
{
    Melody played;
    for (int i = 0; i < 16; ++i)
        played.push_back({57 + (i * 5) % 17, 100 + 500 * i});
    std::vector<short> samples = render(played, 8.2);
    unsigned noise = 11;
    for (short& s : samples) {
        noise = noise * 1103515245u + 12345u;
        s = static_cast<short>(s + static_cast<int>((noise >> 16) & 0x7F) - 64);
    }
    ASSERT_TRUE(writeSndfile(dir + "melody.wav", samples, synth::kRate, 1));
    const std::string intact = encodeFlac(dir + "melody.wav", dir + "intact.flac");
    ASSERT_FALSE(intact.empty());
    const std::string path = dir + "damaged.flac";
    writeFile(path, damagedBytes(intact, intact.size() / 2, 16384));
    int rate = 0, channels = 0;
    const std::vector<short> theirs = referenceDecoding(path, &rate, &channels);
    ASSERT_FALSE(theirs.empty());
    const double place = firstDifference(theirs, referenceDecoding(dir + "intact.flac"), channels, rate);
    const std::string reference = dir + "reference.wav";
    ASSERT_TRUE(writeSndfile(reference, theirs, rate, channels));

    runDialog({QString::fromStdString(path), QString::fromStdString(reference)}, QString::fromStdString(outDir));
    const std::string said = "Processing complete\nMIDI files written: 2 of 2, in " + outFolder
                             + "\n\nThese files are damaged, or parts of them cannot be read; their MIDI files hold "
                               "the notes of the audio that was read, each place given with its time in the audio:\n"
                             + path + ":\nat ";
    ASSERT_EQ(lastText().substr(0, said.size()), said);
    const std::string line = lastText().substr(said.size() - 3);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "said once: " << line;
    EXPECT_NE(line.find(" s: a damaged stretch; "), std::string::npos) << line;
    EXPECT_NEAR(std::stod(line.substr(3)), place, 1.0) << line;

    const std::unique_ptr<TNotes> ours = readMidi(outDir + "damaged.mid");
    const std::unique_ptr<TNotes> read = readMidi(outDir + "reference.mid");
    // By onset: the notes' keys, and their onsets within 20 ms, but for the
    // notes near the damage (where the reader may keep a frame whole that
    // the flac program makes silence of).
    const auto byOnset = [place](const TNotes& notes) {
        std::vector<std::pair<double, int>> list;
        for (const TNote* n : notes.getNoteSet())
            if (std::abs(static_cast<double>(n->GetBeginTime()) / 22050 - place - 0.5) > 1.5)
                list.emplace_back(static_cast<double>(n->GetBeginTime()) / 22050, n->key);
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto ourNotes = byOnset(*ours), theirNotes = byOnset(*read);
    ASSERT_EQ(ourNotes.size(), theirNotes.size());
    for (std::size_t i = 0; i < ourNotes.size(); ++i) {
        EXPECT_EQ(ourNotes[i].second, theirNotes[i].second) << i;
        EXPECT_NEAR(ourNotes[i].first, theirNotes[i].first, 0.02) << i;
    }
    Melody after;
    for (const Played& p : played)
        if (p.onsetMs > (place + 1) * 1000)
            after.push_back(p);
    ASSERT_GE(after.size(), 5u);
    for (const Played& p : after) {
        bool found = false;
        for (const TNote* n : ours->getNoteSet())
            found = found || (n->key + 24 == p.key && std::abs(n->GetBeginTime() * 1000 / 22050 - p.onsetMs) <= 60);
        EXPECT_TRUE(found) << "MIDI " << p.key << " at " << p.onsetMs << " ms, after the damage";
    }
}

// A chained Ogg file with an Opus link between two Vorbis links: the Vorbis
// links are converted, the second right after the first, nothing of the
// Opus link's notes; the closing note says what was passed over and where.
TEST_F(BatchConvertTest, APartPassedOverIsSaidAndTheRestConverted)
{
    const std::string first = dir + "first.ogg", between = dir + "between.opus", second = dir + "second.ogg";
    const int vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    ASSERT_TRUE(writeSndfile(first, render(kFlacMelody, 1.3), synth::kRate, 1, vorbis));
    ASSERT_TRUE(writeSndfile(between, synth::noisyToneStereo(48000, 62400), 48000, 2, SF_FORMAT_OGG | SF_FORMAT_OPUS));
    ASSERT_TRUE(writeSndfile(second, render(kWavMelody, 1.3), synth::kRate, 1, vorbis));
    std::string bytes;
    for (const std::string& part : {first, between, second}) {
        const std::vector<char> b = ruvo::test::readFile(part);
        bytes.append(b.begin(), b.end());
    }
    const std::string path = dir + "chained.ogg";
    ruvo::test::writeFile(path, bytes);

    runDialog({QString::fromStdString(path)}, QString::fromStdString(outFolder));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Processing complete\nMIDI files written: 1 of 1, in " + outFolder +
                           "\n\nParts of these files cannot be read and were passed over; their MIDI files hold the "
                           "notes of the rest:\n" +
                           path + ":\nat 1.30 s: Opus audio, which is not read inside Ogg Vorbis audio"}));
    Melody both = kFlacMelody;
    for (const Played& p : kWavMelody)
        both.push_back({p.key, p.onsetMs + 1300});
    expectMelody(*readMidi(outDir + "chained.mid"), both, 60, "the Vorbis links");
}
