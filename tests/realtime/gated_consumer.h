// SPDX-License-Identifier: GPL-3.0-or-later
// A consumer of the live engine's capture that the test can stall: the
// processing thread of a busy machine, held back at a point of the audio.
#pragma once

#include "devices/waveprocessor.h"
#include "realtime/realtimeruvo.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace ruvo::test {

// Stands between the capture and the engine's feed, as a busy machine's
// processing thread would: once the audio handed on has passed `closeAt`
// samples, every further block waits at the gate until the test opens it.
// Notes the recorder's clock after each block it hands on.
class GatedConsumer : public IWaveProcessor
{
public:
    GatedConsumer(TRealTimeRuvo& engine, long long closeAt) : engine_(engine), closeAt_(closeAt) {}
    void OnDataReceived(void* data, unsigned long bytes) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            held_ = forwarded_ >= closeAt_ && !open_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_ || forwarded_ < closeAt_; });
            held_ = false;
        }
        engine_.feed.OnDataReceived(data, bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        forwarded_ += static_cast<long long>(bytes / 2);
        clock_.push_back(engine_.recorder.GetPosition());
    }
    void OnDataLost(unsigned long bytes) override { engine_.feed.OnDataLost(bytes); }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until a block waits at the gate.
    void waitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    // The recorder's clock after the first `blocks` blocks (0: none).
    long long clockAfter(std::size_t blocks)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocks == 0 ? 0 : clock_.at(blocks - 1);
    }
    std::size_t handedOn()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return clock_.size();
    }

private:
    TRealTimeRuvo& engine_;
    const long long closeAt_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false, held_ = false;
    long long forwarded_ = 0;
    std::vector<long long> clock_;
};

}  // namespace ruvo::test
