// SPDX-License-Identifier: GPL-3.0-or-later
// Where dialogs open: over the window the user works in, whole on the
// screen with their frames. Measured on a real X server with a window
// manager that draws title bars (tests/support/under_window_manager.sh, run
// by CTest as dialog_placement_under_openbox, at 120 dpi); elsewhere these
// tests skip.
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include "app/mdifactory.h"
#include "dialogs/optionsform.h"
#include "foundation/dialoghelpers.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/print_qt.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}
QT_END_NAMESPACE

namespace ruvo::test {
namespace {

std::string text(const QRect& r)
{
    std::ostringstream out;
    PrintTo(r, &out);
    return out.str();
}

bool waitUntil(const std::function<bool()>& done)
{
    // Bounded only against a hang: each round waits for the window system.
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A window's frame as the X server has it: the client area's place on the
// screen (xwininfo) grown by the frame the window manager announced
// (_NET_FRAME_EXTENTS, xprop); empty until the window is mapped and framed.
// Read from the server, not from the toolkit, which may hold a frame read
// before the window manager drew one.
QRect serverFrame(QWidget* window)
{
    const QString id = QString::number(window->winId());
    QProcess info;
    info.start("xwininfo", {"-id", id});
    QProcess extents;
    extents.start("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    if (!info.waitForFinished(10000) || !extents.waitForFinished(10000))
        return QRect();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    if (!text.contains("IsViewable"))
        return QRect();
    auto number = [&text](const char* label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(label) + ":\\s*(-?\\d+)").match(text);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const QRegularExpressionMatch frame =
        QRegularExpression("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")
            .match(QString::fromUtf8(extents.readAllStandardOutput()));
    if (!frame.hasMatch() || frame.captured(3).toInt() == 0)
        return QRect();
    const int left = frame.captured(1).toInt(), right = frame.captured(2).toInt();
    const int top = frame.captured(3).toInt(), bottom = frame.captured(4).toInt();
    return QRect(number("Absolute upper-left X") - left, number("Absolute upper-left Y") - top,
                 number("Width") + left + right, number("Height") + top + bottom);
}

// Shown, framed by the window manager and placed: its frame on the server,
// the same twice running.
QRect waitFramed(QWidget* window)
{
    QRect last;
    QRect now;
    waitUntil([&] {
        last = now;
        now = window->isVisible() ? serverFrame(window) : QRect();
        return !now.isEmpty() && now == last;
    });
    return now;
}

class DialogPlacement : public ShellFixture
{
protected:
    void SetUp() override
    {
        // First: the fixture's tear-down puts back what this saves, also
        // after a skip.
        ShellFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || qEnvironmentVariableIsEmpty("RUVO_TEST_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs an X server with a window manager; CTest runs these as "
                            "dialog_placement_under_openbox (tests/support/under_window_manager.sh)";
        gui::dialogs::placeDialogsOverTheirWindows();
    }

    // The main window as the program opens it: small, at the top of the
    // screen.
    void showMainWindow()
    {
        makeMainWindow();
        MainWindow->resize(720, 220);
        MainWindow->move(screen().topLeft());
        MainWindow->show();
        MainWindow->activateWindow();
        ASSERT_FALSE(waitFramed(MainWindow).isEmpty());
        ASSERT_TRUE(waitUntil([] { return MainWindow->isActiveWindow(); }));
    }
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Shows the dialog as its command does, waits for its frame and
    // returns it; the dialog is closed again.
    static QRect frameWhenShown(QDialog* dialog)
    {
        dialog->show();
        const QRect frame = waitFramed(dialog);
        EXPECT_FALSE(frame.isEmpty()) << dialog->objectName().toStdString();
        dialog->reject();
        waitUntil([dialog] { return !dialog->isVisible(); });
        return frame;
    }
    static void expectWholeAndCentredOver(const QRect& frame, QWidget* window)
    {
        const QRect under = serverFrame(window);
        EXPECT_TRUE(screen().contains(frame)) << text(frame) << " on " << text(screen());
        EXPECT_LE(std::abs(frame.center().x() - under.center().x()), 1) << text(frame) << " over " << text(under);
    }
};

TEST_F(DialogPlacement, OptionsOpenWholeOnTheScreenEveryTime)
{
    showMainWindow();
    // Made at start-up as the main window's child.
    auto* options = new TOptionsForm(MainWindow);
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(time);
        const QRect frame = frameWhenShown(options);
        expectWholeAndCentredOver(frame, MainWindow);
        // Taller than the space above the main window's centre: the title
        // bar sits at the top of the screen, not above it.
        EXPECT_EQ(frame.top(), screen().top()) << text(frame);
    }
    delete options;
}

TEST_F(DialogPlacement, DialogsOpenOverTheActiveDocumentWindow)
{
    showMainWindow();
    ASSERT_TRUE(MDIFactory::showWindow(makeMidi("steps.mid"), false));
    ASSERT_EQ(TMainWindow::MDI.getWindows().size(), 1u);
    QWidget* document = *TMainWindow::MDI.getWindows().begin();
    const QSize size = waitFramed(document).size();
    ASSERT_FALSE(size.isEmpty());
    // In the bottom right corner of the screen, and the window in use.
    const QPoint corner(screen().right() + 1 - size.width() - 20, screen().bottom() + 1 - size.height() - 20);
    document->move(corner);
    ASSERT_TRUE(waitUntil([&] {
        const QRect now = serverFrame(document);
        return now.left() > screen().center().x() && now.top() > screen().center().y();
    }));
    ASSERT_FALSE(waitFramed(document).isEmpty());
    document->activateWindow();
    ASSERT_TRUE(waitUntil([document] { return document->isActiveWindow(); }));

    // A dialog of the main window (as every dialog made at start-up is),
    // opened while the document window is the one in use.
    QDialog dialog(MainWindow);
    dialog.setObjectName("Probe");
    dialog.resize(200, 100);
    const QRect frame = frameWhenShown(&dialog);
    expectWholeAndCentredOver(frame, document);
    // (The frame's bottom edge, unknown before the first show, may differ
    // from the document window's by a few pixels.)
    EXPECT_LE(std::abs(frame.center().y() - serverFrame(document).center().y()), 3);

    // One too large for the space around the window stays whole on the
    // screen, pushed in from the right and bottom edges.
    QDialog wide(MainWindow);
    wide.setObjectName("Wide");
    wide.resize(900, 600);
    ASSERT_TRUE(waitUntil([document] {
        document->activateWindow();
        return document->isActiveWindow();
    }));
    const QRect wideFrame = frameWhenShown(&wide);
    EXPECT_TRUE(screen().contains(wideFrame)) << text(wideFrame) << " on " << text(screen());
    EXPECT_EQ(wideFrame.right(), screen().right());
    EXPECT_LE(screen().bottom() - wideFrame.bottom(), 4);
}

// The rule itself, for any window manager's frame.
TEST(DialogPlacementRule, WholeOnTheScreenFrameIncluded)
{
    const QRect screen(0, 0, 1280, 800);
    const QMargins frame(1, 22, 1, 1);
    QWidget over;
    over.setGeometry(100, 0, 720, 220);  // no frame: not shown
    struct Case
    {
        QSize size;
        const QWidget* over;
        QRect expected;
    };
    const Case cases[] = {
        // Centred over the window, pushed down until the title bar shows.
        {{400, 300}, &over, QRect(QPoint(259, 22), QSize(400, 300))},
        // Without a window: the screen's centre.
        {{400, 300}, nullptr, QRect(QPoint(439, 260), QSize(400, 300))},
        // Taller than the screen: the title bar stays on it.
        {{400, 900}, &over, QRect(QPoint(259, 22), QSize(400, 900))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::dialogs::dialogPlacement(c.size, frame, c.over, screen), c.expected)
            << c.size.width() << "x" << c.size.height();
    // Near the right and bottom edges: pushed in, frame included.
    over.setGeometry(1000, 700, 200, 100);
    EXPECT_EQ(gui::dialogs::dialogPlacement({400, 300}, frame, &over, screen),
              QRect(QPoint(1280 - 1 - 400, 800 - 1 - 300), QSize(400, 300)));
}

}  // namespace
}  // namespace ruvo::test
