// SPDX-License-Identifier: GPL-3.0-or-later
// The rate conversion of the audio file reader (see rateconverter.h).
#include "platform/rateconverter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace pal::audiofile_internal {

namespace {

// Client frames a segment has, at least.
constexpr std::int64_t kSegmentFrames = 32768;
// Client frames a stage gives at a time.
constexpr std::size_t kRunFrames = 4096;
// Stands for a frame no segment boundary reaches. Off the grid it is the segment length, so every
// client frame lies in segment 0 and that stage never hands over.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / 4;

}  // namespace

RateConverter::~RateConverter()
{
    destroy();
}

bool RateConverter::create(double fromRate, double toRate, int channels)
{
    // Any earlier resamplers and input are dropped first, so a create that fails leaves the object
    // inactive.
    destroy();
    // Written as !(x > 0) so that NaN rates are refused too.
    if (!(fromRate > 0) || !(toRate > 0) || channels < 1)
        return false;
    fromRate_ = fromRate;
    toRate_ = toRate;
    channels_ = channels;
    // The grid needs whole rates; the cap keeps the int64 casts below in range.
    onGrid_ = fromRate == std::floor(fromRate) && toRate == std::floor(toRate) && fromRate <= 1e9 && toRate <= 1e9;
    if (onGrid_) {
        const auto a = static_cast<std::int64_t>(fromRate), b = static_cast<std::int64_t>(toRate);
        // Example, 48000 to 22050 Hz: the gcd is 150, so fileStep_ is 320 and clientStep_ is 147.
        // segment_ rounds 32768 up to 32781 (223 steps) and settle_ rounds 2048 up to 2058 (14
        // steps).
        const std::int64_t g = std::gcd(a, b);
        fileStep_ = a / g;
        clientStep_ = b / g;
        // Whole multiples of clientStep_ keep every segment start and stage start on client frames
        // that fall exactly on file frames.
        segment_ = (kSegmentFrames + clientStep_ - 1) / clientStep_ * clientStep_;
        settle_ = (kSettleFrames + clientStep_ - 1) / clientStep_ * clientStep_;
    } else {
        // There is one stage from client frame 0, with no settle frames before it.
        segment_ = kNever;
        settle_ = 0;
    }
    // Whether a resampler can be made: libsoxr says so at once.
    start(0);
    // start(0) sets failed_ when libsoxr refuses the rates or the channel count.
    if (failed_) {
        destroy();
        return false;
    }
    return true;
}

void RateConverter::destroy()
{
    close(stage_);
    close(next_);
    input_.clear();
    inputAt_ = 0;
    // active() tests channels_, so push, pull and wantsInput do nothing from here on.
    channels_ = 0;
    finished_ = failed_ = false;
}

std::int64_t RateConverter::segmentStart(std::int64_t j) const
{
    // The clamp keeps j * segment_ from overflowing. Off the grid kNever / kNever is 1, so segment
    // 1 starts at kNever.
    return j == 0 ? 0 : j >= kNever / segment_ ? kNever : j * segment_;
}

std::int64_t RateConverter::stageClientStart(std::int64_t j) const
{
    // The settle frames come before the segment but never before the file, so segment 0's stage
    // starts at 0. In the example, segment 1 starts at 32781 and its stage at 30723.
    return std::max<std::int64_t>(segmentStart(j) - settle_, 0);
}

// Continuing the example: 30723 / 147 is 209 grid steps, so the stage starts at file frame 209 *
// 320 = 66880.
std::int64_t RateConverter::stageFileStart(std::int64_t j) const
{
    // A client frame on the grid, so a whole file frame.
    return stageClientStart(j) / clientStep_ * fileStep_;
}

std::int64_t RateConverter::inputStartFor(std::int64_t clientFrame) const
{
    // Off the grid segment_ is kNever, so every start takes its input from file frame 0.
    return stageFileStart(clientFrame / segment_);
}

