// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/errors.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// What a message box showed, read while it was open.
struct SeenBox {
    // Set only once a box was found; every test asserts it before reading the other fields, which
    // stay at their defaults otherwise.
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QStringList buttons;
    bool onGuiThread = false;
    int width = 0;
};

// Watches for the next modal message box, records it and presses its OK
// button. Lives on the GUI thread; the box runs its own event loop, in
// which the watcher's timer fires.
class BoxCloser {
public:
    // Must be constructed before the call that shows the box: showError blocks inside the box's
    // own event loop, and the already running timer is what fires there.
    BoxCloser()
    {
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No modal message box yet, so polling continues every 5 ms.
            if (!box)
                return;
            // Stopped before anything else so each closer records and clicks exactly one box; a
            // second box would go unanswered.
            mTimer.stop();
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.parent = box->parentWidget();
            for (QAbstractButton* b : box->buttons())
                seen.buttons << b->text();
            // Compares the box's owning thread with the application's thread, which is what the
            // worker test checks.
            seen.onGuiThread = box->thread() == QApplication::instance()->thread();
            seen.width = box->width();
            // Clicking Ok ends the box's exec, so showError returns QMessageBox::Ok to the caller.
            box->button(QMessageBox::Ok)->click();
        });
        mTimer.start();
    }
    SeenBox seen;

private:
    QTimer mTimer;
};

}  // namespace

TEST(ErrorBoxes, ShowErrorWithoutActiveWindow)
{
    // Precondition: with no active window the box is expected to get no parent.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    BoxCloser closer;
    // The non-ASCII bytes are compared through QString::fromUtf8 below, so showError must take the
    // text as UTF-8 to pass.
    const int button = showError("Error opening file", "The file \xE2\x80\x9Cx\xE2\x80\x9D is damaged.");
    ASSERT_TRUE(closer.seen.shown);
    EXPECT_EQ(button, int(QMessageBox::Ok));
    EXPECT_EQ(closer.seen.title, QString("Error opening file"));
    EXPECT_EQ(closer.seen.text, QString::fromUtf8("The file \xE2\x80\x9Cx\xE2\x80\x9D is damaged."));
    EXPECT_EQ(closer.seen.icon, QMessageBox::Critical);
    EXPECT_EQ(closer.seen.parent, nullptr);
    EXPECT_EQ(closer.seen.buttons.size(), 1);
}

// A box with a short text is still as wide as its title needs in a title
// bar (the bold title font, the window's icon and buttons beside it): a
// window manager shortens a wider title ("Error o…ing file").
TEST(ErrorBoxes, ABoxWithAShortTextHasRoomForItsTitle)
{
    for (const char* title : {"Error opening file", "Error in conversion process"}) {
        SCOPED_TRACE(title);
        BoxCloser closer;
        showError(title, "x");
        ASSERT_TRUE(closer.seen.shown);
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        const QFontMetrics metrics(font);
        // The width must cover the bold title's advance plus three line heights for icon and
        // title-bar buttons; for example, an advance of 120 and a height of 16 need at least 168.
        EXPECT_GE(closer.seen.width, metrics.horizontalAdvance(QString(title)) + 3 * metrics.height());
    }
}

TEST(ErrorBoxes, BoxIsParentedToTheActiveWindow)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Offscreen or headless platforms may refuse activation, so the parent check cannot be made
    // there.
    if (QApplication::activeWindow() != &window)
        GTEST_SKIP() << "the platform plugin does not activate windows";
    BoxCloser closer;
    showError("MIDI Window Error", "text");
    ASSERT_TRUE(closer.seen.shown);
    EXPECT_EQ(closer.seen.parent, &window);
}

