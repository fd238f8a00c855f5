// SPDX-License-Identifier: GPL-3.0-or-later
// The wave recorder dialog through its widgets: the stored format record,
// recording from the Virtual input into a temporary and into a chosen file
// (read back and compared with the input), Cancel deleting the take, a
// cancelled save question leaving the dialog idle, the key R, and the first
// time text before any format is known.
#include "devices/devicecatalogue.h"
#include "dialogs/waverecorderform.h"
#include "foundation/binarystream.h"
#include "foundation/hfile.h"
#include "foundation/settings.h"
#include "foundation/version.h"
#include "model/options.h"
#include "tests/devices/consumer_paced.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/event_count.h"
#include "tests/support/held_key.h"
#include "tests/support/pipe_targets.h"
#include "tests/support/stalling_writer.h"
#include "tests/support/test_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using ruvo::test::EventCount;
using ruvo::test::ScopedEnv;
using ruvo::test::ScriptedUi;

namespace {

constexpr int kRate = 44100;

// A stereo file whose frames count themselves (left = frame % 16000, right =
// frame / 16000): captured at its own rate it comes back exactly, so a
// recording must be one unbroken run of it.
std::string countingFile(int frames)
{
    std::vector<short> samples(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        samples[2 * f] = static_cast<short>(f % 16000);
        samples[2 * f + 1] = static_cast<short>(f / 16000);
    }
    const std::string path = ruvo::test::scratchDir("waverec-input") + "count.wav";
    EXPECT_TRUE(ruvo::test::writeSndfile(path, samples, kRate, 2));
    return path;
}

// True when the samples are consecutive frames of the counting file.
bool isOneRunOfTheInput(const std::vector<short>& samples)
{
    for (std::size_t i = 2; i + 1 < samples.size(); i += 2) {
        const long previous = samples[i - 1] * 16000L + samples[i - 2];
        const long frame = samples[i + 1] * 16000L + samples[i];
        if (frame != previous + 1)
            return false;
    }
    return true;
}

void spin(int ms, const std::function<bool()>& until = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(until && until()))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QToolButton* buttonOf(TWaveRecForm& form, QAction* action)
{
    return qobject_cast<QToolButton*>(form.mainToolBar->widgetForAction(action));
}

class WaveRecorderDialog : public ::testing::Test
{
protected:
    WaveRecorderDialog()
        : input_("RUVO_VIRTUAL_INPUT", countingFile(kRate * 30).c_str()),
          rates_("RUVO_VIRTUAL_RATES", "44100,48000"),
          speed_("RUVO_VIRTUAL_SPEED", "4")
    {
        audio::devices::initialize();
        Data::Options = Data::TOptions();
        Data::Options.audioInputDevice = "Virtual Input";
        hfile::setTempDir(ruvo::test::scratchDir("waverec-temp"));
        WaveRecorderModule.data = TWaveRecorderModule::TData();
        WaveRecorderModule.data.sampleRate = kRate;
        WaveRecForm = &form;
    }
    ~WaveRecorderDialog() override { WaveRecForm = nullptr; }

public:
    // Opens the dialog; `script` drives it while it is shown.
    int run(const std::function<void()>& script)
    {
        ui.modalScripts.push_back([script](QDialog* dialog) {
            dialog->show();
            script();
            spin(5000, [dialog] { return !dialog->isVisible(); });
            return dialog->result();
        });
        return WaveRecorderModule.recordWave();
    }

public:
    // Opens whichever form WaveRecForm is; `script` drives it while shown.
    int runWith(const std::function<void()>& script) { return run(script); }

protected:
    // Presses Record and waits until the take holds `bytes` (a tenth of a
    // second of stereo unless told), or until no take records (the save
    // question was cancelled, the take was refused, No kept the last one).
    void record(std::uint64_t bytes = kRate * 4 / 10)
    {
        QTest::mouseClick(buttonOf(form, form.doRecord), Qt::LeftButton);
        spin(20000, [&] { return form.recorder().GetState() != 2 || form.recorder().GetBytesWritten() >= bytes; });
    }

    ScriptedUi ui;
    TWaveRecForm form;
    // The input held to the pace of the window's recorder: a busy machine
    // slows it down instead of making the take lose audio. A test with a
    // window of its own paces the input to that one.
    ruvo::test::RecorderPacedInput paced{form.recorder()};
    // Every stall is opened when the test ends, whatever happened in it.
    ruvo::test::StallGates stalls;

private:
    ScopedEnv input_, rates_, speed_;
};

}  // namespace

TEST(WaveRecorderModule, RecordIsThirtyFiveLittleEndianBytesAndForeignOnesAreIgnored)
{
    // The store the program names first thing in main.
    TSettings::setGlobalRoot(Version::Organization, Version::ShortProgramName, Version::DomainName);
    TWaveRecorderModule::TData data;
    data.bits = 16;
    data.sampleRate = 44100;
    data.channels = 1;
    const std::vector<char> bytes = TWaveRecorderModule::toRecord(data);
    ASSERT_EQ(bytes.size(), 35u);
    EXPECT_EQ(std::string(bytes.data(), 19), std::string("WaveRecorderModule\0", 19));
    const unsigned char tail[16] = {0, 0, 0, 0, 16, 0, 0, 0, 0x44, 0xAC, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data() + 19, tail, 16));

    TWaveRecorderModule module;
    EXPECT_FALSE(module.init()) << "nothing stored yet";
    module.data = data;
    ASSERT_TRUE(module.store());
    TWaveRecorderModule loaded;
    ASSERT_TRUE(loaded.init());
    EXPECT_EQ(loaded.data.sampleRate, 44100);
    EXPECT_EQ(loaded.data.channels, 1);

    // Another signature, and a record cut short: the values stay.
    std::vector<char> foreign = bytes;
    foreign[0] = 'X';
    std::vector<char> shortened(bytes.begin(), bytes.begin() + 30);
    for (const auto& damaged : {foreign, shortened}) {
        ASSERT_TRUE(TSettings().writeByteArray("WaveRecorderModule", damaged));
        TWaveRecorderModule fresh;
        EXPECT_FALSE(fresh.init());
        EXPECT_EQ(fresh.data.bits, 16);
        EXPECT_EQ(fresh.data.sampleRate, 22050);
        EXPECT_EQ(fresh.data.channels, 2);
    }
}

