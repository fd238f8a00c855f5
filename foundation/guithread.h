// SPDX-License-Identifier: GPL-3.0-or-later
// Work handed from any thread to the GUI thread.
#pragma once

#include <functional>

class QObject;

namespace gui {

// Runs `call` later on the GUI thread from its event loop, the posts in
// their order, and not at all when `context` (an object of the GUI thread)
// is gone by then. Everything the posting thread did before the post comes
// before the call, also as ThreadSanitizer sees it: the call is handed over
// under a lock of the program's own, not only through Qt's event queue,
// which orders the two with synchronisation the sanitizer cannot see (Qt is
// not built with it). Without an application object nothing runs. Any
// thread.
void postToGuiThread(QObject* context, std::function<void()> call);

}  // namespace gui
