// SPDX-License-Identifier: GPL-3.0-or-later
// Main-loop timers: one-shot and repeating, kill before, during and after
// firing, handles never reused, no timer object left behind, firing inside a
// modal dialog.
#include "devices/timers.h"

#include "tests/devices/gui/event_loop.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace ruvo::test;

namespace {

struct Fired
{
    std::vector<std::uintptr_t> handles;
    std::vector<qint64> times;
    QElapsedTimer clock;
    std::uintptr_t killInside = 0;  // killed from inside the callback
    Fired() { clock.start(); }
};

void record(std::uintptr_t id, std::uint32_t msg, std::uintptr_t user, std::uintptr_t dw1, std::uintptr_t dw2)
{
    auto* f = reinterpret_cast<Fired*>(user);
    EXPECT_EQ(msg, 0u);
    EXPECT_EQ(dw1, 0u);
    EXPECT_EQ(dw2, 0u);
    f->handles.push_back(id);
    f->times.push_back(f->clock.elapsed());
    if (f->killInside) {
        EXPECT_EQ(timeKillEvent(f->killInside), 0u);
        EXPECT_EQ(timeKillEvent(f->killInside), 0u);  // twice is harmless
    }
}

}  // namespace

TEST(PlatformTimers, OneShotFiresOnceOnLaterTurnWithItsOwnHandle)
{
    for (std::uint32_t flags : {0u, 16u, 2u}) {
        Fired f;
        const std::uintptr_t h = timeSetEvent(0, 1, record, reinterpret_cast<std::uintptr_t>(&f), flags);
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(f.handles.empty()) << "a 0 ms timer never fires inside timeSetEvent";
        ASSERT_TRUE(runUntil([&] { return !f.handles.empty(); })) << flags;
        runFor(60);  // a second firing would come meanwhile
        ASSERT_EQ(f.handles.size(), 1u) << flags;
        EXPECT_EQ(f.handles[0], h);
        EXPECT_EQ(timeKillEvent(h), 0u) << "killing a fired one-shot is harmless";
    }
}

TEST(PlatformTimers, DelayIsKeptAndPeriodicRepeatsUntilKilled)
{
    Fired once;
    timeSetEvent(120, 1, record, reinterpret_cast<std::uintptr_t>(&once), 0);
    Fired periodic;
    const std::uintptr_t p = timeSetEvent(50, 1, record, reinterpret_cast<std::uintptr_t>(&periodic), TIME_PERIODIC);
    ASSERT_TRUE(runUntil([&] { return periodic.handles.size() >= 6; }));
    EXPECT_EQ(timeKillEvent(p), 0u);
    const std::size_t count = periodic.handles.size();
    runFor(150);
    EXPECT_EQ(periodic.handles.size(), count) << "no firing after kill";
    ASSERT_EQ(once.handles.size(), 1u);
    EXPECT_GE(once.times[0], 119);
    // No tick comes early: tick k (from 1) is due k x 50 ms after the start.
    // How late a tick may come is up to the machine's load, which a test
    // cannot bound. 2 ms allow for the whole milliseconds of both clocks.
    for (std::size_t k = 0; k < periodic.times.size(); ++k)
        EXPECT_GE(periodic.times[k], static_cast<qint64>(50 * (k + 1)) - 2) << k;
}

TEST(PlatformTimers, KillBeforeFiringAndFromInsideCallbacks)
{
    Fired never;
    const std::uintptr_t h = timeSetEvent(10, 1, record, reinterpret_cast<std::uintptr_t>(&never), 0);
    EXPECT_EQ(timeKillEvent(h), 0u);
    // A repeating timer that kills itself on its first call, and a one-shot
    // whose callback kills a second, pending timer.
    Fired self;
    self.killInside = timeSetEvent(20, 1, record, reinterpret_cast<std::uintptr_t>(&self), TIME_PERIODIC);
    Fired victim;
    const std::uintptr_t v = timeSetEvent(100, 1, record, reinterpret_cast<std::uintptr_t>(&victim), 0);
    Fired killer;
    killer.killInside = v;
    timeSetEvent(30, 1, record, reinterpret_cast<std::uintptr_t>(&killer), 0);
    ASSERT_TRUE(runUntil([&] { return !self.handles.empty() && !killer.handles.empty(); }));
    // Past the victim's time: it would have fired meanwhile.
    runFor(200);
    EXPECT_TRUE(never.handles.empty());
    EXPECT_EQ(self.handles.size(), 1u);
    EXPECT_EQ(killer.handles.size(), 1u);
    EXPECT_TRUE(victim.handles.empty());
    EXPECT_EQ(timeKillEvent(0), 0u);
    EXPECT_EQ(timeKillEvent(0xDEADBEEF), 0u);
}

TEST(PlatformTimers, HandlesAreUniqueAndNoTimerObjectIsLeft)
{
    flushDeferredDeletes();
    const std::size_t before = Timers_ns::liveTimerObjects();
    Fired f;
    std::set<std::uintptr_t> handles;
    for (int i = 0; i < 10000; ++i) {
        const std::uintptr_t h = timeSetEvent(i % 3, 1, record, reinterpret_cast<std::uintptr_t>(&f), 0);
        ASSERT_NE(h, 0u);
        handles.insert(h);
        if (i % 2)
            timeKillEvent(h);
    }
    EXPECT_EQ(handles.size(), 10000u);
    ASSERT_TRUE(runUntil([&] { return f.handles.size() == 5000; }));
    runFor(20);
    flushDeferredDeletes();
    EXPECT_EQ(Timers_ns::liveTimerObjects(), before);
    const std::uintptr_t next = timeSetEvent(0, 1, record, reinterpret_cast<std::uintptr_t>(&f), 0);
    EXPECT_EQ(handles.count(next), 0u);
    timeKillEvent(next);

    timecaps_tag caps{0, 0};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), 0u);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000u);
}

TEST(PlatformTimers, FiresWhileAModalDialogRuns)
{
    // The timer's callback closes the dialog, which it can only do from
    // inside the dialog's own loop; a late fallback closes it with the other
    // result should the timer never fire. Nothing here depends on how busy
    // the machine is.
    struct Modal
    {
        Fired fired;
        QDialog dialog;
        bool shownAtFiring = false;
    } modal;
    auto closeDialog = [](std::uintptr_t id, std::uint32_t msg, std::uintptr_t user, std::uintptr_t dw1,
                          std::uintptr_t dw2) {
        auto* m = reinterpret_cast<Modal*>(user);
        record(id, msg, reinterpret_cast<std::uintptr_t>(&m->fired), dw1, dw2);
        m->shownAtFiring = m->dialog.isVisible();
        m->dialog.accept();
    };
    timeSetEvent(40, 1, closeDialog, reinterpret_cast<std::uintptr_t>(&modal), 0);
    QTimer::singleShot(30000, &modal.dialog, &QDialog::reject);
    EXPECT_EQ(modal.dialog.exec(), QDialog::Accepted) << "the timer fired while the dialog ran";
    ASSERT_EQ(modal.fired.handles.size(), 1u);
    EXPECT_TRUE(modal.shownAtFiring);
    EXPECT_GE(modal.fired.times[0], 39) << "not before its time";
}
