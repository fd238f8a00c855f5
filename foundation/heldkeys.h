// SPDX-License-Identifier: GPL-3.0-or-later
// A key held down counts as one press, in every window of the program.
//
// The window system repeats a held key. Under X11 every repeat comes as a
// release and a press that carry the same time (the server's, in ms), and Qt
// flags both as auto-repeated (QKeyEvent::isAutoRepeat) only when the press
// had already arrived when it read the release: under load, or while a
// window repaints, most repeats come unflagged. A second press of a person's
// never carries the time of the release before it.
//
// The watcher sees every key event before the program's widgets do and
// recognises a repeat by Qt's flag or by that time. It passes the repeated
// press on flagged, so that whatever ignores flagged presses (the program's
// toggling keys, taps and buttons) counts a held key once; it keeps the
// repeat from the shortcuts, actions and buttons that do not repeat (their
// autoRepeat property false), as Qt does with the repeats it flags; and a
// repeat that reaches a window other than the one the key went down in (the
// press opened or closed a window) goes nowhere. A key that types or moves
// (a letter, BackSpace, an arrow) counts a list, menu or other pop-up that
// opened from its window as that window, both ways: it types on as a list
// of matching names opens over the text, and after it closes. Events the
// program makes itself (time 0) keep the flag they were made with. GUI
// thread.
#pragma once

namespace gui::keys {

// From now on the program counts held keys once. Once per application
// object; later calls do nothing.
void countHeldKeysOnce();
// Held keys act at every repeat Qt does not flag again (tests).
void stopCountingHeldKeys();

}  // namespace gui::keys
