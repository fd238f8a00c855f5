// SPDX-License-Identifier: GPL-3.0-or-later
// Keys pressed on the X server the program's windows are on, as a keyboard
// presses them: through the server's XTEST extension, from a connection of
// its own, with the server's auto-repeat on. A held key comes to the program
// as the server repeats it (a release and a press with the same time), with
// Qt's auto-repeat flag on some of the repeats and not on others.
// Key names are X keysym names ("r", "space", "Escape", "Control_L").
// GUI thread; only where the program runs on xcb.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

class QPoint;

namespace ruvo::test {

class ServerKeyboard
{
public:
    // Turns the server's auto-repeat on, after `delayMs` at one repeat every
    // `intervalMs`; the destructor lets go of what is still held and puts the
    // server's setting back.
    explicit ServerKeyboard(int delayMs = 300, int intervalMs = 30);
    ~ServerKeyboard();
    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;

    // False without a display or without XTEST.
    bool usable() const;

    // Presses `modifiers`, then `key`, and holds them down. Returns at once:
    // the program takes the press when it next handles its events.
    void press(const char* key, std::initializer_list<const char*> modifiers = {});

    // What the program took of the held key since its press: repeated
    // presses, and of those the ones Qt did not flag as auto-repeated.
    struct Taken
    {
        bool pressed = false;
        int repeats = 0;
        int unflagged = 0;
    };
    // Handles the program's events until it has taken at least `repeats`
    // repeats of the held key, `unflagged` of them without Qt's flag (those
    // are what a toggling key can miss); `each` runs after the press and
    // after every repeat taken. Bounded only against a hang, and by
    // `repeats` x 20 repeats should Qt flag all of them.
    Taken holdUntil(int repeats, int unflagged, const std::function<void()>& each = {});
    Taken taken() const;

    // Lets go of the held key and its modifiers, and handles the program's
    // events until it has taken the release (everything the server sent it
    // before has then been delivered).
    void release();

    // Clicks the left mouse button at `global` (screen coordinates) through
    // the server, as a mouse does, while the held key stays down. Returns at
    // once: the program takes the click when it next handles its events.
    void click(const QPoint& global);

    // Taps `key` `times` times, each press `gapMs` after the release before
    // it on the server's clock, as a person's quick taps; returns when the
    // program has taken them.
    void tap(const char* key, int times, int gapMs = 40);

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace ruvo::test
