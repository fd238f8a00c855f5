// SPDX-License-Identifier: GPL-3.0-or-later
// The wave-file recorder through the Virtual input: recording with a pause
// into a WAV read back frame by frame, the state table, the device left
// running, and failures of the writer (a full disk, a failed completion, a
// failed open) reaching the caller; no block written into a closing file.
#include "devices/devicecatalogue.h"
#include "devices/waverecorder.h"
#include "foundation/hfile.h"
#include "foundation/takenote.h"
#include "platform/virtualaudio.h"
#include "tests/devices/consumer_paced.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/stalling_writer.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using ruvo::test::readLe32;
using ruvo::test::ScopedEnv;

namespace {

constexpr int kRate = 44100;

// A stereo WAV whose frames count themselves: left = frame % 16000, right =
// frame / 16000; captured at the file's rate without resampling it comes
// back exactly.
std::string countingFile(int frames)
{
    std::vector<short> file(static_cast<std::size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        file[2 * f] = static_cast<short>(f % 16000);
        file[2 * f + 1] = static_cast<short>(f / 16000);
    }
    const std::string path = ruvo::test::scratchDir("recorder-input") + "count.wav";
    EXPECT_TRUE(ruvo::test::writeSndfile(path, file, kRate, 2));
    return path;
}

std::vector<long> frameNumbers(const std::vector<short>& samples)
{
    std::vector<long> frames;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
        frames.push_back(samples[i + 1] * 16000L + samples[i]);
    return frames;
}

// Runs of consecutive frame numbers, as (first, length).
std::vector<std::pair<long, long>> runsOf(const std::vector<long>& frames)
{
    std::vector<std::pair<long, long>> runs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 0 || frames[i] != frames[i - 1] + 1)
            runs.push_back({frames[i], 0});
        ++runs.back().second;
    }
    return runs;
}

// The data size the header of the WAV at `path` tells; 0 while the file
// holds no whole header.
std::uint32_t headerOfFile(const std::string& path)
{
    const std::string bytes = ruvo::test::readText(path);
    return bytes.size() < 46 ? 0u : readLe32(bytes, 42);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The Virtual input playing a counting file, eight times real time: a test
// that looks at every block holds it to the recorder's pace
// (RecorderPacedInput), so that a busy machine slows the input down instead
// of making the recorder lose audio.
class RecorderTest : public ::testing::Test
{
protected:
    RecorderTest()
        : input_("RUVO_VIRTUAL_INPUT", countingFile(kRate * 20).c_str()),
          rates_("RUVO_VIRTUAL_RATES", "44100"),
          speed_("RUVO_VIRTUAL_SPEED", "8")
    {
        audio::devices::initialize();
    }

    // A recorder writing through a stalling writer. The fixture owns both
    // and opens every stall in its teardown, whatever happened in the test,
    // before the recorder goes.
    TWaveFileRecorder& stallingRecorder(ruvo::test::StallingWriter*& writer, double queueSeconds)
    {
        writer = stalls.make();
        owned_ = std::make_unique<TWaveFileRecorder>(writer, queueSeconds);
        // Held to the pace of the capture's consumer, which only queues:
        // the disk's stall fills the recorder's queue as it would.
        paced_ = std::make_unique<ruvo::test::ConsumerPacedInput>(owned_->GetCapture());
        return *owned_;
    }
    // Such a recorder recording into `path`, its disk stalled after a few
    // blocks (a write is being held back on return).
    void recordIntoAStall(ruvo::test::StallingWriter*& writer, TWaveFileRecorder*& recorder, const std::string& path,
                          double queueSeconds)
    {
        recorder = &stallingRecorder(writer, queueSeconds);
        ASSERT_TRUE(recorder->Prepare(path, kRate, 2, 16)) << recorder->GetLastErrorText();
        ASSERT_TRUE(recorder->Start());
        ASSERT_TRUE(waitFor([&] { return writer->writes > 2; }));
        writer->stall(true);
        ASSERT_TRUE(waitFor([&] { return writer->isWaiting(); }));
    }
    void TearDown() override
    {
        stalls.releaseAll();
        owned_.reset();
        paced_.reset();
    }

    std::string dir = ruvo::test::scratchDir("recorder");
    ruvo::test::StallGates stalls;

private:
    ScopedEnv input_, rates_, speed_;
    std::unique_ptr<TWaveFileRecorder> owned_;
    std::unique_ptr<ruvo::test::ConsumerPacedInput> paced_;
};

// A writer that records how it is used and fails where told. A write that
// meets a closing or closed file is counted: the recorder must never cause
// one.
class ProbeDumper : public IWaveDumper
{
public:
    bool failOpen = false;
    int failWriteAfter = -1;  // writes that succeed before every later one fails
    const char* writeError = nullptr;
    int writeErrorNumber = 0;  // the system's error of a failed write
    const char* closeError = nullptr;
    std::chrono::microseconds closeTime{0};

    std::atomic<int> opens{0}, closes{0}, writes{0}, writesIntoClosed{0};

    bool Open(const hfilename&, unsigned long, unsigned short, unsigned short) override
    {
        ++opens;
        if (failOpen) {
            lastError = "probe cannot open";
            return false;
        }
        lastError = nullptr;
        open = true;
        return true;
    }
    bool IsOpen() override { return open; }
    bool Write(const void*, unsigned long bytes) override
    {
        if (!open || closing)
            ++writesIntoClosed;
        // Long enough for a close on the main thread to meet it.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!open || closing)
            ++writesIntoClosed;
        if (failWriteAfter >= 0 && writes >= failWriteAfter) {
            lastError = writeError;
            return false;
        }
        ++writes;
        count += bytes;
        return true;
    }
    void Close() override
    {
        if (!open)
            return;
        closing = true;
        std::this_thread::sleep_for(closeTime);
        ++closes;
        lastError = closeError;
        open = false;
        closing = false;
    }
    const char* GetLastError() override { return lastError; }
    int GetLastErrorNumber() override { return lastError ? writeErrorNumber : 0; }
    std::uint64_t GetBytesWritten() override { return count; }
    void Reset() override
    {
        Close();
        count = 0;
    }

private:
    std::atomic<bool> open{false}, closing{false};
    std::atomic<const char*> lastError{nullptr};
    std::atomic<std::uint64_t> count{0};
};

}  // namespace