bool RateConverter::open(Stage& stage, std::int64_t j)
{
    close(stage);
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    stage.soxr = soxr_create(fromRate_, toRate_, static_cast<unsigned>(channels_), &error, &io, &quality, nullptr);
    if (error || !stage.soxr) {
        stage.soxr = nullptr;
        return false;
    }
    stage.in = stageFileStart(j);
    stage.out = stageClientStart(j);
    stage.keepFrom = segmentStart(j);
    stage.keepUntil = segmentStart(j + 1);
    stage.done = false;
    stage.ready.clear();
    stage.readyPos = 0;
    return true;
}

void RateConverter::close(Stage& stage)
{
    if (stage.soxr)
        soxr_delete(stage.soxr);
    stage = Stage{};
}

void RateConverter::start(std::int64_t clientFrame)
{
    // A seek abandons reading through; feedNext builds the next stage again from the new input.
    close(next_);
    current_ = clientFrame / segment_;
    position_ = clientFrame;
    finished_ = false;
    failed_ = !open(stage_, current_);
    // This replaces the segment start. Frames from the stage's start up to the frame sought are
    // computed as they would be when reading through, and then dropped.
    stage_.keepFrom = clientFrame;
    input_.clear();
    // The caller pushes from inputStartFor(clientFrame), which equals stage_.in, so the stage
    // reads from the buffer's first frame.
    inputAt_ = stage_.in;
}

bool RateConverter::run(Stage& stage, std::size_t room)
{
    if (!stage.soxr || stage.done)
        return false;
    const std::size_t c = static_cast<std::size_t>(channels_);
    const std::int64_t inputEnd = inputAt_ + static_cast<std::int64_t>(input_.size() / c);
    // This is the input the stage has not taken yet: from stage.in to the end of what is buffered.
    const std::size_t available = static_cast<std::size_t>(std::max<std::int64_t>(inputEnd - stage.in, 0));
    if (available == 0 && !finished_)
        return false;
    scratch_.resize(room * c);
    std::size_t used = 0, produced = 0;
    // After the input's end a null input flushes the filter's tail.
    const double* in = available > 0 ? input_.data() + static_cast<std::size_t>(stage.in - inputAt_) * c : nullptr;
    // soxr_process returns an error text on failure; failed_ then stops pull and wantsInput.
    if (soxr_process(stage.soxr, in, available, &used, scratch_.data(), room, &produced)) {
        failed_ = true;
        return false;
    }
    stage.in += static_cast<std::int64_t>(used);
    // Keep what lies in [keepFrom, keepUntil).
    const std::int64_t first = stage.out, last = stage.out + static_cast<std::int64_t>(produced);
    // Example: out 30723, 4096 produced, keepFrom 32781, keepUntil 65562. That gives first 30723,
    // last 34819, from 32781 and to 34819, so 2038 frames are kept from offset 2058.
    const std::int64_t from = std::clamp(stage.keepFrom, first, last);
    const std::int64_t to = std::clamp(stage.keepUntil, from, last);
    if (to > from) {
        // Once every ready frame has been delivered, the buffer is refilled from its start instead
        // of growing.
        if (stage.readyPos == stage.ready.size() / c) {
            stage.ready.clear();
            stage.readyPos = 0;
        }
        stage.ready.insert(stage.ready.end(), scratch_.begin() + static_cast<std::ptrdiff_t>((from - first) * channels_),
                           scratch_.begin() + static_cast<std::ptrdiff_t>((to - first) * channels_));
    }
    stage.out = last;
    // A stage is done once it passes its segment, or when it takes nothing and gives nothing after
    // finish(), its tail being flushed.
    if (stage.out >= stage.keepUntil || (available == 0 && produced == 0))
        stage.done = true;
    return used > 0 || produced > 0;
}

