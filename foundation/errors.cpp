// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/errors.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "foundation/guithread.h"
#include "foundation/uiseams.h"


namespace {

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
    std::mutex mutex;
    std::condition_variable shown;
    bool done = false;
    int result = QMessageBox::NoButton;
    gui::postToGuiThread(app, [&] {
        int button = QMessageBox::NoButton;
        // The caller goes on whatever the box does, also when it throws.
        struct Release
        {
            std::mutex& mutex;
            std::condition_variable& shown;
            bool& done;
            int& result;
            const int& button;
            ~Release()
            {
                std::lock_guard<std::mutex> lock(mutex);
                result = button;
                done = true;
                shown.notify_one();
            }
        } release{mutex, shown, done, result, button};
        button = show();
    });
    std::unique_lock<std::mutex> lock(mutex);
    shown.wait(lock, [&] { return done; });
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