// A take into a file of the user's is noted in the process's folder from
// the moment its file is open until it is complete, so that a start after a
// crash can mend it; a take into the temporary folder needs no note.
TEST_F(RecorderTest, ATakeIntoANamedFileIsNotedUntilItIsComplete)
{
    const std::string temp = ruvo::test::scratchDir("recorder-temp");
    hfile::setTempDir(temp);
    const auto notes = [] {
        std::vector<std::string> found;
        std::vector<hfilename> names;
        hfile::getFileListInDir(hfile::getProcessTempDir(), names);
        for (const hfilename& n : names)
            if (hfile::isTakeNoteName(n))
                found.push_back(ruvo::test::readText(hfile::getProcessTempDir().str() + n.str()));
        return found;
    };
    const std::string named = dir + "named take.wav";
    const hfilename temporary = hfile::createTemporary("Record", "wav");
    struct Case { std::string path; bool noted; };
    for (const Case& c : {Case{named, true}, Case{temporary.str(), false}}) {
        SCOPED_TRACE(c.path);
        TWaveFileRecorder recorder;
        const ruvo::test::RecorderPacedInput paced(recorder);
        ASSERT_TRUE(recorder.Prepare(c.path, kRate, 2, 16)) << recorder.GetLastErrorText();
        const std::vector<std::string> whileWritten = notes();
        takenote::TFileNote note;
        if (c.noted) {
            ASSERT_EQ(whileWritten.size(), 1u);
            ASSERT_TRUE(takenote::parseFileNote(whileWritten[0].data(), whileWritten[0].size(), note));
            EXPECT_EQ(note.path, c.path);
            EXPECT_EQ(note.header, 0u) << "the header tells no samples yet";
            EXPECT_EQ(note.recorded.bytesPerSecond, 4u * kRate);
        } else {
            EXPECT_TRUE(whileWritten.empty());
        }
        ASSERT_TRUE(recorder.Start());
        ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= 4u * kRate / 10; }));
        EXPECT_EQ(notes().size(), whileWritten.size());
        if (c.noted) {
            // Past the first header update, the note tells what the header
            // says.
            EXPECT_TRUE(waitFor([&] {
                const std::vector<std::string> now = notes();
                takenote::TFileNote n;
                if (now.size() != 1 || !takenote::parseFileNote(now[0].data(), now[0].size(), n) || n.header == 0)
                    return false;
                const std::uint32_t told = headerOfFile(c.path);
                return told == n.header || told == n.headerBefore;
            })) << "the note follows the header";
        }
        ASSERT_TRUE(recorder.Stop(true)) << recorder.GetLastErrorText();
        EXPECT_TRUE(notes().empty()) << "complete: nothing to mend";
    }
    hfile::setTempDir(hfilename());
}

// A take into a file of the user's whose end the disk held back when the
// process ended: the next start finds the note, mends the very file, and
// tells what was recorded beyond what it holds.
TEST_F(RecorderTest, ANamedTakeWhoseEndNeverReachedTheDiskIsToldWithWhatItLacks)
{
    const std::string temp = ruvo::test::scratchDir("recorder-lacking");
    hfile::setTempDir(temp);
    const std::string path = dir + "lacking take.wav";
    ruvo::test::StallingWriter* writer = nullptr;
    TWaveFileRecorder& recorder = stallingRecorder(writer, 10.0);
    ASSERT_TRUE(recorder.Prepare(path, kRate, 2, 16)) << recorder.GetLastErrorText();
    ASSERT_TRUE(recorder.Start());
    // Past a header update, then the disk stalls with audio queued.
    const std::uint64_t perSecond = 4u * kRate;
    ASSERT_TRUE(waitFor([&] { return headerOfFile(path) > 0; }));
    const std::uint32_t firstHeader = headerOfFile(path);
    writer->stall(true);
    ASSERT_TRUE(waitFor([&] { return writer->isWaiting(); }));
    ASSERT_TRUE(waitFor([&] { return recorder.GetQueuedBytes() >= perSecond / 2; }));
    recorder.BeginStop(true);
    const std::uint64_t recorded = recorder.GetBytesWritten();

    // The process ends here: its note is found in the folder of an ended
    // process.
    std::vector<hfilename> names;
    hfile::getFileListInDir(hfile::getProcessTempDir(), names);
    std::string note;
    for (const hfilename& n : names)
        if (hfile::isTakeNoteName(n))
            note = n.str();
    ASSERT_FALSE(note.empty());
    const std::string ended = ruvo::test::endedProcessFolder(temp, "ruvo-999999-1");
    ruvo::test::writeFile(ended + note, ruvo::test::readText(hfile::getProcessTempDir().str() + note));

    const std::vector<hfile::TMendedTake> told = hfile::tidyEndedProcessFolders();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].file.str(), path);
    EXPECT_EQ(told[0].recordedBytes, recorded);
    EXPECT_EQ(told[0].bytesPerSecond, perSecond);
    ASSERT_GE(told[0].dataBytes, std::int64_t(firstHeader)) << "what reached the disk";
    EXPECT_LT(std::uint64_t(told[0].dataBytes), recorded) << "less than was recorded";
    EXPECT_EQ(headerOfFile(path), std::uint32_t(told[0].dataBytes)) << "its header tells what it holds";
    stalls.releaseAll();
    EXPECT_TRUE(recorder.WaitAllWritten(std::chrono::seconds(30)));
    hfile::setTempDir(hfilename());
}

