// SPDX-License-Identifier: GPL-3.0-or-later
// The real WAV writer behind a switch that holds every write back, as a disk
// that stalls does. Writes run on the recorder's writing thread; stall() and
// isWaiting() on the test's.
//
// The switch (StallGate) is shared: a test keeps it and releases it in its
// teardown whatever happened, also when the recorder that owns the writer
// is gone and left its writing thread waiting.
#pragma once

#include "model/wavewriter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace ruvo::test {

class StallGate
{
public:
    // Holds back the caller while the gate is closed.
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = stalled_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !stalled_; });
        waiting_ = false;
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

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stalled_ = false;
    bool waiting_ = false;
};

class StallingWriter : public TWaveFileWriter
{
public:
    bool Write(const void* data, unsigned long bytes) override
    {
        ++writes;
        gate->pass();
        return TWaveFileWriter::Write(data, bytes);
    }
    void stall(bool on) { gate->stall(on); }
    bool isWaiting() { return gate->isWaiting(); }

    const std::shared_ptr<StallGate> gate = std::make_shared<StallGate>();
    std::atomic<int> writes{0};
};

// Stalling writers whose gates are all opened when this goes (a fixture's
// member: its teardown releases every stall, whatever the test did).
class StallGates
{
public:
    StallGates() = default;
    StallGates(const StallGates&) = delete;
    StallGates& operator=(const StallGates&) = delete;
    ~StallGates() { releaseAll(); }

    // A new writer, owned by whoever it is given to; its gate is kept here.
    StallingWriter* make()
    {
        auto* writer = new StallingWriter;
        gates_.push_back(writer->gate);
        return writer;
    }
    void releaseAll()
    {
        for (const auto& gate : gates_)
            gate->stall(false);
    }

private:
    std::vector<std::shared_ptr<StallGate>> gates_;
};

}  // namespace ruvo::test
