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
// press opened or closed a window) goes nowhere. A key that moves (an
// arrow, BackSpace, Delete), or types (a letter, Space) into a box or list
// that takes text, goes on in every pop-up (a list, menu or tip in a window
// of its own), wherever it opened from: a held arrow moves from menu to
// menu in a menu bar, a letter types on as a list of matching names opens
// over the text; and in the window beneath the pop-up it went down in, once
// that closes. A key whose press acted (reached a shortcut or action, or a
// handler that asked pressActs), or typed where nothing takes text, stays
// out of every pop-up, so that a menu opened while it is held does not take
// its repeats as its own keys (Space, R and the taps carry text too).
// Events the program makes itself (time 0) keep the flag they were made
// with. GUI thread.
#pragma once

class QKeyEvent;

namespace gui::keys {

// From now on the program counts held keys once. Once per application
// object; later calls do nothing.
void countHeldKeysOnce();
// Held keys act at every repeat Qt does not flag again (tests).
void stopCountingHeldKeys();

// Asked by a key's handler that starts, pauses or switches something (not
// by a shortcut's: the watcher sees those): true for the press the key went
// down with, when the handler acts; false for its repeats, which then go to
// no other window and no pop-up until the key is let go.
bool pressActs(const QKeyEvent& key);

}  // namespace gui::keys
