// SPDX-License-Identifier: GPL-3.0-or-later
// Expansion of audio files into WAV files behind the progress dialog (MP3
// and FLAC made with lame and sox, chunk boundaries, cancellation, a full
// disk, unreadable sources) and the slowed-down copy made by rubberband (a
// fake program for progress and failures, the real one for the length).
#include "model/wavexpand.h"

#include "foundation/hfile.h"
#include "tests/foundation/longop_fixture.h"
#include "tests/model/wav_fixture.h"
#include "tests/platform/audio_fixture.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// While set: a file the stand-in program writes at its first moment.
std::string holdOutsideLoweringUntil;

}  // namespace

// setpriority(2) as the program calls it. Lowering another process (a child
// after its start) is held back while holdOutsideLoweringUntil is set, until
// that file has content (at most a minute): a child lowered only after it
// started then shows its own start's priority every time, however the
// machine schedules the two. Everything else, the child's own call between
// fork and exec included, goes straight to the system (async-signal-safe).
extern "C" int setpriority(__priority_which_t which, id_t who, int prio) noexcept
{
    if (who != 0 && static_cast<pid_t>(who) != getpid() && !holdOutsideLoweringUntil.empty()) {
        for (int ms = 0; ms < 60000; ++ms) {
            struct stat info;
            if (::stat(holdOutsideLoweringUntil.c_str(), &info) == 0 && info.st_size > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return static_cast<int>(syscall(SYS_setpriority, which, who, prio));
}

namespace {

using ruvo::test::run;

// Our writer's 46-byte header and the samples after it.
struct Wav
{
    bool ok = false;
    std::uint32_t riffSize = 0, rate = 0, dataSize = 0;
    std::uint16_t channels = 0, bits = 0;
    std::size_t fileSize = 0;
    std::vector<short> samples;
};

std::uint32_t le(const std::vector<char>& b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

Wav readWav(const std::string& path)
{
    Wav w;
    const std::vector<char> b = ruvo::test::readFile(path);
    w.fileSize = b.size();
    if (b.size() < 46 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 38, "data", 4) != 0)
        return w;
    w.riffSize = le(b, 4, 4);
    w.channels = static_cast<std::uint16_t>(le(b, 22, 2));
    w.rate = le(b, 24, 4);
    w.bits = static_cast<std::uint16_t>(le(b, 34, 2));
    w.dataSize = le(b, 42, 4);
    for (std::size_t i = 46; i + 1 < b.size(); i += 2)
        w.samples.push_back(static_cast<short>(le(b, i, 2)));
    w.ok = true;
    return w;
}

// A sample pattern that differs from frame to frame and channel to channel.
short pattern(int frame, int channel)
{
    return static_cast<short>((static_cast<long long>(frame) * 7919 + channel * 104729LL) % 65536 - 32768);
}

short tone(int frame, int channel, int rate)
{
    const double pi = std::acos(-1.0);
    return static_cast<short>(std::lround((channel ? 6000 : 9000) * std::sin(2 * pi * 441.0 * frame / rate)));
}

// Everything the reader delivers for the file in the given client format.
std::vector<short> decode(const std::string& path, unsigned rate, unsigned short channels)
{
    TWaveReader reader;
    EXPECT_TRUE(reader.Open(path, rate, channels, 16)) << reader.errorText;
    std::vector<short> all, block(4096 * channels);
    while (unsigned got = reader.ReadSamples(block.data(), 4096))
        all.insert(all.end(), block.begin(), block.begin() + got * channels);
    return all;
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<hfilename> names;
    hfile::getFileListInDir(dir, names);
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(n.str());
    std::sort(out.begin(), out.end());
    return out;
}

class ExpansionTest : public ruvo::test::LongOperationTest
{
protected:
    void SetUp() override
    {
        LongOperationTest::SetUp();
        hfile::setTempDir(ruvo::test::scratchDir("expansion-temp"));
        // The program's temporary files lie in its own folder inside.
        tempDir = hfile::getProcessTempDir().str();
        dir = ruvo::test::scratchDir("expansion");
    }

    // The next cancel check after `checks` chunks acts as if the user had
    // pressed Cancel just before it.
    void cancelAtCheck(int checks)
    {
        auto count = std::make_shared<int>(0);
        ProgressMeter::GlobalContext.cancelCheck = [count, checks] {
            if (++*count >= checks)
                if (TLongTask* t = CurrentLongTask.load())
                    t->canceled = true;
            DefaultCancelChecker();
        };
    }

    std::string tempDir, dir;
};

}  // namespace

// A 44100 Hz stereo MP3 becomes a 22050 Hz stereo 16-bit temporary WAV
// named after it, holding exactly what the reader decodes.
TEST_F(ExpansionTest, ConvertsAnMp3IntoATemporaryWav)
{
    const int frames = 44100 * 3 / 2;
    const std::string wav = dir + "tone.wav", mp3 = dir + "tone.mp3";
    ASSERT_TRUE(ruvo::test::writeWav16(wav, 44100, 2, frames, [](int f, int c) { return tone(f, c, 44100); }));
    ASSERT_TRUE(run("lame --quiet '" + wav + "' '" + mp3 + "'"));

    hfilename result;
    const unsigned length = WaveUtil::expandSource(mp3, result, true);
    EXPECT_TRUE(std::regex_match(result.str(), std::regex(tempDir + "w_tone[0-9]+\\.wav"))) << result.str();

    const Wav out = readWav(result);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.rate, 22050u);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.bits, 16);
    EXPECT_EQ(out.dataSize, out.samples.size() * 2);
    EXPECT_EQ(out.riffSize, out.dataSize + 38);
    EXPECT_EQ(length, out.samples.size() / 2);
    EXPECT_NEAR(length, frames / 2, 2000);  // the decoder's padding

    std::vector<short> reference = decode(mp3, 22050, 2);
    reference.resize(out.samples.size(), 0);  // a short decode is padded with silence
    EXPECT_TRUE(reference == out.samples);
}

// A FLAC claiming more frames than it holds (here 2^32 + 50000, the old
// header-sized reading of it 50000) expands to the frames it holds, no
// silence after them.
TEST_F(ExpansionTest, FlacClaimingMoreThanItHoldsExpandsToWhatItHolds)
{
    const int frames = 30000;
    std::vector<short> samples;
    for (int f = 0; f < frames; ++f)
        samples.push_back(static_cast<short>(pattern(f, 0)));
    const std::string flac = dir + "claims.flac", dest = dir + "claims.wav";
    ASSERT_TRUE(ruvo::test::writeSndfile(flac, samples, 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(ruvo::test::setFlacTotalSamples(flac, (std::uint64_t(1) << 32) + 50000));

    const unsigned length = WaveUtil::expandSourceToDest(flac, dest, false);
    EXPECT_EQ(length, unsigned(frames));
    const Wav out = readWav(dest);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.samples.size(), static_cast<std::size_t>(frames));
    EXPECT_TRUE(out.samples == samples);
}

// Without conversion a FLAC file keeps its rate and channels.
TEST_F(ExpansionTest, SavesAFlacInItsOwnFormat)
{
    const int frames = 32000;
    const std::string wav = dir + "pattern.wav", flac = dir + "pattern.flac", dest = dir + "saved.wav";
    ASSERT_TRUE(ruvo::test::writeWav16(wav, 32000, 1, frames, pattern));
    ASSERT_TRUE(run("sox '" + wav + "' '" + flac + "'"));

    const unsigned length = WaveUtil::expandSourceToDest(flac, dest, false);
    EXPECT_EQ(length, 22050u);
    const Wav out = readWav(dest);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.rate, 32000u);
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.bits, 16);
    ASSERT_EQ(out.samples.size(), static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f)
        ASSERT_EQ(out.samples[f], pattern(f, 0)) << f;
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"pattern.flac", "pattern.wav", "saved.wav"}));
}

