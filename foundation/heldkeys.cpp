// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/heldkeys.h"

#include <algorithm>
#include <unordered_map>

#include <QAbstractItemView>
#include <QComboBox>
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

// The widget of a window, when it has one.
QWidget* widgetOf(QObject* window)
{
    if (auto* handle = qobject_cast<QWindow*>(window))
        return handle->handle() ? QWidget::find(handle->winId()) : nullptr;
    return window->isWidgetType() ? static_cast<QWidget*>(window) : nullptr;
}

// The window is a pop-up: a menu, a list opened from a box, a tip.
bool isPopup(QObject* window)
{
    const QWidget* widget = widgetOf(window);
    auto* handle = qobject_cast<QWindow*>(window);
    const Qt::WindowType type = widget ? widget->windowType() : handle ? handle->type() : Qt::Widget;
    return type == Qt::Popup || type == Qt::ToolTip;
}

// The window a pop-up opened from: its parent's, or for a completion list,
// which has no parent, the window of the box it completes (its focus
// proxy). Null for a window that is no pop-up, or whose opener is not known.
QObject* openerOf(QObject* window)
{
    if (!isPopup(window))
        return nullptr;
    const QWidget* widget = widgetOf(window);
    if (widget && widget->parentWidget())
        return windowOf(widget->parentWidget());
    if (widget && widget->focusProxy())
        return windowOf(widget->focusProxy());
    auto* handle = qobject_cast<QWindow*>(window);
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

// What a held key is for: typing (a printable character, with Shift at
// most), editing or moving in a text or list (BackSpace, Delete, the
// arrows, Home, End, the page keys, with Ctrl or Shift), or neither: keys
// that act (Escape, Enter, Tab, function keys, Ctrl or Alt with a letter).
enum class TUse
{
    Acts,
    Moves,
    Types
};
TUse useOf(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return TUse::Acts;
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
        return TUse::Moves;
    default:
        break;
    }
    if (key.modifiers() & Qt::ControlModifier)
        return TUse::Acts;
    const QString text = key.text();
    const bool printable =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    return printable ? TUse::Types : TUse::Acts;
}

// A widget that takes what is typed: a text or number box, a list or table
// (which searches its rows), a combo box.
bool takesText(QObject* receiver)
{
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    return widget->testAttribute(Qt::WA_InputMethodEnabled) || qobject_cast<QAbstractItemView*>(widget) ||
           qobject_cast<QComboBox*>(widget);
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

    // The press of `key` (its first, not a repeat) acted: its repeats go to
    // no other window or pop-up.
    void noteActed(const QKeyEvent& key) { noteActed(identity(key), key.timestamp()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            mLastPress = judgePress(watched, *key);
            mLastKey = identity(*key);
            mLastTime = key->timestamp();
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
            // comes first): a repeat reaches only what repeats; a press
            // that reached one acted.
            if (mLastPress.astray)
                return true;
            if (!mLastPress.repeat) {
                noteActed(mLastKey, mLastTime);
                return false;
            }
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
        // A repeat that goes nowhere: see strays().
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
        bool acted = false;        // that press started or switched something
        bool typed = false;        // that press reached a widget that takes text
    };

    void noteActed(unsigned long long key, unsigned long time)
    {
        const auto found = mKeys.find(key);
        if (time != 0 && found != mKeys.end() && found->second.down && found->second.time == time)
            found->second.acted = true;
    }

    // The key as the keyboard has it: the scan code (an X key code), or the
    // key for events without one.
    static unsigned long long identity(const QKeyEvent& key)
    {
        if (key.nativeScanCode() != 0)
            return key.nativeScanCode();
        return (1ULL << 32) | static_cast<unsigned>(key.key());
    }

    // A repeat reached `window`, the key went down in `state.window`. It
    // goes on there; for a key that moves, or types and went down in a box
    // or list that takes text, whose press acted on nothing, also in every
    // pop-up, wherever it opened from (a held arrow moves from menu to menu,
    // each opened from the menu bar's window), and in the window beneath
    // the pop-up it went down in once that closes. Anywhere else it goes
    // nowhere, as does the repeat of a key whose press was never seen: the
    // press opened or closed that window, or toggled something, or typed
    // where nothing takes text (a menu would take the letter as the
    // mnemonic of one of its commands).
    static bool strays(QObject* window, const TKey& state, const QKeyEvent& key)
    {
        if (!state.window)
            return true;
        if (window == state.window.data())
            return false;
        const TUse use = useOf(key);
        if (state.acted || use == TUse::Acts || (use == TUse::Types && !state.typed))
            return true;
        return !isPopup(window) && !opensFrom(state.window, window);
    }

    TPress judgePress(QObject* receiver, const QKeyEvent& key)
    {
        const unsigned long time = key.timestamp();
        if (time == 0)
            return {key.isAutoRepeat(), false};
        TKey& state = mKeys[identity(key)];
        QObject* window = windowOf(receiver);
        if (state.known && state.down && state.time == time) {
            // The same press, seen again: passed on to a widget of another
            // window (a pop-up takes the keys of the window they came to).
            if (state.press.repeat && !state.press.astray)
                state.press.astray = strays(window, state, key);
            else if (!state.press.repeat)
                state.typed = state.typed || takesText(receiver);
            return state.press;
        }
        TPress press;
        press.repeat = key.isAutoRepeat() || (state.known && !state.down && state.time == time);
        if (press.repeat) {
            press.astray = strays(window, state, key);
        } else {
            state.window = window;
            state.acted = false;
            state.typed = takesText(receiver);
        }
        state.known = true;
        state.down = true;
        state.time = time;
        state.press = press;
        return press;
    }

    std::unordered_map<unsigned long long, TKey> mKeys;
    TPress mLastPress;
    unsigned long long mLastKey = 0;
    unsigned long mLastTime = 0;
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

bool pressActs(const QKeyEvent& key)
{
    if (key.isAutoRepeat())
        return false;
    if (auto* filter = static_cast<THeldKeys*>(gui::appfilter::installed(THeldKeys::kName)))
        filter->noteActed(key);
    return true;
}

}  // namespace gui::keys
