// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/heldkeys.h"

#include <algorithm>
#include <unordered_map>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "foundation/appfilter.h"

namespace gui::keys {

namespace {

// A key event passed on as Qt passes the repeats it recognises: a copy with
// the auto-repeat flag set (assigned over the event being delivered).
class TRepeatedKeyEvent : public QKeyEvent
{
public:
    explicit TRepeatedKeyEvent(const QKeyEvent& event) : QKeyEvent(event) { autor = 1; }
};

// The window a key event is delivered to: the toolkit's window (the first
// receiver of a key from the window system), or the one a widget is in.
QObject* windowOf(QObject* receiver)
{
    if (receiver->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(receiver)->window();
        if (QWindow* handle = window->windowHandle())
            return handle;
        return window;
    }
    return receiver;
}

// The window a pop-up (a list, menu or tip in a window of its own) opened
// from: its parent's, or for a completion list, which has no parent, the
// window of the box it completes (its focus proxy). Null for a window that
// is no pop-up, or whose opener is not known.
QObject* openerOf(QObject* window)
{
    auto* handle = qobject_cast<QWindow*>(window);
    QWidget* widget = nullptr;
    if (handle)
        widget = handle->handle() ? QWidget::find(handle->winId()) : nullptr;
    else if (window->isWidgetType())
        widget = static_cast<QWidget*>(window);
    const Qt::WindowType type = widget ? widget->windowType() : handle ? handle->type() : Qt::Widget;
    if (type != Qt::Popup && type != Qt::ToolTip)
        return nullptr;
    if (widget && widget->parentWidget())
        return windowOf(widget->parentWidget());
    if (widget && widget->focusProxy())
        return windowOf(widget->focusProxy());
    if (handle && handle->transientParent())
        return handle->transientParent();
    return nullptr;
}

// `popup` opened from `window`, directly or from a pop-up of it.
bool opensFrom(QObject* popup, const QObject* window)
{
    // Bounded: a pop-up of a pop-up is seldom more than a few deep.
    for (int depth = 0; popup && window && depth < 8; ++depth) {
        popup = openerOf(popup);
        if (popup == window)
            return true;
    }
    return false;
}

// The key types (a printable character, with Shift at most) or edits and
// moves in a text or list (BackSpace, Delete, the arrows, Home, End, the
// page keys, with Ctrl or Shift): what a held key is for. Keys that act
// (Escape, Enter, Tab, function keys, Ctrl or Alt with a letter) are not.
bool typesOrMoves(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        break;
    }
    if (key.modifiers() & Qt::ControlModifier)
        return false;
    const QString text = key.text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// Sees every event the application delivers (an application event filter):
// a key's press is judged the first time it is seen (the shortcut override
// that comes before it, or the press itself) and the same way every later
// time (the press again, at each widget it is passed on to).
class THeldKeys : public QObject
{
public:
    static constexpr const char* kName = "ruvo_heldKeys";
    explicit THeldKeys(QObject* parent) : QObject(parent) { setObjectName(kName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            mLastPress = judgePress(watched, *key);
            if (mLastPress.astray) {
                // Taken: no shortcut, no widget sees it.
                event->accept();
                return true;
            }
            if (mLastPress.repeat && !key->isAutoRepeat())
                *key = TRepeatedKeyEvent(*key);
            return false;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->timestamp() != 0) {
                TKey& state = mKeys[identity(*key)];
                state.down = false;
                state.known = true;
                state.time = key->timestamp();
            }
            return false;
        }
        case QEvent::Shortcut: {
            // A shortcut is tried with the press seen last (its override
            // comes first): a repeat reaches only what repeats.
            if (mLastPress.astray)
                return true;
            if (!mLastPress.repeat)
                return false;
            const QVariant repeats = watched->property("autoRepeat");
            return repeats.isValid() && !repeats.toBool();
        }
        default:
            return false;
        }
    }

private:
    struct TPress
    {
        bool repeat = false;
        // A repeat delivered to a window other than the one the key went
        // down in (for a key that types or moves: other than it and its
        // pop-ups), or of a key whose press was never seen.
        bool astray = false;
    };
    // What was seen last of one key.
    struct TKey
    {
        bool known = false;
        bool down = false;
        unsigned long time = 0;  // of the last press or release, ms
        TPress press;            // the last press, as judged
        QPointer<QObject> window;  // where the key last went down for real
    };

    // The key as the keyboard has it: the scan code (an X key code), or the
    // key for events without one.
    static unsigned long long identity(const QKeyEvent& key)
    {
        if (key.nativeScanCode() != 0)
            return key.nativeScanCode();
        return (1ULL << 32) | static_cast<unsigned>(key.key());
    }

    // A repeat that types or moves reached `window`, the key went down in
    // `down`: the two are one window for it when one is a pop-up of the
    // other (the repeats go on in a list that opened; in the window beneath
    // a list that closed, as they came).
    static bool oneWindow(QObject* window, QObject* down)
    {
        return opensFrom(window, down) || opensFrom(down, window);
    }

    TPress judgePress(QObject* receiver, const QKeyEvent& key)
    {
        const unsigned long time = key.timestamp();
        if (time == 0)
            return {key.isAutoRepeat(), false};
        TKey& state = mKeys[identity(key)];
        if (state.known && state.down && state.time == time)
            return state.press;  // the same press, seen again
        TPress press;
        press.repeat = key.isAutoRepeat() || (state.known && !state.down && state.time == time);
        QObject* window = windowOf(receiver);
        if (press.repeat)
            press.astray = window != state.window.data() && !(typesOrMoves(key) && oneWindow(window, state.window));
        else
            state.window = window;
        state.known = true;
        state.down = true;
        state.time = time;
        state.press = press;
        return press;
    }

    std::unordered_map<unsigned long long, TKey> mKeys;
    TPress mLastPress;
};

}  // namespace

void countHeldKeysOnce()
{
    gui::appfilter::installOnce<THeldKeys>();
}

void stopCountingHeldKeys()
{
    gui::appfilter::remove(THeldKeys::kName);
}

}  // namespace gui::keys
