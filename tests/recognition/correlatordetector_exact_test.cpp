// SPDX-License-Identifier: GPL-3.0-or-later
// The correlator detector's exact output, pinned: every frame's key states,
// levels, sensor outputs, peak position and tuning deviation over a few
// seconds of seeded synthetic music, folded into one checksum per setting.
// The detector computes in single precision in a fixed order; any change to
// that order (or to its integer signal path) shows up here, so speed work on
// the analysis loop must leave these sums as they are.
#include "recognition/correlatordetector.h"
#include "tests/support/synth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace ruvo::test::synth;

namespace {

class ChecksumHandler : public INoteHandler
{
public:
    explicit ChecksumHandler(TRealTimeCorr1& detector) : detector_(detector) {}
    void Init(INoteDetectorIface*) override {}
    void OnFrameProcessed() override
    {
        const int count = detector_.GetNoteCount();
        add(detector_.GetNoteStates(), count * sizeof(bool));
        add(detector_.GetNoteLevels(), count * sizeof(float));
        add(detector_.GetSensorOutputs(), detector_.GetSensorCount() * sizeof(float));
        const float peak = detector_.GetPeakPosition(), deviation = detector_.GetFrequencyDeviation();
        add(&peak, sizeof peak);
        add(&deviation, sizeof deviation);
        ++frames;
        for (int i = 0; i < count; ++i)
            if (detector_.GetNoteStates()[i]) {
                ++framesWithKeys;
                break;
            }
    }

    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    int frames = 0;
    int framesWithKeys = 0;

private:
    void add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            hash ^= p[i];
            hash *= 1099511628211ull;
        }
    }
    TRealTimeCorr1& detector_;
};

// Four seconds: a melody over a low bass line, a chord, a detuned note, quiet
// and loud passages, repeated notes (for retrigger) and a noise floor.
std::vector<std::int16_t> music(int rate)
{
    TSignal s(4.0, rate);
    const double melody[] = {60, 62, 64, 65, 67, 69, 71, 72, 76, 79, 84, 91};
    for (int i = 0; i < 12; ++i)
        s.note(melody[i], 0.1 + 0.15 * i, 0.14, 0.25, 6);
    s.note(36, 0.0, 1.0, 0.15, 8);
    s.chord({48, 52, 55, 60}, 2.0, 0.6, 0.12, 6);
    s.note(57, 2.7, 0.4, 0.3, 4, 30.0);
    for (int i = 0; i < 4; ++i)
        s.note(45, 3.15 + 0.12 * i, 0.1, 0.02 + 0.08 * i, 5);
    s.sine(3000.0, 3.7, 0.2, 0.2);
    s.noise(0.0, 4.0, 0.0005, 7);
    return s.toPcm16();
}

struct Setting
{
    const char* name;
    int rate;
    bool equalizer, retrigger, autoTune;
    float gate;  // dB
    std::uint64_t hash;
};

}  // namespace

TEST(CorrelatorExact, FrameByFrameOutputIsPinned)
{
    const Setting settings[] = {
        {"44100 plain", 44100, false, false, false, -1000.0f, 0xe94088595177e216ull},
        {"44100 engine", 44100, true, true, false, -45.0f, 0xf98fc763998e2228ull},
        {"44100 auto-tune", 44100, false, true, true, -60.0f, 0xdd9cc700a76c44eull},
        {"22050 engine + auto-tune", 22050, true, true, true, -45.0f, 0x5cb61545ba89cc90ull},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        TRealTimeCorr1 detector(s.rate, 45, 84);
        ChecksumHandler handler(detector);
        detector.SetNoteHandler(&handler);
        detector.Equalizer = s.equalizer;
        detector.Retrigger = s.retrigger;
        detector.SetOption_AutoTune(s.autoTune);
        detector.SetAbsoluteGate(s.gate);
        if (s.equalizer)
            for (int i = 0; i < 84; ++i)
                detector.SetEqualizerKoeficient(i, 0.5f + 0.01f * static_cast<float>(i % 60));
        const auto audio = music(s.rate);
        // Blocks that do not divide the frame, so frames end inside blocks.
        const std::size_t block = 317;
        for (std::size_t at = 0; at < audio.size(); at += block) {
            const std::size_t n = std::min(block, audio.size() - at);
            detector.OnDataReceived(const_cast<std::int16_t*>(audio.data() + at), n * 2);
        }
        EXPECT_EQ(handler.frames, 400);
        EXPECT_GT(handler.framesWithKeys, 100);
        EXPECT_EQ(handler.hash, s.hash) << std::hex << "0x" << handler.hash;
    }
}
