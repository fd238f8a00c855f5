// SPDX-License-Identifier: GPL-3.0-or-later
// The batch conversion dialog through its widgets: files added through the
// file question, the output folder chosen, Convert; three generated files
// (WAV, MP3, FLAC) become three MIDI files whose notes are the tones played;
// the input checks and their order; a failing file skipped or stopping the
// batch; inputs of one name; replacing existing outputs; Cancel in the
// progress dialog half-way; Cancel of the dialog keeping the list.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include <QCheckBox>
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
#include "model/algdat.h"
#include "model/midireader.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/audio_fixture.h"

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
        outDir = dir + "out/";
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
    void runDialog(const QStringList& files, const QString& folder)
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
        batchConvert();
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
    EXPECT_EQ(lastText(), "Processing complete");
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
    EXPECT_EQ(form->OutputDirEdit->text(), QString::fromStdString(outDir));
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

    // With everything given the dialog is accepted; the folder is not
    // looked at here.
    form->OutputDirEdit->setText(QString::fromStdString(dir + "nowhere"));
    QTest::mouseClick(form->ConvertBtn, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(answers.messages.size(), 3u);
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

// A file that fails is named with its cause, and the person chooses: No
// stops the batch there (files before it keep their MIDI files, files after
// it are not converted, nothing more is said); Yes skips it and goes on, and
// the end tells how many were skipped. An output folder that does not exist
// is not made: the first file fails to be written.
TEST_F(BatchConvertTest, FailingFileIsSkippedOrStopsTheBatch)
{
    const QString first = QString::fromStdString(makeWav("one.wav", kWavMelody));
    const QString missing = QString::fromStdString(dir + "gone.wav");
    const QString third = QString::fromStdString(makeWav("three.wav", kFlacMelody));
    const std::string failure = "Cannot convert " + missing.toStdString() +
                                ":\nError opening audio file\n\nSkip this file and go on?";
    answers.messageAnswers.push_back(QMessageBox::No);
    runDialog({first, missing, third}, QString::fromStdString(outDir));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(lastTitle(), "Batch Conversion");
    EXPECT_EQ(lastText(), failure);
    expectMelody(*readMidi(outDir + "one.mid"), kWavMelody, 60, "first file");
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "gone.mid")));
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "three.mid")));

    // Again, replacing one.mid (asked once before the start) and skipping.
    form->FilesLBox->clear();
    answers.messages.clear();
    answers.messageAnswers.push_back(QMessageBox::Yes);
    answers.messageAnswers.push_back(QMessageBox::Yes);
    runDialog({first, missing, third}, QString::fromStdString(outDir));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "1 of the 3 output files already exist in the output folder. Replace them?", failure,
                           "Processing complete\nFiles skipped: 1"}));
    expectMelody(*readMidi(outDir + "three.mid"), kFlacMelody, 60, "third file");

    form->FilesLBox->clear();
    answers.messages.clear();
    const std::string nowhere = dir + "no-such-folder";
    answers.messageAnswers.push_back(QMessageBox::No);
    runDialog({first}, QString::fromStdString(nowhere));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(lastTitle(), "Batch Conversion");
    EXPECT_NE(lastText().find("Cannot save " + nowhere + "/"), std::string::npos) << lastText();
    EXPECT_NE(lastText().find(": No such file or directory"), std::string::npos) << lastText();
    EXPECT_EQ(lastText().rfind("Cannot convert " + first.toStdString(), 0), 0u) << lastText();
    EXPECT_FALSE(hfile::dirExists(hfilename(nowhere)));
}

// Inputs of one name from several folders give distinct outputs, each with
// its own file's notes; the progress dialogs name the file and how far
// through the list the batch is; outputs that exist are replaced only after
// one question, and Cancel there converts nothing.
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
    answers.messageAnswers.push_back(QMessageBox::Cancel);
    runDialog(files, QString::fromStdString(outDir));
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "1 of the 2 output files already exist in the output folder. Replace them?"});
    EXPECT_FALSE(hfile::exists(hfilename(outDir + "01.mid")));
    EXPECT_EQ(ruvo::test::readFile(outDir + "01 (2).mid").size(), 5u);

    auto seen = std::make_shared<std::set<std::string>>();
    auto seenLock = std::make_shared<std::mutex>();
    ProgressMeter::GlobalContext.cancelCheck = [seen, seenLock] {
        if (TLongTask* t = CurrentLongTask.load()) {
            std::lock_guard<std::mutex> lock(*seenLock);
            seen->insert(t->description);
        }
        DefaultCancelChecker();
    };
    form->FilesLBox->clear();
    answers.messages.clear();
    answers.messageAnswers.push_back(QMessageBox::Yes);
    runDialog(files, QString::fromStdString(outDir));
    ProgressMeter::GlobalContext.cancelCheck = savedCheck;
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(lastText(), "Processing complete");
    expectMelody(*readMidi(outDir + "01.mid"), kWavMelody, 60, "cd1/01.wav");
    expectMelody(*readMidi(outDir + "01 (2).mid"), kFlacMelody, 60, "cd2/01.flac");
    EXPECT_TRUE(seen->count("File 1 of 2: " + files[0].toStdString())) << *seen->begin();
    EXPECT_TRUE(seen->count("File 2 of 2: " + files[1].toStdString())) << *seen->begin();
}

// Cancel in the progress dialog during the second file: the first MIDI file
// is whole, the second and third were never written and nothing half-made
// is left in the folder.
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
    EXPECT_EQ(lastTitle(), "Error in conversion process");
    EXPECT_EQ(lastText(), "The operation was canceled by user.");
    expectMelody(*readMidi(firstMid), kWavMelody, 60, "first file");
    std::vector<hfilename> left;
    hfile::getFileListInDir(hfilename(outDir), left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].str(), "first.mid");
}
