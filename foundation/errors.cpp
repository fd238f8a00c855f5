// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/errors.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "foundation/uiseams.h"


namespace {

// A blocking queued call returns once the call has run on the GUI thread,
// through a semaphore inside Qt that ThreadSanitizer cannot see (Qt is not
// built with it): in such a build these tell it that everything the call
// did (the result it wrote, the texts it read) comes before the caller
// goes on. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
void returnsTo(void* key) { __tsan_release(key); }
void returnedFrom(void* key) { __tsan_acquire(key); }
#else
void returnsTo(void*) {}
void returnedFrom(void*) {}
#endif

// Runs `show` on the GUI thread and returns its result. Message boxes are
// widgets; from any other thread the call is handed over and waited for.
// Without a widget application there is nothing to show on: the text goes
// to the error output instead, so that it is not lost.
template <typename Show>
int onGuiThread(const std::string& title, const std::string& text, Show show)
{
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return QMessageBox::NoButton;
    }
    if (QThread::currentThread() == app->thread())
        return show();
    int result = QMessageBox::NoButton;
    QMetaObject::invokeMethod(
        app,
        [&] {
            result = show();
            returnsTo(&result);
        },
        Qt::BlockingQueuedConnection);
    returnedFrom(&result);
    return result;
}

}  // namespace

int showError(const std::string& title, const std::string& text)
{
    return onGuiThread(title, text, [&] {
        return ui::critical(QApplication::activeWindow(), QString::fromUtf8(title.c_str()),
                            QString::fromUtf8(text.c_str()));
    });
}

int showError(const std::string& text)
{
    return showError(LLL("Error", 10315), text);
}

// A failure that brings no text of its own is reported as an unknown error,
// never as an empty box.
int showException(const std::string& title, const std::exception& e)
{
    const char* text = e.what();
    if (!text || !*text)
        return showUnknownError(title);
    return showError(title, text);
}

int showException(const std::exception& e)
{
    return showException(LLL("Error", 10315), e);
}

int showUnknownError(const std::string& title)
{
    return showError(title, LLL("Unknown Error", 10155));
}

void showOops()
{
    onGuiThread("Oops", "Oops", [] {
        return ui::information(QApplication::activeWindow(), QStringLiteral("Oops"), QStringLiteral("Oops"));
    });
}

void showDebugError(const std::string&)
{
}

