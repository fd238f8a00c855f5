// SPDX-License-Identifier: GPL-3.0-or-later
// A key held down as the X server reports it: a press, then for every repeat
// a release and a press that both carry the auto-repeat flag, then the
// release when the key is let go. Each event goes to the widget that has the
// keys at that moment, through the shortcut handling as a typed key does.
// GUI thread.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

namespace ruvo::test {

// Holds `key` with `modifiers` for `repeats` repeats; `between` runs after
// the first press and after every repeated press (to let the program run,
// to look at it). `fallback` takes the keys when no widget has them.
inline void holdKey(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers modifiers, int repeats,
                    const std::function<void()>& between = {})
{
    const QString text = QString(QChar::fromLatin1(QTest::keyToAscii(key)));
    const auto send = [&](bool press, bool repeat) {
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        QTest::simulateEvent(keys, press, key, modifiers, text, repeat);
    };
    send(true, false);
    if (between)
        between();
    for (int i = 0; i < repeats; ++i) {
        send(false, true);
        send(true, true);
        if (between)
            between();
    }
    send(false, false);
}

}  // namespace ruvo::test