// "Save Audio as Wave" of 24-bit files (WAV and AIFF) writes 24-bit WAV
// with the same samples; 64-bit floating point comes out as 32-bit
// integers. Each is read back by libsndfile through the reader.
TEST_F(ExpansionTest, SavesWideFormatsAsWave)
{
    const int frames = 5000;
    const std::string wav = dir + "pattern.wav";
    ASSERT_TRUE(ruvo::test::writeWav16(wav, 22050, 2, frames, pattern));
    struct Case { const char* name; const char* soxOptions; std::uint16_t bits; };
    const Case cases[] = {{"w24.wav", "-b 24", 24}, {"a24.aiff", "-b 24", 24}, {"f64.wav", "-e floating-point -b 64", 32},
                          {"s32.wav", "-b 32", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir + c.name, dest = dir + c.name + ".saved.wav";
        ASSERT_TRUE(run("sox '" + wav + "' " + c.soxOptions + " '" + source + "'"));
        EXPECT_EQ(WaveUtil::expandSourceToDest(source, dest, false), static_cast<unsigned>(frames));
        const Wav out = readWav(dest);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.bits, c.bits);
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.dataSize, static_cast<std::uint32_t>(frames * 2 * c.bits / 8));
        EXPECT_EQ(out.fileSize, 46u + out.dataSize);
        EXPECT_EQ(decode(dest, 22050, 2), decode(wav, 22050, 2)) << "the same samples at 16 bits";
        // The low bytes of the wider samples are the 16-bit ones padded.
        const std::vector<char> bytes = ruvo::test::readFile(dest);
        const int width = c.bits / 8;
        for (int i = 0; i < 6; ++i) {
            const short expected = pattern(i / 2, i % 2);
            const std::uint32_t v = le(bytes, 46 + static_cast<std::size_t>(i * width), width);
            EXPECT_EQ(static_cast<short>(v >> (8 * (width - 2))), expected) << i;
        }
    }
}

