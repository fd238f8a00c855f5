// SPDX-License-Identifier: GPL-3.0-or-later
// The audio window: waveform columns, selection by mouse, spin boxes and
// commands, channel modes, playback through the headless output (what it
// writes is compared with the file), slow playback through the real
// slow-down program, the playback listener, and saving under a new name.
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/childw.h"
#include "app/mdifactory.h"
#include "foundation/widgets.h"
#include "model/hwav.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/pipe_targets.h"

using namespace ruvo::test;

namespace {

// Runs the event loop until `done` or `ms` have passed; whether done.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::pair<long long, long long> range(long long begin, long long end)
{
    return {begin, end};
}

// Counts what the window tells it.
struct Listener : IWaveWindowListener
{
    mutable std::vector<bool> calls;
    void WavePlaybackFinished(bool stopped) const override { calls.push_back(stopped); }
};

// Left: a rising ramp with a sine; right: a different sine (stereo case).
std::vector<std::int16_t> testSignal(int frames, int channels)
{
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i) {
        out.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(i * 0.013) + (i % 997) * 7 - 3000)));
        if (channels == 2)
            out.push_back(static_cast<std::int16_t>(std::lround(-9000 * std::sin(i * 0.0071 + 1.0) + (i % 13) * 50)));
    }
    return out;
}

class AudioWindowTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Exact rate: what the headless output writes is the file's frames.
        rates = std::make_unique<ScopedEnv>("RUVO_VIRTUAL_RATES", "22050");
        speed = std::make_unique<ScopedEnv>("RUVO_VIRTUAL_SPEED", "4");
    }

    std::string writeSignal(const std::string& name, int frames, int channels)
    {
        const std::string path = dir + name;
        synth::writeWav16(path, testSignal(frames, channels), synth::kRate, channels);
        return path;
    }

    TChildW* open(const std::string& path)
    {
        std::shared_ptr<TWavData> document;
        TWavData::New(path, document, false);
        TChildW* window = TChildW::New(document);
        window->resize(800, 400);
        settle();
        return window;
    }

    static QAction* action(TChildW* w, const char* name) { return w->findChild<QAction*>(name); }
    static TPaintableWidget* paintBox(TChildW* w) { return w->findChild<TPaintableWidget*>("PaintBoxPanel"); }
    static QDoubleSpinBox* spin(TChildW* w, const char* name) { return w->findChild<QDoubleSpinBox*>(name); }
    static QWidget* button(TChildW* w, const char* actionName)
    {
        return w->findChild<QToolBar*>("toolbar")->widgetForAction(action(w, actionName));
    }
    static std::pair<long long, long long> selection(TChildW* w)
    {
        return {w->getWavData()->selectionBegin, w->getWavData()->selectionEnd};
    }
    static int sampleAt(TChildW* w, int x)
    {
        return static_cast<int>(static_cast<double>(w->getWavData()->sampleCount) * x / paintBox(w)->width());
    }
    static int xOf(TChildW* w, long long sample)
    {
        return static_cast<int>(static_cast<double>(paintBox(w)->width()) * sample / w->getWavData()->sampleCount);
    }
    static void drag(TChildW* w, int from, int to)
    {
        QWidget* box = paintBox(w);
        const int y = box->height() / 2;
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
        // Moves with the button held (QTest's own moves carry no button).
        for (int x : {(from + to) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &move);
        }
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
    }
    // Text typed over the box's number, then Return, as a person does in
    // the active window.
    static void typeInto(QDoubleSpinBox* box, const QString& text)
    {
        ASSERT_TRUE(waitUntilActive(box->window()));
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    static void typeInto(QDoubleSpinBox* box, double value) { typeInto(box, QString::number(value, 'f', 3)); }

    std::unique_ptr<ScopedEnv> rates, speed;
};

// The columns: the largest and smallest sample of a block read at each
// column's start, + 32768, for a mono and a stereo file, a file under 10000
// samples (blocks of one sample) and one over 100 s (blocks of 441).
TEST_F(AudioWindowTest, WaveformColumnsAreTheBlocksExtremes)
{
    struct Case
    {
        const char* name;
        int frames, channels, block;
    } cases[] = {{"mono.wav", 44100, 1, 8}, {"stereo.wav", 30000, 2, 6}, {"short.wav", 5000, 1, 1},
                 {"long.wav", 22050 * 101, 1, 441}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> data = testSignal(c.frames, c.channels);
        synth::writeWav16(dir + c.name, data, synth::kRate, c.channels);
        TChildW* w = open(dir + c.name);
        ASSERT_TRUE(w->hasWaveform());
        for (int channel = 0; channel < c.channels; ++channel) {
            const std::vector<int> maxima = w->columnMaxima(channel), minima = w->columnMinima(channel);
            ASSERT_EQ(maxima.size(), 5000u);
            for (int j = 0; j < 5000; ++j) {
                const int start = static_cast<int>(static_cast<double>(c.frames) * j / 5000);
                int high = -32768, low = 32767;
                for (int i = start; i < start + c.block; ++i) {
                    const int v = i < c.frames ? data[static_cast<std::size_t>(i) * c.channels + channel] : 0;
                    high = std::max(high, v);
                    low = std::min(low, v);
                }
                ASSERT_EQ(maxima[j], high + 32768) << "column " << j;
                ASSERT_EQ(minima[j], low + 32768) << "column " << j;
            }
        }
        EXPECT_EQ(w->columnMaxima(1).empty(), c.channels == 1);
        // The cache reads the sum again once the columns are made.
        if (c.channels == 2) {
            EXPECT_EQ(w->getWavData()->samples->stereoMode, hwav::chSum);
        }
        w->close();
        settle();
    }
}