// The program's end waits for a take the disk holds back: meanwhile the
// process's folder says that it is ending, so that a start in that time
// offers the take once this process has ended; once the wait is over in
// time, the mark goes.
TEST_F(RecorderTest, AnEndWaitingForTheDiskMarksTheProcessAsEnding)
{
    const std::string temp = ruvo::test::scratchDir("recorder-ending");
    hfile::setTempDir(temp);
    const std::string mark = hfile::getProcessTempDir().str() + ".ending";
    ruvo::test::StallingWriter* writer = nullptr;
    auto recorder = std::make_unique<TWaveFileRecorder>(writer = stalls.make(), 10.0);
    ASSERT_TRUE(recorder->Prepare(hfile::createTemporary("Record", "wav"), kRate, 2, 16));
    ASSERT_TRUE(recorder->Start());
    ASSERT_TRUE(waitFor([&] { return writer->writes > 2; }));
    writer->stall(true);
    ASSERT_TRUE(waitFor([&] { return writer->isWaiting(); }));
    std::thread ending([&recorder] { recorder.reset(); });
    const bool marked = waitFor([&] { return ::access(mark.c_str(), F_OK) == 0; });
    stalls.releaseAll();
    ending.join();
    EXPECT_TRUE(marked) << "ending while the disk holds the take";
    EXPECT_NE(::access(mark.c_str(), F_OK), 0) << "the wait ended in time";
    hfile::setTempDir(hfilename());
}

// Record one stretch, pause, record another: the file is a complete WAV
// whose sizes equal the bytes written, holding two unbroken runs of the
// input's frames with the paused audio missing between them.
TEST_F(RecorderTest, RecordsWithAPauseIntoACompleteWav)
{
    const std::string path = dir + "take.wav";
    TWaveFileRecorder recorder;
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare(path, kRate, 2, 16)) << recorder.GetLastErrorText();
    EXPECT_EQ(recorder.GetState(), 1);
    EXPECT_EQ(recorder.GetBytesPerFrame(), 4u);
    EXPECT_EQ(recorder.GetBytesPerSecond(), 4u * kRate);

    ASSERT_TRUE(recorder.Start());
    EXPECT_EQ(recorder.GetState(), 2);
    ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= 4u * kRate / 2; }));
    ASSERT_TRUE(recorder.Pause());
    EXPECT_EQ(recorder.GetState(), 1);
    const std::uint64_t atPause = recorder.GetBytesWritten();
    // Half a second of input (blocks of 20 ms) goes through the recorder
    // while it is paused: all of it but the block it may have been handed
    // as it paused comes after the pause.
    const std::uint64_t consumed = recorder.GetCapture().GetConsumedBlocks();
    ASSERT_TRUE(waitFor([&] { return recorder.GetCapture().GetConsumedBlocks() >= consumed + 25; }));
    EXPECT_EQ(recorder.GetBytesWritten(), atPause);
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= atPause + 4u * kRate / 4; }));
    ASSERT_TRUE(recorder.Stop(true)) << recorder.GetLastErrorText();
    EXPECT_EQ(recorder.GetState(), 0);
    EXPECT_FALSE(recorder.IsDeviceStarted());
    const std::uint64_t written = recorder.GetBytesWritten();

    const std::vector<char> bytes = ruvo::test::readFile(path);
    ASSERT_EQ(bytes.size(), 46 + written);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(readLe32(bytes, 4), written + 38);
    EXPECT_EQ(readLe32(bytes, 24), static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(readLe32(bytes, 42), written);

    int rate = 0, channels = 0;
    const std::vector<short> samples = ruvo::test::readSndfile(path, &rate, &channels);
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(channels, 2);
    const auto runs = runsOf(frameNumbers(samples));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(static_cast<std::uint64_t>(runs[0].second) * 4, atPause);
    // The pause skipped the input that went through meanwhile: 24 blocks
    // of 882 frames at least.
    EXPECT_GE(runs[1].first - (runs[0].first + runs[0].second), 24 * 882);
}

