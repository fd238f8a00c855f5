// SPDX-License-Identifier: GPL-3.0-or-later
// The real WAV writer behind a switch that holds every write back, as a disk
// that stalls does. Writes run on the recorder's writing thread; stall() and
// isWaiting() on the test's.
#pragma once

#include "model/wavewriter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ruvo::test {

class StallingWriter : public TWaveFileWriter
{
public:
    bool Write(const void* data, unsigned long bytes) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++writes;
            waiting_ = stalled_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !stalled_; });
            waiting_ = false;
        }
        return TWaveFileWriter::Write(data, bytes);
    }
    void stall(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stalled_ = on;
        changed_.notify_all();
    }
    // Whether a write is being held back now.
    bool isWaiting()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }
    std::atomic<int> writes{0};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stalled_ = false;
    bool waiting_ = false;
};

}  // namespace ruvo::test