// Fewer than 4000 samples do not open; 4000 do. An MP3 opens with its
// waveform.
TEST_F(AudioWindowTest, OpensFrom4000SamplesAndOpensMp3)
{
    writeSignal("3999.wav", 3999, 1);
    std::shared_ptr<TWavData> tooShort;
    TWavData::New(dir + "3999.wav", tooShort, false);
    EXPECT_EQ(errorOf<std::runtime_error>([&] { TChildW::New(tooShort); }), "Audio file is too short");
    EXPECT_EQ(tooShort->window, nullptr);
    EXPECT_TRUE(registry.documents().empty());

    writeSignal("4000.wav", 4000, 1);
    TChildW* w = open(dir + "4000.wav");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->caption().toStdString(), dir + "4000.wav");
    w->close();
    settle();

    const std::vector<std::int16_t> data = testSignal(22050, 1);
    ASSERT_TRUE(writeMp3WithLame(dir + "music.mp3", std::vector<short>(data.begin(), data.end()), 22050, 1));
    TChildW* mp3 = open(dir + "music.mp3");
    EXPECT_TRUE(mp3->hasWaveform());
    // The decoder may add the encoder's padding.
    EXPECT_GE(mp3->getWavData()->sampleCount, 22050);
    EXPECT_LT(mp3->getWavData()->sampleCount, 22050 + 2400);
    const std::vector<int> maxima = mp3->columnMaxima(0);
    EXPECT_GT(*std::max_element(maxima.begin(), maxima.end()), 32768 + 10000);
}