// Around the chunk size every frame arrives once and in place.
TEST_F(ExpansionTest, ChunkBoundaries)
{
    const std::uint32_t chunk = TWaveExpansionTask::kChunkFrames;
    for (const std::uint32_t frames : {1u, chunk - 1, chunk, chunk + 1, 2 * chunk + 7}) {
        SCOPED_TRACE(frames);
        const std::string src = dir + "src.wav", dest = dir + "dest.wav";
        ASSERT_TRUE(ruvo::test::writeWav16(src, 22050, 2, static_cast<int>(frames), pattern));
        EXPECT_EQ(WaveUtil::expandSourceToDest(src, dest, false), frames);
        const Wav out = readWav(dest);
        ASSERT_EQ(out.samples.size(), 2u * frames);
        EXPECT_EQ(out.dataSize, 4u * frames);
        bool same = true;
        for (std::uint32_t f = 0; f < frames && same; ++f)
            same = out.samples[2 * f] == pattern(f, 0) && out.samples[2 * f + 1] == pattern(f, 1);
        EXPECT_TRUE(same);
    }
}

// Cancelled expansion into a temporary file: it returns normally with the
// chunks decoded so far, a header that matches them, and their length.
TEST_F(ExpansionTest, CancelledTemporaryExpansionKeepsWhatWasDecoded)
{
    const std::uint32_t chunk = TWaveExpansionTask::kChunkFrames;
    const std::string src = dir + "long.wav";
    ASSERT_TRUE(ruvo::test::writeWav16(src, 44100, 1, static_cast<int>(3 * chunk + 100), pattern));
    cancelAtCheck(1);
    hfilename result;
    unsigned length = 0;
    ASSERT_NO_THROW(length = WaveUtil::expandSource(src, result, false));
    const Wav out = readWav(result);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.samples.size(), chunk);
    EXPECT_EQ(out.dataSize, 2 * chunk);
    EXPECT_EQ(out.riffSize, 2 * chunk + 38);
    EXPECT_EQ(length, chunk / 2);  // 44100 -> 22050
}

// Cancelled or failed expansion into a chosen file: the caller hears of it,
// and the file that was there before is left as it was, with no partial
// file beside it.
TEST_F(ExpansionTest, ChosenDestinationIsReplacedOnlyOnSuccess)
{
    const std::uint32_t chunk = TWaveExpansionTask::kChunkFrames;
    const std::string srcDir = ruvo::test::scratchDir("expansion-source");
    const std::string src = srcDir + "long.wav", dest = dir + "keep.wav";
    ASSERT_TRUE(ruvo::test::writeWav16(src, 22050, 1, static_cast<int>(3 * chunk), pattern));
    ruvo::test::writeFile(dest, "earlier contents");

    cancelAtCheck(2);
    EXPECT_EQ(failureOf([&] { WaveUtil::expandSourceToDest(src, dest, false); }),
              "error: The operation was canceled by user.");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"keep.wav"});
    const std::vector<char> kept = ruvo::test::readFile(dest);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier contents");

    // A disk that fills up after 100 kB.
    ProgressMeter::GlobalContext.cancelCheck = DefaultCancelChecker;
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string toDest = failureOf([&] { WaveUtil::expandSourceToDest(src, dest, false); });
    hfilename temporary;
    const std::string toTemp = failureOf([&] { WaveUtil::expandSource(src, temporary, false); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(toDest, "error: Cannot save " + dest + ": File too large");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"keep.wav"});
    EXPECT_EQ(ruvo::test::readFile(dest), kept);
    EXPECT_EQ(toTemp.rfind("error: Cannot save " + tempDir, 0), 0u) << toTemp;
    EXPECT_NE(toTemp.find(": File too large"), std::string::npos) << toTemp;
    EXPECT_TRUE(filesIn(tempDir).empty());

    // And a complete run replaces it.
    EXPECT_EQ(WaveUtil::expandSourceToDest(src, dest, false), 3 * chunk);
    EXPECT_EQ(readWav(dest).samples.size(), 3 * chunk);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"keep.wav"});
}