// 22050 Hz mono goes through the resampler and the down-mix; the header
// says so and the file holds what was written. The input runs at eight
// times real time, held to the recorder's pace: the capture's 1 s ring is
// about 125 ms of the test's time, which a busy machine that holds the
// recorder back would overrun, and Stop would rightly report the loss.
TEST_F(RecorderTest, RecordsResampledMono)
{
    const std::string path = dir + "mono.wav";
    TWaveFileRecorder recorder;
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare(path, 22050, 1, 16)) << recorder.GetLastErrorText();
    EXPECT_EQ(recorder.GetBytesPerSecond(), 44100u);
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= 22050u; }));
    ASSERT_TRUE(recorder.Stop(false)) << recorder.GetLastErrorText();
    int rate = 0, channels = 0;
    const std::vector<short> samples = ruvo::test::readSndfile(dir + "mono.wav", &rate, &channels);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(samples.size() * 2, recorder.GetBytesWritten());
    // The counting input's left channel ramps: the mix is far from silence.
    long peak = 0;
    for (short s : samples)
        peak = std::max<long>(peak, std::abs(s));
    EXPECT_GT(peak, 1000);
}

// A 16-bit input recorded at 16 bits comes back sample for sample. The input
// counts through every 16-bit value: stereo with the right channel the
// left's complement (each frame checks itself, whatever blocks a busy
// machine drops), and mono, whose take must hold all 65536 values.
TEST_F(RecorderTest, ASixteenBitTakeHoldsTheInputsSamples)
{
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");
    const int frames = 4 * 65536;
    for (const int channels : {2, 1}) {
        SCOPED_TRACE(channels);
        std::vector<short> input(static_cast<std::size_t>(frames) * channels);
        for (int f = 0; f < frames; ++f) {
            const short value = static_cast<short>(f % 65536 - 32768);
            input[static_cast<std::size_t>(f) * channels] = value;
            if (channels == 2)
                input[2 * static_cast<std::size_t>(f) + 1] = static_cast<short>(-1 - value);
        }
        const std::string source = ruvo::test::scratchDir("recorder-input") + "every value.wav";
        ASSERT_TRUE(ruvo::test::writeSndfile(source, input, kRate, channels));
        ScopedEnv everyValue("RUVO_VIRTUAL_INPUT", source.c_str());
        const std::string path = dir + "sixteen.wav";
        {
            TWaveFileRecorder recorder;
            // Held to the recorder's pace: a busy machine slows the input
            // down instead of making the recorder lose audio.
            const ruvo::test::RecorderPacedInput paced(recorder);
            ASSERT_TRUE(recorder.Prepare(path, kRate, static_cast<unsigned short>(channels), 16))
                << recorder.GetLastErrorText();
            ASSERT_TRUE(recorder.Start());
            const std::uint64_t wanted = 2u * channels * 3 * 65536;
            ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= wanted; }));
            ASSERT_TRUE(recorder.Stop(true)) << recorder.GetLastErrorText();
        }
        int rate = 0, got = 0;
        const std::vector<short> samples = ruvo::test::readSndfile(path, &rate, &got);
        ASSERT_EQ(got, channels);
        std::vector<bool> seen(65536, false);
        long wrongFrames = 0;
        for (std::size_t i = 0; i + channels <= samples.size(); i += channels) {
            seen[static_cast<std::size_t>(samples[i] + 32768)] = true;
            if (channels == 2 && samples[i + 1] != -1 - samples[i])
                ++wrongFrames;
        }
        EXPECT_EQ(wrongFrames, 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    }
}

TEST_F(RecorderTest, StateTable)
{
    auto* probe = new ProbeDumper;
    TWaveFileRecorder recorder(probe);
    const ruvo::test::RecorderPacedInput paced(recorder);

    EXPECT_FALSE(recorder.Start());
    EXPECT_EQ(recorder.GetLastErrorText(), "Recorder is not prepared.");
    EXPECT_FALSE(recorder.Pause());
    EXPECT_EQ(recorder.GetLastErrorText(), "Invalid State.");
    EXPECT_EQ(recorder.GetState(), 0);

    ASSERT_TRUE(recorder.Prepare(dir + "a.wav", kRate, 2, 16));
    EXPECT_TRUE(recorder.GetLastErrorText().empty());
    EXPECT_TRUE(recorder.Pause());  // already prepared: nothing
    EXPECT_EQ(recorder.GetState(), 1);
    ASSERT_TRUE(recorder.Start());
    EXPECT_TRUE(recorder.Start());  // already recording: nothing
    EXPECT_EQ(recorder.GetState(), 2);

    // Refused while a file is open; the recording goes on.
    const std::pair<const char*, std::function<bool()>> refused[] = {
        {"Prepare", [&] { return recorder.Prepare(dir + "b.wav", kRate, 2, 16); }},
        {"StartDevice", [&] { return recorder.StartDevice(22050, 1, 16); }},
        {"StopDevice", [&] { return recorder.StopDevice(); }},
    };
    for (const auto& [name, call] : refused) {
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(recorder.GetLastErrorText(), "Invalid State.") << name;
        EXPECT_EQ(recorder.GetState(), 2) << name;
    }
    EXPECT_EQ(probe->opens, 1);
    const int before = probe->writes;
    ASSERT_TRUE(waitFor([&] { return probe->writes > before + 5; }));
    EXPECT_TRUE(recorder.IsDeviceStarted());

    // Stop(false) closes the file and keeps the device (and meter) going.
    recorder.GetLevelMeter()->SetEnabled(true);
    EXPECT_TRUE(recorder.Stop(false));
    EXPECT_EQ(recorder.GetState(), 0);
    EXPECT_EQ(probe->closes, 1);
    EXPECT_TRUE(recorder.IsDeviceStarted());
    // Blocks go on through the recorder (and the meter), none into the file.
    const int afterStop = probe->writes;
    const std::uint64_t consumed = recorder.GetCapture().GetConsumedBlocks();
    ASSERT_TRUE(waitFor([&] { return recorder.GetCapture().GetConsumedBlocks() > consumed + 2; }));
    EXPECT_EQ(probe->writes, afterStop);
    EXPECT_GT(recorder.GetLevelMeter()->GetDecibel(0), -60.0f);

    // Reset: the count back to 0.
    EXPECT_GT(recorder.GetBytesWritten(), 0u);
    EXPECT_TRUE(recorder.Reset(false));
    EXPECT_EQ(recorder.GetBytesWritten(), 0u);
    EXPECT_TRUE(recorder.StopDevice());
    EXPECT_FALSE(recorder.IsDeviceStarted());
}