// The window shows a file as long as it is, whatever its header claims: a
// variable-rate MP3 without a Xing header whose first second is loud and the
// rest quiet (its length guessed from the first frame is a fraction of it),
// and a FLAC claiming a third of what it holds, open whole.
TEST_F(AudioWindowTest, OpensCompressedFilesAsLongAsTheyAre)
{
    const int frames = 10 * 22050;
    std::vector<short> loudFirst;
    for (const std::int16_t v : testSignal(frames, 1))
        loudFirst.push_back(static_cast<short>(loudFirst.size() < 22050 ? v : v / 40));
    ASSERT_TRUE(writeMp3WithLame(dir + "vbr.mp3", loudFirst, 22050, 1, "-V 2 -t"));
    ASSERT_TRUE(writeSndfile(dir + "short-claim.flac", loudFirst, 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(setFlacTotalSamples(dir + "short-claim.flac", frames / 3));
    struct Case { const char* name; int slack; };
    for (const Case& c : {Case{"vbr.mp3", 2400}, Case{"short-claim.flac", 0}}) {
        SCOPED_TRACE(c.name);
        TChildW* w = open(dir + c.name);
        const std::shared_ptr<TWavData> shown = w->getWavData();
        EXPECT_GE(shown->sampleCount, frames);
        EXPECT_LE(shown->sampleCount, frames + c.slack);
        EXPECT_EQ(shown->selectionEnd, shown->sampleCount - 1);
        // The last second is there, not silence.
        std::vector<int> end;
        shown->samples->makeBlock(end, frames - 22050, 22050);
        EXPECT_GT(*std::max_element(end.begin(), end.end()), 100);
        w->close();
        settle();
    }
}

// Mono hides the channel actions, their separator and the L/R labels;
// stereo shows them and each action makes the cache read its channel.
TEST_F(AudioWindowTest, ChannelModes)
{
    TChildW* mono = open(writeSignal("mono.wav", 8000, 1));
    for (const char* name : {"doChannelLeft", "doChannelRight", "doChannelSum", "doChannelDiff"})
        EXPECT_FALSE(action(mono, name)->isVisible()) << name;
    EXPECT_FALSE(mono->findChild<QLabel*>("LabelL")->isVisible());
    EXPECT_FALSE(mono->findChild<QLabel*>("LabelR")->isVisible());
    EXPECT_EQ(mono->getChannelMode(), TChildW::smSum);
    mono->close();
    settle();

    TChildW* w = open(writeSignal("stereo.wav", 8000, 2));
    EXPECT_TRUE(w->findChild<QLabel*>("LabelL")->isVisible());
    EXPECT_TRUE(action(w, "doChannelSum")->isChecked());
    const std::vector<std::int16_t> data = testSignal(8000, 2);
    const int left = data[2 * 1234], right = data[2 * 1234 + 1];
    struct Case
    {
        const char* action;
        TChildW::TStereoMode mode;
        int sample;
    } cases[] = {{"doChannelLeft", TChildW::smLeft, left},
                 {"doChannelRight", TChildW::smRight, right},
                 {"doChannelDiff", TChildW::smDifference, (left - right) / 2},
                 {"doChannelSum", TChildW::smSum, (left + right) / 2}};
    for (const Case& c : cases) {
        QTest::mouseClick(button(w, c.action), Qt::LeftButton);
        EXPECT_EQ(w->getChannelMode(), c.mode) << c.action;
        EXPECT_EQ(w->getWavData()->samples->getSample(1234), c.sample) << c.action;
        int checked = 0;
        for (const char* name : {"doChannelLeft", "doChannelRight", "doChannelSum", "doChannelDiff"})
            checked += action(w, name)->isChecked();
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(action(w, c.action)->isChecked());
    }
}

// Mouse selection: a drag of 220 samples or less changes nothing, 221 and
// more select exactly the samples under the mouse; a drag past the right
// edge ends at the file's end; a press on the begin edge moves that edge
// with the end as anchor, and crossing the end swaps them.
TEST_F(AudioWindowTest, SelectionByMouse)
{
    TChildW* w = open(writeSignal("tone.wav", 88200, 1));
    const long long length = 88200;
    EXPECT_EQ(selection(w), std::make_pair(0LL, length - 1));
    const int width = paintBox(w)->width();
    ASSERT_GT(width, 300);

    // The widest drag that stays within 220 samples, and one pixel more.
    const int from = 100;
    int to = from + 1;
    while (sampleAt(w, to + 1) - sampleAt(w, from) <= 220)
        ++to;
    drag(w, from, to);
    EXPECT_EQ(selection(w), std::make_pair(0LL, length - 1)) << "a click";
    drag(w, from, to + 1);
    EXPECT_EQ(selection(w), range(sampleAt(w, from), sampleAt(w, to + 1)));
    EXPECT_NEAR(spin(w, "BegPosSpin")->value(), std::floor(sampleAt(w, from) / 22.05 + 0.5) / 1000, 1e-9);

    // Right to left, past the edge.
    drag(w, 300, width + 40);
    EXPECT_EQ(selection(w), range(sampleAt(w, 300), length));
    drag(w, 250, -30);
    EXPECT_EQ(selection(w), range(0, sampleAt(w, 250)));

    // The begin edge, grabbed 2 pixels off, dragged beyond the end.
    drag(w, 100, 200);
    const long long oldEnd = selection(w).second;
    drag(w, xOf(w, selection(w).first) + 2, 260);
    EXPECT_EQ(selection(w), range(oldEnd, sampleAt(w, 260)));
    // The end edge, grabbed 2 pixels off, moved left.
    const long long begin = selection(w).first;
    drag(w, xOf(w, selection(w).second) - 2, 230);
    EXPECT_EQ(selection(w), range(begin, sampleAt(w, 230)));
}

// Spin boxes: 200 ms after the typing the selection follows them; an end
// equal to the begin gets the 10 ms minimum; an end beyond the duration
// comes back to the duration; a begin in the last 10 ms is not corrected.
// (An end typed before the begin swaps with it:
// AnEndBeforeTheBeginSwapsWithIt.) Space in a spin box plays.
TEST_F(AudioWindowTest, SelectionBySpinBoxesAndCommands)
{
    TChildW* w = open(writeSignal("tone.wav", 66150, 1));  // 3 s
    QDoubleSpinBox* begin = spin(w, "BegPosSpin");
    QDoubleSpinBox* end = spin(w, "EndPosSpin");
    EXPECT_EQ(begin->maximum(), 1003.0);
    auto* length = w->findChild<QToolButton*>("LengthLabel");

    typeInto(end, 2.0);
    typeInto(begin, 1.5);
    ASSERT_TRUE(waitFor([&] { return selection(w) == std::make_pair(33075LL, 44100LL); }, 2000));
    EXPECT_EQ(length->text(), "0.500 s");

    typeInto(end, 1.5);
    ASSERT_TRUE(waitFor([&] { return selection(w) == std::make_pair(33075LL, 33295LL); }, 2000));
    EXPECT_EQ(end->value(), 1.51) << "the end box shows the minimum";
    EXPECT_EQ(length->text(), "0.010 s");

    typeInto(end, 900.0);
    ASSERT_TRUE(waitFor([&] { return selection(w).second == 66150; }, 2000));
    EXPECT_EQ(end->value(), 3.0);
    typeInto(begin, 2.995);
    ASSERT_TRUE(waitFor([&] { return selection(w).first == static_cast<long long>(2.99 * 22050); }, 2000));
    EXPECT_EQ(begin->value(), 2.995) << "not corrected";

    // Commands: From Start keeps the end, To End keeps the begin, Select All
    // by the length button and by Ctrl+A.
    drag(w, 200, 400);
    const auto dragged = selection(w);
    QTest::mouseClick(button(w, "doSelectFromStart"), Qt::LeftButton);
    EXPECT_EQ(selection(w), std::make_pair(0LL, dragged.second));
    drag(w, 200, 400);
    QTest::mouseClick(button(w, "doSelectToEnd"), Qt::LeftButton);
    EXPECT_EQ(selection(w), std::make_pair(dragged.first, 66150LL));
    drag(w, 200, 400);
    QTest::mouseClick(length, Qt::LeftButton);
    EXPECT_EQ(selection(w), std::make_pair(0LL, 66150LL));
    EXPECT_EQ(length->text(), "3.000 s");
    EXPECT_EQ(begin->value(), 0.0);
    EXPECT_EQ(end->value(), 3.0);
    drag(w, 200, 400);
    QTest::keyClick(paintBox(w), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(w), std::make_pair(0LL, 66150LL));

    // Space in a spin box plays and does not reach the box.
    typeInto(begin, 1.0);
    const double before = begin->value();
    QTest::keyClick(begin, Qt::Key_Space);
    EXPECT_TRUE(w->isPlaying());
    EXPECT_EQ(begin->value(), before);
    QTest::keyClick(end, Qt::Key_Space);
    EXPECT_TRUE(w->isPaused());
}

// Typed into the begin box, then Tab and Space, as a person does: the focus
// is on the length button between the time boxes, and Space plays what was
// typed (it neither selects all nor waits for the typing to settle).
TEST_F(AudioWindowTest, TabThenSpacePlaysTheTypedSelection)
{
    TChildW* w = open(writeSignal("tone.wav", 66150, 1));  // 3 s
    w->activateWindow();
    ASSERT_TRUE(waitFor([w] { return w->isActiveWindow(); }));
    QDoubleSpinBox* begin = spin(w, "BegPosSpin");
    begin->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), "1.5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->findChild<QToolButton*>("LengthLabel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w->isPlaying());
    EXPECT_EQ(selection(w), std::make_pair(33075LL, 66150LL));
    EXPECT_EQ(w->getPlayer().GetSelectionBeginMs(), 1500u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w->isPaused());
    EXPECT_EQ(selection(w), std::make_pair(33075LL, 66150LL));
}

