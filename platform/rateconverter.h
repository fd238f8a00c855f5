// SPDX-License-Identifier: GPL-3.0-or-later
// The rate conversion of the audio file reader: file frames into client
// frames of another rate by libsoxr (high quality),
// such that a client frame is the same however it is reached: read through
// from the start of the file, or after a seek to it or to anywhere else.
//
// A resampler's output depends on where it started, and, past the reach of
// its filter, on how its arithmetic falls into blocks from there. So the
// client frames are cut into segments of a fixed length (about 1.5 s at
// 22050 Hz), and every frame of segment j comes from a resampler of its own
// that starts at a fixed client frame on the grid where client and file
// frames coincide, at least the filter's reach before the segment: the
// frames it gives before the segment are dropped. Reading through, the
// resampler of the next segment is fed the same file frames as the one of
// the current segment from its start on (the file is decoded once); after a
// seek, the one of the segment sought starts at its own start. Either way
// client frame n is the same function of the file frames around it.
//
// Rates of a fraction of a hertz have no such grid: they are converted by
// one resampler from the start of the file, and a seek converts from there.
//
// Samples are interleaved doubles in the client's channels (the caller maps
// channels first). One object is used by one thread at a time.
#pragma once

#include <soxr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pal::audiofile_internal {

class RateConverter
{
public:
    RateConverter() = default;
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Converts `fromRate` file frames to `toRate` client frames of
    // `channels` channels (Hz, both positive); what was held is dropped.
    // False when libsoxr cannot make such a resampler.
    bool create(double fromRate, double toRate, int channels);
    // No conversion any more.
    void destroy();
    bool active() const { return channels_ > 0; }

    // The file frame a start at `clientFrame` takes its input from.
    std::int64_t inputStartFor(std::int64_t clientFrame) const;
    // Starts anew: the next frame pulled is client frame `clientFrame`; the
    // input pushed from now on starts at inputStartFor(clientFrame).
    void start(std::int64_t clientFrame);

    // The file frames that follow those pushed before.
    void push(const double* frames, std::size_t count);
    // There is no more input: what the filter holds follows.
    void finish();
    // Up to `frames` client frames into `out`; fewer when more input is
    // wanted (wantsInput()), at the end, or after a failure of libsoxr.
    std::size_t pull(double* out, std::size_t frames);
    bool wantsInput() const;

    // More than the reach of the resampler's filter before the frame it
    // gives, in client frames (measured: under 256 for every rate from
    // 8 kHz to 192 kHz into 22050 Hz).
    static constexpr std::int64_t kSettleFrames = 2048;

private:
    struct Stage
    {
        soxr_t soxr = nullptr;
        std::int64_t in = 0;         // the file frame it takes next
        std::int64_t out = 0;        // the client frame it gives next
        std::int64_t keepFrom = 0;   // what it gives before this frame is dropped
        std::int64_t keepUntil = 0;  // and what it gives from this frame on (the next segment's)
        bool done = false;           // it has given its last frame
        std::vector<double> ready;   // frames kept and not yet delivered ...
        std::size_t readyPos = 0;    // ... but for the first readyPos
    };

    // Client frame where segment j starts, and the client and file frames
    // its resampler starts at.
    std::int64_t segmentStart(std::int64_t j) const;
    std::int64_t stageClientStart(std::int64_t j) const;
    std::int64_t stageFileStart(std::int64_t j) const;
    bool open(Stage& stage, std::int64_t j);
    void close(Stage& stage);
    // Runs a stage on the input it has not taken (or, after finish(), on
    // its tail): at most `room` client frames given. False when it can
    // give nothing more now.
    bool run(Stage& stage, std::size_t room);
    // Makes the next segment's stage when the input reaches its start, and
    // feeds it all the input there is.
    void feedNext();
    void trimInput();

    int channels_ = 0;
    double fromRate_ = 0, toRate_ = 0;
    bool onGrid_ = false;
    std::int64_t fileStep_ = 1, clientStep_ = 1;  // fileStep_ file frames last clientStep_ client frames
    std::int64_t segment_ = 0;  // client frames of a segment: 32768 rounded up to the grid
    std::int64_t settle_ = 0;  // kSettleFrames rounded up to the grid
    std::int64_t current_ = 0;  // the segment being delivered
    std::int64_t position_ = 0;  // the client frame pulled next
    Stage stage_, next_;  // the resamplers of the segment delivered and of the next one
    std::vector<double> input_;   // file frames from inputAt_ on
    std::int64_t inputAt_ = 0;
    std::vector<double> scratch_;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace pal::audiofile_internal