// The same format does not restart the device (the input's frames go on
// counting); another one does.
TEST_F(RecorderTest, StartDeviceRestartsOnlyForAnotherFormat)
{
    const std::string path = dir + "continued.wav";
    TWaveFileRecorder recorder;
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.StartDevice(kRate, 2, 16));
    // More than a second of input has been through the recorder (blocks of
    // at least 512 frames each): the take, recorded from later blocks, begins
    // past it, unless the device starts the input anew.
    ASSERT_TRUE(waitFor([&] { return recorder.GetCapture().GetConsumedBlocks() > kRate / 512 + 1; }));
    ASSERT_TRUE(recorder.StartDevice(kRate, 2, 16));
    ASSERT_TRUE(recorder.Prepare(path, kRate, 2, 16));
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= 4096; }));
    EXPECT_TRUE(recorder.Stop(false)) << recorder.GetLastErrorText();
    const auto frames = frameNumbers(ruvo::test::readSndfile(path));
    ASSERT_FALSE(frames.empty());
    EXPECT_GT(frames.front(), kRate);

    ASSERT_TRUE(recorder.StartDevice(22050, 1, 16));
    EXPECT_TRUE(recorder.IsDeviceStarted());
    EXPECT_EQ(recorder.GetChannels(), 1);
    EXPECT_EQ(recorder.GetBytesPerFrame(), 2u);
}

// Selecting a device that cannot be started during a recording ends it
// (an unknown name selects the preferred input, which now offers no rate).
TEST_F(RecorderTest, LosingTheDeviceEndsTheRecording)
{
    auto* probe = new ProbeDumper;
    TWaveFileRecorder recorder(probe);
    ASSERT_TRUE(recorder.Prepare(dir + "a.wav", kRate, 2, 16));
    ASSERT_TRUE(recorder.Start());
    ScopedEnv noRates("RUVO_VIRTUAL_RATES", "");
    EXPECT_FALSE(recorder.SelectDevice("No Such Input"));
    EXPECT_EQ(recorder.GetLastErrorText(),
              "The audio input cannot be opened: another program may be using it, or it is no longer there. Close that "
              "program, or choose another audio input under Options, General Options, Devices.");
    EXPECT_FALSE(recorder.IsDeviceStarted());
    EXPECT_EQ(recorder.GetState(), 0);
    EXPECT_TRUE(waitFor([&] { return probe->closes == 1; }));
}

// A file that cannot be created: the writer's text, state 0, the device
// left running for the meter.
TEST_F(RecorderTest, FailedOpenLeavesTheDeviceRunning)
{
    auto* probe = new ProbeDumper;
    probe->failOpen = true;
    TWaveFileRecorder recorder(probe);
    EXPECT_FALSE(recorder.Prepare(dir + "a.wav", kRate, 2, 16));
    EXPECT_EQ(recorder.GetLastErrorText(), "Cannot save " + dir + "a.wav: probe cannot open");
    EXPECT_EQ(recorder.GetState(), 0);
    EXPECT_TRUE(recorder.IsDeviceStarted());

    TWaveFileRecorder real;
    EXPECT_FALSE(real.Prepare(dir + "no/such/folder/a.wav", kRate, 2, 16));
    EXPECT_EQ(real.GetLastErrorText(), "Cannot save " + dir + "no/such/folder/a.wav: No such file or directory");
}

// A full disk is an error the user sees: writing stops at the first failed
// block, Pause reports it, Stop reports it again, and a later recording
// starts clean.
TEST_F(RecorderTest, WriteFailureIsReported)
{
    auto* probe = new ProbeDumper;
    probe->failWriteAfter = 3;
    probe->writeError = "Cannot write file";
    TWaveFileRecorder recorder(probe);
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare(dir + "a.wav", kRate, 2, 16));
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.HasFailed(); }));
    EXPECT_EQ(probe->writes, 3);
    EXPECT_TRUE(recorder.HasFailed()) << "known at once, before anyone asks";
    EXPECT_FALSE(recorder.Pause());
    const std::string said = "The recording stopped at 0:00:00.";
    EXPECT_EQ(recorder.GetLastErrorText().rfind(said, 0), 0u) << recorder.GetLastErrorText();
    EXPECT_NE(recorder.GetLastErrorText().find(": Cannot write file (file " + dir + "a.wav)."), std::string::npos)
        << recorder.GetLastErrorText();
    EXPECT_FALSE(recorder.Start());  // not resumed into the failed file
    EXPECT_EQ(recorder.GetState(), 1);
    EXPECT_FALSE(recorder.Stop(false));
    EXPECT_NE(recorder.GetLastErrorText().find("Cannot write file"), std::string::npos);
    EXPECT_EQ(recorder.GetState(), 0);

    probe->failWriteAfter = -1;
    ASSERT_TRUE(recorder.Prepare(dir + "b.wav", kRate, 2, 16));
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return probe->writes > 5; }));
    EXPECT_TRUE(recorder.Stop(false));
    EXPECT_TRUE(recorder.GetLastErrorText().empty());
}