// Times typed as a person does (a click into the box, keys, Return), with
// either decimal mark, in English and in German: the mark is a decimal mark
// in both languages, and the boxes show the times with the language's own.
TEST_F(AudioWindowTest, TimesTypedWithEitherMarkInEitherLanguage)
{
    const std::string path = writeSignal("tone.wav", 66150, 1);  // 3 s
    struct Case
    {
        QLocale::Language language;
        const char* begin;
        const char* end;
        std::pair<long long, long long> selected;
        const char* beginShown;
        const char* endShown;
    } cases[] = {
        {QLocale::English, "1.5", "2.25", range(33075, 49612), "1.500", "2.250"},
        {QLocale::English, "1,5", "2,25", range(33075, 49612), "1.500", "2.250"},
        {QLocale::German, "1,5", "2,25", range(33075, 49612), "1,500", "2,250"},
        {QLocale::German, "1.5", "2.25", range(33075, 49612), "1,500", "2,250"},
        {QLocale::German, "0,5", "2", range(11025, 44100), "0,500", "2,000"},
        {QLocale::English, ".25", "2.", range(5512, 44100), "0.250", "2.000"},
    };
    const QLocale saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.begin) + " " + c.end + (c.language == QLocale::German ? " de" : " en"));
        QLocale::setDefault(QLocale(c.language, c.language == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
        TChildW* w = open(path);
        QLocale::setDefault(saved);
        w->activateWindow();
        ASSERT_TRUE(waitFor([w] { return w->isActiveWindow(); }));
        for (const auto& [box, typed] : {std::make_pair(spin(w, "BegPosSpin"), c.begin), std::make_pair(spin(w, "EndPosSpin"), c.end)}) {
            QTest::mouseClick(box->findChild<QLineEdit*>(), Qt::LeftButton, {}, QPoint(box->findChild<QLineEdit*>()->width() / 2, 5));
            QTest::keyClicks(box, typed);
            QTest::keyClick(box, Qt::Key_Return);
        }
        EXPECT_TRUE(waitFor([&] { return selection(w) == c.selected; }, 2000));
        EXPECT_EQ(selection(w), c.selected);
        EXPECT_EQ(spin(w, "BegPosSpin")->text(), c.beginShown);
        EXPECT_EQ(spin(w, "EndPosSpin")->text(), c.endShown);
        EXPECT_TRUE(answers.messages.empty());
        delete w;
    }
}

// An end typed before the begin, or a begin after the end: the two swap at
// once, and the times stay as typed (no 10 ms are added to either); Play
// takes them at once.
TEST_F(AudioWindowTest, AnEndBeforeTheBeginSwapsWithIt)
{
    TChildW* w = open(writeSignal("tone.wav", 66150, 1));  // 3 s
    QDoubleSpinBox* begin = spin(w, "BegPosSpin");
    QDoubleSpinBox* end = spin(w, "EndPosSpin");
    typeInto(begin, 2.0);
    typeInto(end, 1.0);
    EXPECT_EQ(begin->value(), 1.0);
    EXPECT_EQ(end->value(), 2.0);
    ASSERT_TRUE(waitFor([&] { return selection(w) == range(22050, 44100); }, 2000));
    typeInto(begin, 2.5);
    EXPECT_EQ(begin->value(), 2.0) << "a begin after the end swaps with it at once";
    EXPECT_EQ(end->value(), 2.5);
    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    EXPECT_EQ(selection(w), range(44100, 55125));
    EXPECT_EQ(w->getPlayer().GetSelectionBeginMs(), 2000u);
}

// Text that is no time is refused with a word, at Return and by Play; the
// selection stays and nothing plays.
TEST_F(AudioWindowTest, TextThatIsNoTimeIsRefused)
{
    TChildW* w = open(writeSignal("tone.wav", 66150, 1));  // 3 s
    QDoubleSpinBox* end = spin(w, "EndPosSpin");
    typeInto(end, 2.0);
    ASSERT_TRUE(waitFor([&] { return selection(w).second == 44100; }, 2000));
    typeInto(end, "1,2,5");
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, "Enter a time in seconds, such as 2.5.");
    EXPECT_EQ(end->text(), "1,2,5");
    EXPECT_EQ(end->findChild<QLineEdit*>()->selectedText(), "1,2,5");
    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    EXPECT_EQ(answers.messages.size(), 2u);
    EXPECT_FALSE(w->isPlaying());
    EXPECT_EQ(selection(w).second, 44100);
}

// The time boxes hold the longest time they show, in the window's language
// and font (German, a larger font).
TEST_F(AudioWindowTest, TimeBoxesHoldTheirLongestTime)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TChildW* w = open(writeSignal("tone.wav", 66150, 1));  // 3 s
    QLocale::setDefault(saved);
    QFont font = w->font();
    font.setPixelSize(17);
    w->setFont(font);
    w->show();
    settle();
    for (const char* name : {"BegPosSpin", "EndPosSpin"}) {
        QDoubleSpinBox* box = spin(w, name);
        QLocale shown = box->locale();
        shown.setNumberOptions(QLocale::OmitGroupSeparator);
        // The longest time shown for long is the file's length: a time typed
        // beyond it is put back.
        const QString text = shown.toString(3.0, 'f', box->decimals());
        EXPECT_EQ(text, "3,000");
        EXPECT_GE(box->findChild<QLineEdit*>()->width(), box->findChild<QLineEdit*>()->fontMetrics().horizontalAdvance(text) + 4) << name;
    }
}

// The length beside the time boxes is written as they write their numbers:
// with the desktop's decimal separator (a comma in German).
TEST_F(AudioWindowTest, LengthUsesTheDecimalSeparatorOfTheTimeBoxes)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TChildW* w = open(writeSignal("tone.wav", 66150, 1));  // 3 s
    QLocale::setDefault(saved);
    auto* length = w->findChild<QToolButton*>("LengthLabel");
    EXPECT_EQ(spin(w, "EndPosSpin")->text(), "3,000");
    EXPECT_EQ(length->text(), "3,000 s");
}

