// SPDX-License-Identifier: GPL-3.0-or-later
// Where dialogs open: over the window the user works in, whole on the
// screen with their frames. Measured on a real X server with a window
// manager that draws title bars (tests/support/under_window_manager.sh, run
// by CTest as dialog_placement_under_openbox, at 120 dpi); elsewhere these
// tests skip.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplashScreen>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include "app/childm.h"
#include "app/commandlinefiles.h"
#include "app/childw.h"
#include "app/conversiontask.h"
#include "app/documents.h"
#include "foundation/shellservices.h"
#include "app/mdifactory.h"
#include "app/startup.h"
#include "dialogs/batchconvertform.h"
#include "dialogs/newsform.h"
#include "dialogs/notepropertyform.h"
#include "foundation/uiseams.h"
#include "dialogs/optionsform.h"
#include "dialogs/ruvowizard.h"
#include "dialogs/showfeaturesform.h"
#include "foundation/dialoghelpers.h"
#include "foundation/hfile.h"
#include "model/algdat.h"
#include "model/notes.h"
#include "tests/app/shell_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/print_qt.h"
#include "tests/support/test_util.h"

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

// A window's X property that names another window (_NET_ACTIVE_WINDOW of
// the root window, WM_TRANSIENT_FOR of a dialog); 0 for none.
WId windowProperty(const QStringList& where, const char* property)
{
    QProcess prop;
    prop.start("xprop", where + QStringList{QString::fromLatin1(property)});
    if (!prop.waitForFinished(10000))
        return 0;
    const QRegularExpressionMatch m = QRegularExpression("window id # (0x[0-9a-fA-F]+)")
                                          .match(QString::fromUtf8(prop.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// The window the window manager has made active.
WId activeOnServer()
{
    return windowProperty({"-root"}, "_NET_ACTIVE_WINDOW");
}

// Active for the window manager and for the toolkit.
bool activeEverywhere(QWidget* window)
{
    return window->isActiveWindow() && activeOnServer() == window->winId();
}

// Of `windows`, the one the window manager stacks highest
// (_NET_CLIENT_LIST_STACKING lists the windows from the bottom up); 0 for
// none of them.
WId topmostOf(const QList<WId>& windows)
{
    QProcess prop;
    prop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    if (!prop.waitForFinished(10000))
        return 0;
    WId top = 0;
    const QString text = QString::fromUtf8(prop.readAllStandardOutput());
    QRegularExpressionMatchIterator ids = QRegularExpression("0x[0-9a-fA-F]+").globalMatch(text);
    while (ids.hasNext()) {
        const WId id = ids.next().captured(0).toULongLong(nullptr, 16);
        if (windows.contains(id))
            top = id;
    }
    return top;
}

// Waits until the window manager has handled what the X server had for it
// so far, a focus it gave included (_NET_ACTIVE_WINDOW written): it answers
// a new title of `window` with the window's visible name after the events
// that came before. Twice, since the focus event that the window manager's
// own change of focus makes arrives after the first new title.
bool windowManagerCaughtUp(QWidget* window)
{
    static int round = 0;
    const QString title = window->windowTitle();
    bool seen = true;
    for (int time = 0; time < 2 && seen; ++time) {
        const QString probe = QStringLiteral("probe %1").arg(++round);
        window->setWindowTitle(probe);
        seen = waitUntil([&] {
            QProcess prop;
            prop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_VISIBLE_NAME"});
            return prop.waitForFinished(10000) && QString::fromUtf8(prop.readAllStandardOutput()).contains(probe);
        });
    }
    window->setWindowTitle(title);
    return seen;
}

// Types into the next modal window (the next one `which` accepts) once the
// window manager has made it the active one, as a person waits for a dialog
// before typing; notes the window the dialog was made transient for.
class WhenModalIsActive
{
public:
    explicit WhenModalIsActive(std::function<void(QWidget* focus)> keys,
                               std::function<bool(QWidget* modal)> which = {})
        : mKeys(std::move(keys)), mWhich(std::move(which))
    {
        mTimer.setInterval(20);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { poll(); });
        mTimer.start();
    }
    bool typed = false;
    WId transientFor = 0;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (typed || !modal || !modal->isVisible() || (mWhich && !mWhich(modal)) || !activeEverywhere(modal))
            return;
        typed = true;
        mTimer.stop();
        transientFor = windowProperty({"-id", QString::number(modal->winId())}, "WM_TRANSIENT_FOR");
        QWidget* focus = QApplication::focusWidget();
        mKeys(focus ? focus : modal);
    }

    std::function<void(QWidget*)> mKeys;
    std::function<bool(QWidget*)> mWhich;
    QTimer mTimer;
};

class DialogPlacement : public ShellFixture
{
protected:
    void SetUp() override
    {
        // First: the fixture's tear-down puts back what this saves, also
        // after a skip.
        ShellFixture::SetUp();
        skipUnlessUnderWindowManager("dialog_placement_under_openbox");
        if (IsSkipped())
            return;
        gui::dialogs::placeDialogsOverTheirWindows();
    }

    // The main window as the program opens it: small, at the top of the
    // screen.
    void showMainWindow()
    {
        // Neither the start-up wizard nor the news come up meanwhile.
        Data::Options.startUpWithWizard = false;
        Data::Options.showNews = false;
        makeMainWindow();
        MainWindow->resize(720, 220);
        MainWindow->move(screen().topLeft());
        MainWindow->show();
        MainWindow->activateWindow();
        ASSERT_FALSE(waitFramed(MainWindow).isEmpty());
        ASSERT_TRUE(waitUntil([] { return MainWindow->isActiveWindow(); }));
    }
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The file's document window, shown below the main window, apart from
    // it, and made the window in use (active for the window manager and the
    // toolkit); null when that did not come about.
    static TMDIChild* openInUse(const std::string& path)
    {
        if (!MDIFactory::showWindow(hfilename(path), false) || TMainWindow::MDI.getWindows().size() != 1)
            return nullptr;
        TMDIChild* window = *TMainWindow::MDI.getWindows().begin();
        if (waitFramed(window).isEmpty())
            return nullptr;
        window->move(screen().left() + 40, screen().top() + 330);
        window->activateWindow();
        return waitUntil([window] { return activeEverywhere(window); }) ? window : nullptr;
    }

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

// A dialog opened from a document window belongs to it: the window manager
// keeps it above that window, and when it closes (Escape, OK) that window is
// active again with its focus widget, so that its keys work: Ctrl+S saves
// what Transpose changed. Message boxes, file dialogs and the program's own
// dialogs made at start-up as the main window's children alike.
TEST_F(DialogPlacement, ClosingADialogHandsTheKeysBackToItsWindow)
{
    showMainWindow();
    // The people's own answers, not the scripted ones.
    ui::setMessageHandler({});
    ui::setFileDialogHandler({});
    ui::setModalHandler({});
    NotePropertyForm = new TNotePropertyForm(MainWindow);
    Options = new TOptionsForm(MainWindow);
    auto* document = qobject_cast<TChildM*>(openInUse(makeMidi("steps.mid")));
    ASSERT_NE(document, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->window(), document);
    const std::shared_ptr<TMidData> notes = document->getMidData();
    auto lowestKey = [&notes] {
        int lowest = 256;
        for (const TNote* note : notes->notes->getNoteSet())
            lowest = std::min<int>(lowest, note->key);
        return lowest;
    };
    const int keyBefore = lowestKey();

    auto press = [](Qt::Key key) { return [key](QWidget* focus) { QTest::keyClick(focus, key); }; };
    auto trigger = [](QWidget* window, const char* action) {
        return [window, action] { window->findChild<QAction*>(action)->trigger(); };
    };
    struct Case
    {
        const char* what;
        std::function<void()> open;
        std::function<void(QWidget*)> keys;
    };
    const Case cases[] = {
        {"Transpose, Escape", trigger(document, "doTranspose"), press(Qt::Key_Escape)},
        {"Options, Escape", trigger(MainWindow, "doGeneralOptions"), press(Qt::Key_Escape)},
        {"Options, OK", trigger(MainWindow, "doGeneralOptions"), press(Qt::Key_Return)},
        {"Save As, Escape", trigger(MainWindow, "doSaveAs"), press(Qt::Key_Escape)},
        {"a message box, Escape", [document] { ui::information(document, QString(), "Done."); },
         press(Qt::Key_Escape)},
        // Escape in a message box Options opened, then in Options.
        {"Options, a message box of its own, Escape twice", trigger(MainWindow, "doGeneralOptions"),
         [](QWidget* focus) {
             QWidget* options = focus->window();
             WhenModalIsActive person([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Escape); });
             ui::information(options, QString(), "Done.");
             EXPECT_EQ(person.transientFor, options->winId());
             EXPECT_TRUE(waitUntil([options] { return activeEverywhere(options); }));
             // (Options is closed whatever came of it.)
             QWidget* keys = QApplication::focusWidget();
             QTest::keyClick(keys && keys->window() == options ? keys : options, Qt::Key_Escape);
         }},
        {"Transpose, 2, Return",
         trigger(document, "doTranspose"),
         [](QWidget* focus) {
             QTest::keyClicks(focus, "2");
             QTest::keyClick(focus, Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WhenModalIsActive person(c.keys);
        c.open();
        ASSERT_TRUE(person.typed);
        EXPECT_EQ(person.transientFor, document->winId());
        EXPECT_TRUE(waitUntil([document] { return activeEverywhere(document); }))
            << std::hex << "active " << activeOnServer() << ", document " << document->winId() << ", main window "
            << MainWindow->winId();
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
    EXPECT_EQ(lowestKey(), keyBefore + 2);
    EXPECT_FALSE(notes->saved);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(notes->saved);
    delete NotePropertyForm;
    NotePropertyForm = nullptr;
    delete Options;
    Options = nullptr;
}

// The news, opened over one document window, stays open while the person
// works in another (Transpose there), comes back to the news and closes it
// with Escape: the keys go to the window last in use, not to the one the
// news opened over, and Ctrl+S saves what Transpose changed.
TEST_F(DialogPlacement, ClosingTheNewsHandsTheKeysToTheWindowLastInUse)
{
    showMainWindow();
    ui::setMessageHandler({});
    ui::setFileDialogHandler({});
    ui::setModalHandler({});
    NotePropertyForm = new TNotePropertyForm(MainWindow);
    auto* news = new TNewsForm(MainWindow);
    const std::string pathA = makeMidi("a.mid");
    auto* a = qobject_cast<TChildM*>(openInUse(pathA));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi("b.mid")), false));
    TChildM* b = nullptr;
    for (TMDIChild* window : TMainWindow::MDI.getWindows())
        if (window != a)
            b = qobject_cast<TChildM*>(window);
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(waitFramed(b).isEmpty());
    b->move(screen().left() + 600, screen().top() + 330);
    b->activateWindow();
    ASSERT_TRUE(waitUntil([b] { return activeEverywhere(b); }));

    // The news come up over B.
    news->show();
    ASSERT_FALSE(waitFramed(news).isEmpty());
    EXPECT_EQ(windowProperty({"-id", QString::number(news->winId())}, "WM_TRANSIENT_FOR"), b->winId());

    // The person goes to A and transposes it by 2.
    a->activateWindow();
    ASSERT_TRUE(waitUntil([a] { return activeEverywhere(a); }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->window(), a);
    auto lowestKeyInFile = [&pathA] {
        std::shared_ptr<TMidData> read;
        TMidData::New(hfilename(pathA), read);
        int lowest = 256;
        for (const TNote* note : read->notes->getNoteSet())
            lowest = std::min<int>(lowest, note->key);
        return lowest;
    };
    const int keyBefore = lowestKeyInFile();
    WhenModalIsActive transpose([](QWidget* focus) {
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, "2");
        QTest::keyClick(focus, Qt::Key_Return);
    });
    a->findChild<QAction*>("doTranspose")->trigger();
    ASSERT_TRUE(transpose.typed);
    ASSERT_TRUE(waitUntil([a] { return activeEverywhere(a); }));
    EXPECT_FALSE(a->getMidData()->saved);

    // Back to the news, Escape there.
    news->activateWindow();
    ASSERT_TRUE(waitUntil([news] { return activeEverywhere(news); }));
    press(news, Qt::Key_Escape);
    EXPECT_FALSE(news->isVisible());
    EXPECT_TRUE(waitUntil([a] { return activeEverywhere(a); }))
        << std::hex << "active " << activeOnServer() << ", A " << a->winId() << ", B " << b->winId();
    EXPECT_TRUE(windowManagerCaughtUp(a));
    EXPECT_TRUE(activeEverywhere(a));
    EXPECT_EQ(QApplication::focusWidget(), focus);
    press(MainWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(a->getMidData()->saved);
    EXPECT_EQ(lowestKeyInFile(), keyBefore + 2);
    EXPECT_TRUE(b->getMidData()->saved);
    delete news;
    delete NotePropertyForm;
    NotePropertyForm = nullptr;
}

// The start-up wizard's road: a window-modal dialog over the main window
// whose step makes a MIDI window (the transcription), Finish by Return once
// the dialog has the keys again, and the news arriving as it closes. The
// MIDI window has the keys after the dialog, and again after the news:
// Ctrl+S saves it.
TEST_F(DialogPlacement, AWindowMadeFromADialogHasTheKeysAfterItAndAfterTheNews)
{
    showMainWindow();
    ui::setMessageHandler({});
    ui::setFileDialogHandler({});
    ui::setModalHandler({});
    NotePropertyForm = new TNotePropertyForm(MainWindow);
    auto* news = new TNewsForm(MainWindow);
    const std::string path = makeMidi("made.mid");
    auto* wizard = new QDialog(MainWindow);
    wizard->setWindowModality(Qt::WindowModal);
    auto* finish = new QPushButton(QStringLiteral("Finish"), wizard);
    finish->setDefault(true);
    QObject::connect(finish, &QPushButton::clicked, wizard, &QDialog::accept);

    TChildM* made = nullptr;
    bool finished = false;
    QTimer::singleShot(0, wizard, [&] {
        if (!waitUntil([wizard] { return activeEverywhere(wizard); }))
            return wizard->reject();
        // The step's command makes the window; the person then goes on in
        // the dialog.
        if (!MDIFactory::showWindow(hfilename(path), false) || TMainWindow::MDI.getWindows().size() != 1)
            return wizard->reject();
        made = qobject_cast<TChildM*>(*TMainWindow::MDI.getWindows().begin());
        if (!made || waitFramed(made).isEmpty())
            return wizard->reject();
        made->move(screen().left() + 40, screen().top() + 330);
        wizard->activateWindow();
        if (!waitUntil([wizard] { return activeEverywhere(wizard); }))
            return wizard->reject();
        finished = true;
        press(wizard, Qt::Key_Return);
    });
    EXPECT_EQ(wizard->exec(), QDialog::Accepted);
    ASSERT_TRUE(finished);
    ASSERT_NE(made, nullptr);
    // The news arrive as the dialog closes.
    news->show();
    ASSERT_FALSE(waitFramed(news).isEmpty());
    EXPECT_EQ(windowProperty({"-id", QString::number(news->winId())}, "WM_TRANSIENT_FOR"), made->winId());
    news->activateWindow();
    ASSERT_TRUE(waitUntil([news] { return activeEverywhere(news); }));
    press(news, Qt::Key_Escape);
    EXPECT_FALSE(news->isVisible());
    EXPECT_TRUE(waitUntil([made] { return activeEverywhere(made); }))
        << std::hex << "active " << activeOnServer() << ", MIDI " << made->winId() << ", main "
        << MainWindow->winId();
    EXPECT_TRUE(windowManagerCaughtUp(made));
    made->getMidData()->saved = false;
    press(MainWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(made->getMidData()->saved);
    delete wizard;
    delete news;
    delete NotePropertyForm;
    NotePropertyForm = nullptr;
}

// The start-up wizard as the program runs it (modal to the whole program):
// its file page opens the audio window, its settings page transcribes the
// file for real, which makes the MIDI window and shows the composition
// analysis (closed with Escape). The wizard is in front of both windows
// with the keys on its last page, and Return there finishes it.
TEST_F(DialogPlacement, TheWizardStaysInFrontOfTheWindowItMadeAndReturnFinishesIt)
{
    showMainWindow();
    ui::setMessageHandler({});
    ui::setFileDialogHandler({});
    ui::setModalHandler({});
    Data::AlgorithmSettings = halgdat();
    Data::Options.autoOpenCompositionAnalysis = true;
    ShowFeaturesForm = new TShowFeaturesForm(MainWindow);
    const std::string path = makeWav("song.wav", 3.0);
    TWizardActions& actions = wizardActions();
    actions.showFile = [](const hfilename& file) { return MDIFactory::showWindow(file, false); };
    actions.findAudioWindow = []() -> TMDIChild* { return RUVOState->findWavWindow(); };
    actions.transcribe = [](TMDIChild* window) {
        return TGenUtil::processWaveWindow(qobject_cast<TChildW*>(window));
    };
    std::vector<hfilename> opened;
    actions.openFolder = [&opened](const hfilename& folder) { opened.push_back(folder); };
    WhenModalIsActive person([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Escape); },
                             [](QWidget* modal) { return qobject_cast<TShowFeaturesForm*>(modal) != nullptr; });
    auto* wizard = new TRuvoWizard(MainWindow);
    bool onLastPage = false, inFront = false;
    WId top = 0;
    QPointer<TMDIChild> audio, made;
    QTimer::singleShot(0, wizard, [&] {
        if (!waitUntil([wizard] { return activeEverywhere(wizard); }))
            return wizard->reject();
        wizard->next();
        qobject_cast<TransOpenPage*>(wizard->page(TRuvoWizard::OpenId))->fileEdit->setText(QString::fromStdString(path));
        QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
        audio = RUVOState->findWavWindow();
        QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
        onLastPage = wizard->currentId() == TRuvoWizard::CompleteId;
        for (TMDIChild* window : TMainWindow::MDI.getWindows())
            if (qobject_cast<TChildM*>(window))
                made = window;
        if (!onLastPage || !audio || !made || waitFramed(made).isEmpty())
            return wizard->reject();
        const QList<WId> windows = {wizard->winId(), audio->winId(), made->winId()};
        inFront = waitUntil([wizard] { return activeEverywhere(wizard); }) && windowManagerCaughtUp(wizard) &&
                  activeEverywhere(wizard) && (top = topmostOf(windows)) == wizard->winId();
        press(wizard, Qt::Key_Return);
        if (wizard->isVisible())
            wizard->reject();
    });
    EXPECT_EQ(gui::dialogs::executeAsModal(wizard), QDialog::Accepted) << "Return finishes the wizard";
    EXPECT_TRUE(person.typed) << "the analysis came";
    EXPECT_TRUE(opened.empty()) << opened.front().str();
    EXPECT_TRUE(onLastPage);
    ASSERT_TRUE(audio);
    ASSERT_TRUE(made);
    EXPECT_TRUE(inFront) << std::hex << "topmost " << top << ", active " << activeOnServer() << ", wizard "
                         << wizard->winId() << ", audio " << audio->winId() << ", MIDI " << made->winId();
    delete wizard;
    resetWizardActions();
    delete ShowFeaturesForm;
    ShowFeaturesForm = nullptr;
}

// Record Wave from the audio window in use, Done in the recorder, and Yes
// (Return) to "close the previous Audio file?": the take opens in front and
// active, and the menus act on it: Save, Save As and Close are enabled.
// Six times over, each take replacing the one before.
TEST_F(DialogPlacement, ATakeAfterClosePreviousIsInUseWithItsMenus)
{
    showMainWindow();
    ui::setMessageHandler({});
    ui::setModalHandler({});
    Data::Options.askToClosePreviousWave = true;
    ASSERT_TRUE(hfile::makePath(dir + "temp/"));
    hfile::setTempDir(dir + "temp/");
    ASSERT_NE(openInUse(makeWav("old take.wav", 1.0)), nullptr);
    auto press = [](Qt::Key key) { return [key](QWidget* focus) { QTest::keyClick(focus, key); }; };
    auto menuEnabled = [](const char* name) { return MainWindow->findChild<QAction*>(name)->isEnabled(); };
    for (int time = 1; time <= 6; ++time) {
        SCOPED_TRACE(time);
        const QPointer<TMDIChild> previous = RUVOState->findWavWindow();
        ASSERT_TRUE(previous);
        // The recorder as Record Wave runs it: a modal dialog made as the
        // main window's child, its Done the default button.
        QDialog recorder(MainWindow);
        recorder.setObjectName("Recorder");
        recorder.resize(300, 150);
        auto* done = new QPushButton("Done", &recorder);
        done->setDefault(true);
        QObject::connect(done, &QPushButton::clicked, &recorder, &QDialog::accept);
        WhenModalIsActive doneKey(press(Qt::Key_Return), [&recorder](QWidget* modal) { return modal == &recorder; });
        WhenModalIsActive yes(press(Qt::Key_Return),
                              [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
        ASSERT_EQ(gui::dialogs::executeAsModal(&recorder), int(QDialog::Accepted));
        // What the recorder wrote, handed over as Record Wave does.
        const hfilename recording = hfile::createTemporary("Record", "wav");
        writeToneWav(recording.str(), 1.0);
        std::shared_ptr<TWavData> take;
        TWavData::New(recording, take, true);
        TGenUtil::showRecordedTake(take);
        ASSERT_TRUE(yes.typed);
        TMDIChild* fresh = RUVOState->findWavWindow();
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(fresh, previous.data());
        EXPECT_TRUE(waitUntil([fresh] { return activeEverywhere(fresh); }))
            << std::hex << "active " << activeOnServer() << ", take " << fresh->winId() << ", main window "
            << MainWindow->winId();
        EXPECT_TRUE(windowManagerCaughtUp(fresh));
        settle();
        EXPECT_TRUE(activeEverywhere(fresh));
        EXPECT_EQ(topmostOf({fresh->winId(), MainWindow->winId()}), fresh->winId());
        EXPECT_EQ(TMainWindow::MDI.getActiveWindow(), fresh);
        for (const char* name : {"doSave", "doSaveAs", "doCloseFile"})
            EXPECT_TRUE(menuEnabled(name)) << name;
        // (Closed by the next take without a question of its own.)
        fresh->getData()->saved = true;
    }
}

// A take left by a program that ended, opened from the start-up's offer
// (Return takes Open): its window is in front of the main window and
// active.
TEST_F(DialogPlacement, ATakeOpenedFromTheStartUpOfferIsInFrontAndActive)
{
    showMainWindow();
    ui::setMessageHandler({});
    const std::string temp = dir + "temp/";
    hfile::setTempDir(temp);
    const std::string ended = ruvo::test::endedProcessFolder(temp, "ruvo-999999-1");
    writeToneWav(ended + "Record1.wav", 1.0);
    WhenModalIsActive open([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Return); },
                           [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
    TGenUtil::offerLeftRecordings();
    ASSERT_TRUE(open.typed);
    EXPECT_EQ(open.transientFor, MainWindow->winId());
    TMDIChild* take = RUVOState->findWavWindow();
    ASSERT_NE(take, nullptr);
    EXPECT_TRUE(waitUntil([take] { return activeEverywhere(take); }))
        << std::hex << "active " << activeOnServer() << ", take " << take->winId() << ", main window "
        << MainWindow->winId();
    EXPECT_TRUE(windowManagerCaughtUp(take));
    EXPECT_TRUE(activeEverywhere(take));
    EXPECT_EQ(topmostOf({take->winId(), MainWindow->winId()}), take->winId());
    EXPECT_EQ(TMainWindow::MDI.getActiveWindow(), take);
}

// The person's road to a take a killed program left: the program starts as
// main starts it (splash, main window, start step, event loop), asks about
// the take, and Open (Return) opens it in front of the main window and
// active, its window the one the keys go to. The question comes once the
// splash has gone, over the main window.
TEST_F(DialogPlacement, AtStartUpATakeOpenedFromTheOfferIsInFrontAndActive)
{
    ui::setMessageHandler({});
    gApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    const std::string temp = dir + "temp/";
    const std::string ended = ruvo::test::endedProcessFolder(temp, "ruvo-999999-1");
    writeToneWav(ended + "Record1.wav", 1.0);
    Data::TOptions options;
    options.showNews = false;
    options.startUpWithWizard = false;
    options.tempFolder = temp;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));

    bool splashWhileAsked = true;
    QRect question;
    WhenModalIsActive open(
        [&](QWidget* focus) {
            splashWhileAsked = false;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<QSplashScreen*>(window) && window->isVisible())
                    splashWhileAsked = true;
            question = serverFrame(focus->window());
            QTest::keyClick(focus, Qt::Key_Return);
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
    QPointer<TMDIChild> take;
    bool activeAfter = false, caughtUp = false, stillActive = false, inFront = false, inUse = false;
    WId activeSeen = 0, mainId = 0, takeId = 0;
    QRect main;
    std::function<void()> whenOpen = [&] {
        take = RUVOState ? RUVOState->findWavWindow() : nullptr;
        if (!take) {
            QTimer::singleShot(20, whenOpen);
            return;
        }
        mainId = MainWindow->winId();
        takeId = take->winId();
        main = serverFrame(MainWindow);
        activeAfter = waitUntil([&take] { return take && activeEverywhere(take); });
        caughtUp = take && windowManagerCaughtUp(take);
        settle();
        activeSeen = activeOnServer();
        stillActive = take && activeEverywhere(take);
        inFront = topmostOf({takeId, mainId}) == takeId;
        inUse = take && TMainWindow::MDI.getActiveWindow() == take;
        TMDIChild::noToAll = true;
        MainWindow->findChild<QAction*>("doExit")->trigger();
    };
    QTimer::singleShot(20, whenOpen);
    EXPECT_EQ(startup::run({"ruvo"}), 0);
    ASSERT_TRUE(open.typed);
    EXPECT_FALSE(splashWhileAsked);
    EXPECT_EQ(open.transientFor, mainId);
    EXPECT_LE(std::abs(question.center().x() - main.center().x()), 1) << text(question) << " over " << text(main);
    EXPECT_TRUE(activeAfter) << std::hex << "active " << activeSeen << ", take " << takeId << ", main window "
                             << mainId;
    EXPECT_TRUE(caughtUp);
    EXPECT_TRUE(stillActive) << std::hex << "active " << activeSeen << ", take " << takeId << ", main window "
                             << mainId;
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(inUse);
}

// A file named on the command line: the program starts as main starts it
// (splash, main window where the program puts it, the file opened from the
// event loop), and the audio window opens whole on the screen, its title
// bar and bottom edge included, also where the windows already up leave no
// room of its size (CTest runs this also on screens 1000 and 720 pixels
// high: command_line_window_placement_*).
TEST_F(DialogPlacement, AnAudioWindowOpenedFromTheCommandLineIsWholeOnTheScreen)
{
    const std::string path = makeWav("tone.wav", 3.0);
    Data::TOptions options;
    options.showNews = false;
    options.startUpWithWizard = false;
    ASSERT_TRUE(writeOptionsToSettings(options, "Options"));
    gApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    QRect frame, main;
    bool framed = false;
    std::function<void()> whenOpen = [&] {
        QPointer<TMDIChild> audio = RUVOState ? RUVOState->findWavWindow() : nullptr;
        TCommandLineFiles* files = MainWindow ? MainWindow->commandLineFiles() : nullptr;
        if (!audio || !files || files->isRunning()) {
            QTimer::singleShot(20, whenOpen);
            return;
        }
        // Placed and framed: the same frame on the server twice running,
        // after the toolkit's own events of the opening are through.
        framed = !waitFramed(audio).isEmpty() && windowManagerCaughtUp(audio);
        frame = audio ? waitFramed(audio) : QRect();
        main = serverFrame(MainWindow);
        TMDIChild::noToAll = true;
        MainWindow->findChild<QAction*>("doExit")->trigger();
    };
    QTimer::singleShot(20, whenOpen);
    EXPECT_EQ(startup::run({"ruvo", path}), 0);
    ASSERT_TRUE(framed);
    EXPECT_TRUE(screen().contains(frame)) << text(frame) << " on " << text(screen()) << ", main window "
                                          << text(main);
}

// At the end, each unsaved window's question opens over the window it
// names, whichever window was in use: that window comes to the front, and
// the question is kept above it. N answers No.
TEST_F(DialogPlacement, TheQuestionsAtTheEndOpenOverTheWindowsTheyName)
{
    showMainWindow();
    ui::setMessageHandler({});
    auto* a = openInUse(makeMidi("a.mid"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(MDIFactory::showWindow(hfilename(makeMidi("b.mid")), false));
    TMDIChild* b = nullptr;
    for (TMDIChild* window : TMainWindow::MDI.getWindows())
        if (window != a)
            b = window;
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(waitFramed(b).isEmpty());
    b->move(screen().left() + 600, screen().top() + 330);
    for (TMDIChild* window : {a, b})
        window->getData()->makeUnsaved();
    // The one not asked about first is the one in use.
    TMDIChild* first = *TMainWindow::MDI.getWindows().begin();
    TMDIChild* inUse = first == a ? b : a;
    inUse->activateWindow();
    ASSERT_TRUE(waitUntil([inUse] { return activeEverywhere(inUse); }));

    // (The windows go as they close.)
    struct Asked
    {
        std::string caption;
        WId window;
        std::unique_ptr<WhenModalIsActive> person;
    };
    std::vector<Asked> asked;
    for (TMDIChild* window : {a, b}) {
        const QString text = QStringLiteral("Save %1?").arg(window->caption());
        asked.push_back({window->caption().toStdString(), window->winId(), std::make_unique<WhenModalIsActive>(
                                     [](QWidget* focus) { QTest::keyClick(focus, Qt::Key_N); },
                                     [text](QWidget* modal) {
                                         auto* box = qobject_cast<QMessageBox*>(modal);
                                         return box && box->text() == text;
                                     })});
    }
    EXPECT_TRUE(TMainWindow::MDI.tryCloseAllWindows());
    for (const Asked& question : asked) {
        SCOPED_TRACE(question.caption);
        EXPECT_TRUE(question.person->typed);
        EXPECT_EQ(question.person->transientFor, question.window);
    }
    EXPECT_TRUE(TMainWindow::MDI.getWindows().empty());
}

// File > Batch Convert from the audio window: the batch dialog, the
// progress of the conversion and its summary belong to that window, which
// has its keys again when the summary is closed: Space plays.
TEST_F(DialogPlacement, ABatchAndItsSummaryHandTheKeysBackToTheirWindow)
{
    showMainWindow();
    ui::setMessageHandler({});
    ui::setModalHandler({});
    Data::AlgorithmSettings = halgdat();
    Data::AlgorithmSettings.MIDI_AutoDetermineKey = 0;
    dlgshell::batchProcess = a2mProcess::batchProcess;
    BatchConvertForm = new TBatchConvertForm(MainWindow);
    const std::string wav = makeWav("tune.wav", 1.0);
    const std::string out = dir + "out";
    ASSERT_TRUE(hfile::makePath(hfilename(out + "/")));
    // (Nothing to replace, when the test runs again.)
    hfile::remove(hfilename(out + "/tune.mid"));
    auto* audio = qobject_cast<TChildW*>(openInUse(makeWav("tone.wav", 3.0)));
    ASSERT_NE(audio, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);

    WhenModalIsActive list([&](QWidget*) {
        BatchConvertForm->FilesLBox->addItem(QString::fromStdString(wav));
        BatchConvertForm->OutputDirEdit->setText(QString::fromStdString(out));
        QTest::mouseClick(BatchConvertForm->ConvertBtn, Qt::LeftButton);
    });
    QString summary;
    WhenModalIsActive close(
        [&summary](QWidget* focus) {
            summary = static_cast<QMessageBox*>(focus->window())->text();
            QTest::keyClick(focus, Qt::Key_Return);
        },
        [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; });
    MainWindow->findChild<QAction*>("doBatchConvert")->trigger();
    ASSERT_TRUE(list.typed);
    ASSERT_TRUE(close.typed);
    EXPECT_TRUE(summary.startsWith("Processing complete")) << summary.toStdString();
    EXPECT_TRUE(hfile::exists(hfilename(out + "/tune.mid")));
    EXPECT_EQ(list.transientFor, audio->winId());
    EXPECT_EQ(close.transientFor, audio->winId());
    EXPECT_TRUE(waitUntil([audio] { return activeEverywhere(audio); }))
        << std::hex << "active " << activeOnServer() << ", audio window " << audio->winId() << ", main window "
        << MainWindow->winId();
    EXPECT_EQ(QApplication::focusWidget(), focus);
    press(audio, Qt::Key_Space);
    EXPECT_TRUE(audio->isPlaying());
    audio->Stop();
    delete BatchConvertForm;
    BatchConvertForm = nullptr;
    dlgshell::batchProcess = nullptr;
}

// Transcribe in an audio window near the bottom of the screen: the
// composition analysis that opens at the end is placed at the size its
// contents need (the tuning found shows a panel more than before), whole on
// the screen with its buttons. CTest runs this also on a 1280x720 screen at
// 120 dpi (analysis_placement_on_a_small_screen).
TEST_F(DialogPlacement, TheAnalysisAfterTranscribeOpensWholeOnTheScreen)
{
    showMainWindow();
    ui::setMessageHandler({});
    ui::setModalHandler({});
    Data::AlgorithmSettings = halgdat();
    Data::Options.autoOpenCompositionAnalysis = true;
    ShowFeaturesForm = new TShowFeaturesForm(MainWindow);
    auto* audio = qobject_cast<TChildW*>(openInUse(makeWav("tone.wav", 3.0)));
    ASSERT_NE(audio, nullptr);
    const QRect audioFrame = serverFrame(audio);
    audio->move(audio->x(), audio->y() + screen().bottom() - audioFrame.bottom());
    ASSERT_TRUE(waitUntil([audio] { return serverFrame(audio).bottom() == screen().bottom(); }))
        << text(serverFrame(audio)) << " on " << text(screen());
    audio->activateWindow();
    ASSERT_TRUE(waitUntil([audio] { return activeEverywhere(audio); }));

    QRect frame;
    QRect buttons;
    WhenModalIsActive person(
        [&](QWidget* focus) {
            QWidget* analysis = focus->window();
            frame = waitFramed(analysis);
            for (const char* name : {"OKBtn", "HelpBtn"}) {
                auto* button = analysis->findChild<QPushButton*>(name);
                buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            }
            QTest::keyClick(focus, Qt::Key_Escape);
        },
        [](QWidget* modal) { return qobject_cast<TShowFeaturesForm*>(modal) != nullptr; });
    audio->findChild<QAction*>("doSelectAll")->trigger();
    audio->findChild<QAction*>("doTranscribe")->trigger();
    ASSERT_TRUE(person.typed);
    EXPECT_FALSE(ShowFeaturesForm->isVisible());
    EXPECT_TRUE(screen().contains(frame)) << text(frame) << " on " << text(screen());
    EXPECT_TRUE(frame.contains(buttons)) << text(buttons) << " in " << text(frame);
    EXPECT_TRUE(screen().contains(buttons)) << text(buttons) << " on " << text(screen());
    delete ShowFeaturesForm;
    ShowFeaturesForm = nullptr;
}

// A wait of a moment (a slowed piece behind Play) leaves the activation
// with the audio window: it is active while the wait shows, and Space then
// pauses the slowed playback.
TEST_F(DialogPlacement, ABriefWaitLeavesTheKeysWithTheWindow)
{
    showMainWindow();
    ui::setModalHandler({});
    auto* audio = qobject_cast<TChildW*>(openInUse(makeWav("tone.wav", 3.0)));
    ASSERT_NE(audio, nullptr);

    // Ends when the test has seen the dialog on the screen.
    struct Wait : TLongTask
    {
        std::atomic<bool> release{false};
        void execute() override
        {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } wait;
    wait.title = "Waiting";
    wait.brief = true;
    WId activeWhileShown = 0;
    bool keysWhileShown = false;
    bool looked = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (looked || !progress->isVisible() || serverFrame(progress.get()).isEmpty())
            return;
        looked = true;
        // Shown and framed; the window manager's focus (if it gave one)
        // follows.
        if (windowManagerCaughtUp(progress.get()))
            activeWhileShown = activeOnServer();
        keysWhileShown = audio->isActiveWindow();
        wait.release = true;
    });
    look.start(20);
    TLongOperator::takeOperation(&wait);
    look.stop();
    EXPECT_EQ(activeWhileShown, audio->winId()) << std::hex << "progress window " << progress->winId();
    EXPECT_TRUE(keysWhileShown);
    EXPECT_TRUE(waitUntil([audio] { return activeEverywhere(audio); }));

    // The real slowed Play: Space plays, Space pauses.
    QAction* slowly = audio->findChild<QAction*>("doSetSlowPlayback");
    slowly->trigger();
    ASSERT_TRUE(slowly->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_TRUE(waitUntil([audio] { return activeEverywhere(audio); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(audio->isPaused());
}

// Another program (xmessage) in front with the focus, as a file manager
// has it while files are dragged from it: none of the program's windows
// is active, for the window manager or the toolkit. Ends the program when
// it goes.
class AnotherProgram
{
public:
    AnotherProgram()
    {
        mProcess.start("xmessage", {"Another program"});
        mProcess.waitForStarted();
    }
    ~AnotherProgram()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

    // Until it has the focus, away from every window of `ours`.
    bool hasTheFocus(const QList<WId>& ours)
    {
        return waitUntil([&ours] {
            const WId active = activeOnServer();
            return active && !ours.contains(active) && QGuiApplication::applicationState() != Qt::ApplicationActive
                   && !QApplication::activeWindow();
        });
    }

private:
    QProcess mProcess;
};

// A dialog that closes while the person works in another program (the end
// of a long operation) takes nothing from that program.
TEST_F(DialogPlacement, ADialogClosingBehindAnotherProgramLeavesItActive)
{
    showMainWindow();
    TMDIChild* document = openInUse(makeMidi("steps.mid"));
    ASSERT_NE(document, nullptr);
    QDialog dialog(MainWindow);
    dialog.resize(200, 100);
    dialog.show();
    ASSERT_TRUE(waitUntil([&dialog] { return activeEverywhere(&dialog); }));
    AnotherProgram other;
    ASSERT_TRUE(other.hasTheFocus({dialog.winId(), document->winId(), MainWindow->winId()}));
    const WId elsewhere = activeOnServer();
    dialog.reject();
    EXPECT_TRUE(windowManagerCaughtUp(document));
    EXPECT_EQ(activeOnServer(), elsewhere);
}

// A person who answers each message box as it comes, by a click on its
// button (the next of `answers`, then OK), once the window manager has
// framed it, whichever program has the focus; notes each box's text, the
// window it is kept above (WM_TRANSIENT_FOR) and the frames of both.
class BoxesAnswered
{
public:
    struct Box
    {
        QString text;
        WId over = 0;
        QRect frame;
        QRect overFrame;
    };
    explicit BoxesAnswered(std::vector<QMessageBox::StandardButton> answers) : mAnswers(std::move(answers))
    {
        mTimer.setInterval(20);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { poll(); });
        mTimer.start();
    }
    std::vector<Box> boxes;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || serverFrame(box).isEmpty())
            return;
        // Framed: once the window manager has done what it had for the
        // program before (the window the box is over placed, the box placed
        // again over it), where it stays.
        if (!windowManagerCaughtUp(box))
            return;
        Box seen{box->text(), windowProperty({"-id", QString::number(box->winId())}, "WM_TRANSIENT_FOR"),
                 waitFramed(box), {}};
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->internalWinId() == seen.over)
                seen.overFrame = serverFrame(window);
        boxes.push_back(seen);
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!mAnswers.empty()) {
            answer = mAnswers.front();
            mAnswers.erase(mAnswers.begin());
        }
        QAbstractButton* button = box->button(answer);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->reject();
    }

    std::vector<QMessageBox::StandardButton> mAnswers;
    QTimer mTimer;
};

// Files dragged from a file manager, which keeps the focus, right after a
// click in the audio window: each box of the drop (the question whether to
// close the open audio window, the message of what did not open, a damaged
// file's message) opens over the window dropped on, kept above it by the
// window manager, or over the audio window that took the place of the one
// dropped on.
TEST_F(DialogPlacement, ADropsBoxesOpenOverTheWindowDroppedOnWhileAnotherProgramHasTheFocus)
{
    showMainWindow();
    ui::setMessageHandler({});
    Data::Options.askToClosePreviousWave = true;
    const std::string open = makeWav("open.wav", 1.0);
    const std::string midi = makeMidi("notes.mid");
    const std::string first = makeWav("first.wav", 1.0);
    const std::string second = makeWav("second.wav", 1.0);
    // An Ogg Vorbis file whose second part is damaged.
    const auto vorbis = [this](const std::string& name) {
        const std::string path = dir + name;
        EXPECT_TRUE(writeSndfile(path, synth::noisyToneStereo(22050, 2 * 22050), 22050, 2,
                                 SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        const std::vector<char> bytes = readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string damaged = dir + "damaged.ogg";
    writeFile(damaged, vorbis("a.ogg") + vorbisLinkClaimingRate(vorbis("b.ogg"), 1));
    const QString passedOver = QString::fromStdString("These dropped files were not opened:\n" + second +
                                                      ": passed over: one audio file is opened at a time");
    const QString damage = "The audio file cannot be read beyond 2.00 s: it is damaged there. The audio ends at that "
                           "point.";
    enum Target { Main, Audio, Midi };
    const struct
    {
        const char* what;
        Target target;
        std::vector<std::string> files;
        QMessageBox::StandardButton answer;
        QString then;
    } cases[] = {
        {"two audio files on the main window, No", Main, {first, second}, QMessageBox::No, passedOver},
        {"two audio files on the main window, Yes", Main, {first, second}, QMessageBox::Yes, passedOver},
        {"two audio files on the audio window, Yes", Audio, {first, second}, QMessageBox::Yes, passedOver},
        {"a damaged audio file on a MIDI window, Yes", Midi, {damaged}, QMessageBox::Yes, damage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The audio window and the MIDI window below the main window, apart;
        // the audio window clicked last.
        ASSERT_TRUE(MDIFactory::showWindow(hfilename(open), false));
        ASSERT_TRUE(MDIFactory::showWindow(hfilename(midi), false));
        QWidget* audio = RUVOState->findWavWindow();
        QWidget* notes = RUVOState->findWindow(hfilename(midi).expandAndCanonize());
        ASSERT_TRUE(audio && notes);
        ASSERT_FALSE(waitFramed(audio).isEmpty());
        ASSERT_FALSE(waitFramed(notes).isEmpty());
        audio->move(screen().left() + 20, screen().top() + 330);
        notes->move(screen().left() + 700, screen().top() + 330);
        audio->activateWindow();
        ASSERT_TRUE(waitUntil([audio] { return activeEverywhere(audio); }));
        QWidget* target = c.target == Main ? MainWindow : c.target == Audio ? audio : notes;
        const WId targetId = target->winId();

        AnotherProgram fileManager;
        ASSERT_TRUE(fileManager.hasTheFocus({MainWindow->winId(), audio->winId(), notes->winId()}));
        BoxesAnswered person({c.answer});
        ASSERT_TRUE(dropOn(target, fileUrls(c.files)));
        ASSERT_TRUE(waitUntil([&person] { return person.boxes.size() >= 2; }));
        settle();

        ASSERT_EQ(person.boxes.size(), 2u);
        EXPECT_TRUE(person.boxes[0].text.startsWith("Only one Audio file may be opened at a time."))
            << person.boxes[0].text.toStdString();
        EXPECT_EQ(person.boxes[1].text, c.then);
        // Where the drop's audio file opened in place of the audio window
        // dropped on, the new window.
        TMDIChild* newAudio = RUVOState->findWavWindow();
        ASSERT_NE(newAudio, nullptr);
        const WId after = c.target == Audio && c.answer == QMessageBox::Yes ? newAudio->winId() : targetId;
        const WId expected[] = {targetId, after};
        for (std::size_t i = 0; i < 2; ++i) {
            const BoxesAnswered::Box& box = person.boxes[i];
            SCOPED_TRACE(box.text.toStdString());
            EXPECT_EQ(box.over, expected[i]) << std::hex << "main window " << MainWindow->winId() << ", audio window "
                                             << newAudio->winId() << ", MIDI window " << notes->winId();
            EXPECT_TRUE(box.overFrame.contains(box.frame.center()))
                << text(box.frame) << " over " << text(box.overFrame);
        }

        TMDIChild::noToAll = true;
        MainWindow->MDI.tryCloseAllWindows();
        settle();
        TMDIChild::noToAll = false;
        ASSERT_TRUE(waitUntil([] { return TMainWindow::MDI.getWindows().empty(); }));
    }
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
