// SPDX-License-Identifier: GPL-3.0-or-later
// "Virtual Input" held to the pace of a capture's consumer, for tests that
// check every block arrives: the device gives its next block only while
// fewer than `lag` blocks wait for the consumer, so a slow or busy machine
// slows the input down instead of overrunning the capture's ring. A block
// dropped under it is a fault of capture, never of the machine. With a
// `playing` condition the input also waits until that holds (a player who
// starts after the take does), so that where a take begins in the input does
// not hang on how fast the test got there. RecorderPacedInput holds it to
// the pace of a recorder, its writing thread included.
#pragma once

#include "devices/audioinput.h"
#include "devices/waverecorder.h"
#include "platform/virtualaudio.h"

#include <cstdint>
#include <functional>

namespace ruvo::test {

class ConsumerPacedInput
{
public:
    // Made before the capture starts: a device takes the gate as it starts.
    explicit ConsumerPacedInput(const audio::Input& capture, std::uint32_t lag = 4,
                                std::function<bool()> playing = nullptr)
    {
        pal::testing::setVirtualInputGate([&capture, lag, playing] {
            return (!playing || playing()) && capture.GetQueuedBlocks() < lag;
        });
    }
    ~ConsumerPacedInput() { pal::testing::setVirtualInputGate(nullptr); }
    ConsumerPacedInput(const ConsumerPacedInput&) = delete;
    ConsumerPacedInput& operator=(const ConsumerPacedInput&) = delete;
};

// "Virtual Input" held to the pace of a recorder: of its capture's consumer,
// as above, and of its writing thread, which never has more than
// `queuedBytes` waiting (far less than the queue holds before it loses
// audio). Not for a recorder whose disk a test stalls, where filling the
// queue is what the test looks at: ConsumerPacedInput on its capture paces
// that one.
class RecorderPacedInput
{
public:
    // Made before the recorder starts its device.
    explicit RecorderPacedInput(const TWaveFileRecorder& recorder, std::uint64_t queuedBytes = 256 * 1024)
    {
        pal::testing::setVirtualInputGate([&recorder, queuedBytes] {
            return recorder.GetCapture().GetQueuedBlocks() < 4 && recorder.GetQueuedBytes() < queuedBytes;
        });
    }
    ~RecorderPacedInput() { pal::testing::setVirtualInputGate(nullptr); }
    RecorderPacedInput(const RecorderPacedInput&) = delete;
    RecorderPacedInput& operator=(const RecorderPacedInput&) = delete;
};

}  // namespace ruvo::test
