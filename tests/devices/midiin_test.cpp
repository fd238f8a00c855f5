// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI input through the virtual backend's source: messages split and
// stamped in milliseconds since Start, system-exclusive and system bytes
// skipped without stopping the recording, listeners in order, device
// selection, and Stop while input keeps arriving.
#include "devices/midiin.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class Collector : public TMIDIRecorder::TListener
{
public:
    explicit Collector(std::vector<std::pair<int, std::uint32_t>>* shared = nullptr, int id = 0)
        : shared_(shared), id_(id)
    {
    }

    void OnSpeakerMessage(const TMIDIRecorderMessage& m) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(m);
        if (shared_)
            shared_->push_back({id_, m.message()});
        changed_.notify_all();
    }

    // Waits for `count` messages (at most 5 s) and returns what came.
    std::vector<TMIDIRecorderMessage> wait(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return messages_.size() >= count; });
        return messages_;
    }
    std::vector<std::uint32_t> messages(std::size_t count)
    {
        std::vector<std::uint32_t> out;
        for (const auto& m : wait(count))
            out.push_back(m.message());
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TMIDIRecorderMessage> messages_;
    std::vector<std::pair<int, std::uint32_t>>* shared_;
    int id_;
};

void inject(std::vector<std::uint8_t> bytes, std::uint64_t nanos = pal::hostTimeNanos())
{
    ASSERT_TRUE(pal::midi::injectInput(0, bytes.data(), bytes.size(), nanos));
}

}  // namespace

TEST(MIDIInput, DevicesAndSelection)
{
    ASSERT_TRUE(pal::midi::isVirtual());
    TMIDIRecorder recorder;
    ASSERT_EQ(TMIDIRecorder::GetDeviceCount(), 1u);
    const std::string name = TMIDIRecorder::DeviceToName(0);
    EXPECT_EQ(name, "Virtual MIDI In 1");
    EXPECT_EQ(TMIDIRecorder::DeviceToName(1), "");
    EXPECT_EQ(TMIDIRecorder::NameToDevice(name.c_str()), 0u);
    EXPECT_EQ(TMIDIRecorder::NameToDevice("Nothing"), 0u);

    EXPECT_FALSE(recorder.SelectDevice(1u));
    EXPECT_EQ(recorder.GetLastErrorText(), "Device ID out of range.");
    EXPECT_TRUE(recorder.SelectDevice(name.c_str()));
    EXPECT_EQ(recorder.GetLastErrorText(), "");
    EXPECT_EQ(recorder.GetDevice(), 0u);

    ASSERT_TRUE(recorder.Start()) << recorder.GetLastErrorText();
    EXPECT_TRUE(recorder.Start());
    EXPECT_TRUE(recorder.SelectDevice(0u));  // the running source again: nothing changes
    EXPECT_TRUE(recorder.IsRunning());
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRunning());
    recorder.Stop();
}

// Each packet is split into messages (running-status data bytes become
// entries of message 0), stamped with the packet's time since Start.
TEST(MIDIInput, MessagesAndTimes)
{
    TMIDIRecorder recorder;
    Collector listener;
    recorder.AddListener(&listener);
    const std::uint64_t before = pal::hostTimeNanos();
    ASSERT_TRUE(recorder.Start());
    const std::uint64_t after = pal::hostTimeNanos();
    const std::uint64_t ms = 1000000;

    inject({0x90, 0x3C, 0x64}, after + 250 * ms);
    inject({0xC5, 0x07}, after + 1250 * ms);
    inject({0x91, 0x40, 0x50, 0x43, 0x51}, after + 4000 * ms);
    inject({0xE0, 0x00}, after + 4001 * ms);  // cut short: the missing byte is 0
    const auto got = listener.wait(6);
    ASSERT_EQ(got.size(), 6u);
    const std::uint32_t expected[] = {0x643C90, 0x07C5, 0x504091, 0, 0, 0x00E0};
    const std::uint32_t at[] = {250, 1250, 4000, 4000, 4000, 4001};
    const std::uint32_t slack = static_cast<std::uint32_t>((after - before) / ms) + 1;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message(), expected[i]) << i;
        EXPECT_GE(got[i].timeMs(), at[i]) << i;
        EXPECT_LE(got[i].timeMs(), at[i] + slack) << i;
    }
    recorder.Stop();

    // A new start counts from 0 again.
    listener.clear();
    ASSERT_TRUE(recorder.Start());
    inject({0x80, 0x3C, 0x00});
    const auto again = listener.wait(1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_LT(again[0].timeMs(), 1000u);
}

// System-exclusive messages (whole or in pieces, with real-time bytes in
// between) and system bytes are not recorded; what follows them is. A lone
// active-sensing or clock byte does not stop the recording.
TEST(MIDIInput, SystemBytesAreSkippedAndRecordingGoesOn)
{
    TMIDIRecorder recorder;
    Collector listener;
    recorder.AddListener(&listener);
    ASSERT_TRUE(recorder.Start());

    const std::vector<std::vector<std::uint8_t>> packets = {
        {0xFE},                          // active sensing
        {0x90, 0x3C, 0x64},
        {0xF8},                          // clock
        {0x90, 0x3D, 0x64},
        {0xF0, 0x7E, 0x7F},              // system exclusive in three packets
        {0x09, 0x01, 0x02},
        {0x03, 0xF7},
        {0x90, 0x3E, 0x64},
        {0xF0, 0x43, 0x10, 0x4C, 0xF7},  // whole
        {0xF0, 0x01},                    // with a clock byte inside
        {0xF8},
        {0x02, 0xF7},
        {0xF2, 0x10, 0x00},              // song position
        {0x90, 0x3F, 0x64},
        {0xF0, 0x01, 0x02},              // end byte lost: the next status ends it
        {0x90, 0x40, 0x64},
    };
    for (const auto& p : packets)
        inject(p);
    EXPECT_EQ(listener.messages(5),
              (std::vector<std::uint32_t>{0x643C90, 0x643D90, 0x643E90, 0x643F90, 0x644090}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(listener.wait(0).size(), 5u);
}

TEST(MIDIInput, ListenersInOrderAndRemoved)
{
    std::vector<std::pair<int, std::uint32_t>> log;
    Collector first(&log, 1), second(&log, 2);
    TMIDIRecorder recorder;
    recorder.AddListener(&first);
    recorder.AddListener(&second);
    ASSERT_TRUE(recorder.Start());
    inject({0x90, 0x3C, 0x64});
    inject({0x80, 0x3C, 0x00});
    second.wait(2);
    recorder.RemoveListener(&first);
    inject({0xB0, 0x07, 0x64});
    second.wait(3);
    recorder.Stop();
    EXPECT_EQ(log, (std::vector<std::pair<int, std::uint32_t>>{
                       {1, 0x643C90}, {2, 0x643C90}, {1, 0x3C80}, {2, 0x3C80}, {2, 0x6407B0}}));
}

// Stop while another thread keeps sending: it returns, and nothing reaches
// the listeners afterwards.
TEST(MIDIInput, StopWhileInputArrives)
{
    TMIDIRecorder recorder;
    Collector listener;
    recorder.AddListener(&listener);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(recorder.Start());
        std::atomic<bool> sending{true};
        std::thread sender([&] {
            const std::uint8_t note[] = {0x90, 0x3C, 0x64};
            while (sending) {
                pal::midi::injectInput(0, note, 3, pal::hostTimeNanos());
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        listener.wait(1 + round);
        recorder.Stop();
        const std::size_t afterStop = listener.wait(0).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(listener.wait(0).size(), afterStop);
        sending = false;
        sender.join();
    }
}