// The real writer on a device that is always full.
TEST_F(RecorderTest, FullDeviceFailsTheRecording)
{
    TWaveFileRecorder recorder;
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare("/dev/full", kRate, 2, 16)) << recorder.GetLastErrorText();
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.HasFailed(); }));
    EXPECT_EQ(recorder.GetFailureNumber(), ENOSPC);
    EXPECT_FALSE(recorder.Stop(true));
    EXPECT_EQ(recorder.GetLastErrorText().rfind("The disk is full: the recording stopped at 0:00:00.00 (file /dev/full)", 0),
              0u)
        << recorder.GetLastErrorText();
}

// A header that cannot be completed fails the Stop.
TEST_F(RecorderTest, FailedCloseIsReported)
{
    auto* probe = new ProbeDumper;
    probe->closeError = "Cannot write file";
    TWaveFileRecorder recorder(probe);
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare(dir + "a.wav", kRate, 2, 16));
    ASSERT_TRUE(recorder.Start());
    EXPECT_FALSE(recorder.Reset(true));
    EXPECT_EQ(recorder.GetLastErrorText(), "Cannot save " + dir + "a.wav: Cannot write file");
    EXPECT_EQ(recorder.GetState(), 0);
}

// Stop, Pause and device loss while blocks keep arriving: no block ever
// reaches a closing or closed file.
TEST_F(RecorderTest, NoBlockIsWrittenWhileTheFileCloses)
{
    auto* probe = new ProbeDumper;
    probe->closeTime = std::chrono::microseconds(500);
    TWaveFileRecorder recorder(probe);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(recorder.Prepare(dir + "a.wav", kRate, 2, 16));
        ASSERT_TRUE(recorder.Start());
        const int before = probe->writes;
        ASSERT_TRUE(waitFor([&] { return probe->writes > before; }));
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 7)));
        if (i % 4 == 3)
            recorder.Stop(true);
        else
            recorder.Stop(false);
    }
    EXPECT_EQ(probe->writesIntoClosed, 0);
    EXPECT_EQ(probe->closes, 40);
}

// While recording, the file's header is kept up to date every few seconds
// of audio: a file the program never closes (a crash) still says how much
// audio it holds, less at most those seconds.
TEST_F(RecorderTest, HeaderIsKeptUpToDateWhileRecording)
{
    const std::string path = dir + "running.wav";
    TWaveFileRecorder recorder;
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare(path, kRate, 2, 16)) << recorder.GetLastErrorText();
    ASSERT_TRUE(recorder.Start());
    const std::uint64_t perSecond = recorder.GetBytesPerSecond();
    const std::uint64_t patchEvery = perSecond * TWaveFileRecorder::kHeaderPatchSeconds;
    // The count includes what still waits for the writing thread, which a
    // busy machine holds back: the header is waited for as the disk has it.
    ASSERT_TRUE(waitFor([&] {
        return recorder.GetBytesWritten() >= 3 * patchEvery + perSecond && headerOfFile(path) >= 3 * patchEvery;
    }));

    // Read the file as a crash would leave it, with the recorder still running.
    const std::vector<char> bytes = ruvo::test::readFile(path);
    ASSERT_GE(bytes.size(), 46u);
    const std::uint32_t dataSize = readLe32(bytes, 42);
    EXPECT_GE(dataSize, 3 * patchEvery);
    EXPECT_LE(dataSize, bytes.size() - 46);
    EXPECT_EQ(readLe32(bytes, 4), dataSize + 38);
    EXPECT_TRUE(recorder.Stop(true)) << recorder.GetLastErrorText();
    const std::vector<char> done = ruvo::test::readFile(path);
    EXPECT_EQ(readLe32(done, 42), done.size() - 46);
}

namespace {

using ruvo::test::StallingWriter;

std::vector<short> samplesOf(const std::string& path)
{
    const std::vector<char> bytes = ruvo::test::readFile(path);
    std::vector<short> samples((bytes.size() - 46) / 2);
    std::memcpy(samples.data(), bytes.data() + 46, samples.size() * 2);
    return samples;
}

}  // namespace

// A disk that stalls for a second of audio loses nothing: capture goes on
// into the queue meanwhile (the time still counts up), and the file is one
// unbroken run of the input.
TEST_F(RecorderTest, AStalledDiskLosesNothing)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    StallingWriter* writer = nullptr;
    TWaveFileRecorder* stalled = nullptr;
    const std::string path = dir + "stalled.wav";
    ASSERT_NO_FATAL_FAILURE(recordIntoAStall(writer, stalled, path, TWaveFileRecorder::kQueueSeconds));
    TWaveFileRecorder& recorder = *stalled;
    const std::uint64_t atStall = recorder.GetBytesWritten();
    const std::uint64_t second = recorder.GetBytesPerSecond();
    ASSERT_TRUE(waitFor([&] { return recorder.GetQueuedBytes() >= second; }));
    EXPECT_GT(recorder.GetBytesWritten(), atStall) << "the recording went on during the stall";
    writer->stall(false);
    ASSERT_TRUE(waitFor([&] { return recorder.GetQueuedBytes() < second / 4; }));
    EXPECT_TRUE(recorder.Stop(true)) << recorder.GetLastErrorText();
    EXPECT_TRUE(recorder.GetGaps().empty());
    const auto runs = runsOf(frameNumbers(samplesOf(path)));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::uint64_t(runs[0].second) * 4, recorder.GetBytesWritten());
}