TEST(ErrorBoxes, TitlesAndTextsOfTheVariants)
{
    struct Case {
        std::function<int()> show;
        const char* title;
        const char* text;
    };
    // Captured by reference in the lambdas below, so it must outlive the cases array.
    const std::runtime_error failure("Missing or incorrect data in saved file.");
    const Case cases[] = {
        {[] { return showError("Only text"); }, "Error", "Only text"},
        {[&] { return showException("Error in conversion process", failure); }, "Error in conversion process",
         "Missing or incorrect data in saved file."},
        {[&] { return showException(failure); }, "Error", "Missing or incorrect data in saved file."},
        {[] { return showUnknownError("Error opening file"); }, "Error opening file", "Unknown Error"},
        // A failure without a text of its own is an unknown error, not an
        // empty box.
        {[] { return showException("Error opening file", std::runtime_error("")); }, "Error opening file",
         "Unknown Error"},
        {[] { return showException(std::runtime_error("")); }, "Error", "Unknown Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh closer for every case, since each one stops after the first box it answers.
        BoxCloser closer;
        EXPECT_EQ(c.show(), int(QMessageBox::Ok));
        ASSERT_TRUE(closer.seen.shown);
        EXPECT_EQ(closer.seen.title, QString(c.title));
        EXPECT_EQ(closer.seen.text, QString(c.text));
        EXPECT_EQ(closer.seen.icon, QMessageBox::Critical);
    }
}

TEST(ErrorBoxes, OopsAndDebugError)
{
    {
        BoxCloser closer;
        showOops();
        ASSERT_TRUE(closer.seen.shown);
        EXPECT_EQ(closer.seen.title, QString("Oops"));
        EXPECT_EQ(closer.seen.text, QString("Oops"));
        EXPECT_EQ(closer.seen.icon, QMessageBox::Information);
        EXPECT_EQ(closer.seen.buttons.size(), 1);
    }
    BoxCloser closer;
    showDebugError("never shown");
    // showDebugError returns at once; running the loop for 40 ms gives the closer about eight
    // polls to catch any box that appears.
    QEventLoop loop;
    QTimer::singleShot(40, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(closer.seen.shown);
}

TEST(ErrorBoxes, CallFromAWorkerShowsTheBoxOnTheGuiThread)
{
    BoxCloser closer;
    QEventLoop loop;
    int button = -1;
    // The worker's showError blocks until the box, shown on the GUI thread, is clicked; button is
    // written before quit is posted, and join after exec makes the read below ordered.
    std::thread worker([&] {
        button = showError("Audio Playback Error", "from a worker");
        // Queued, so quit is delivered inside loop.exec on the GUI thread even if the worker
        // finishes before exec starts.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    ASSERT_TRUE(closer.seen.shown);
    EXPECT_TRUE(closer.seen.onGuiThread);
    EXPECT_EQ(closer.seen.text, QString("from a worker"));
    EXPECT_EQ(button, int(QMessageBox::Ok));
}

namespace {

// Each call appends its text and a '|' so both order and count of forwarded calls show in one
// string.
std::string gReceived;
void receive(const char* text)
{
    gReceived += text;
    gReceived += '|';
}

}  // namespace

TEST(ProgressTexts, HooksForwardOnlyWhenSet)
{
    // Both hooks are saved and put back at the end so later tests see the process-wide hooks
    // unchanged.
    const TInfoHook savedInfo = __sendinfo;
    const TInfoHook savedMsg = __sendmsg;
    __sendinfo = nullptr;
    __sendmsg = nullptr;
    gReceived.clear();
    sendinfo("Computing spectrum");
    sendmsg("ignored");
    // With both hooks null, neither function forwards anything.
    EXPECT_EQ(gReceived, "");

    __sendinfo = receive;
    sendinfo("Computing spectrum");
    EXPECT_EQ(gReceived, "Computing spectrum|");
    // Only __sendinfo is set here; sendmsg uses its own hook and still drops the text.
    sendmsg("still nobody");
    EXPECT_EQ(gReceived, "Computing spectrum|");
    __sendmsg = receive;
    sendmsg("message");
    EXPECT_EQ(gReceived, "Computing spectrum|message|");

    __sendinfo = savedInfo;
    __sendmsg = savedMsg;
}