// Play Selection with the buttons: the headless output receives exactly the
// selection's frames; the end closes the player and the buttons return.
TEST_F(AudioWindowTest, PlaysTheSelectionThroughTheOutput)
{
    const std::vector<std::int16_t> data = testSignal(66150, 1);
    synth::writeWav16(dir + "tone.wav", data, synth::kRate, 1);
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    TChildW* w = open(dir + "tone.wav");
    drag(w, 200, 400);
    const auto [begin, end] = selection(w);

    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    EXPECT_TRUE(w->isPlaying());
    EXPECT_FALSE(action(w, "doPlay")->isEnabled());
    EXPECT_TRUE(action(w, "doPlayAll")->isEnabled());
    EXPECT_TRUE(action(w, "doPause")->isEnabled());
    EXPECT_TRUE(action(w, "doStop")->isEnabled());
    EXPECT_FALSE(action(w, "doSetSlowPlayback")->isEnabled());
    EXPECT_EQ(w->getPlayer().GetSelectionBeginMs(), static_cast<unsigned>(begin * 1000 / 22050));
    EXPECT_EQ(w->getPlayer().GetSelectionEndMs(), static_cast<unsigned>(end * 1000 / 22050));
    ASSERT_TRUE(waitFor([&] { return w->getPlayer().GetState() == TWavePlayer::Closed; }));
    EXPECT_TRUE(action(w, "doPlay")->isEnabled());
    EXPECT_FALSE(action(w, "doStop")->isEnabled());

    int channels = 0;
    const std::vector<short> played = readSndfile(dir + "out.wav", nullptr, &channels);
    ASSERT_EQ(channels, 2);
    // Silence may come before the first block and after the last one.
    const long long firstFrame = begin * 1000 / 22050 * 22050 / 1000;
    const long long frames = end * 1000 / 22050 * 22050 / 1000 - firstFrame;
    std::size_t at = 0;
    while (at < played.size() / 2 && played[2 * at] == 0 && data[firstFrame] != 0)
        ++at;
    ASSERT_GE(played.size() / 2, at + frames);
    for (long long i = 0; i < frames; ++i)
        ASSERT_EQ(played[2 * (at + i)], data[firstFrame + i]) << "frame " << i;
    for (std::size_t i = at + frames; i < played.size() / 2; ++i)
        ASSERT_EQ(played[2 * i], 0) << "nothing after the selection";
}

// The listener is told exactly once: true for Stop, a new request and the
// window going away while playing or paused; false for the end.
TEST_F(AudioWindowTest, ListenerIsToldOnce)
{
    TChildW* w = open(writeSignal("tone.wav", 22050, 1));
    Listener first, second, ended, paused, playing;

    w->preparePlayback(0, 4410, false, &first);
    EXPECT_TRUE(w->isPaused());
    w->preparePlayback(0, 4410, false, &second);
    EXPECT_EQ(first.calls, std::vector<bool>{true});
    QTest::mouseClick(button(w, "doStop"), Qt::LeftButton);
    EXPECT_EQ(second.calls, std::vector<bool>{true});

    w->preparePlayback(2000, 6410, false, &ended);
    w->resumePlayback();
    EXPECT_TRUE(w->isPlaying());
    ASSERT_TRUE(waitFor([&] { return !ended.calls.empty(); }));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(ended.calls, std::vector<bool>{false});
    EXPECT_FALSE(w->isPlaying());

    w->preparePlayback(0, -1, false, &paused);
    delete w;
    EXPECT_EQ(paused.calls, std::vector<bool>{true});

    w = open(dir + "tone.wav");
    w->preparePlayback(0, -1, false, &playing);
    w->resumePlayback();
    delete w;
    EXPECT_EQ(playing.calls, std::vector<bool>{true});
    settle();
    EXPECT_EQ(playing.calls.size(), 1u);
    EXPECT_EQ(first.calls.size() + second.calls.size() + ended.calls.size(), 3u);
}

