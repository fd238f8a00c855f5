// SPDX-License-Identifier: GPL-3.0-or-later
// The latency calibration: the offset and statistics rules on tables, then
// the dialog driven through its keys and buttons with a scripted clock, the
// click track ending for real on "Virtual Output" (render thread -> queued
// evaluation) or through a take-over of the MIDI service.
#include "dialogs/latencyform.h"

#include "foundation/systemfolders.h"
#include "model/notes.h"
#include "model/options.h"
#include "model/wavereader.h"
#include "model/wavewriter.h"
#include "tests/support/held_key.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_env.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using ruvo::test::holdKey;
using ruvo::test::ScriptedUi;

TEST(LatencyOffsets, TapsBelongToTheNearestClickFrom450MsOn)
{
    const struct
    {
        std::int64_t position;
        std::optional<int> offset;
    } cases[] = {
        {-5000, std::nullopt}, {-1, std::nullopt}, {0, std::nullopt}, {449, std::nullopt},
        {450, -250},           {700, 0},           {820, 120},        {1149, 449},
        {1150, -250},          {1399, -1},         {14700 + 37, 37},  {4000000000LL, -200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLatencyForm::tapOffset(c.position), c.offset) << c.position;
}

TEST(LatencyStatistics, Table)
{
    std::vector<std::int32_t> eleven(11, 100);
    std::vector<std::int32_t> withOutliers = eleven;
    for (int x : {400, -200, 300, 449, -250})
        withOutliers.push_back(x);
    // Uneven: 11 taps at 200 and 10 at 0 keep 11 at 200 and 5 at 0, a
    // spread of 537.
    std::vector<std::int32_t> uneven;
    for (int i = 0; i < 21; ++i)
        uneven.push_back(i % 2 ? 0 : 200);

    const struct
    {
        const char* name;
        std::vector<std::int32_t> taps;
        bool ok;
        double mean;
        double spread;
    } cases[] = {
        {"15 taps are too few", std::vector<std::int32_t>(15, 120), false, -7, -7},
        {"16 even taps", std::vector<std::int32_t>(16, 120), true, 120, 0},
        {"16 taps use the 11 nearest", withOutliers, true, 100, 0},
        {"early taps fail even when even", std::vector<std::int32_t>(20, -30), false, -30, 0},
        {"zero mean fails", std::vector<std::int32_t>(16, 0), false, 0, 0},
    };
    for (const auto& c : cases) {
        double mean = -7, spread = -7;
        EXPECT_EQ(TLatencyForm::calculateStatistics(c.taps, mean, spread), c.ok) << c.name;
        EXPECT_DOUBLE_EQ(mean, c.mean) << c.name;
        EXPECT_DOUBLE_EQ(spread, c.spread) << c.name;
    }

    // Uneven taps fail with their mean and spread stored.
    double mean = 0, spread = 0;
    EXPECT_FALSE(TLatencyForm::calculateStatistics(uneven, mean, spread));
    EXPECT_GT(mean, 0);
    EXPECT_GE(spread, 169.0);
    EXPECT_NEAR(mean, 137.5, 1e-9);
    EXPECT_NEAR(spread, 8593.75 / 16, 1e-9);
    // Taps 21 ms either side of 100 are all equally far from their mean;
    // whichever five go, the rest is even enough (spread about 40).
    std::vector<std::int32_t> fair;
    for (int i = 0; i < 16; ++i)
        fair.push_back(i % 2 ? 79 : 121);
    EXPECT_TRUE(TLatencyForm::calculateStatistics(fair, mean, spread));
    EXPECT_NEAR(mean, 100, 10.0);
    EXPECT_LT(spread, 169.0);
}

// A mono 16-bit 22050 Hz file of `ms` milliseconds with a click every 700 ms.
hfilename writeClickFile(const std::string& name, int ms)
{
    const hfilename path = ruvo::test::processDir() + name;
    std::vector<std::int16_t> samples(std::size_t(ms) * 22050 / 1000, 0);
    for (std::size_t click = 0; click * 15435 < samples.size(); ++click)
        for (std::size_t i = 0; i < 300 && click * 15435 + i < samples.size(); ++i)
            samples[click * 15435 + i] = 12000;
    TWaveFileWriter writer;
    EXPECT_TRUE(writer.Open(path, 22050, 1, 16));
    writer.Write(samples.data(), static_cast<unsigned long>(samples.size() * 2));
    writer.Close();
    return path;
}

QPushButton* button(QWidget* d, const char* name)
{
    return d->findChild<QPushButton*>(QString::fromLatin1(name));
}

QString latencyText(QWidget* d)
{
    return d->findChild<QLabel*>("LabelLatency")->text();
}

class LatencyFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = Data::Options;
        Data::Options.audioOutputDevice = "Virtual Output";
        form = TLatencyForm::instance();
        form->setPositionSource([this] { return position; });
    }
    void TearDown() override
    {
        delete LatencyForm;
        Data::Options = mSaved;
    }

    // One tap by the key `key` (a letter: text) at `ms` of the track.
    void tapAt(std::int64_t ms, QWidget* target, Qt::Key key = Qt::Key_A)
    {
        position = ms;
        QTest::keyClick(target, key);
    }

    // Runs a calibration; `script` drives the shown dialog.
    bool calibrate(bool wave, int& latency, std::function<void(QDialog*)> script)
    {
        ui.modalScripts.push_back([script](QDialog* d) {
            d->show();
            script(d);
            const int result = d->result();
            d->hide();
            return result;
        });
        return wave ? form->calibrateWaveDevice(latency) : form->calibrateMIDIDevice(latency);
    }

    ScriptedUi ui;
    TLatencyForm* form = nullptr;
    std::int64_t position = 0;