void RateConverter::feedNext()
{
    if (!onGrid_ || failed_)
        return;
    const std::size_t c = static_cast<std::size_t>(channels_);
    const std::int64_t inputEnd = inputAt_ + static_cast<std::int64_t>(input_.size() / c);
    if (!next_.soxr) {
        // The next stage is not opened until the buffered input goes past the file frame it starts
        // at.
        if (inputEnd <= stageFileStart(current_ + 1))
            return;
        if (!open(next_, current_ + 1)) {
            failed_ = true;
            return;
        }
    }
    // All the input there is; nothing of the tail before that stage takes over.
    const bool wasFinished = finished_;
    // While finished_ is false, run stops on an empty input instead of flushing next_'s tail. That
    // flush waits until next_ has become stage_ in pull.
    finished_ = false;
    while (next_.in < inputEnd && run(next_, kRunFrames)) {
    }
    finished_ = wasFinished;
}

void RateConverter::trimInput()
{
    const std::size_t c = static_cast<std::size_t>(channels_);
    // This is the earliest file frame a stage still needs: each open stage's in, or the start of
    // the next stage that is not opened yet.
    std::int64_t keep = stage_.in;
    if (next_.soxr)
        keep = std::min(keep, next_.in);
    else if (onGrid_)
        keep = std::min(keep, stageFileStart(current_ + 1));
    const std::int64_t drop = std::clamp<std::int64_t>(keep - inputAt_, 0, static_cast<std::int64_t>(input_.size() / c));
    // Input is dropped a block at a time, not at every step.
    if (drop >= static_cast<std::int64_t>(kRunFrames)) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(drop * channels_));
        inputAt_ += drop;
    }
}

void RateConverter::push(const double* frames, std::size_t count)
{
    if (!active() || count == 0)
        return;
    input_.insert(input_.end(), frames, frames + count * static_cast<std::size_t>(channels_));
    // Feeding the next stage on each push keeps it level with stage_, so trimInput can drop the
    // input behind both.
    feedNext();
    trimInput();
}

void RateConverter::finish()
{
    // This only marks the end; run flushes a stage's tail once it finds no more input.
    finished_ = true;
}

std::size_t RateConverter::pull(double* out, std::size_t frames)
{
    if (!active())
        return 0;
    const std::size_t c = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < frames && !failed_) {
        // At the segment's end the next stage, fed the same input, already holds frames of the new
        // segment. Without one (off the grid, or before the input reaches its start), the loop
        // stops.
        if (position_ >= stage_.keepUntil) {
            // The next segment's frames come from its own resampler.
            if (!next_.soxr)
                break;
            close(stage_);
            // After the swap next_ holds the empty Stage that close left in stage_.
            std::swap(stage_, next_);
            ++current_;
            feedNext();
            continue;
        }
        const std::size_t ready = stage_.ready.size() / c - stage_.readyPos;
        if (ready > 0) {
            const std::size_t take = std::min(ready, frames - done);
            std::copy_n(stage_.ready.begin() + static_cast<std::ptrdiff_t>(stage_.readyPos * c), take * c, out + done * c);
            stage_.readyPos += take;
            done += take;
            position_ += static_cast<std::int64_t>(take);
            continue;
        }
        // Nothing is ready and there is nothing to run on: more input is wanted, or the end has
        // come.
        if (!run(stage_, kRunFrames))
            break;
        feedNext();
    }
    trimInput();
    return done;
}

bool RateConverter::wantsInput() const
{
    if (!active() || failed_ || finished_)
        return false;
    // Frames that are ready can be pulled without any input.
    if (stage_.ready.size() / static_cast<std::size_t>(channels_) > stage_.readyPos)
        return false;
    const std::int64_t inputEnd = inputAt_ + static_cast<std::int64_t>(input_.size() / static_cast<std::size_t>(channels_));
    // Inside the segment, input is wanted once stage_ has taken it all. Past its end, it is wanted
    // while the next stage is not open yet or has taken all the input.
    return position_ < stage_.keepUntil ? stage_.in >= inputEnd : next_.soxr == nullptr || next_.in >= inputEnd;
}

}  // namespace pal::audiofile_internal