// Play All, Pause, Play All: playback starts again at the beginning. A click
// while playing moves the position there.
TEST_F(AudioWindowTest, PlayAllPauseAndClick)
{
    ScopedEnv slowSpeed("RUVO_VIRTUAL_SPEED", "1");
    TChildW* w = open(writeSignal("tone.wav", 22050 * 20, 1));
    QTest::mouseClick(button(w, "doPlayAll"), Qt::LeftButton);
    EXPECT_FALSE(action(w, "doPlayAll")->isEnabled());
    EXPECT_TRUE(action(w, "doPlay")->isEnabled());
    // The cursor follows at the display's pace, not on every pass of the
    // event loop.
    const QTimer* cursor = w->findChild<QTimer*>("cursorTimer");
    ASSERT_TRUE(cursor);
    EXPECT_TRUE(cursor->isActive());
    EXPECT_NEAR(cursor->interval(), 1000.0 / w->screen()->refreshRate(), 1.0);
    EXPECT_GE(cursor->interval(), 4);
    ASSERT_TRUE(waitFor([&] { return w->getPlayingPosition() > 11025; }));
    QTest::mouseClick(button(w, "doPause"), Qt::LeftButton);
    EXPECT_TRUE(w->isPaused());
    EXPECT_FALSE(cursor->isActive());
    EXPECT_FALSE(action(w, "doPause")->isEnabled());
    EXPECT_TRUE(action(w, "doStop")->isEnabled());
    QTest::mouseClick(button(w, "doPlayAll"), Qt::LeftButton);
    EXPECT_TRUE(w->isPlaying());
    EXPECT_LT(w->getPlayingPosition(), 11025);

    const int x = paintBox(w)->width() / 2;
    QTest::mouseClick(paintBox(w), Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
    EXPECT_GE(w->getPlayingPosition(), sampleAt(w, x) - 50);
    EXPECT_EQ(selection(w), std::make_pair(0LL, 22050LL * 20 - 1)) << "a click selects nothing";
    QTest::keyClick(paintBox(w), Qt::Key_Space);
    EXPECT_TRUE(w->isPaused());
}

// Slow playback with the default 50 % from the whole slowed copy, made by
// the real slow-down program: the player's range is the selection scaled by
// 2, the
// positions reported are those of the recording, and a selection of one
// second plays for two.
TEST_F(AudioWindowTest, SlowPlayback)
{
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    TChildW* w = open(writeSignal("tone.wav", 22050 * 3, 1));
    ASSERT_EQ(Data::Options.slowAudioSpeed, 50);
    w->getWavData()->selectionBegin = 11025;
    w->getWavData()->selectionEnd = 11025 + 22050;
    QTest::mouseClick(button(w, "doSetSlowPlayback"), Qt::LeftButton);
    EXPECT_TRUE(w->isSlow());

    // The whole slowed copy is there (made when asked for now).
    ASSERT_TRUE(w->getWavData()->createSlowAudio(50));
    w->preparePlayback(11025, 11025 + 22050, true, nullptr);
    ASSERT_TRUE(w->isPaused()) << (answers.messages.empty() ? "" : answers.messages[0].text.toStdString());
    EXPECT_EQ(w->getSlowedPercentage(), 50);
    EXPECT_EQ(w->getPlayer().GetSelectionBeginMs(), (11025 * 100 / 50) * 1000 / 22050u);
    EXPECT_EQ(w->getPlayer().GetSelectionEndMs(), ((11025 + 22050) * 1000 / 22050) * 100 / 50u);
    EXPECT_NEAR(w->getPlayingPosition(), 11025, 12);
    const hfilename slowCopy = w->getWavData()->slowFile;
    EXPECT_TRUE(hfile::exists(slowCopy));

    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    EXPECT_TRUE(w->isPlaying());
    EXPECT_FALSE(action(w, "doSetSlowPlayback")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return w->getPlayer().GetState() == TWavePlayer::Closed; }));
    EXPECT_EQ(w->getWavData()->slowFile, slowCopy) << "the copy is reused";

    // Two seconds of sound (and some silence around it).
    const std::vector<short> played = readSndfile(dir + "out.wav");
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < played.size() / 2; ++i)
        if (std::abs(played[2 * i]) > 200) {
            if (!first)
                first = i;
            last = i;
        }
    EXPECT_NEAR(static_cast<double>(last - first), 44100.0, 1500.0);

    // A request at normal speed switches slow playback off.
    w->preparePlayback(0, -1, false, nullptr);
    EXPECT_FALSE(w->isSlow());
    EXPECT_FALSE(action(w, "doSetSlowPlayback")->isChecked());
}

// Slow playback of a long recording whose whole slowed copy is still being
// made: the selection (typed into the spin boxes) is slowed on its own and
// plays at once, the whole copy going on behind it. What sounds is the
// selection's tone, at its pitch, twice as long. A selection longer than one
// piece plays on through the next pieces to its end; a click past the piece
// that plays goes on from there.
TEST_F(AudioWindowTest, SlowPlaybackOfALongRecordingStartsBeforeTheWholeCopy)
{
    // Ten minutes of 220 Hz, with 660 Hz from 300 s to 301 s.
    constexpr int kRate = 22050;
    std::vector<std::int16_t> data(static_cast<std::size_t>(kRate) * 600);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double hz = i >= 300u * kRate && i < 301u * kRate ? 660.0 : 220.0;
        data[i] = static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz * i / kRate)));
    }
    synth::writeWav16(dir + "long.wav", data, kRate, 1);
    data.clear();
    ScopedEnv output("RUVO_VIRTUAL_OUTPUT", (dir + "out.wav").c_str());
    Data::Options.createSlowAudioImmediately = true;
    TChildW* w = open(dir + "long.wav");
    w->show();
    ASSERT_TRUE(w->getWavData()->slowAudioPending());
    typeInto(spin(w, "EndPosSpin"), 301.0);
    typeInto(spin(w, "BegPosSpin"), 300.0);
    ASSERT_TRUE(waitFor([&] { return selection(w) == range(300LL * kRate, 301LL * kRate); }, 2000));
    QTest::mouseClick(button(w, "doSetSlowPlayback"), Qt::LeftButton);

    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    ASSERT_TRUE(w->isPlaying()) << (answers.messages.empty() ? "" : answers.messages[0].text.toStdString());
    EXPECT_TRUE(w->isSlow());
    EXPECT_EQ(w->getSlowedPercentage(), 50);
    EXPECT_TRUE(w->getWavData()->slowAudioPending()) << "the whole copy was not waited for";
    EXPECT_GE(w->getPlayingPosition(), 300LL * kRate - 25);
    EXPECT_LE(w->getPlayingPosition(), 301LL * kRate);
    ASSERT_TRUE(waitFor([&] { return w->getPlayer().GetState() == TWavePlayer::Closed; }));

    // About two seconds of sound, at 660 Hz (zero crossings of its middle).
    const std::vector<short> played = readSndfile(dir + "out.wav");
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < played.size() / 2; ++i)
        if (std::abs(played[2 * i]) > 1000) {
            if (!first)
                first = i;
            last = i;
        }
    EXPECT_NEAR(static_cast<double>(last - first), 2.0 * kRate, 0.1 * kRate);
    const std::size_t from = first + (last - first) / 5, to = last - (last - first) / 5;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        crossings += (played[2 * (i - 1)] < 0) != (played[2 * i] < 0);
    EXPECT_NEAR(crossings / 2.0 / (static_cast<double>(to - from) / kRate), 660.0, 20.0);

    // Nine seconds: more than one piece; playback goes on to the end.
    typeInto(spin(w, "EndPosSpin"), 309.0);
    ASSERT_TRUE(waitFor([&] { return selection(w) == range(300LL * kRate, 309LL * kRate); }, 2000));
    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    ASSERT_TRUE(w->isPlaying());
    long long furthest = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            if (w->isPlaying())
                furthest = std::max(furthest, w->getPlayingPosition());
            return furthest > 308LL * kRate || (w->getPlayer().GetState() == TWavePlayer::Closed && !w->isPlaying());
        },
        60000));
    EXPECT_GT(furthest, 308LL * kRate) << "played on past the first piece";
    EXPECT_TRUE(w->isSlow());
    ASSERT_TRUE(waitFor([&] { return w->getPlayer().GetState() == TWavePlayer::Closed; }, 60000));

    // A click past the piece that plays goes on slowly from there.
    QTest::mouseClick(button(w, "doPlay"), Qt::LeftButton);
    ASSERT_TRUE(w->isPlaying());
    const int x = xOf(w, 307LL * kRate);
    QTest::mouseClick(paintBox(w), Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
    EXPECT_TRUE(w->isPlaying());
    EXPECT_TRUE(w->isSlow());
    EXPECT_GE(w->getPlayingPosition(), sampleAt(w, x) - 50);
    EXPECT_LT(w->getPlayingPosition(), 309LL * kRate);
    EXPECT_EQ(selection(w), range(300LL * kRate, 309LL * kRate)) << "a click selects nothing";
    QTest::mouseClick(button(w, "doStop"), Qt::LeftButton);
    EXPECT_TRUE(answers.messages.empty()) << answers.messages[0].text.toStdString();
}