TEST_F(ExpansionTest, UnreadableSourcesAndDestinations)
{
    const std::string junk = dir + "junk.mp3";
    ruvo::test::writeFile(junk, std::string(5000, 'j'));
    hfilename result;
    EXPECT_EQ(failureOf([&] { WaveUtil::expandSource(junk, result, true); }), "error: File is not identified.");
    const std::string unconverted = failureOf([&] { WaveUtil::expandSource(junk, result, false); });
    EXPECT_FALSE(unconverted.empty());
    EXPECT_NE(unconverted, "error: ");
    EXPECT_TRUE(filesIn(tempDir).empty());

    const std::string src = dir + "src.wav";
    ASSERT_TRUE(ruvo::test::writeWav16(src, 22050, 1, 100, pattern));
    EXPECT_EQ(failureOf([&] { WaveUtil::expandSourceToDest(src, dir + "missing/out.wav", false); }),
              "error: Cannot save " + dir + "missing/out.wav: No such file or directory");
}

// --- Slow-down ---------------------------------------------------------------

namespace {

class SlowDownTest : public ruvo::test::LongOperationTest
{
protected:
    void SetUp() override
    {
        LongOperationTest::SetUp();
        dir = ruvo::test::scratchDir("slowdown");
        source = dir + "source.wav";
        ASSERT_TRUE(ruvo::test::writeWav16(source, 22050, 1, 22050, [](int f, int c) { return tone(f, c, 22050); }));
        dest = dir + "slow.wav";
    }

    // A stand-in for the program: a shell script whose body gets the
    // arguments as $1.. ($3 the source, $4 the destination).
    std::shared_ptr<WaveUtil::TWaveSlowTask> taskWithProgram(const std::string& body)
    {
        const std::string script = dir + "fake-rubberband";
        ruvo::test::writeFile(script, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(QString::fromStdString(script), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        auto task = std::make_shared<WaveUtil::TWaveSlowTask>(source, dest, 2.0);
        task->program = QString::fromStdString(script);
        return task;
    }

    std::string dir, source, dest;
};

}  // namespace

// The percentages of both passes become one progress: 12 % and 99 % of the
// analysis pass, then 3 % of the processing pass; other text changes
// nothing. The program gets "-3 -t2", then the two paths.
TEST_F(SlowDownTest, ProgressFromTheProgramsPercentages)
{
    auto task = taskWithProgram(
        "echo \"$@\" > \"$4.args\"\n"
        "printf 'Pass 1: Studying...\\n\\r0%% \\r12%% ' >&2; sleep 0.2\n"
        "printf '\\r99%% ' >&2; sleep 0.2\n"
        "printf '\\rCalculating profile...\\n' >&2; sleep 0.2\n"
        "printf 'Pass 2: Processing...\\n\\r0%% \\r3%% ' >&2; sleep 0.2\n"
        "printf 'done\\n' >&2; sleep 0.2\n"
        "cp \"$3\" \"$4\"");
    std::vector<double> seen;
    task->context.cancelCheck = [&] {
        // The check runs on every pass of the wait, also before the first
        // percentage.
        const double p = task->context.getProgress();
        if (p > 0 && (seen.empty() || seen.back() != p))
            seen.push_back(p);
    };
    task->execute();
    EXPECT_EQ(task->state, 3);
    EXPECT_TRUE(hfile::exists(dest));
    EXPECT_EQ(task->process, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 0.036, 1e-9);
    EXPECT_NEAR(seen[1], 0.297, 1e-9);
    EXPECT_NEAR(seen[2], 0.321, 1e-9);
    const std::vector<char> args = ruvo::test::readFile(dest + ".args");
    EXPECT_EQ(std::string(args.begin(), args.end()), "-3 -t2 " + source + " " + dest + "\n");
}

// The whole copy, made behind the pieces that play, runs the program at a
// lower priority (a niceness of at least 10) so that on a busy or one-core
// machine it yields to what the user waits for; a copy made while the user
// waits runs at the program's own priority. The program is lowered from its
// start: the first thing it does, a process it starts at once, already runs
// lowered (a lowering from outside is held back until then).
TEST_F(SlowDownTest, BackgroundCopiesRunAtALowerPriority)
{
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "waited for");
        auto task = taskWithProgram("nice > \"$4.nice\"; cp \"$3\" \"$4\"");
        task->background = background;
        holdOutsideLoweringUntil = dest + ".nice";
        task->execute();
        holdOutsideLoweringUntil.clear();
        ASSERT_EQ(task->state, 3);
        const int niceness = std::stoi(ruvo::test::readText(dest + ".nice"));
        if (background)
            EXPECT_GE(niceness, std::max(own, 10));
        else
            EXPECT_EQ(niceness, own);
        hfile::remove(hfilename(dest));
        hfile::remove(hfilename(dest + ".nice"));
    }
}

