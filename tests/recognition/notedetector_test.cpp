// SPDX-License-Identifier: GPL-3.0-or-later
// What every live detector promises its handler: frames of GetFrameLength
// samples, one callback per frame after its arrays are final, arrays that
// never move, odd bytes ignored, and no allocation while analysing.
#include "recognition/advsensorsdetector.h"
#include "recognition/correlatordetector.h"
#include "tests/recognition/alloc_counter.h"
#include "tests/recognition/detector_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ruvo::test;

namespace {

struct DetectorKind
{
    const char* name;
    std::function<std::unique_ptr<INoteDetectorIface>()> make;
    int rate;
};

// Feeds one sample at a time through a one-sample block.
void feedOneByOne(INoteDetectorIface& d, const std::vector<std::int16_t>& samples)
{
    for (std::int16_t s : samples)
        d.OnDataReceived(&s, 2);
}

class LiveDetector : public ::testing::TestWithParam<DetectorKind>
{
};

}  // namespace

TEST_P(LiveDetector, FramesAndCallbacks)
{
    const DetectorKind kind = GetParam();
    auto samples = synthesise({{45, 8000, 0.05, 0.4, {1, 0.5}}}, kind.rate, 0.5);

    // Reference: sample by sample.
    auto reference = kind.make();
    RecordingHandler one;
    one.Init(reference.get());
    reference->SetNoteHandler(&one);
    feedOneByOne(*reference, samples);
    ASSERT_EQ(one.frames.size(), samples.size() / reference->GetFrameLength());
    EXPECT_EQ(reference->GetFrameLength(), kind.rate / 100);

    // Large blocks spanning many frames give the same frames, one callback
    // each, each seeing its own frame's arrays.
    auto blocks = kind.make();
    RecordingHandler many;
    many.Init(blocks.get());
    blocks->SetNoteHandler(&many);
    feed(*blocks, samples, 10 * blocks->GetFrameLength() + 7);
    EXPECT_EQ(many.frames, one.frames);
    EXPECT_EQ(many.levels, one.levels);
    EXPECT_FALSE(one.keysOn(0, 1000).empty());

    // An odd byte count analyses the whole samples only.
    auto odd = kind.make();
    RecordingHandler oddFrames;
    oddFrames.Init(odd.get());
    odd->SetNoteHandler(&oddFrames);
    for (std::size_t at = 0; at + 100 <= samples.size(); at += 100)
        odd->OnDataReceived(samples.data() + at, 201);
    std::vector<std::int16_t> whole(samples.begin(), samples.begin() + samples.size() / 100 * 100);
    auto even = kind.make();
    RecordingHandler evenFrames;
    evenFrames.Init(even.get());
    even->SetNoteHandler(&evenFrames);
    feed(*even, whole, 100);
    EXPECT_EQ(oddFrames.frames, evenFrames.frames);

    // Without a handler the analysis still runs.
    auto silent = kind.make();
    const bool* states = silent->GetNoteStates();
    std::vector<std::int16_t> firstPart(samples.begin(), samples.begin() + kind.rate * 3 / 10);
    feed(*silent, firstPart);
    EXPECT_TRUE(states[45]);
}

TEST_P(LiveDetector, ArraysStayPutAndNothingIsAllocatedWhileAnalysing)
{
    const DetectorKind kind = GetParam();
    auto detector = kind.make();
    RecordingHandler handler;
    handler.frames.reserve(200);
    handler.levels.reserve(200);
    handler.Init(detector.get());
    detector->SetNoteHandler(&handler);
    bool* states = detector->GetNoteStates();
    float* levels = detector->GetNoteLevels();
    const auto samples = synthesise({{40, 6000, 0.0, 0.5}, {47, 6000, 0.2, 0.5, {1, 0.7, 0.3}}}, kind.rate, 0.5);
    const long made = allocationsDuring([&] {
        for (std::size_t at = 0; at < samples.size(); at += 441)
            detector->OnDataReceived(const_cast<std::int16_t*>(samples.data() + at),
                                     std::min<std::size_t>(441, samples.size() - at) * 2);
    });
    // The handler's own copies allocate; the detector adds nothing.
    EXPECT_EQ(made, 2 * static_cast<long>(handler.frames.size()));
    detector->Reset();
    EXPECT_EQ(detector->GetNoteStates(), states);
    EXPECT_EQ(detector->GetNoteLevels(), levels);
    for (int k = 0; k < detector->GetNoteCount(); ++k)
        EXPECT_FALSE(states[k]);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LiveDetector,
    ::testing::Values(
        DetectorKind{"Sensors", [] { return std::unique_ptr<INoteDetectorIface>(new TAdvancedSensors(22050, 45, 84)); }, 22050},
        DetectorKind{"Correlator22050", [] { return std::unique_ptr<INoteDetectorIface>(new TRealTimeCorr1(22050, 45, 84)); }, 22050},
        DetectorKind{"Correlator44100", [] { return std::unique_ptr<INoteDetectorIface>(new TRealTimeCorr1(44100, 45, 84)); }, 44100}),
    [](const ::testing::TestParamInfo<DetectorKind>& info) { return std::string(info.param.name); });