// Save As: an MP3 saved as WAV reopens on the written file with the same
// selection; the written file holds the samples; a target another window
// shows is refused and the window keeps its document.
TEST_F(AudioWindowTest, SavesUnderANewName)
{
    const std::vector<std::int16_t> data = testSignal(22050, 1);
    ASSERT_TRUE(writeMp3WithLame(dir + "music.mp3", std::vector<short>(data.begin(), data.end()), 22050, 1));
    TChildW* w = open(dir + "music.mp3");
    w->getWavData()->selectionBegin = 1000;
    w->getWavData()->selectionEnd = 9000;
    const std::shared_ptr<TWavData> before = w->getWavData();
    const std::vector<int> maximaBefore = w->columnMaxima(0);

    answers.fileAnswers.push_back({QString::fromStdString(dir + "music.wav")});
    EXPECT_TRUE(w->saveAsWindow());
    EXPECT_TRUE(answers.messages.empty());
    const std::shared_ptr<TWavData> after = w->getWavData();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->filePath.str(), dir + "music.wav");
    EXPECT_EQ(after->selectionBegin, 1000);
    EXPECT_EQ(after->selectionEnd, 9000);
    EXPECT_EQ(w->caption().toStdString(), dir + "music.wav");
    EXPECT_EQ(w->columnMaxima(0), maximaBefore);
    int rate = 0, channels = 0;
    const std::vector<short> written = readSndfile(dir + "music.wav", &rate, &channels);
    EXPECT_EQ(rate, 22050);
    ASSERT_EQ(static_cast<long long>(written.size()), after->sampleCount);
    for (int i = 0; i < 22050; i += 97)
        ASSERT_EQ(written[i], before->samples->getSample(i)) << i;

    // A file shown by another window.
    const std::string other = makeMidi("other.mid");
    MDIFactory::showWindow(hfilename(other), false);
    // Chosen with "All Files", so that the name stays as it is.
    const ui::FileDialogHandler scripted = ui::setFileDialogHandler([&other](TFileDialog& dialog) {
        dialog.mSelectedFile = QString::fromStdString(other);
        dialog.mSelectedFilter = dialog.nameFilters().value(1);
        return true;
    });
    EXPECT_FALSE(w->saveAsWindow());
    ui::setFileDialogHandler(scripted);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, "Error writing WAVE file");
    EXPECT_EQ(answers.messages[0].text, "Some other window is associated with this file. Please close it first.");
    EXPECT_EQ(w->getWavData(), after);
    EXPECT_EQ(w->caption().toStdString(), dir + "music.wav");
}

// Save As to what is not a file: a named pipe that a program reads gets the
// WAV file, a pipe that nobody reads gives a message after a short wait, a
// character device takes the file; each stays what it was, and the window
// goes on showing its own file, unsaved as it was.
TEST_F(AudioWindowTest, SavesIntoPipesAndDevicesWithoutReplacingThem)
{
    const std::vector<std::int16_t> data = testSignal(22050, 1);
    ASSERT_TRUE(writeMp3WithLame(dir + "music.mp3", std::vector<short>(data.begin(), data.end()), 22050, 1));
    TChildW* w = open(dir + "music.mp3");
    const std::shared_ptr<TWavData> shown = w->getWavData();
    const QString caption = w->caption();
    const auto unchanged = [&] {
        EXPECT_EQ(w->getWavData(), shown);
        EXPECT_EQ(w->caption(), caption);
    };
    {
        DrainedPipe reader(dir + "piped.wav");
        ASSERT_TRUE(reader.ready());
        answers.fileAnswers.push_back({QString::fromStdString(dir + "piped.wav")});
        EXPECT_TRUE(w->saveAsWindow());
        ASSERT_EQ(fileKind(dir + "piped.wav"), static_cast<mode_t>(S_IFIFO));
        writeFile(dir + "got.wav", reader.bytes());
    }
    EXPECT_TRUE(answers.messages.empty());
    unchanged();
    int rate = 0;
    const std::vector<short> got = readSndfile(dir + "got.wav", &rate);
    EXPECT_EQ(rate, 22050);
    ASSERT_EQ(static_cast<long long>(got.size()), shown->sampleCount);
    for (int i = 0; i < 22050; i += 97)
        ASSERT_EQ(got[i], shown->samples->getSample(i)) << i;

    const std::string unread = dir + "unread.wav";
    ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
    answers.fileAnswers.push_back({QString::fromStdString(unread)});
    EXPECT_FALSE(w->saveAsWindow());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, "Error writing WAVE file");
    EXPECT_EQ(answers.messages[0].text,
              QString::fromStdString("Cannot save " + unread + ": No program reads from this named pipe."));
    EXPECT_EQ(fileKind(unread), static_cast<mode_t>(S_IFIFO));
    unchanged();

    if (!makeNullDevice(dir + "null.wav"))
        GTEST_SKIP() << "only root makes a device";
    answers.fileAnswers.push_back({QString::fromStdString(dir + "null.wav")});
    EXPECT_TRUE(w->saveAsWindow());
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(fileKind(dir + "null.wav"), static_cast<mode_t>(S_IFCHR));
    unchanged();
}