// A stall longer than the queue loses audio: the recorder says how much and
// where, Stop does not report success, and the file holds the rest with the
// frames missing exactly where and as long as the gaps say. The stall's gap
// is the one that begins after the stall did and is long; a busy machine
// may lose a block elsewhere too, which the file must show all the same.
TEST_F(RecorderTest, AudioLostBehindALongStallIsReportedWithItsPlace)
{
    // Twice real time into a queue of a second: the writer has half a second
    // of the test's time before anything is lost.
    ScopedEnv speed("RUVO_VIRTUAL_SPEED", "2");
    StallingWriter* writer = nullptr;
    TWaveFileRecorder* stalled = nullptr;
    const std::string path = dir + "lost.wav";
    ASSERT_NO_FATAL_FAILURE(recordIntoAStall(writer, stalled, path, 1.0));
    TWaveFileRecorder& recorder = *stalled;
    const std::uint64_t atStall = recorder.GetBytesWritten();
    const std::uint64_t halfSecond = recorder.GetBytesPerSecond() / 2;
    const auto stallGap = [&] {
        for (const TWaveFileRecorder::TGap& gap : recorder.GetGaps())
            if (gap.at >= atStall && gap.bytes >= halfSecond)
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(stallGap));
    writer->stall(false);
    const std::uint64_t after = recorder.GetBytesWritten() + recorder.GetBytesPerSecond() / 4;
    ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() > after; }));
    EXPECT_FALSE(recorder.Stop(true));
    const std::string& text = recorder.GetLastErrorText();
    EXPECT_EQ(text.rfind("Audio was lost while recording", 0), 0u) << text;
    EXPECT_NE(text.find("(file " + path + ")"), std::string::npos) << text;

    const std::vector<TWaveFileRecorder::TGap> gaps = recorder.GetGaps();
    const auto runs = runsOf(frameNumbers(samplesOf(path)));
    ASSERT_EQ(runs.size(), gaps.size() + 1);
    std::uint64_t at = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        at += std::uint64_t(runs[i].second) * 4;
        EXPECT_EQ(gaps[i].at, at);
        EXPECT_EQ(gaps[i].bytes, std::uint64_t(runs[i + 1].first - runs[i].first - runs[i].second) * 4);
    }
}

// Ending a take while the disk stalls does not wait for the disk: the state
// is idle at once and nothing more is captured into the take, while the
// queue waits for the writer; once the disk answers, the file is completed
// by itself, whole and unbroken.
TEST_F(RecorderTest, StoppingDoesNotWaitForAStalledDisk)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    StallingWriter* writer = nullptr;
    TWaveFileRecorder* stalled = nullptr;
    const std::string path = dir + "stopped.wav";
    ASSERT_NO_FATAL_FAILURE(recordIntoAStall(writer, stalled, path, TWaveFileRecorder::kQueueSeconds));
    TWaveFileRecorder& recorder = *stalled;
    ASSERT_TRUE(waitFor([&] { return recorder.GetQueuedBytes() >= recorder.GetBytesPerSecond() / 4; }));

    recorder.BeginStop(false);
    EXPECT_TRUE(writer->isWaiting()) << "the disk has not answered";
    EXPECT_EQ(recorder.GetState(), 0);
    EXPECT_TRUE(recorder.IsFinishing());
    EXPECT_TRUE(recorder.IsDeviceStarted()) << "the meter goes on";
    const std::uint64_t length = recorder.GetBytesWritten();
    EXPECT_GT(recorder.GetQueuedBytes(), 0u);
    EXPECT_FALSE(recorder.WaitFinished(std::chrono::milliseconds(50)));
    EXPECT_EQ(recorder.GetBytesWritten(), length) << "nothing more was captured into the take";

    writer->stall(false);
    ASSERT_TRUE(recorder.WaitFinished(std::chrono::seconds(30)));
    EXPECT_FALSE(recorder.IsFinishing());
    EXPECT_TRUE(recorder.FinishStop()) << recorder.GetLastErrorText();
    const std::vector<char> bytes = ruvo::test::readFile(path);
    ASSERT_EQ(bytes.size(), 46 + length);
    EXPECT_EQ(readLe32(bytes, 42), length);
    const auto runs = runsOf(frameNumbers(samplesOf(path)));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::uint64_t(runs[0].second) * 4, length);
}