// A stored value the recorder does not offer takes its default; the other
// values stay as stored.
TEST(WaveRecorderModule, ValuesOutOfRangeTakeTheirDefaults)
{
    struct Case
    {
        std::int32_t bits, rate, channels;
        std::int32_t expectBits, expectRate, expectChannels;
    };
    const Case cases[] = {
        {0, 0, 0, 16, 22050, 2},
        {-16, 44100, 3, 16, 44100, 2},
        {24, -1, 1, 24, 22050, 1},
        {8, 48000, INT32_MIN, 8, 48000, 2},
        {INT32_MAX, 96000, 2, 16, 22050, 2},
        {32, 22050, 1, 32, 22050, 1},
    };
    for (const Case& c : cases) {
        TWaveRecorderModule::TData stored;
        stored.bits = c.bits;
        stored.sampleRate = c.rate;
        stored.channels = c.channels;
        const TWaveRecorderModule::TData back = TWaveRecorderModule::fromRecord(TWaveRecorderModule::toRecord(stored));
        EXPECT_EQ(back.bits, c.expectBits) << c.bits;
        EXPECT_EQ(back.sampleRate, c.expectRate) << c.rate;
        EXPECT_EQ(back.channels, c.expectChannels) << c.channels;
    }
}

TEST_F(WaveRecorderDialog, OpensWithTheStoredFormatAndShowsNoTimeBeforeRecording)
{
    WaveRecorderModule.data.channels = 1;
    const int result = run([this] {
        EXPECT_EQ(form.SamplesPerSecCombo->currentText(), "44100");
        EXPECT_TRUE(form.MonoRB->isChecked());
        EXPECT_EQ(form.TimeL->text(), "0:00:00.00");
        EXPECT_EQ(form.BytesL->text(), "0");
        EXPECT_TRUE(form.doRecord->isEnabled());
        EXPECT_FALSE(form.doPause->isEnabled());
        EXPECT_FALSE(form.doStop->isEnabled());
        EXPECT_TRUE(form.MeterCBox->isChecked()) << "the input runs for the meters";
        // A rate that is not offered leaves the list as it was.
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(result, int(QDialog::Rejected));

    WaveRecorderModule.data.sampleRate = 12345;
    WaveRecorderModule.data.channels = 2;
    run([this] {
        EXPECT_EQ(form.SamplesPerSecCombo->currentText(), "44100");
        EXPECT_TRUE(form.StereoRB->isChecked());
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    // What the dialog showed is stored back, whatever closed it.
    EXPECT_EQ(WaveRecorderModule.data.sampleRate, 44100);
    EXPECT_EQ(WaveRecorderModule.data.channels, 2);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WaveRecorderDialog, TemporaryRecordingIsHandedOverAndHoldsTheInput)
{
    const int result = run([this] {
        record();
        EXPECT_EQ(form.recorder().GetState(), 2);
        EXPECT_FALSE(form.doRecord->isEnabled());
        EXPECT_TRUE(form.doPause->isEnabled());
        EXPECT_FALSE(form.SamplesPerSecGBox->isEnabled());
        // The key R pauses, and again resumes into the same file.
        QTest::keyClick(&form, Qt::Key_R);
        EXPECT_EQ(form.recorder().GetState(), 1);
        QTest::keyClick(&form, Qt::Key_R);
        EXPECT_EQ(form.recorder().GetState(), 2);
        // Half a second in all, and the window shows the bytes.
        spin(20000, [this] { return form.recorder().GetBytesWritten() >= kRate * 4 / 2 && form.BytesL->text() != "0"; });
        EXPECT_NE(form.BytesL->text(), "0");
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_TRUE(temporary);
    EXPECT_EQ(file.getDirectory().str(), hfile::getProcessTempDir().str());
    EXPECT_EQ(file.getNamePart().str().rfind("Record", 0), 0u) << file.str();
    EXPECT_EQ(file.getExtension().str(), "wav");

    int rate = 0, channels = 0;
    const std::vector<short> samples = ruvo::test::readSndfile(file.str(), &rate, &channels);
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(channels, 2);
    EXPECT_GT(samples.size(), std::size_t(kRate / 2));
    // Two takes into one file: everything before the pause, then everything
    // after it, each an unbroken run of the input.
    std::size_t breaks = 0;
    for (std::size_t i = 2; i + 1 < samples.size(); i += 2)
        if (samples[i + 1] * 16000L + samples[i] != samples[i - 1] * 16000L + samples[i - 2] + 1)
            ++breaks;
    EXPECT_LE(breaks, 1u);

    // Handed over once.
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_TRUE(file.empty());
}

// R records from the moment the window opens, wherever the keys are in it:
// first in the rate list, which has them then (and would take the letter to
// look for an item), then in each place Tab leads to, where R pauses and
// resumes. The take holds the input.
TEST_F(WaveRecorderDialog, RRecordsFromTheOpeningWhereverTheKeysAre)
{
    const int result = run([this] {
        ASSERT_TRUE(ruvo::test::waitUntilActive(&form));
        QWidget* first = QApplication::focusWidget();
        EXPECT_EQ(first, form.SamplesPerSecCombo) << "the keys start in the rate list";
        QTest::keyClick(first, Qt::Key_R);
        EXPECT_EQ(form.recorder().GetState(), 2) << "R with the keys in " << first->objectName().toStdString();
        EXPECT_EQ(form.SamplesPerSecCombo->currentText(), "44100");
        int expected = 2;
        for (int step = 0; step < 4; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* keys = QApplication::focusWidget();
            ASSERT_TRUE(keys && form.isAncestorOf(keys));
            QTest::keyClick(keys, Qt::Key_R);
            expected = expected == 2 ? 1 : 2;
            EXPECT_EQ(form.recorder().GetState(), expected) << "R with the keys in " << keys->objectName().toStdString();
        }
        spin(20000, [this] { return form.recorder().GetBytesWritten() >= kRate * 4 / 10; });
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    int rate = 0;
    const std::vector<short> samples = ruvo::test::readSndfile(file.str(), &rate);
    EXPECT_EQ(rate, 44100);
    EXPECT_GT(samples.size(), 1000u);
}

// R held down repeats its press: the take starts once and goes on while the
// key is held (no pause, no resume at the repeat rate); the next press
// pauses. The take is one unbroken run of the input.
TEST_F(WaveRecorderDialog, AHeldRRecordsOnce)
{
    const int result = run([this] {
        ASSERT_TRUE(ruvo::test::waitUntilActive(&form));
        int notRecording = 0;
        ruvo::test::holdKey(&form, Qt::Key_R, Qt::NoModifier, 20, [&] {
            notRecording += form.recorder().GetState() != 2;
            spin(30);
        });
        EXPECT_EQ(notRecording, 0) << "the held key paused the take";
        EXPECT_EQ(form.recorder().GetState(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
        EXPECT_EQ(form.recorder().GetState(), 1) << "a new press pauses";
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    const std::vector<short> samples = ruvo::test::readSndfile(file.str());
    EXPECT_GT(samples.size(), 2000u);
    EXPECT_TRUE(isOneRunOfTheInput(samples)) << "the take has a gap";
}

TEST_F(WaveRecorderDialog, ChosenFileIsRecordedAndCancelDeletesTheTake)
{
    Data::Options.recordToTemporaryFiles = false;
    const std::string dir = ruvo::test::scratchDir("waverec-chosen");
    const std::string chosen = dir + "take.wav";

    // A cancelled save question leaves the dialog idle with no file.
    ui.fileAnswers.push_back({});
    ui.fileAnswers.push_back({QString::fromStdString(chosen)});
    int result = run([&] {
        record();
        EXPECT_EQ(form.recorder().GetState(), 0);
        record();
        EXPECT_EQ(form.recorder().GetState(), 2);
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(ui.fileQuestions.size(), 2);
    hfilename file;
    bool temporary = true;
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_EQ(file.str(), chosen);
    EXPECT_FALSE(temporary);
    const std::vector<short> samples = ruvo::test::readSndfile(chosen);
    EXPECT_GT(samples.size(), 1000u);
    EXPECT_TRUE(isOneRunOfTheInput(samples));

    // Recorded, then cancelled and discarded: the take is gone and nothing
    // is handed over.
    const std::string second = dir + "second.wav";
    ui.fileAnswers.push_back({QString::fromStdString(second)});
    ui.messageAnswers.push_back(QMessageBox::Yes);
    result = run([this] {
        record();
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_FALSE(hfile::exists(second));
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_TRUE(file.empty());
    EXPECT_TRUE(hfile::exists(chosen)) << "an earlier, handed-over take stays";
}

namespace {

// What a folder holds, entry by entry, without following links: the kind,
// where a link points, a device's numbers and a regular file's bytes.
std::map<std::string, std::string> folderState(const std::string& dir)
{
    std::map<std::string, std::string> state;
    const QStringList names =
        QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const std::string path = dir + name.toStdString();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        std::string& entry = state[name.toStdString()];
        entry = std::to_string(info.st_mode & S_IFMT);
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            entry += " -> " + std::string(target, length > 0 ? std::size_t(length) : 0);
        } else if (S_ISCHR(info.st_mode)) {
            entry += " " + std::to_string(info.st_rdev);
        } else if (S_ISREG(info.st_mode)) {
            // A small file by its bytes, a take by its size.
            entry += info.st_size <= 64 ? " " + ruvo::test::readText(path) : " " + std::to_string(info.st_size) + " bytes";
        }
    }
    return state;
}

}  // namespace

// A discarded take removes the file it was written into and nothing else:
// through a link, the file the link names goes and the link stays; a
// character device (made in the test's folder, by root only) stays as it
// is. Both ways of discarding: Cancel with Yes, and Record again after Stop
// with Yes.
TEST_F(WaveRecorderDialog, ADiscardedTakeRemovesOnlyItsOwnFile)
{
    Data::Options.recordToTemporaryFiles = false;
    enum Road { CancelIt, RecordAgain };
    for (const bool device : {false, true}) {
        for (const Road road : {CancelIt, RecordAgain}) {
            SCOPED_TRACE(std::string(device ? "device" : "link") + (road == CancelIt ? ", Cancel" : ", Record again"));
            const std::string dir = ruvo::test::scratchDir("waverec-discard");
            ruvo::test::writeFile(dir + "other.txt", "kept");
            std::string target;
            if (device) {
                target = dir + "null.wav";
                if (!ruvo::test::makeNullDevice(target)) {
                    std::cout << "[  SKIPPED ] a device node needs root\n";
                    continue;
                }
            } else {
                ruvo::test::writeFile(dir + "real.wav", "the user's file");
                ASSERT_EQ(::symlink("real.wav", (dir + "link.wav").c_str()), 0);
                target = dir + "link.wav";
            }
            std::map<std::string, std::string> expected = folderState(dir);
            expected.erase("real.wav");  // the take's audio went into it

            ui.messages.clear();
            ui.fileAnswers.push_back({QString::fromStdString(target)});
            ui.messageAnswers = {QMessageBox::Yes};
            if (road == RecordAgain)
                ui.fileAnswers.push_back({});  // the new take's name: cancelled
            const int result = run([&] {
                record();
                EXPECT_GT(form.recorder().GetBytesWritten(), 0u);
                if (road == RecordAgain) {
                    QTest::mouseClick(buttonOf(form, form.doStop), Qt::LeftButton);
                    spin(20000, [&] { return form.doRecord->isEnabled(); });
                    record();
                    EXPECT_EQ(form.recorder().GetState(), 0);
                }
                QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
            });
            EXPECT_EQ(result, int(QDialog::Rejected));
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_TRUE(ui.messages[0].text.startsWith("Discard the recording?")) << ui.messages[0].text.toStdString();
            EXPECT_EQ(folderState(dir), expected);
        }
    }
}

// Targets that are not files, in the recorder's words: a named pipe is
// refused with the file's name; a take into a character device (made in the
// test's folder, by root only) records, and Done says that there is nothing
// to open and opens nothing.
TEST_F(WaveRecorderDialog, APipeIsRefusedByNameAndADeviceTakeHasNothingToOpen)
{
    Data::Options.recordToTemporaryFiles = false;
    const std::string dir = ruvo::test::scratchDir("waverec-not-files");
    const std::string pipe = dir + "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ui.fileAnswers.push_back({QString::fromStdString(pipe)});
    run([this] {
        record();
        EXPECT_EQ(form.recorder().GetState(), 0);
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Prepare recording");
    EXPECT_EQ(ui.messages[0].text.toStdString(),
              "Cannot save " + pipe + ": Audio is written into files, not into named pipes, sockets or disk devices.");
    EXPECT_EQ(ruvo::test::fileKind(pipe), static_cast<mode_t>(S_IFIFO));

    const std::string device = dir + "null.wav";
    if (!ruvo::test::makeNullDevice(device))
        GTEST_SKIP() << "a device node needs root";
    ui.messages.clear();
    ui.fileAnswers.push_back({QString::fromStdString(device)});
    const int result = run([this] {
        record();
        EXPECT_EQ(form.recorder().GetState(), 2);
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    EXPECT_EQ(result, int(QDialog::Rejected));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(), device + " is not a file: the take was written into it, and it "
                                                          "keeps nothing. There is nothing to open.");
    hfilename file;
    bool temporary = true;
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_TRUE(file.empty()) << "nothing handed over";
    EXPECT_EQ(ruvo::test::fileKind(device), static_cast<mode_t>(S_IFCHR));
}

// Escape, Cancel and the close box after recording ask before the take
// goes, with its length: No keeps the dialog open and the recording; Yes
// discards it.
TEST_F(WaveRecorderDialog, DiscardingARecordingAsksFirst)
{
    const auto takes = [] {
        std::vector<hfilename> names;
        hfile::getFileListInDir(hfile::getProcessTempDir(), names);
        return std::size_t(std::count_if(names.begin(), names.end(), hfile::isRecordingName));
    };
    const std::size_t before = takes();
    ui.messageAnswers = {QMessageBox::No, QMessageBox::No, QMessageBox::Yes};
    const int result = run([&] {
        record();
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(takes(), before + 1);
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        form.close();  // the close box
    });
    EXPECT_EQ(result, int(QDialog::Rejected));
    ASSERT_EQ(ui.messages.size(), 3u);
    for (const auto& m : ui.messages) {
        EXPECT_TRUE(m.text.startsWith("Discard the recording? (0:00:0")) << m.text.toStdString();
        EXPECT_EQ(m.defaultButton, QMessageBox::No);
    }
    EXPECT_EQ(takes(), before);
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_TRUE(file.empty());
}

TEST_F(WaveRecorderDialog, DoneWithoutAudioRejectsAndAFailedPreparationIsShown)
{
    // Done before anything was recorded: nothing to hand over.
    EXPECT_EQ(run([this] { QTest::mouseClick(form.DoneBtn, Qt::LeftButton); }), int(QDialog::Rejected));

    // A file the recorder cannot open: the error is shown under
    // "Prepare recording" and the dialog stays idle.
    Data::Options.recordToTemporaryFiles = false;
    const std::string dir = ruvo::test::scratchDir("waverec-missing");
    ui.fileAnswers.push_back({QString::fromStdString(dir + "no/such/folder/x.wav")});
    run([this] {
        record();
        EXPECT_EQ(form.recorder().GetState(), 0);
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Prepare recording");
    EXPECT_FALSE(ui.messages[0].text.isEmpty());
}

// Record, Stop, Record: the stopped take is not dropped without a word. No
// keeps it (nothing new starts); Yes discards it and a new take begins.
TEST_F(WaveRecorderDialog, RecordingAgainAfterStopAsksFirst)
{
    const auto takes = [] {
        std::vector<hfilename> names;
        hfile::getFileListInDir(hfile::getProcessTempDir(), names);
        return names;
    };
    const std::size_t before = takes().size();
    ui.messageAnswers = {QMessageBox::No, QMessageBox::Yes};
    std::vector<hfilename> firstTake;
    const int result = run([&] {
        record();
        QTest::mouseClick(buttonOf(form, form.doStop), Qt::LeftButton);
        EXPECT_EQ(form.recorder().GetState(), 0);
        // Record comes back once the take is on disk.
        spin(20000, [&] { return form.doRecord->isEnabled(); });
        firstTake = takes();
        ASSERT_EQ(firstTake.size(), before + 1);
        record();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.startsWith("Discard the recording? (0:00:0")) << ui.messages[0].text.toStdString();
        EXPECT_EQ(form.recorder().GetState(), 0) << "No: nothing new";
        EXPECT_EQ(takes(), firstTake);
        record();
        EXPECT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(form.recorder().GetState(), 2) << "Yes: a new take";
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    const std::vector<hfilename> after = takes();
    ASSERT_EQ(after.size(), before + 1) << "the first take went, the second is handed over";
    EXPECT_NE(after, firstTake);
    EXPECT_EQ(file.getFullName().str(), after.back().str());
}

namespace {

// The real writer on a disk that fills after `room` sample bytes: the write
// that does not fit fails as the system's does (ENOSPC).
class FillingWriter : public TWaveFileWriter
{
public:
    explicit FillingWriter(std::uint64_t room) : room_(room) {}
    bool Write(const void* data, unsigned long bytes) override
    {
        if (bytesWritten + bytes > room_) {
            errorNumber = ENOSPC;
            lastError = szCantWriteFile;
            return false;
        }
        return TWaveFileWriter::Write(data, bytes);
    }

private:
    std::uint64_t room_;
};

using ruvo::test::StallingWriter;

// "h:mm:ss.cc" of a number of stereo 16-bit frames at kRate.
QString lengthOf(std::size_t frames)
{
    const std::size_t ms = frames * 1000 / kRate;
    return QString::asprintf("0:00:%02u.%02u", unsigned(ms / 1000), unsigned(ms % 1000 / 10));
}

}  // namespace

// A full disk while recording, through the window: the take stops at once by
// itself (no Stop pressed), the box says where and which file, and the take
// that was written is handed over as a complete WAV.
void expectTakeStopsOnAFullDisk(WaveRecorderDialog& test, TWaveRecForm& form, ScriptedUi& ui)
{
    WaveRecForm = &form;
    const ruvo::test::RecorderPacedInput pace(form.recorder());
    const int result = test.runWith([&] {
        QTest::mouseClick(buttonOf(form, form.doRecord), Qt::LeftButton);
        spin(20000, [&] { return form.recorder().GetState() == 0 && form.doRecord->isEnabled(); });
        EXPECT_EQ(form.recorder().GetState(), 0) << "stopped without Stop";
        EXPECT_TRUE(form.doRecord->isEnabled()) << "the take is on disk";
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    int rate = 0, channels = 0;
    const std::vector<short> samples = ruvo::test::readSndfile(file.str(), &rate, &channels);
    ASSERT_EQ(channels, 2);
    ASSERT_GT(samples.size(), 0u);
    EXPECT_TRUE(isOneRunOfTheInput(samples));
    const std::vector<char> bytes = ruvo::test::readFile(file.str());
    std::uint32_t data = 0;
    std::memcpy(&data, bytes.data() + 42, 4);
    EXPECT_EQ(data, bytes.size() - 46) << "the header holds what the file holds";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Stop Recording");
    const QString text = ui.messages[0].text;
    EXPECT_TRUE(text.startsWith("The disk is full: the recording stopped at " + lengthOf(samples.size() / 2)
                                + " (file " + file.toQString() + ")."))
        << text.toStdString();
    // The take is in the temporary folder: what fills its disk follows.
    EXPECT_TRUE(text.contains("). What fills the disk of the temporary folder ")) << text.toStdString();
    EXPECT_TRUE(text.contains(": recordings ")) << text.toStdString();
}

TEST_F(WaveRecorderDialog, AFullDiskStopsTheTakeAndSaysWhere)
{
    TWaveRecForm filling(nullptr, new FillingWriter(kRate * 4 / 2));  // half a second of stereo
    expectTakeStopsOnAFullDisk(*this, filling, ui);
}

// The same on a real file system that fills up: a small tmpfs holds the
// temporary folder (mounting needs the right to; elsewhere the test above
// stands in for it).
TEST_F(WaveRecorderDialog, AFullTmpfsStopsTheTakeAndSaysWhere)
{
    const std::string mountPoint = ruvo::test::scratchDir("waverec-tmpfs");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=128k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the failing-writer test covers the full disk";
    hfile::setTempDir(mountPoint);
    // A slowed-down copy left there takes part of the room; the box says so.
    ruvo::test::writeFile(hfile::getProcessTempDir().str() + "songsp7.wav", std::string(24 * 1024, 'x'));
    {
        TWaveRecForm real;
        expectTakeStopsOnAFullDisk(*this, real, ui);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(", slowed-down copies 24.0 kB")) << ui.messages[0].text.toStdString();
    hfile::setTempDir(ruvo::test::scratchDir("waverec-temp"));
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

// A disk that stalls while recording: the window goes on (the time counts up
// during the stall), nothing is lost and nothing is said.
TEST_F(WaveRecorderDialog, AStalledDiskHoldsNothingBack)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    StallingWriter* writer = stalls.make();
    TWaveRecForm slow(nullptr, writer);
    const ruvo::test::ConsumerPacedInput pace(slow.recorder().GetCapture());
    WaveRecForm = &slow;
    const int result = runWith([&] {
        QTest::mouseClick(buttonOf(slow, slow.doRecord), Qt::LeftButton);
        spin(20000, [&] { return writer->writes > 2; });
        writer->stall(true);
        spin(20000, [&] { return writer->isWaiting(); });
        const QString stalledAt = slow.TimeL->text();
        const std::uint64_t second = slow.recorder().GetBytesPerSecond();
        spin(20000, [&] { return slow.recorder().GetQueuedBytes() >= second && slow.TimeL->text() != stalledAt; });
        EXPECT_NE(slow.TimeL->text(), stalledAt) << "the window went on during the stall";
        writer->stall(false);
        spin(20000, [&] { return slow.recorder().GetQueuedBytes() < second / 4; });
        QTest::mouseClick(buttonOf(slow, slow.doStop), Qt::LeftButton);
        EXPECT_TRUE(slow.LostL->text().isEmpty());
        QTest::mouseClick(slow.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    EXPECT_TRUE(ui.messages.empty());
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    const std::vector<short> samples = ruvo::test::readSndfile(file.str());
    EXPECT_GT(samples.size(), std::size_t(kRate) * 2);
    EXPECT_TRUE(isOneRunOfTheInput(samples));
}

namespace {

// Opens a stall after a long while, should the window wait for the disk:
// the test then fails instead of hanging.
class StallBreaker
{
public:
    explicit StallBreaker(std::shared_ptr<ruvo::test::StallGate> gate)
        : thread_([this, gate] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!wake_.wait_for(lock, std::chrono::seconds(20), [this] { return over_; }))
                  gate->stall(false);
          })
    {
    }
    ~StallBreaker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread thread_;
};

// Records until the disk stalls with half a second of audio queued, then
// presses Stop (a Stop that waits for the disk is let go after a while).
void stopDuringAStall(TWaveRecForm& form, StallingWriter& writer)
{
    QTest::mouseClick(buttonOf(form, form.doRecord), Qt::LeftButton);
    spin(20000, [&] { return writer.writes > 2; });
    writer.gate->stall(true);
    spin(20000, [&] { return writer.gate->isWaiting(); });
    const std::uint64_t second = form.recorder().GetBytesPerSecond();
    spin(20000, [&] { return form.recorder().GetQueuedBytes() >= second / 2; });
    StallBreaker breaker(writer.gate);
    QTest::mouseClick(buttonOf(form, form.doStop), Qt::LeftButton);
}

}  // namespace

// Stop while the disk stalls: the window does not wait for the disk.
// Nothing more goes into the take; the window says that the take is still
// being written and how much is left, and goes on painting and answering
// (Cancel asks, No keeps the take). Done waits for the disk without holding
// the window, and hands the take over, whole, once it is written.
TEST_F(WaveRecorderDialog, StopDuringAStallLeavesTheWindowResponsive)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    StallingWriter* writer = stalls.make();
    std::shared_ptr<ruvo::test::StallGate> gate = writer->gate;
    TWaveRecForm slow(nullptr, writer);
    const ruvo::test::ConsumerPacedInput pace(slow.recorder().GetCapture());
    WaveRecForm = &slow;
    EventCount painted(slow.WritingL, QEvent::Paint);
    std::uint64_t length = 0;
    const int result = runWith([&] {
        stopDuringAStall(slow, *writer);
        ASSERT_TRUE(gate->isWaiting()) << "Stop waited for the disk";
        EXPECT_EQ(slow.recorder().GetState(), 0);
        length = slow.recorder().GetBytesWritten();
        spin(20000, [&] { return !slow.WritingL->text().isEmpty(); });
        EXPECT_TRUE(slow.WritingL->text().startsWith("Writing to disk: ")) << slow.WritingL->text().toStdString();
        EXPECT_TRUE(slow.WritingL->text().endsWith(" s of audio left")) << slow.WritingL->text().toStdString();
        EXPECT_FALSE(slow.doRecord->isEnabled()) << "the take's file is still open";

        // The window paints and answers meanwhile.
        const int before = painted.count;
        slow.WritingL->update();
        spin(20000, [&] { return painted.count > before; });
        EXPECT_GT(painted.count, before);
        ui.messageAnswers.push_back(QMessageBox::No);
        QTest::mouseClick(slow.CancelBtn, Qt::LeftButton);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.startsWith("Discard the recording? (0:00:0")) << ui.messages[0].text.toStdString();
        EXPECT_TRUE(slow.isVisible()) << "No keeps the take";

        {
            StallBreaker breaker(gate);
            QTest::mouseClick(slow.DoneBtn, Qt::LeftButton);
        }
        ASSERT_TRUE(gate->isWaiting()) << "Done waited for the disk";
        EXPECT_TRUE(slow.isVisible()) << "the take is not written yet";
        EXPECT_FALSE(slow.DoneBtn->isEnabled());
        EXPECT_EQ(slow.recorder().GetBytesWritten(), length) << "nothing more went into the take";
        gate->stall(false);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(ui.messages.size(), 1u);
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    const std::vector<short> samples = ruvo::test::readSndfile(file.str());
    EXPECT_EQ(samples.size() * 2, length);
    EXPECT_TRUE(isOneRunOfTheInput(samples));
}

// A disk that does not come back: after Stop, Cancel also offers Close,
// which closes the window without waiting and keeps the take; the writing
// thread completes it whenever the disk takes it, in the temporary folder
// where the next start finds it.
TEST_F(WaveRecorderDialog, ATakeTheDiskHoldsBackCanBeLeftToIt)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    StallingWriter* writer = stalls.make();
    std::shared_ptr<ruvo::test::StallGate> gate = writer->gate;
    TWaveRecForm slow(nullptr, writer);
    const ruvo::test::ConsumerPacedInput pace(slow.recorder().GetCapture());
    WaveRecForm = &slow;
    std::uint64_t length = 0;
    const int result = runWith([&] {
        stopDuringAStall(slow, *writer);
        length = slow.recorder().GetBytesWritten();
        ui.messageAnswers.push_back(QMessageBox::Close);
        {
            StallBreaker breaker(gate);
            QTest::mouseClick(slow.CancelBtn, Qt::LeftButton);
        }
        ASSERT_TRUE(gate->isWaiting()) << "closing waited for the disk";
        EXPECT_FALSE(slow.isVisible()) << "Close closes the window";
    });
    EXPECT_EQ(result, int(QDialog::Rejected));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Discard the recording? (0:00:0")) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.endsWith("offered at the next start.")) << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Close);
    EXPECT_EQ(ui.messages[0].defaultButton, QMessageBox::No);

    gate->stall(false);
    spin(20000, [&] { return slow.recorder().GetTakesBeingWritten().empty(); });
    std::vector<hfilename> names;
    hfile::getFileListInDir(hfile::getProcessTempDir(), names);
    std::vector<hfilename> takes;
    for (const hfilename& name : names)
        if (hfile::isRecordingName(name))
            takes.push_back(hfilename::fromDirAndName(hfile::getProcessTempDir(), name));
    ASSERT_EQ(takes.size(), 1u) << "the take is kept";
    const std::vector<short> samples = ruvo::test::readSndfile(takes[0].str());
    EXPECT_EQ(samples.size() * 2, length) << "the whole take reached the file";
    EXPECT_TRUE(isOneRunOfTheInput(samples));
    hfile::remove(takes[0]);
}

// A stall longer than the queue: the window shows the lost audio while
// recording, and Stop says how much was lost and where.
TEST_F(WaveRecorderDialog, LostAudioIsShownAndReported)
{
    StallingWriter* writer = stalls.make();
    TWaveRecForm lossy(nullptr, writer, 0.1);
    const ruvo::test::ConsumerPacedInput pace(lossy.recorder().GetCapture());
    WaveRecForm = &lossy;
    const int result = runWith([&] {
        QTest::mouseClick(buttonOf(lossy, lossy.doRecord), Qt::LeftButton);
        spin(20000, [&] { return writer->writes > 2; });
        writer->stall(true);
        spin(20000, [&] { return writer->isWaiting(); });
        spin(20000, [&] { return !lossy.LostL->text().isEmpty(); });
        EXPECT_TRUE(lossy.LostL->text().startsWith("Lost: 0.")) << lossy.LostL->text().toStdString();
        writer->stall(false);
        QTest::mouseClick(buttonOf(lossy, lossy.doStop), Qt::LeftButton);
        QTest::mouseClick(lossy.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Stop Recording");
    EXPECT_TRUE(ui.messages[0].text.startsWith("Audio was lost while recording")) << ui.messages[0].text.toStdString();
}

// The session ends while recording: the take is stopped without a box and
// is complete on disk, where it stays.
TEST_F(WaveRecorderDialog, AnEndingSessionCompletesTheTakeOnDisk)
{
    std::vector<hfilename> names;
    const int result = run([&] {
        record();
        form.completeTakeOnDisk();
        EXPECT_EQ(form.recorder().GetState(), 0);
        EXPECT_TRUE(ui.messages.empty());
        hfile::getFileListInDir(hfile::getProcessTempDir(), names);
        QTest::mouseClick(form.DoneBtn, Qt::LeftButton);
    });
    ASSERT_EQ(result, int(QDialog::Accepted));
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    const std::vector<char> bytes = ruvo::test::readFile(file.str());
    ASSERT_GT(bytes.size(), 46u);
    std::uint32_t data = 0;
    std::memcpy(&data, bytes.data() + 42, 4);
    EXPECT_EQ(data, bytes.size() - 46);
}

// The recorder opened again while the take of its last run is still being
// written (its disk does not come back): the window names that take and
// where it is, and a new take is recorded beside it, into the temporary
// folder although takes go to files the user names; the earlier take is
// completed whenever its disk comes back.
TEST_F(WaveRecorderDialog, ReopenedBesideATakeStillBeingWrittenNamesItAndRecordsANewOne)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    Data::Options.recordToTemporaryFiles = false;
    StallingWriter* writer = stalls.make();
    std::shared_ptr<ruvo::test::StallGate> gate = writer->gate;
    TWaveRecForm slow(nullptr, writer);
    const ruvo::test::ConsumerPacedInput pace(slow.recorder().GetCapture());
    WaveRecForm = &slow;
    const std::string named = ruvo::test::scratchDir("waverec-named") + "stalled.wav";
    ui.fileAnswers.push_back({QString::fromStdString(named)});
    std::uint64_t length = 0;
    runWith([&] {
        stopDuringAStall(slow, *writer);
        length = slow.recorder().GetBytesWritten();
        ui.messageAnswers.push_back(QMessageBox::Close);
        StallBreaker breaker(gate);
        QTest::mouseClick(slow.CancelBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(gate->isWaiting()) << "the disk still holds the first take";
    ui.messages.clear();

    QString earlier;
    bool recordEnabled = false;
    const int result = runWith([&] {
        spin(20000, [&] { return !slow.EarlierL->text().isEmpty(); });
        earlier = slow.EarlierL->text();
        recordEnabled = slow.doRecord->isEnabled();
        QTest::mouseClick(buttonOf(slow, slow.doRecord), Qt::LeftButton);
        const std::uint64_t second = slow.recorder().GetBytesPerSecond();
        spin(20000, [&] { return slow.recorder().GetBytesWritten() >= second / 4; });
        QTest::mouseClick(slow.DoneBtn, Qt::LeftButton);
        spin(20000, [&] { return !slow.isVisible(); });
    });
    EXPECT_TRUE(earlier.startsWith("Still being written to disk: " + QString::fromStdString(named) + " ("))
        << earlier.toStdString();
    EXPECT_TRUE(earlier.contains(" s of audio left)\n")) << earlier.toStdString();
    EXPECT_TRUE(earlier.endsWith("A new take goes to the temporary folder meanwhile.")) << earlier.toStdString();
    EXPECT_TRUE(recordEnabled) << "a new take can be recorded";
    ASSERT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(ui.fileQuestions.size(), 1) << "only the first take asked for a file";
    hfilename file;
    bool temporary = false;
    WaveRecorderModule.getRecordedFile(file, temporary);
    EXPECT_TRUE(temporary);
    EXPECT_EQ(file.getDirectory().str(), hfile::getProcessTempDir().str());
    const std::vector<short> fresh = ruvo::test::readSndfile(file.str());
    EXPECT_GT(fresh.size(), 0u);
    EXPECT_TRUE(isOneRunOfTheInput(fresh));
    EXPECT_TRUE(gate->isWaiting()) << "the earlier take is still held back";

    // Its disk comes back: the earlier take is completed, whole.
    gate->stall(false);
    spin(20000, [&] { return !slow.recorder().HasEarlierTakes(); });
    EXPECT_FALSE(slow.recorder().HasEarlierTakes());
    const std::vector<short> first = ruvo::test::readSndfile(named);
    EXPECT_EQ(first.size() * 2, length);
    EXPECT_TRUE(isOneRunOfTheInput(first));
    EXPECT_TRUE(ui.messages.empty()) << "nothing was lost, nothing is said";
    hfile::remove(file);
}

// A take kept with Close while its disk held it back, that lost audio on the
// way: its loss is told once it is written, whether that happens while the
// question is still open or after the window has closed.
TEST_F(WaveRecorderDialog, AKeptTakesLossIsToldOnceItIsWritten)
{
    for (const bool duringTheQuestion : {true, false}) {
        SCOPED_TRACE(duringTheQuestion ? "written while the question is open" : "written after the window closed");
        StallingWriter* writer = stalls.make();
        std::shared_ptr<ruvo::test::StallGate> gate = writer->gate;
        TWaveRecForm lossy(nullptr, writer, 0.1);
        const ruvo::test::ConsumerPacedInput pace(lossy.recorder().GetCapture());
        WaveRecForm = &lossy;
        ui.messages.clear();
        std::vector<ui::MessageRequest> asked;
        const ui::MessageHandler scripted = ui::setMessageHandler([&](const ui::MessageRequest& request) {
            asked.push_back(request);
            if (request.buttons & QMessageBox::Close) {
                if (duringTheQuestion) {
                    gate->stall(false);
                    lossy.recorder().WaitFinished(std::chrono::seconds(20));
                }
                return int(QMessageBox::Close);
            }
            return int(QMessageBox::Ok);
        });
        runWith([&] {
            QTest::mouseClick(buttonOf(lossy, lossy.doRecord), Qt::LeftButton);
            spin(20000, [&] { return writer->writes > 2; });
            writer->stall(true);
            // The disk holds the take back before its queue overflows: the
            // take is still being written when the window closes.
            spin(20000, [&] { return writer->isWaiting(); });
            spin(20000, [&] { return !lossy.LostL->text().isEmpty(); });
            QTest::mouseClick(buttonOf(lossy, lossy.doStop), Qt::LeftButton);
            StallBreaker breaker(gate);
            QTest::mouseClick(lossy.CancelBtn, Qt::LeftButton);
        });
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(asked[0].buttons & QMessageBox::Close);
        if (!duringTheQuestion) {
            EXPECT_EQ(asked.size(), 1u) << "nothing is told before the take is written";
            gate->stall(false);
        }
        spin(20000, [&] { return asked.size() > 1; });
        ui::setMessageHandler(scripted);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].title, "Stop Recording");
        EXPECT_TRUE(asked[1].text.startsWith("Audio was lost while recording")) << asked[1].text.toStdString();
    }
}

// Quit while a take is still being written: Wait shows what is left and
// ends by itself once the take is written whole; Quit Now in that window
// lets the program end at once.
TEST_F(WaveRecorderDialog, QuitWaitsForATakeStillBeingWrittenOrNot)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waits" : "Quit Now");
        StallingWriter* writer = stalls.make();
        std::shared_ptr<ruvo::test::StallGate> gate = writer->gate;
        TWaveRecForm slow(nullptr, writer);
        const ruvo::test::ConsumerPacedInput pace(slow.recorder().GetCapture());
        WaveRecForm = &slow;
        std::uint64_t length = 0;
        runWith([&] {
            stopDuringAStall(slow, *writer);
            length = slow.recorder().GetBytesWritten();
            ui.messageAnswers.push_back(QMessageBox::Close);
            StallBreaker breaker(gate);
            QTest::mouseClick(slow.CancelBtn, Qt::LeftButton);
        });
        ASSERT_TRUE(gate->isWaiting());
        const hfilename take = slow.recorder().GetTakesBeingWritten().at(0).path;
        ui.messages.clear();
        ui.messageAnswers.push_back(QMessageBox::Yes);
        QString waiting;
        ui.modalScripts.push_back([&](QDialog* dialog) {
            waiting = dialog->findChild<QLabel*>("WaitL")->text();
            if (!wait)
                return int(QDialog::Rejected);  // Quit Now
            gate->stall(false);
            return dialog->exec();
        });
        EXPECT_TRUE(slow.mayQuit(&slow));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.messages[0].text.startsWith("A take is still being written to disk: " + take.toQString() + " ("))
            << ui.messages[0].text.toStdString();
        EXPECT_TRUE(waiting.startsWith("Waiting for the take to be written to disk: ")) << waiting.toStdString();
        if (wait) {
            EXPECT_TRUE(slow.recorder().GetTakesBeingWritten().empty());
            EXPECT_EQ(ruvo::test::readSndfile(take.str()).size() * 2, length) << "the take is whole";
        } else {
            EXPECT_TRUE(gate->isWaiting()) << "Quit Now does not wait";
            gate->stall(false);
        }
        slow.recorder().WaitAllWritten(std::chrono::seconds(20));
        hfile::remove(take);
    }
}