// "music.mp3" typed in the WAV save of the window that shows music.mp3 is a
// new WAV file "music.mp3.wav", not the MP3 marked as saved.
TEST_F(AudioWindowTest, ANameWithAnotherExtensionGetsTheFiltersOwn)
{
    const std::vector<std::int16_t> data = testSignal(22050, 1);
    ASSERT_TRUE(writeMp3WithLame(dir + "music.mp3", std::vector<short>(data.begin(), data.end()), 22050, 1));
    const std::string mp3 = readText(dir + "music.mp3");
    TChildW* w = open(dir + "music.mp3");
    answers.fileAnswers.push_back({QString::fromStdString(dir + "music.mp3")});
    EXPECT_TRUE(w->saveAsWindow());
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(w->getWavData()->filePath.str(), dir + "music.mp3.wav");
    int rate = 0;
    EXPECT_GE(readSndfile(dir + "music.mp3.wav", &rate).size(), 22050u) << "a WAV file";
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(readText(dir + "music.mp3"), mp3);
}

// Cancelling the waveform preparation opens the window without a waveform;
// selecting still works.
TEST_F(AudioWindowTest, CancelledPreparationOpensWithoutWaveform)
{
    const std::string path = writeSignal("tone.wav", 44100, 1);
    std::atomic<bool> clicked{false};
    auto check = ProgressMeter::GlobalContext.cancelCheck;
    ProgressMeter::GlobalContext.cancelCheck = [&] {
        while (!clicked)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        check();
    };
    // The progress dialog runs through the modal seam: it is cancelled
    // there while the work waits at its first check.
    answers.modalScripts.push_back([&](QDialog* dialog) {
        // The dialog names the file it prepares.
        EXPECT_EQ(dialog->windowTitle(), "Preparing Display...");
        auto* description = dialog->findChild<QLabel*>("LDescription");
        EXPECT_TRUE(description && description->text() == "tone.wav");
        // What Cancel does (the seam does not show the dialog, and a hidden
        // dialog ignores its button's close).
        dialog->reject();
        clicked = true;
        return int(QDialog::Rejected);
    });
    TChildW* w = open(path);
    ProgressMeter::GlobalContext.cancelCheck = check;
    ASSERT_TRUE(clicked);
    EXPECT_EQ(answers.modalRuns, QStringList{"TiLongOperationForm"});
    EXPECT_FALSE(w->hasWaveform());
    EXPECT_TRUE(w->isVisible());
    drag(w, 100, 300);
    EXPECT_EQ(selection(w), range(sampleAt(w, 100), sampleAt(w, 300)));
}

// Drawing ends for any width: a box wider than the column count, and one
// of no width.
TEST_F(AudioWindowTest, DrawsAtAnyWidth)
{
    TChildW* w = open(writeSignal("stereo.wav", 30000, 2));
    w->setMinimumSize(0, 0);
    w->resize(6200, 400);
    settle();
    ASSERT_GT(paintBox(w)->width(), 5000);
    // No selection over the columns, so that they show in their own colour.
    w->getWavData()->selectionBegin = w->getWavData()->selectionEnd = 0;
    QImage wide(paintBox(w)->size(), QImage::Format_ARGB32);
    paintBox(w)->render(&wide);
    // Columns drawn in the upper band's colour across the whole width.
    int drawn = 0;
    for (int x = 0; x < wide.width(); ++x)
        for (int y = 0; y < wide.height() / 2; ++y)
            if (wide.pixelColor(x, y) == QColor(0x92, 0xA3, 0xE9)) {
                ++drawn;
                break;
            }
    EXPECT_GT(drawn, 4000);

    // A strip repainted alone (what the moving cursor asks for) looks as
    // it does in the whole, at a width that groups several columns into one.
    w->resize(777, 400);
    settle();
    QImage whole(paintBox(w)->size(), QImage::Format_ARGB32);
    whole.fill(Qt::black);
    paintBox(w)->render(&whole);
    for (const int left : {0, 101, 333, paintBox(w)->width() - 9}) {
        const QRect strip(left, 0, 9, paintBox(w)->height());
        QImage part(paintBox(w)->size(), QImage::Format_ARGB32);
        part.fill(Qt::black);
        paintBox(w)->render(&part, QPoint(), QRegion(strip));
        EXPECT_EQ(part.copy(QRect(QPoint(0, 0), strip.size())), whole.copy(strip)) << "strip at " << left;
    }

    paintBox(w)->setFixedWidth(0);
    settle();
    QImage none(QSize(1, 10), QImage::Format_ARGB32);
    paintBox(w)->render(&none);
    paintBox(w)->setMinimumWidth(0);
}

}  // namespace