// A new take prepared while the last one is still being written (its disk
// does not answer) gets a writer of its own and is recorded whole beside it;
// the earlier take is named while it is being written, completed once its
// disk answers, and its outcome is told then.
TEST_F(RecorderTest, ANewTakeIsRecordedBesideOneStillBeingWritten)
{
    ScopedEnv realTime("RUVO_VIRTUAL_SPEED", "1");
    StallingWriter* writer = nullptr;
    TWaveFileRecorder* stalled = nullptr;
    const std::string first = dir + "held.wav";
    ASSERT_NO_FATAL_FAILURE(recordIntoAStall(writer, stalled, first, TWaveFileRecorder::kQueueSeconds));
    TWaveFileRecorder& recorder = *stalled;
    ASSERT_TRUE(waitFor([&] { return recorder.GetQueuedBytes() >= recorder.GetBytesPerSecond() / 4; }));
    recorder.BeginStop(false);
    const std::uint64_t firstLength = recorder.GetBytesWritten();

    const std::string second = dir + "beside.wav";
    ASSERT_TRUE(recorder.Prepare(second, kRate, 2, 16)) << recorder.GetLastErrorText();
    EXPECT_EQ(recorder.GetBytesWritten(), 0u) << "the new take starts empty";
    const std::vector<TWaveFileRecorder::TUnwritten> unwritten = recorder.GetTakesBeingWritten();
    ASSERT_EQ(unwritten.size(), 1u);
    EXPECT_EQ(unwritten[0].path.str(), first);
    EXPECT_GT(unwritten[0].bytesLeft, 0u);
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() >= recorder.GetBytesPerSecond() / 4; }));
    EXPECT_TRUE(recorder.Stop(false)) << recorder.GetLastErrorText();
    const std::uint64_t secondLength = recorder.GetBytesWritten();
    EXPECT_TRUE(writer->isWaiting()) << "the earlier take is still held back";
    EXPECT_TRUE(recorder.EarlierOutcomes().empty());
    const auto secondRuns = runsOf(frameNumbers(samplesOf(second)));
    ASSERT_EQ(secondRuns.size(), 1u);
    EXPECT_EQ(std::uint64_t(secondRuns[0].second) * 4, secondLength);

    writer->stall(false);
    ASSERT_TRUE(recorder.WaitAllWritten(std::chrono::seconds(30)));
    EXPECT_TRUE(recorder.GetTakesBeingWritten().empty());
    EXPECT_TRUE(recorder.EarlierOutcomes().empty()) << "nothing was lost";
    EXPECT_FALSE(recorder.HasEarlierTakes());
    const auto firstRuns = runsOf(frameNumbers(samplesOf(first)));
    ASSERT_EQ(firstRuns.size(), 1u);
    EXPECT_EQ(std::uint64_t(firstRuns[0].second) * 4, firstLength);
}

// A disk that never comes back does not hold the end of the program: the
// recorder goes after a bounded wait and leaves its writing thread, which
// still owns the writer. The file on disk is a take as a crash leaves it
// (its header a few seconds behind at most); should the disk answer after
// all, the file is completed.
TEST_F(RecorderTest, ADiskThatNeverAnswersDoesNotHoldTheEnd)
{
    StallingWriter* writer = stalls.make();
    std::shared_ptr<ruvo::test::StallGate> gate = writer->gate;
    const std::string path = dir + "never.wav";
    std::uint64_t length = 0;
    {
        TWaveFileRecorder recorder(writer);
        ASSERT_TRUE(recorder.Prepare(path, kRate, 2, 16)) << recorder.GetLastErrorText();
        ASSERT_TRUE(recorder.Start());
        const std::uint64_t patched = std::uint64_t(recorder.GetBytesPerSecond()) * TWaveFileRecorder::kHeaderPatchSeconds;
        ASSERT_TRUE(waitFor([&] { return recorder.GetBytesWritten() > patched + recorder.GetBytesPerSecond(); }));
        gate->stall(true);
        ASSERT_TRUE(waitFor([&] { return gate->isWaiting(); }));
        recorder.BeginStop(true);
        length = recorder.GetBytesWritten();
    }  // the destructor gives up waiting
    EXPECT_TRUE(gate->isWaiting());
    std::vector<char> bytes = ruvo::test::readFile(path);
    ASSERT_GT(bytes.size(), 46u);
    EXPECT_GT(readLe32(bytes, 42), 0u) << "the header was brought up to date while recording";
    EXPECT_LE(readLe32(bytes, 42), bytes.size() - 46);

    gate->stall(false);
    ASSERT_TRUE(waitFor([&] {
        bytes = ruvo::test::readFile(path);
        return bytes.size() == 46 + length && readLe32(bytes, 42) == length;
    }));
}

// A disk that fills up (a writer failing with ENOSPC): the failure is known
// at once, the text says where the recording stopped and which file holds it.
TEST_F(RecorderTest, AFullDiskSaysWhereTheRecordingStopped)
{
    auto* probe = new ProbeDumper;
    probe->failWriteAfter = 40;
    probe->writeError = "Cannot write file";
    probe->writeErrorNumber = ENOSPC;
    TWaveFileRecorder recorder(probe);
    const ruvo::test::RecorderPacedInput paced(recorder);
    ASSERT_TRUE(recorder.Prepare(dir + "full.wav", kRate, 2, 16));
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(waitFor([&] { return recorder.HasFailed(); }));
    const std::uint64_t kept = probe->GetBytesWritten();
    EXPECT_EQ(recorder.GetBytesWritten(), kept) << "what the file holds";
    EXPECT_FALSE(recorder.Stop(false));
    const std::uint64_t ms = kept * 1000 / recorder.GetBytesPerSecond();
    char at[32];
    std::snprintf(at, sizeof at, "0:00:%02u.%02u", unsigned(ms / 1000), unsigned(ms % 1000 / 10));
    EXPECT_EQ(recorder.GetLastErrorText(),
              std::string("The disk is full: the recording stopped at ") + at + " (file " + dir + "full.wav).");
}
