// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/server_keys.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPoint>
#include <QWindow>

#include <chrono>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
// Xlib after Qt: its macros (KeyPress, None, Bool...) would rename Qt's.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef KeyPress
#undef KeyRelease
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef FocusIn
#undef FocusOut

namespace ruvo::test {

namespace {

// Against a hang only: nothing arrives at all.
constexpr qint64 kHangMs = 120000;

// One round of the program's events, or a moment's wait when there were none.
void handleEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// Watches what the program takes of one key code: the key events Qt
// delivers (an application event filter, put before the program's own at
// each press, so that it sees the events as Qt made them), and the X
// events as they come from the server (a native filter), where the marks
// that follow a release arrive.
class ServerKeyboard::Impl : public QObject, public QAbstractNativeEventFilter
{
public:
    Impl(int delayMs, int intervalMs)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            XCloseDisplay(display);
            display = nullptr;
            return;
        }
        XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &savedDelay, &savedInterval);
        XKeyboardState state{};
        XGetKeyboardControl(display, &state);
        savedRepeat = state.global_auto_repeat;
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, unsigned(delayMs), unsigned(intervalMs));
        XAutoRepeatOn(display);
        markAtom = XInternAtom(display, "RUVO_TEST_KEYS_TAKEN", 0);
        XSync(display, 0);
        // Never shown: the program's own window that the marks go to.
        markWindow.create();
        qApp->installEventFilter(this);
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~Impl() override
    {
        if (!display)
            return;
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
        letGo();
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, savedDelay, savedInterval);
        if (savedRepeat == AutoRepeatModeOff)
            XAutoRepeatOff(display);
        XSync(display, 0);
        XCloseDisplay(display);
    }

    unsigned keyCode(const char* name) const { return XKeysymToKeycode(display, XStringToKeysym(name)); }

    void fake(unsigned code, bool down, unsigned long delayMs = 0)
    {
        XTestFakeKeyEvent(display, code, down ? 1 : 0, delayMs);
    }

    void press(const char* key, std::initializer_list<const char*> modifiers)
    {
        letGo();
        held.clear();
        for (const char* name : modifiers)
            held.push_back(keyCode(name));
        watched = keyCode(key);
        held.push_back(watched);
        forget();
        for (unsigned code : held)
            fake(code, true);
        XFlush(display);
    }

    void forget()
    {
        // Before every filter installed since: the key events as Qt made
        // them, also those a filter of the program's takes.
        qApp->installEventFilter(this);
        taken = Taken();
        newPresses = 0;
        lastPress = lastRelease = 0;
    }

    // Up again: the held keys, the last pressed first.
    void letGo()
    {
        for (auto code = held.rbegin(); code != held.rend(); ++code)
            fake(*code, false);
        held.clear();
        XSync(display, 0);
    }

    // Handles events until the program has taken everything the server
    // sent it so far: a mark sent after it comes back through the server,
    // and the last key event of the watched key that came before the mark
    // has been delivered.
    void catchUp()
    {
        XSync(display, 0);
        const long serial = ++markSerial;
        XEvent mark{};
        mark.xclient.type = ClientMessage;
        mark.xclient.window = markWindow.winId();
        mark.xclient.message_type = markAtom;
        mark.xclient.format = 32;
        mark.xclient.data.l[0] = serial;
        XSendEvent(display, mark.xclient.window, 0, NoEventMask, &mark);
        XFlush(display);
        QElapsedTimer clock;
        clock.start();
        while (markSeen < serial && clock.elapsed() < kHangMs)
            handleEvents();
        // The key events before the mark are in the toolkit's queue now,
        // delivered with its next round (or dropped there, for a window that
        // a modal one blocks: hence the bound).
        for (int round = 0; round < 100 && lastDeliveredTime != lastServerTime; ++round)
            handleEvents();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const unsigned long time = key->timestamp();
        if (watched == 0 || key->nativeScanCode() != watched || time == 0)
            return false;
        lastDeliveredTime = time;
        if (type == QEvent::KeyRelease) {
            lastRelease = time;
        } else if (time != lastPress) {
            // A press seen for the first time (its override comes first).
            lastPress = time;
            if (taken.pressed && time == lastRelease) {
                ++taken.repeats;
                taken.unflagged += !key->isAutoRepeat();
            }
            taken.pressed = true;
            ++newPresses;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (key->detail == watched && watched != 0)
                lastServerTime = key->time;
            return false;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->type != markAtom)
                return false;
            markSeen = static_cast<long>(client->data.data32[0]);
            return true;
        }
        default:
            return false;
        }
    }

    QWindow markWindow;
    Display* display = nullptr;
    int savedRepeat = AutoRepeatModeOn;
    unsigned savedDelay = 660, savedInterval = 40;
    unsigned long markAtom = 0;
    long markSerial = 0;
    long markSeen = 0;
    std::vector<unsigned> held;
    unsigned watched = 0;
    Taken taken;
    int newPresses = 0;
    unsigned long lastPress = 0, lastRelease = 0;
    unsigned long lastDeliveredTime = 0, lastServerTime = 0;
};

ServerKeyboard::ServerKeyboard(int delayMs, int intervalMs) : d(std::make_unique<Impl>(delayMs, intervalMs)) {}

ServerKeyboard::~ServerKeyboard() = default;

bool ServerKeyboard::usable() const
{
    return d->display != nullptr;
}

void ServerKeyboard::press(const char* key, std::initializer_list<const char*> modifiers)
{
    d->press(key, modifiers);
}

ServerKeyboard::Taken ServerKeyboard::holdUntil(int repeats, int unflagged, const std::function<void()>& each)
{
    QElapsedTimer clock;
    clock.start();
    const auto enough = [&] {
        const Taken& t = d->taken;
        return t.pressed && t.repeats >= repeats && (t.unflagged >= unflagged || t.repeats >= 20 * repeats);
    };
    while (!enough() && clock.elapsed() < kHangMs) {
        handleEvents();
        if (d->newPresses > 0) {
            d->newPresses = 0;
            if (each)
                each();
        }
    }
    return d->taken;
}

ServerKeyboard::Taken ServerKeyboard::taken() const
{
    return d->taken;
}

void ServerKeyboard::release()
{
    d->letGo();
    d->catchUp();
}

void ServerKeyboard::click(const QPoint& global)
{
    XTestFakeMotionEvent(d->display, -1, global.x(), global.y(), 0);
    XTestFakeButtonEvent(d->display, 1, 1, 0);
    XTestFakeButtonEvent(d->display, 1, 0, 0);
    XFlush(d->display);
}

void ServerKeyboard::tap(const char* key, int times, int gapMs)
{
    d->letGo();
    d->watched = d->keyCode(key);
    d->forget();
    for (int i = 0; i < times; ++i) {
        d->fake(d->watched, true, i == 0 ? 0 : static_cast<unsigned long>(gapMs));
        d->fake(d->watched, false);
    }
    d->catchUp();
}

}  // namespace ruvo::test