// Every way the program can fail is a failure with a text, and leaves no
// destination file: a crash after writing its output included.
TEST_F(SlowDownTest, ProgramFailures)
{
    const std::pair<const char*, std::string> cases[] = {
        {"non-zero exit", "cp \"$3\" \"$4\"; exit 1"},
        {"killed by a signal", "cp \"$3\" \"$4\"; kill -KILL $$"},
        {"crash", "cp \"$3\" \"$4\"; kill -SEGV $$"},
        {"no output", "exit 0"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        auto task = taskWithProgram(body);
        task->execute();
        EXPECT_EQ(task->state, 2);
        EXPECT_EQ(task->errorText, "Cannot create slowed down audio");
        EXPECT_FALSE(hfile::exists(dest));
    }

    auto missing = std::make_shared<WaveUtil::TWaveSlowTask>(source, dest, 2.0);
    missing->program = QString::fromStdString(dir + "no-such-program");
    ruvo::test::writeFile(dest, "left over");
    missing->execute();
    EXPECT_EQ(missing->state, 2);
    EXPECT_FALSE(hfile::exists(dest));
    EXPECT_EQ(failureOf([&] { runForeground(missing); }), "error: Cannot create slowed down audio");
}

// Cancel in the progress dialog: the program is stopped at once, its
// partial output removed, and the run reports the cancellation; also when
// the program prints nothing at all.
TEST_F(SlowDownTest, CancelStopsTheProgramAndRemovesItsOutput)
{
    const std::pair<const char*, std::string> cases[] = {
        {"printing", "echo partial > \"$4\"\nwhile true; do printf '\\r10%% ' >&2; sleep 0.1; done"},
        {"silent", "echo partial > \"$4\"\nexec sleep 1000"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        auto task = taskWithProgram(body);
        whenShown([this] { cancelButton()->click(); });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf([&] { runForeground(task); }), "error: The operation was canceled by user.");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(task->state, 2);
        EXPECT_TRUE(task->canceled);
        EXPECT_FALSE(hfile::exists(dest));
    }
}

// Run on a thread of its own (as the audio document does), the task ends
// the silent program when its context is cancelled, and gives up on a
// program that prints nothing for its stall limit.
TEST_F(SlowDownTest, SilentProgramIsCancelledOrGivenUp)
{
    auto task = taskWithProgram("echo partial > \"$4\"\necho started > \"$4.started\"\nexec sleep 1000");
    std::thread runner([&] { task->execute(); });
    while (!hfile::exists(dest + ".started"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    task->context.canceled = true;
    runner.join();
    EXPECT_EQ(task->state, 2);
    EXPECT_TRUE(task->canceled);
    EXPECT_FALSE(hfile::exists(dest));

    auto hung = taskWithProgram("echo partial > \"$4\"\nexec sleep 1000");
    hung->stallLimitMs = 200;
    hung->execute();
    EXPECT_EQ(hung->state, 2);
    EXPECT_FALSE(hung->canceled);
    EXPECT_EQ(hung->errorText, "Cannot create slowed down audio");
    EXPECT_FALSE(hfile::exists(dest));
}

namespace {

// `path`'s data chunk and RIFF sizes set to 0, as a recorder that died
// early leaves them.
void unwriteSizes(const std::string& path)
{
    std::vector<char> b = ruvo::test::readFile(path);
    const std::string bytes(b.begin(), b.end());
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    std::memset(b.data() + 4, 0, 4);
    std::memset(b.data() + data + 4, 0, 4);
    ruvo::test::writeFile(path, std::string(b.begin(), b.end()));
}

}  // namespace

// A source whose sizes were never written reaches the program as a complete
// copy (which is removed afterwards); the real program slows it down.
TEST_F(SlowDownTest, UnwrittenSizesAreHandedOverAsACopy)
{
    unwriteSizes(source);
    auto task = taskWithProgram("echo \"$3\" > \"$4.input\"\ncp \"$3\" \"$4\"");
    task->execute();
    ASSERT_EQ(task->state, 3);
    const std::vector<char> named = ruvo::test::readFile(dest + ".input");
    const std::string input(named.begin(), named.end() - 1);
    EXPECT_NE(input, source);
    EXPECT_FALSE(hfile::exists(input)) << "the copy is removed";
    const Wav handed = readWav(dest);
    ASSERT_TRUE(handed.ok);
    EXPECT_EQ(handed.dataSize, 22050u * 2);
    EXPECT_EQ(handed.samples.size(), 22050u);

    hfile::remove(dest);
    auto real = std::make_shared<WaveUtil::TWaveSlowTask>(source, dest, 2.0);
    real->stallLimitMs = 30000;
    real->execute();
    ASSERT_EQ(real->state, 3);
    TWaveReader reader;
    ASSERT_TRUE(reader.Identify(dest)) << reader.errorText;
    EXPECT_NEAR(static_cast<double>(reader.fileFrames), 44100.0, 441.0);
}

// The real program, found on the PATH (there is none beside the test), run
// behind the progress dialog: the copy lasts twice as long.
TEST_F(SlowDownTest, RealProgramDoublesTheLength)
{
    auto task = std::make_shared<WaveUtil::TWaveSlowTask>(source, dest, 2.0);
    ASSERT_TRUE(QFileInfo(WaveUtil::rubberbandProgram).isExecutable()) << WaveUtil::rubberbandProgram.toStdString();
    runForeground(task);
    EXPECT_EQ(task->state, 3);
    TWaveReader reader;
    ASSERT_TRUE(reader.Identify(dest)) << reader.errorText;
    EXPECT_EQ(reader.fileSampleRate, 22050u);
    EXPECT_NEAR(static_cast<double>(reader.fileFrames), 44100.0, 441.0);
}

// A source that cannot be read to its end (a FLAC cut short on disk while it
// is expanded) gives a WAV of what could be read, and the expansion says
// where that ends (frames at 22050 Hz); a whole source says nothing.
TEST_F(ExpansionTest, SourceUnreadableToItsEndSaysWhereItsAudioEnds)
{
    const int frames = 30 * 22050;  // three chunks
    std::vector<short> samples;
    for (int f = 0; f < frames; ++f)
        samples.push_back(pattern(f, 0) / 4);
    const std::string src = dir + "cut-later.flac";
    ASSERT_TRUE(ruvo::test::writeSndfile(src, samples, 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const auto size = static_cast<off_t>(ruvo::test::readFile(src).size());

    hfilename whole;
    std::int64_t end = 0;
    ASSERT_NO_THROW(WaveUtil::expandSource(src, whole, true, true, std::string(), &end));
    EXPECT_EQ(end, -1);
    hfile::remove(whole);

    // At the first chunk's cancel check the file loses its second half.
    auto truncated = std::make_shared<bool>(false);
    ProgressMeter::GlobalContext.cancelCheck = [truncated, src, size] {
        if (!*truncated)
            *truncated = ::truncate(src.c_str(), size / 2) == 0;
        DefaultCancelChecker();
    };
    hfilename result;
    unsigned length = 0;
    ASSERT_NO_THROW(length = WaveUtil::expandSource(src, result, true, true, std::string(), &end));
    ASSERT_TRUE(*truncated);
    const Wav out = readWav(result);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.samples.size(), length);
    EXPECT_GE(length, static_cast<unsigned>(TWaveExpansionTask::kChunkFrames));
    EXPECT_LT(length, static_cast<unsigned>(frames * 3 / 4));
    EXPECT_EQ(end, static_cast<std::int64_t>(length)) << "where the readable audio ends";
    EXPECT_TRUE(std::equal(out.samples.begin(), out.samples.end(), samples.begin()));
    hfile::remove(result);
}
