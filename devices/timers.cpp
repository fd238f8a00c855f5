// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/timers.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace {

std::atomic<std::size_t> liveObjects{0};

class TMMTimer : public QTimer
{
public:
    TMMTimer() { ++liveObjects; }
    ~TMMTimer() override { --liveObjects; }
};

// Armed timers by handle. Main thread only, so no lock.
std::unordered_map<std::uintptr_t, TMMTimer*>& armed()
{
    static std::unordered_map<std::uintptr_t, TMMTimer*> map;
    return map;
}

std::uintptr_t lastHandle = 0;

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

std::uintptr_t timeSetEvent(std::uint32_t delay, std::uint32_t, LPTIMECALLBACK callback, std::uintptr_t user,
                            std::uint32_t flags)
{
    Q_ASSERT(onMainThread());
    if (!onMainThread() || !callback)
        return 0;
    const std::uintptr_t handle = ++lastHandle;
    auto* timer = new TMMTimer;
    timer->setTimerType(Qt::PreciseTimer);
    const bool periodic = flags == TIME_PERIODIC;
    timer->setSingleShot(!periodic);
    timer->setInterval(static_cast<int>(std::min<std::uint32_t>(delay, 0x7FFFFFFF)));
    QObject::connect(timer, &QTimer::timeout, [handle, callback, user, periodic, timer] {
        if (!periodic) {
            // A fired one-shot is finished: forget it before the callback,
            // which may arm or kill timers (its own handle included).
            armed().erase(handle);
            timer->deleteLater();
        }
        callback(handle, 0, user, 0, 0);
    });
    armed().emplace(handle, timer);
    timer->start();
    return handle;
}

std::uint32_t timeKillEvent(std::uintptr_t handle)
{
    Q_ASSERT(onMainThread());
    auto& map = armed();
    const auto it = map.find(handle);
    if (it == map.end())
        return 0;
    TMMTimer* timer = it->second;
    map.erase(it);
    timer->stop();
    // Deferred: the timer may be the one whose callback is running now.
    timer->deleteLater();
    return 0;
}

std::uint32_t timeGetDevCaps(timecaps_tag* caps, std::uint32_t)
{
    if (caps) {
        caps->wPeriodMin = 1;
        caps->wPeriodMax = 1000;
    }
    return 0;
}

std::size_t Timers_ns::liveTimerObjects()
{
    return liveObjects;
}
