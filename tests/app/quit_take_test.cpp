// SPDX-License-Identifier: GPL-3.0-or-later
// Quit while a take is still being written to disk (a disk that stalls):
// the question and its answers, and what the next start says about the take
// that ended short.
#include <cstdio>
#include <functional>
#include <memory>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>

#include "app/mainwindow.h"
#include "devices/devicecatalogue.h"
#include "dialogs/waverecorderform.h"
#include "foundation/hfile.h"
#include "foundation/shellservices.h"
#include "foundation/takenote.h"
#include "foundation/wavesizes.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/stalling_writer.h"
#include "tests/support/test_util.h"

namespace ruvo::test {
namespace {

constexpr int kRate = 44100;

void spin(int ms, const std::function<bool()>& until)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !until())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class QuitWithATake : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        std::vector<short> samples(static_cast<std::size_t>(kRate) * 2 * 20);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(i % 3000);
        ASSERT_TRUE(writeSndfile(dir + "input.wav", samples, kRate, 2));
        input_ = std::make_unique<ScopedEnv>("RUVO_VIRTUAL_INPUT", (dir + "input.wav").c_str());
        audio::devices::initialize();
        Data::Options.audioInputDevice = "Virtual Input";
        WaveRecorderModule.data = TWaveRecorderModule::TData();
        WaveRecorderModule.data.sampleRate = kRate;
        WaveRecorderModule.data.channels = 2;
    }
    void TearDown() override
    {
        stalls.releaseAll();
        WaveRecForm = nullptr;
        ShellFixture::TearDown();
    }

    StallGates stalls;

private:
    std::unique_ptr<ScopedEnv> input_;
    ScopedEnv rates_{"RUVO_VIRTUAL_RATES", "44100,48000"};
    ScopedEnv speed_{"RUVO_VIRTUAL_SPEED", "1"};
};

// Record, the disk stalls with half a second of audio queued, Stop, and
// Close keeps the take (the window closes; the take is being written).
// The sample bytes recorded into it.
std::uint64_t recordAndLeaveToAStalledDisk(TWaveRecForm& form, StallingWriter& writer, ScriptedUi& answers)
{
    std::uint64_t recorded = 0;
    answers.modalScripts.push_back([&](QDialog* dialog) {
        dialog->show();
        form.doRecord->trigger();
        // A second on disk: a take long enough to open.
        spin(20000, [&] { return form.recorder().GetBytesWritten() >= form.recorder().GetBytesPerSecond(); });
        writer.stall(true);
        spin(20000, [&] { return writer.isWaiting(); });
        spin(20000, [&] { return form.recorder().GetQueuedBytes() >= form.recorder().GetBytesPerSecond() / 2; });
        form.doStop->trigger();
        recorded = form.recorder().GetBytesWritten();
        answers.messageAnswers.push_back(QMessageBox::Close);
        form.reject();
        return dialog->result();
    });
    WaveRecorderModule.recordWave();
    return recorded;
}

// Quit asks (Cancel goes back, No quits at once); the take is left as the
// disk has it, and the next start says how much of it is missing when it
// offers it.
TEST_F(QuitWithATake, QuitAsksAndTheNextStartSaysWhatTheTakeLacks)
{
    makeMainWindow();
    hfile::setTempDir(hfilename(dir));
    StallingWriter* writer = stalls.make();
    TWaveRecForm form(nullptr, writer);
    WaveRecForm = &form;
    const std::uint64_t recorded = recordAndLeaveToAStalledDisk(form, *writer, answers);
    ASSERT_TRUE(writer->isWaiting()) << "the disk holds the take back";
    ASSERT_FALSE(form.isVisible());
    const std::vector<TWaveFileRecorder::TUnwritten> unwritten = form.recorder().GetTakesBeingWritten();
    ASSERT_EQ(unwritten.size(), 1u);
    const hfilename take = unwritten[0].path;
    answers.messages.clear();

    answers.messageAnswers = {QMessageBox::Cancel};
    EXPECT_FALSE(MainWindow->close()) << "Cancel goes back to the program";
    ASSERT_EQ(answers.messages.size(), 1u);
    const ui::MessageRequest question = answers.messages[0];
    EXPECT_TRUE(question.text.startsWith("A take is still being written to disk: " + take.toQString() + " ("))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(" s of audio left). If the program ends now")) << question.text.toStdString();
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(question.defaultButton, QMessageBox::Yes);

    // No lets the end go on at once. (Asked of the recorder itself: the
    // program's real end would store this test's options for the tests
    // after it.)
    answers.messages.clear();
    answers.messageAnswers = {QMessageBox::No};
    EXPECT_TRUE(form.mayQuit(MainWindow)) << "No quits at once";
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(writer->isWaiting()) << "nobody waited for the disk";

    // The process ends here with the take as the disk has it: the next start
    // finds it in the folder of an ended process, its note beside it.
    const std::string ended = ruvo::test::endedProcessFolder(dir, "ruvo-999999-1");
    const hfilename left(ended + take.getFullName().str());
    ASSERT_TRUE(QFile::copy(take.toQString(), left.toQString()));
    ASSERT_TRUE(QFile::copy(takenote::pathOf(take).toQString(), takenote::pathOf(left).toQString()));
    const std::int64_t held = wavesizes::heldDataBytes(left);
    ASSERT_GE(held, 0);
    ASSERT_LT(std::uint64_t(held), recorded) << "the end did not reach the disk";
    stalls.releaseAll();
    form.recorder().WaitAllWritten(std::chrono::seconds(20));
    EXPECT_FALSE(hfile::exists(takenote::pathOf(take))) << "a take written whole keeps no note";

    answers.messages.clear();
    answers.messageAnswers = {QMessageBox::Open};
    TGenUtil::offerLeftRecordings();
    ASSERT_GE(answers.messages.size(), 1u);
    const QString offer = answers.messages[0].text;
    const int perSecond = kRate * 4;
    const QString lacks = QString::asprintf("The take %s lacks its last %.2f s of the %.2f s recorded: ",
                                            take.getFullName().c_str(), double(recorded - std::uint64_t(held)) / perSecond,
                                            double(recorded) / perSecond);
    EXPECT_TRUE(offer.contains(lacks)) << offer.toStdString() << "\n" << lacks.toStdString();
    EXPECT_EQ(openDocuments().size(), 1u) << "the take opens";
    EXPECT_FALSE(QDir(QString::fromStdString(ended)).exists()) << "the ended folder goes with its take and note";
    hfile::remove(take);
}

}  // namespace
}  // namespace ruvo::test
