// SPDX-License-Identifier: GPL-3.0-or-later
// Error boxes, the one way a failure reaches the user, and the hooks through
// which deep code reports progress texts without knowing who listens.
//
// The boxes are modal and return when the user has closed them. Texts are
// UTF-8 and already translated by the caller; only the title "Error" and the
// text "Unknown Error" are translated here.
#pragma once

#include <exception>
#include <string>

#include "foundation/shellservices.h"  // __sendinfo

// Critical box over the active window (none when no window is active) with
// the one button OK. Returns the button that closed it (a
// QMessageBox::StandardButton). Meant for the GUI thread; a call from
// another thread is carried out on the GUI thread and waits for the box.
int showError(const std::string& title, const std::string& text);
// Under the title "Error".
int showError(const std::string& text);
// The exception's own text under the caller's title, or under "Error".
int showException(const std::string& title, const std::exception& e);
int showException(const std::exception& e);
// "Unknown Error" under the caller's title, for handlers that caught
// something that is not a standard exception.
int showUnknownError(const std::string& title);
// Information box "Oops" (title and text, untranslated).
void showOops();
// Shows nothing.
void showDebugError(const std::string& text);

// A second progress-text hook; nothing sets it.
extern TInfoHook __sendmsg;

// __sendinfo(text) / __sendmsg(text) when the hook is set; otherwise
// nothing. Run on the caller's thread.
void sendinfo(const char* text);
void sendmsg(const char* text);
