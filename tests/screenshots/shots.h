// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the program's windows and dialogs for docs/screenshots/.
//
// Each window or dialog registers one maker in a file of its own in this
// folder (for example tests/screenshots/optionsform_shot.cpp):
//
//   static shots::Register shot("options", [] { ...; return widget; });
//
// A maker builds the window with real content (generated music, a
// transcription, filled lists), shows it and returns it; the screenshot
// program lets the event loop settle, grabs the widget into NAME.png and
// then deletes it (return a widget the maker owns nowhere else; a dialog
// run modally must be shown with show() instead). Makers run on the GUI
// thread in name order, in a process with fresh settings and the headless
// audio and MIDI backends, on the real X11 platform under xvfb-run.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace shots {

using Maker = std::function<QWidget*()>;

// Name -> maker, in name order.
std::map<std::string, Maker>& registry();

struct Register
{
    Register(const char* name, Maker maker) { registry()[name] = std::move(maker); }
};

}  // namespace shots
