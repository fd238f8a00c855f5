// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the long-operation tests: the one progress dialog, a gate
// on which worker code waits for the GUI side, and GUI actions that run from
// timers inside the dialog's modal loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/longoperation.h"
#include "foundation/longoperationform.h"
#include "foundation/progress.h"

namespace ruvo::test {

// A one-way latch between threads. Waits give up after 10 s so that a broken
// test fails instead of hanging.
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m);
        isOpen = true;
        cv.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [this] { return isOpen; });
    }
    bool isOpened()
    {
        std::lock_guard<std::mutex> lock(m);
        return isOpen;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool isOpen = false;
};

class LongOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCheck = ProgressMeter::GlobalContext.cancelCheck;
        form = std::make_unique<TLongOperationForm>();
        iLongOperationForm = form.get();
    }
    void TearDown() override
    {
        timers.clear();
        form.reset();
        iLongOperationForm = nullptr;
        ProgressMeter::GlobalContext.cancelCheck = savedCheck;
        ProgressMeter::resetProgress();
    }

    // Runs `action` on the GUI thread, from inside whatever event loop is
    // running, as soon as `ready` holds (polled every 5 ms).
    void when(std::function<bool()> ready, std::function<void()> action)
    {
        auto timer = std::make_unique<QTimer>();
        QTimer* t = timer.get();
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [t, ready, action] {
            if (!ready())
                return;
            t->stop();
            action();
        });
        t->start();
        timers.push_back(std::move(timer));
    }
    // Once the dialog is up.
    void whenShown(std::function<void()> action)
    {
        when([this] { return form->isVisible(); }, std::move(action));
    }

    template <typename W>
    W* child(const char* name)
    {
        W* w = form->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* pauseButton() { return child<QPushButton>("btnPause"); }
    QPushButton* cancelButton() { return child<QPushButton>("btnCancel"); }
    QLabel* commentLabel() { return child<QLabel>("CommentLabel"); }
    QProgressBar* bar() { return child<QProgressBar>("ProgressBar"); }

    // The text of the exception the run threw, or "" when it returned.
    template <typename Run>
    static std::string failureOf(Run run)
    {
        try {
            run();
        } catch (const std::runtime_error& e) {
            return std::string("error: ") + e.what();
        }
        return "";
    }

    std::unique_ptr<TLongOperationForm> form;
    std::vector<std::unique_ptr<QTimer>> timers;
    std::function<void()> savedCheck;
};

}  // namespace ruvo::test