private:
    Data::TOptions mSaved;
};

TEST_F(LatencyFormTest, TapsAgainstTheRealTrackEndGiveTheLatency)
{
    // 3 s of clicks: long enough that all taps are in before the end even
    // on a busy machine, short enough to wait for the player's real end.
    // The taps' times come from the scripted clock.
    form->setClickFile(writeClickFile("short-clicks.wav", 3000));
    int latency = -1;
    const bool ok = calibrate(true, latency, [&](QDialog* d) {
        EXPECT_TRUE(button(d, "StartBtn")->isEnabled());
        EXPECT_FALSE(button(d, "StopBtn")->isEnabled());
        EXPECT_FALSE(button(d, "TapBtn")->isEnabled());
        EXPECT_FALSE(button(d, "ButtonOK")->isEnabled());
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        EXPECT_TRUE(form->isTapping());
        EXPECT_EQ(form->player().GetState(), TWavePlayer::Playing);
        EXPECT_FALSE(button(d, "StartBtn")->isEnabled());
        EXPECT_TRUE(button(d, "StopBtn")->isEnabled());
        EXPECT_EQ(d->focusWidget(), button(d, "TapBtn"));
        // Every kind of tap: keys with text at the dialog and at the focused
        // Tap button (Space and Return included), and mouse presses on it.
        // Eleven taps 120 ms late and five far later, which are dropped.
        for (int k = 1; k <= 16; ++k) {
            const std::int64_t at = 700 * k + (k <= 11 ? 120 : 220);
            if (k % 4 == 0) {
                position = at;
                QTest::mouseClick(button(d, "TapBtn"), Qt::LeftButton);
            } else if (k % 4 == 1) {
                tapAt(at, button(d, "TapBtn"), Qt::Key_Space);
            } else if (k % 4 == 2) {
                tapAt(at, d, Qt::Key_Return);
            } else if (k == 7) {
                // A key held down taps once.
                position = at;
                holdKey(d, Qt::Key_A, Qt::NoModifier, 5);
            } else {
                tapAt(at, d);
            }
        }
        tapAt(300, d);  // before the first click: ignored
        EXPECT_EQ(form->taps().size(), 16u);
        EXPECT_EQ(latencyText(d), "220");
        EXPECT_FALSE(button(d, "ButtonOK")->isEnabled());  // Return did not accept
        EXPECT_TRUE(QTest::qWaitFor([&] { return button(d, "ButtonOK")->isEnabled(); }, 10000));
        EXPECT_EQ(latencyText(d), "120");
        EXPECT_FALSE(form->isTapping());
        EXPECT_TRUE(button(d, "StartBtn")->isEnabled());
        QTest::mouseClick(button(d, "ButtonOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(latency, 120);
    EXPECT_DOUBLE_EQ(form->spread(), 0.0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(form->player().GetState(), TWavePlayer::Closed);  // closed with the dialog
}

TEST_F(LatencyFormTest, StopRunsNoEvaluationAndUnevenTappingIsReported)
{
    form->setClickFile(writeClickFile("short-clicks.wav", 2000));
    int latency = 55;
    const bool ok = calibrate(true, latency, [&](QDialog* d) {
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        tapAt(800, d);
        QTest::mouseClick(button(d, "StopBtn"), Qt::LeftButton);
        EXPECT_TRUE(button(d, "StartBtn")->isEnabled());
        EXPECT_FALSE(button(d, "TapBtn")->isEnabled());
        tapAt(900, d);  // not tapping: nothing counts
        EXPECT_EQ(form->taps().size(), 1u);
        QTest::qWait(2500);  // past the track's end: still no evaluation
        EXPECT_TRUE(ui.messages.empty());

        // Again, with too few taps until the end.
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        EXPECT_TRUE(form->taps().empty());
        EXPECT_EQ(latencyText(d), "0");
        tapAt(760, d);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.messages.empty(); }, 10000));
        EXPECT_FALSE(button(d, "ButtonOK")->isEnabled());
        EXPECT_EQ(d->focusWidget(), button(d, "StartBtn"));
        QTest::mouseClick(button(d, "CloseBtn"), Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(latency, 55);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error calculating latency");
    EXPECT_EQ(ui.messages[0].text, "The tapping was too uneven to determine the latency.\n Please, try once again.");
}

TEST_F(LatencyFormTest, EscapeStopsOrClosesAndTabMovesTheFocusWithoutTapping)
{
    form->setClickFile(writeClickFile("long-clicks.wav", 5000));
    int latency = 0;
    const bool ok = calibrate(true, latency, [&](QDialog* d) {
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        tapAt(1400 + 20, button(d, "TapBtn"), Qt::Key_X);
        // Tab and Backtab (with their text, as X11 sends them) move the
        // focus and are no taps.
        ASSERT_EQ(d->focusWidget(), button(d, "TapBtn"));
        tapAt(2100 + 30, button(d, "TapBtn"), Qt::Key_Tab);
        EXPECT_EQ(d->focusWidget(), button(d, "StopBtn"));
        tapAt(2100 + 40, button(d, "StopBtn"), Qt::Key_Backtab);
        EXPECT_EQ(d->focusWidget(), button(d, "TapBtn"));
        EXPECT_EQ(form->taps(), std::vector<std::int32_t>({20}));
        // Escape as the keyboard sends it (with text) stops, no tap; the
        // dialog stays. A second one closes it.
        for (QWidget* target : {static_cast<QWidget*>(button(d, "TapBtn")), static_cast<QWidget*>(d)}) {
            if (!form->isTapping())
                QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
            tapAt(2100 + 50, target, Qt::Key_Escape);
            EXPECT_FALSE(form->isTapping());
            EXPECT_EQ(form->player().GetState(), TWavePlayer::Stopped);
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(form->taps().size() <= 1u);
        }
        // A held Escape stops, and its repeats do not close the dialog.
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        holdKey(d, Qt::Key_Escape, Qt::NoModifier, 3);
        EXPECT_FALSE(form->isTapping());
        EXPECT_TRUE(d->isVisible());
        QKeyEvent bare(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString());
        QApplication::sendEvent(d, &bare);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LatencyFormTest, ReturnAndSpaceClickTheFocusedButton)
{
    form->setClickFile(writeClickFile("long-clicks.wav", 5000));
    int latency = 0;
    const bool ok = calibrate(true, latency, [&](QDialog* d) {
        button(d, "StartBtn")->setFocus();
        QTest::keyClick(button(d, "StartBtn"), Qt::Key_Return);
        EXPECT_TRUE(form->isTapping());
        EXPECT_TRUE(form->taps().empty());
        button(d, "StopBtn")->setFocus();
        QTest::keyClick(button(d, "StopBtn"), Qt::Key_Space);
        EXPECT_FALSE(form->isTapping());
        EXPECT_TRUE(form->taps().empty());
        button(d, "CloseBtn")->setFocus();
        QTest::keyClick(button(d, "CloseBtn"), Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(ok);
}

TEST_F(LatencyFormTest, MissingTrackIsReportedWithoutShowingTheDialog)
{
    form->setClickFile(ruvo::test::processDir() + "missing.wav");
    int latency = 12;
    EXPECT_FALSE(form->calibrateWaveDevice(latency));
    EXPECT_EQ(latency, 12);
    EXPECT_TRUE(ui.modalRuns.isEmpty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Calibration Error");
    EXPECT_EQ(ui.messages[0].text, "Cannot open tapping.wav. Reinstall the program, please.");
}

TEST_F(LatencyFormTest, MidiClickTrackPlaysOnTheSharedServiceAndATakeOverEndsIt)
{
    int latency = 0;
    const bool ok = calibrate(false, latency, [&](QDialog* d) {
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        EXPECT_EQ(MidiOut.GetOwner(), &form->playCallback());
        EXPECT_EQ(MidiOut.GetPlayer().GetState(), TNotesPlayer::Playing);
        EXPECT_EQ(MidiOut.GetPlayer().GetTickLength(), 21u * 15435u + 1543u);
        for (int k = 1; k <= 18; ++k)
            tapAt(700 * k - 10, d);  // early taps
        PlayCallback other;
        TNotes nothing;
        MidiOut.Play(other, nothing, true, 100, nullptr);
        MidiOut.Stop(other);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.messages.empty(); }, 5000));
        EXPECT_DOUBLE_EQ(form->mean(), -10);  // stored although it failed
        QTest::mouseClick(button(d, "CloseBtn"), Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Error calculating latency");
}

TEST_F(LatencyFormTest, MidiPositionComesFromTheSequencerClock)
{
    form->setPositionSource(nullptr);
    int latency = 0;
    calibrate(false, latency, [&](QDialog* d) {
        QTest::mouseClick(button(d, "StartBtn"), Qt::LeftButton);
        QTest::qWait(600);
        QTest::keyClick(d, Qt::Key_A);
        EXPECT_EQ(form->taps().size(), 1u);  // past 450 ms: counted
        QTest::mouseClick(button(d, "CloseBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(MidiOut.GetOwner(), nullptr);  // closing stopped the service
}

// The shipped click track: clicks at every multiple of 700 ms, silence
// between them, enough for 16 taps after the first 450 ms.
TEST(ClickTrack, ClicksFallOnTheSevenHundredMillisecondGrid)
{
    const hfilename path =
        hfilename::fromDirAndName(SystemFolders::getProgramResourceFolder(), "tapping.wav");
    TWaveReader reader;
    ASSERT_TRUE(reader.Open(path, 22050, 1, 16)) << path.str();
    std::vector<std::int16_t> samples;
    std::int16_t block[4096];
    while (unsigned n = reader.ReadSamples(block, 4096))
        samples.insert(samples.end(), block, block + n);
    std::vector<double> onsetsMs;
    bool inClick = false;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool loud = std::abs(samples[i]) > 1000;
        if (loud && !inClick) {
            onsetsMs.push_back(double(i) * 1000.0 / 22050.0);
            inClick = true;
        }
        quiet = loud ? 0 : quiet + 1;
        if (quiet > 2205)  // 100 ms of quiet ends a click
            inClick = false;
    }
    ASSERT_GE(onsetsMs.size(), 22u);
    for (std::size_t k = 0; k < onsetsMs.size(); ++k)
        EXPECT_NEAR(onsetsMs[k], 700.0 * double(k), 1.0) << k;
}

}  // namespace
