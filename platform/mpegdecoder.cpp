// SPDX-License-Identifier: GPL-3.0-or-later
// The MPEG audio decoder (see mpegdecoder.h).
#include "platform/mpegdecoder.h"

#include "platform/audiostart.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pal::audiofile_internal {

namespace {

// Whether the frames of MPEG audio change their rate or channel count
// somewhere (files of different rates joined), read from their headers
// through a buffer. The first frame's format is the file's; a new format
// counts where three frames in a row have it (or its frames run to the end
// of the file); bytes that are no frame (damage, tags) are stepped over,
// and `damaged` says whether a frame follows such bytes. `start`: where the
// frames start when the caller found it (0: found here).
bool mpegFormatChanges(int fd, sf_count_t fileSize, sf_count_t start, bool& damaged)
{
    damaged = false;
    bool stepped = false;
    Window window{fd};
    // Where the frames start, when not known yet: past the tags, or past
    // junk.
    unsigned char first[4];
    int firstKind = 0;
    if (start <= 0) {
        start = pastTags(fd, fileSize, 0);
        if (!window.get(start, start, first) || mpegFrame(first, firstKind) == 0)
            start = audioStart(fd, fileSize);
    }
    int current = -1;
    for (sf_count_t at = start; at + 4 <= fileSize;) {
        unsigned char h[4];
        int kind = 0, format = 0;
        if (!window.get(at, at, h))
            break;
        const sf_count_t length = mpegFrame(h, kind, &format);
        if (length == 0) {
            ++at;
            stepped = true;
            continue;
        }
        if (format != current && current >= 0) {
            bool run = true;
            for (sf_count_t next = at + length, frames = 1; run && frames < 3 && next < fileSize; ++frames) {
                int nextKind = 0;
                const sf_count_t nextLength = window.get(next, at, h) ? mpegFrame(h, nextKind) : 0;
                run = nextLength > 0 && nextKind == kind;
                next += nextLength;
            }
            if (run)
                return true;
            ++at;
            stepped = true;
            continue;
        }
        damaged = damaged || stepped;
        current = format;
        at += length;
    }
    return false;
}

// Past the tags at `at` (ID3v2, APEv2, and the ID3v1 tag at the end of a
// file joined with others).
sf_count_t pastAllTags(int fd, sf_count_t fileSize, sf_count_t at)
{
    for (;;) {
        at = pastTags(fd, fileSize, at);
        unsigned char tag[3];
        if (at + 128 > fileSize || !readAt(fd, tag, 3, static_cast<off_t>(at)) || std::memcmp(tag, "TAG", 3) != 0)
            return at;
        at += 128;
    }
}

// The frame count of an encoder's header frame at `at` (a Xing or Info tag,
// or a VBRI tag, in the first frame of the stream it heads), through
// `window`; -1 when it gives none. `bytes`, when asked for: the stream's
// length in bytes that it gives, or -1. False when the frame there is no
// such frame.
bool encoderHeaderAt(Window& window, sf_count_t at, sf_count_t& frames, sf_count_t* bytes = nullptr)
{
    frames = -1;
    if (bytes)
        *bytes = -1;
    constexpr std::size_t kLook = 64;
    const unsigned char* f = window.look(at, at, kLook);
    int kind = 0;
    if (!f || mpegFrame(f, kind) == 0)
        return false;
    const auto be32 = [](const unsigned char* b) {
        return static_cast<sf_count_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16)
                                       | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
    };
    // The Xing tag follows the layer III side information (and the CRC).
    const bool mpeg1 = ((f[1] >> 3) & 3) == 3, mono = (f[3] >> 6) == 3;
    const std::size_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17)) + ((f[1] & 1) ? 0 : 2);
    if (((f[1] >> 1) & 3) == 1 && (std::memcmp(f + xing, "Xing", 4) == 0 || std::memcmp(f + xing, "Info", 4) == 0)) {
        // Flags, then the frames (flag 1) and the bytes (flag 2).
        const sf_count_t flags = be32(f + xing + 4);
        if (flags & 1)
            frames = be32(f + xing + 8);
        if ((flags & 2) && bytes)
            *bytes = be32(f + xing + ((flags & 1) ? 12 : 8));
        return true;
    }
    // VBRI: version, delay and quality (2 bytes each), bytes, frames.
    if (std::memcmp(f + 36, "VBRI", 4) == 0) {
        frames = be32(f + 36 + 14);
        if (bytes)
            *bytes = be32(f + 36 + 10);
        return true;
    }
    return false;
}

// Whether an encoder's header frame (the first frame of a stream: another
// file joined) starts in the bytes from `from` to `to` (inclusive), read
// through `window`.
bool streamStartsIn(Window& window, sf_count_t from, sf_count_t to)
{
    sf_count_t frames = 0;
    for (sf_count_t at = from; at <= to; ++at) {
        const unsigned char* h = window.look(at, at, 2);
        if (!h)
            return false;
        if (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && encoderHeaderAt(window, at, frames))
            return true;
    }
    return false;
}

}  // namespace

MpegDecoder::~MpegDecoder()
{
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

bool MpegDecoder::open(int fd)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    fd_ = fd;
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        return false;
    key_ = keyOf(st);
    size_ = st.st_size;
    const std::optional<Counted> count = recall(known(), key_);
    checkpoints_ = recall(knownCheckpoints(), key_).value_or(std::vector<Checkpoint>{});
    losses_ = recall(knownLosses(), key_).value_or(std::vector<std::pair<sf_count_t, sf_count_t>>{});
    byDecoding_ = count && count->byDecoding;
    lead_ = count ? count->lead : leadingLoss();
    return start(count ? count->frames : -1);
}

sf_count_t MpegDecoder::read(double* out, sf_count_t frames)
{
    if (!counting_)
        frames = std::min(frames, std::max<sf_count_t>(frames_ - at_, 0));
    if (lead_ != 0 && at_ == 0 && frames > 0)
        noteDamage(damage_, AudioDamage{0, std::max<sf_count_t>(lead_, 0), -1, false});
    const std::size_t n = static_cast<std::size_t>(channels_);
    block_.resize(static_cast<std::size_t>(frames) * n);
    std::size_t total = 0;  // samples
    // What a decoded frame gave that is not delivered yet.
    const auto deliver = [&](const std::vector<float>& from, std::size_t& pos) {
        const std::size_t take = std::min(from.size() - pos, (block_.size() - total) / n * n);
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(pos), from.begin() + static_cast<std::ptrdiff_t>(pos + take),
                  block_.begin() + static_cast<std::ptrdiff_t>(total));
        pos += take;
        total += take;
    };
    while (total < block_.size() && !failed_) {
        if (convertedPos_ < converted_.size()) {
            // A part of another format, converted.
            deliver(converted_, convertedPos_);
            continue;
        }
        converted_.clear();
        convertedPos_ = 0;
        if (framePos_ < frame_.size()) {
            deliver(frame_, framePos_);
            continue;
        }
        frame_.clear();
        framePos_ = 0;
        if (silence_ > 0) {
            const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(silence_), (block_.size() - total) / n);
            std::fill(block_.begin() + static_cast<std::ptrdiff_t>(total),
                      block_.begin() + static_cast<std::ptrdiff_t>(total + take * n), 0.0f);
            total += take * n;
            silence_ -= static_cast<sf_count_t>(take);
            if (take == 0)
                break;
            continue;
        }
        if (decoderDone_)
            break;
        // A frame at a time, so that where each one is in the file is known.
        const sf_count_t here = at_ + static_cast<sf_count_t>(total / n);
        if (sawForeign_ && !counting_) {
            // A decoder that has decoded frames of another format goes on
            // from them in a state of its own (its output differs in the
            // last bit now and then): at the first checkpoint after them
            // the reads go on from a fresh handle, as a seek there does.
            const auto checkpoint = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), here,
                                                     [](const Checkpoint& c, sf_count_t f) { return c.at < f; });
            if (checkpoint != checkpoints_.end() && checkpoint->at == here) {
                if (!primeAt(*checkpoint)) {
                    failed_ = true;
                    break;
                }
                continue;
            }
        }
        const Frame frame = nextFrame();
        if (frame.result == MPG123_NEW_FORMAT) {
            const bool other = frame.rate != rate_ || frame.channels != channels_;
            if (mixed_) {
                // The part before ends here: the converter's tail.
                converter_.finish(converted_);
                partChannels_ = frame.channels;
                if (other && !converter_.start(static_cast<int>(frame.rate), frame.channels, rate_, channels_)) {
                    failed_ = true;
                    break;
                }
            } else {
                otherFormat_ = other;
            }
            continue;
        }
        if (frame.result != MPG123_OK) {
            // A read error of the file, or a decoder that cannot go on:
            // the audio read so far is all there is.
            failed_ = failed_ || frame.result != MPG123_DONE;
            decoderDone_ = true;
            converter_.finish(converted_);
            if (!failed_)
                noteTheEnd(here);
            continue;
        }
        follow(here, otherFormat_, frame.bytes);
        const auto* samples = reinterpret_cast<const float*>(frame.audio);
        const std::size_t count = frame.bytes / sizeof(float);
        if (converter_.active()) {
            // A part of another rate or channel count (files joined):
            // decoded in its own format and converted to the file's.
            converter_.push(samples, count / static_cast<std::size_t>(partChannels_), converted_);
        } else if (otherFormat_) {
            // A frame of another rate or channel count inside the stream
            // (a false header in damage): decoded, so that the decoder goes
            // on as the mpg123 program does, and delivered as silence of as
            // many samples as the program writes for it, so that the audio
            // after it is where the program puts it.
            sawForeign_ = true;
            foreignSamples_ += static_cast<sf_count_t>(count);
            const sf_count_t whole = foreignSamples_ / channels_;
            silence_ += whole;
            foreignSamples_ %= channels_;
            if (stretch_)
                stretch_->silence += whole;
        } else {
            frame_.assign(samples, samples + count);
        }
    }
    const std::size_t whole = total / n * n;
    for (std::size_t i = 0; i < whole; ++i)
        out[i] = static_cast<double>(block_[i]);
    at_ += static_cast<sf_count_t>(whole / n);
    if (!counting_ && at_ >= frames_)
        finishStream();
    return static_cast<sf_count_t>(whole / n);
}

MpegDecoder::Frame MpegDecoder::nextFrame()
{
    Frame frame;
    off_t number = 0;
    frame.result = mpg123_decode_frame(handle_, &number, &frame.audio, &frame.bytes);
    int encoding = 0;
    if (frame.result == MPG123_NEW_FORMAT
        && mpg123_getformat(handle_, &frame.rate, &frame.channels, &encoding) != MPG123_OK)
        frame.rate = frame.channels = 0;
    return frame;
}

void MpegDecoder::follow(sf_count_t here, bool foreign, std::size_t bytes)
{
    const off_t at = base_ + mpg123_framepos(handle_);
    mpg123_frameinfo2 info{};
    const bool known = mpg123_info2(handle_, &info) == MPG123_OK;
    const off_t end = known ? at + info.framesize : at;
    // Tags between frames (files joined) are no damage.
    const bool skipped = lastEnd_ >= 0 && at > lastEnd_ && pastAllTags(fd_, size_, lastEnd_) < at;
    const off_t before = lastEnd_, beforeStart = lastStart_;
    lastEnd_ = std::max(end, at);
    lastStart_ = at;
    const std::size_t frameChannels = known && info.mode == MPG123_M_MONO ? 1 : 2;
    const bool whole = bytes == static_cast<std::size_t>(std::max(mpg123_spf(handle_), 0)) * frameChannels * sizeof(float);
    passFrame(!skipped && !foreign && !mixed_ && lastEnd_ > at, whole, at, here);
    if (!foreign) {
        ++formatFrames_;
        formatBytes_ += known ? static_cast<double>(info.framesize) : 0.0;
        if (known && !skipped && !stretch_) {
            lowestRate_ = lowestRate_ == 0 ? info.bitrate : std::min(lowestRate_, info.bitrate);
            highestRate_ = std::max(highestRate_, info.bitrate);
        }
    }
    if (skipped || foreign) {
        if (!stretch_)
            stretch_ = Stretch{here, skipped ? before : at, skipped ? beforeStart : at, 0, 0, 0, 0, 0};
        stretch_->goodRun = 0;
        stretch_->frames += foreign ? 0 : 1;
        return;
    }
    if (!stretch_)
        return;
    ++stretch_->frames;
    if (stretch_->goodRun++ == 0) {
        stretch_->runFrom = at;
        stretch_->runAt = here;
    }
    if (stretch_->goodRun >= kGoodRun)
        closeStretch(stretch_->runAt, stretch_->runFrom, false);
}

void MpegDecoder::passFrame(bool plain, bool whole, off_t at, sf_count_t here)
{
    if (shortFrame_ >= 0) {
        // The frame before was cut inside the stream (libmpg123 ends the
        // audio a LAME/Info header counts there, and takes what follows
        // after its count): a handle reading from a checkpoint before it
        // knows no such count, and would not cut it.
        checkpoints_.erase(std::remove_if(checkpoints_.begin(), checkpoints_.end(),
                                          [&](const Checkpoint& c) { return c.at <= shortFrame_; }),
                           checkpoints_.end());
        shortFrame_ = -1;
    }
    if (!whole)
        shortFrame_ = here;
    if (!plain) {
        plainRun_.clear();
        return;
    }
    plainRun_.push_back(at);
    if (plainRun_.size() > static_cast<std::size_t>(kPrime) + 1)
        plainRun_.erase(plainRun_.begin());
    if (whole && plainRun_.size() == static_cast<std::size_t>(kPrime) + 1 && !stretch_ && foreignSamples_ == 0
        && (checkpoints_.empty() || here >= checkpoints_.back().at + rate_))
        checkpoints_.push_back(Checkpoint{plainRun_.front(), here});
}

void MpegDecoder::closeStretch(sf_count_t to, off_t toByte, bool endsAudio)
{
    const Stretch s = *stretch_;
    stretch_.reset();
    if (counting_)
        found_.push_back(Found{s.at, to - s.at, s.from, toByte, s.frameBefore, s.frames - s.goodRun, endsAudio});
    // What the count measured it lost. At the end the bytes may as well be
    // junk after the audio: not known.
    const auto measured = std::lower_bound(losses_.begin(), losses_.end(), s.at,
                                           [](const auto& loss, sf_count_t at) { return loss.first < at; });
    const sf_count_t lost = !endsAudio && measured != losses_.end() && measured->first == s.at ? measured->second : -1;
    // The silence false frames in it put in its place is no measure of what
    // a stretch lost: where that is not known, it is not said.
    noteDamage(damage_, AudioDamage{s.at, lost < 0 && !endsAudio ? 0 : s.silence, lost, endsAudio});
}

// An MP3 whose first bytes are damaged (zeroed, overwritten): its frames
// start later than its audio (past its tags), the first of them is no
// encoder's header frame (bytes before a stream that starts with one are
// junk before it: nothing is lost), and the bytes just before it are no
// zeros (padding after a tag; damage ends inside a frame, whose last bytes
// are left). At one bit rate the frames lost are as
// many as those bytes hold; the first of them is taken to be the header
// frame lame writes (no audio), and the encoder's and decoder's delay,
// which that frame would have removed, is not in the silence. At a
// variable rate how much was lost is not known.
sf_count_t MpegDecoder::leadingLoss()
{
    const sf_count_t audio = pastTags(fd_, size_, 0);
    unsigned char h[4];
    int kind = 0;
    if (!readAt(fd_, h, 4, static_cast<off_t>(audio)) || mpegFrame(h, kind) > 0)
        return 0;
    const sf_count_t first = audioStart(fd_, size_);
    Window window{fd_};
    sf_count_t claimed = 0;
    constexpr sf_count_t kPadding = 8;
    unsigned char before[kPadding] = {1};
    if (first >= audio + kPadding)
        window.get(first - kPadding, first - kPadding, before, kPadding);
    if (first <= audio || encoderHeaderAt(window, first, claimed)
        || std::all_of(before, before + kPadding, [](unsigned char b) { return b == 0; }))
        return 0;
    // The frames' average length over the first ones, of one bit rate.
    constexpr int kLook = 64;
    sf_count_t at = first;
    int firstRate = -1;
    for (int i = 0; i < kLook; ++i) {
        int frameKind = 0;
        const sf_count_t length = window.get(at, at, h) ? mpegFrame(h, frameKind) : 0;
        if (length == 0 || (firstRate >= 0 && (h[2] >> 4) != firstRate))
            return -1;
        firstRate = h[2] >> 4;
        at += length;
    }
    const double average = static_cast<double>(at - first) / kLook;
    const sf_count_t frames = std::llround(static_cast<double>(first - audio) / average);
    if (std::abs(static_cast<double>(first - audio) - static_cast<double>(frames) * average) > 2.0)
        return -1;
    const int perFrame = ((h[1] >> 1) & 3) == 3 ? 384 : ((h[1] >> 1) & 3) == 2 || ((h[1] >> 3) & 3) == 3 ? 1152 : 576;
    const sf_count_t silence = (frames - 1) * perFrame - kEncoderDelay - kDecoderDelay;
    return silence > 0 ? silence : -1;
}

// MP3 frames carry no sample numbers: what a stretch lost is measured from
// what the count by decoding found. The encoder's header frame (Xing, Info,
// VBRI) counts the stream's frames; those it counts that were not decoded
// outside the stretches (the frames decoded inside them may be false ones
// in junk) are what the stretches held, whether their bytes were zeroed,
// overwritten or removed, or junk was put between the frames. The count is
// believed only as far as bytes could hold the frames it says are missing:
// the stretches' bytes and those the header's byte count says were removed
// (at the frames' own length at one bit rate, else at the shortest frame of
// the stream's format); a count of more says nothing. With one stretch it
// holds all of them, and none when every frame is there. At one bit rate
// frames are of one length, so a stretch whose bytes are a whole number of
// them was damaged in place and lost those; with several stretches the
// count's frames beyond those go to the one stretch whose bytes are not a
// whole number of frames (bytes removed or put in there), and where they
// are not that one's alone (two such stretches, or none while frames are
// left over) what those stretches lost is not known. Where another stream's
// header frame is in a stretch (a download cut short and another file
// joined after it), or the file's end is damaged (its frames after the last
// stretch not all there), the count says nothing. At a variable rate,
// without a count that holds, what a stretch lost is not known.
void MpegDecoder::measureLosses()
{
    losses_.clear();
    Window window{fd_};
    const sf_count_t head = streamStart_ > 0 ? streamStart_ : pastTags(fd_, size_, 0);
    sf_count_t claimed = -1, claimedBytes = -1;
    encoderHeaderAt(window, head, claimed, &claimedBytes);
    const auto bytesOf = [](const Found* f) { return static_cast<double>(f->to - f->from); };
    std::vector<const Found*> inside;
    std::vector<bool> joined;
    bool endDamaged = false;
    sf_count_t notReal = 0;
    double damagedBytes = 0;
    for (const Found& f : found_) {
        endDamaged = endDamaged || f.endsAudio;
        if (f.endsAudio)
            continue;
        inside.push_back(&f);
        joined.push_back(streamStartsIn(window, f.frameBefore + 1, f.to));
        notReal += f.frames;
        damagedBytes += bytesOf(&f);
    }
    const bool anyJoined = std::find(joined.begin(), joined.end(), true) != joined.end();
    const bool constant = lowestRate_ == highestRate_;
    const double average = formatFrames_ > 0 ? formatBytes_ / static_cast<double>(formatFrames_) : 0.0;
    // The fewest bytes a lost frame takes.
    double fewest = constant ? average : 0.0;
    unsigned char h[4];
    if (!constant && window.get(head, head, h)) {
        h[2] = static_cast<unsigned char>((h[2] & 0x0D) | 0x10);  // the lowest bit rate, no padding
        int kind = 0;
        fewest = static_cast<double>(mpegFrame(h, kind));
    }
    // The bytes removed from the stream, as far as its header's byte count
    // says (none when it says more than the file holds: no measure).
    sf_count_t removed = 0;
    if (claimedBytes >= 0 && lastEnd_ > head && claimedBytes - (lastEnd_ - head) <= size_)
        removed = std::max<sf_count_t>(claimedBytes - (lastEnd_ - head), 0);
    // Whether `frames` lost could be held by `bytes` of damage and those removed.
    const auto couldHold = [&](sf_count_t frames, double bytes) {
        return fewest > 0 && static_cast<double>(frames) <= (bytes + static_cast<double>(removed)) / fewest + 2.0;
    };
    const sf_count_t missing = claimed >= 0 && !endDamaged && !anyJoined ? claimed - (formatFrames_ - notReal) : -1;
    const bool counted = missing >= 0 && couldHold(missing, damagedBytes);
    std::vector<sf_count_t> held(inside.size(), -1);
    if (counted && (inside.size() == 1 || missing == 0)) {
        std::fill(held.begin(), held.end(), missing);
    } else if (constant && average > 0) {
        // Each stretch by its own bytes: a whole number of frames was
        // damaged in place.
        std::vector<std::size_t> other;
        sf_count_t inPlace = 0;
        std::optional<std::size_t> largest;
        for (std::size_t i = 0; i < inside.size(); ++i) {
            const sf_count_t whole = std::llround(bytesOf(inside[i]) / average);
            if (!joined[i] && std::abs(bytesOf(inside[i]) - static_cast<double>(whole) * average) <= 2.0) {
                held[i] = whole;
                inPlace += whole;
                largest = !largest || whole > held[*largest] ? i : *largest;
            } else {
                other.push_back(i);
            }
        }
        if (counted) {
            const sf_count_t rest = missing - inPlace;
            if (other.empty() && std::abs(rest) <= 1 && largest)
                held[*largest] = std::max<sf_count_t>(held[*largest] + rest, 0);
            else if (other.size() == 1 && rest >= 0 && couldHold(rest, bytesOf(inside[other[0]])))
                held[other[0]] = rest;
            else if (other.empty() || rest < 0)
                std::fill(held.begin(), held.end(), -1);  // the count and the bytes disagree
        }
    }
    const sf_count_t perFrame = std::max(mpg123_spf(handle_), 0);
    for (std::size_t i = 0; i < inside.size(); ++i)
        losses_.emplace_back(inside[i]->at, held[i] < 0 || joined[i] ? -1
                                                : std::max<sf_count_t>(held[i] * perFrame - inside[i]->inPlace, 0));
}

void MpegDecoder::noteTheEnd(sf_count_t here)
{
    const sf_count_t tags = tagsAtTheEnd(fd_, size_);
    if (!stretch_ && lastEnd_ >= 0 && pastAllTags(fd_, size_, lastEnd_) < tags)
        stretch_ = Stretch{here, lastEnd_, lastStart_, 0, 0, 0, 0, 0};
    if (stretch_ && stretch_->goodRun > 0)
        closeStretch(stretch_->runAt, stretch_->runFrom, false);
    else if (stretch_)
        closeStretch(here, std::max<off_t>(tags, stretch_->from), true);
}

void MpegDecoder::finishStream()
{
    while (!decoderDone_ && !failed_) {
        const Frame frame = nextFrame();
        if (frame.result == MPG123_NEW_FORMAT) {
            otherFormat_ = !mixed_ && (frame.rate != rate_ || frame.channels != channels_);
        } else if (frame.result == MPG123_OK) {
            follow(at_, otherFormat_, frame.bytes);
        } else {
            decoderDone_ = true;
            if (frame.result == MPG123_DONE)
                noteTheEnd(at_);
        }
    }
}

void MpegDecoder::forgetFrames()
{
    stretch_.reset();
    lastEnd_ = lastStart_ = -1;
    frame_.clear();
    framePos_ = 0;
    plainRun_.clear();
    shortFrame_ = -1;
}

bool MpegDecoder::seek(sf_count_t frame)
{
    if (frame > frames_)
        return false;
    if (!exactSeeks())
        return seekByDecoding(frame);
    failed_ = false;
    foreignSamples_ = 0;
    decoderDone_ = false;
    forgetFrames();
    at_ = frame;
    // The silence in the place of what the start lost, then the frames.
    const sf_count_t lead = std::max<sf_count_t>(lead_, 0);
    silence_ = std::max<sf_count_t>(lead - frame, 0);
    const auto to = static_cast<off_t>(std::max<sf_count_t>(frame - lead, 0));
    return mpg123_seek(handle_, to, SEEK_SET) == to;
}

bool MpegDecoder::adoptFormatChanges(sf_count_t start)
{
    streamStart_ = start;
    const std::optional<Mixed> remembered = recall(mixedFiles(), key_);
    const bool known = remembered.has_value();
    Mixed mixed = remembered.value_or(Mixed{false, false, -1});
    if (!known) {
        struct stat st{};
        mixed.changes = ::fstat(fd_, &st) == 0 && mpegFormatChanges(fd_, st.st_size, start, mixed.damaged);
    }
    mixed_ = mixed.changes;
    if (mixed_ || mixed.damaged) {
        // Frames after damage: the headers' count and libmpg123's frame
        // index take the false frames in the damage as the decoder does
        // not, so the length is what decoding delivers and seeks decode.
        byDecoding_ = byDecoding_ || mixed.damaged;
        if (!restart())
            return false;
        if (mixed.frames < 0)
            mixed.frames = decodedToTheEnd();
        frames_ = mixed.frames;
    }
    if (!known)
        remember(mixedFiles(), key_, mixed);
    // The damage a count by decoding met is said as the reads meet it.
    damage_.clear();
    return seek(0);
}

std::map<CountKey, MpegDecoder::Mixed>& MpegDecoder::mixedFiles()
{
    static std::map<CountKey, Mixed> files;
    return files;
}

sf_count_t MpegDecoder::decodedToTheEnd()
{
    std::vector<double> block(kBlockFrames * static_cast<std::size_t>(channels_));
    sf_count_t frames = 0;
    counting_ = true;
    found_.clear();
    formatFrames_ = 0;
    formatBytes_ = 0;
    lowestRate_ = highestRate_ = 0;
    for (sf_count_t got = 0; (got = read(block.data(), kBlockFrames)) > 0;)
        frames += got;
    counting_ = false;
    failed_ = false;
    damage_.clear();
    measureLosses();
    remember(knownLosses(), key_, losses_);
    if (!mixed_)
        remember(knownCheckpoints(), key_, checkpoints_);
    return frames;
}

bool MpegDecoder::restart()
{
    base_ = 0;
    at_ = 0;
    const bool fresh = freshHandle();
    silence_ = std::max<sf_count_t>(lead_, 0);
    return fresh;
}

bool MpegDecoder::freshHandle()
{
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    // libmpg123 refuses to seek back to the start of a stream of parts of
    // other formats once it has read them, and a handle sought back keeps a
    // little of the decoder's state: a fresh handle reads as a first open.
    const int rate = rate_, channels = channels_;
    handle_ = newHandle();
    sawForeign_ = false;
    failed_ = false;
    otherFormat_ = false;
    silence_ = 0;
    foreignSamples_ = 0;
    decoderDone_ = false;
    forgetFrames();
    converter_.stop();
    converted_.clear();
    convertedPos_ = 0;
    // A part of another format is decoded in its own format and converted
    // here (see read()): libmpg123's own resampling steps by a ratio
    // rounded to 1/32768, so that a later part drifts from its time.
    return handle_ && rate_ == rate && channels_ == channels;
}

bool MpegDecoder::seekByDecoding(sf_count_t frame)
{
    // Forward from where the decoder is, or from the checkpoint before the
    // frame when that is nearer, or from the start again.
    const auto next = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), frame,
                                       [](sf_count_t f, const Checkpoint& c) { return f < c.at; });
    const bool forward = frame >= at_ && !failed_;
    if (next != checkpoints_.begin() && !mixed_ && (!forward || std::prev(next)->at > at_)) {
        if (!restartAt(*std::prev(next)) && !restart())
            return false;
    } else if (!forward && !restart()) {
        return false;
    }
    std::vector<double> block(kBlockFrames * static_cast<std::size_t>(channels_));
    for (sf_count_t left = frame - at_, got = 0; left > 0; left -= got)
        if ((got = read(block.data(), std::min<sf_count_t>(left, kBlockFrames))) <= 0)
            return false;
    return true;
}

bool MpegDecoder::restartAt(const Checkpoint& checkpoint)
{
    if (!primeAt(checkpoint))
        return false;
    at_ = checkpoint.at;
    return true;
}

bool MpegDecoder::primeAt(const Checkpoint& checkpoint)
{
    base_ = checkpoint.primeFrom;
    if (!freshHandle())
        return false;
    // The frames before the checkpoint's, decoded for what the frames from
    // it on reach back into.
    for (int primed = 0; primed < kPrime;) {
        const Frame frame = nextFrame();
        if (frame.result == MPG123_NEW_FORMAT && frame.rate == rate_ && frame.channels == channels_)
            continue;
        if (frame.result != MPG123_OK)
            return false;
        ++primed;
    }
    mpg123_frameinfo2 info{};
    if (mpg123_info2(handle_, &info) != MPG123_OK)
        return false;
    lastStart_ = base_ + mpg123_framepos(handle_);
    lastEnd_ = lastStart_ + info.framesize;
    return true;
}

std::map<CountKey, std::vector<MpegDecoder::Checkpoint>>& MpegDecoder::knownCheckpoints()
{
    static std::map<CountKey, std::vector<Checkpoint>> found;
    return found;
}

std::map<CountKey, std::vector<std::pair<sf_count_t, sf_count_t>>>& MpegDecoder::knownLosses()
{
    static std::map<CountKey, std::vector<std::pair<sf_count_t, sf_count_t>>> measured;
    return measured;
}

std::map<CountKey, MpegDecoder::Counted>& MpegDecoder::known()
{
    static std::map<CountKey, Counted> found;
    return found;
}

mpg123_ssize_t MpegDecoder::readFrom(void* self, void* into, size_t bytes)
{
    auto* d = static_cast<MpegDecoder*>(self);
    std::size_t done = 0;
    while (done < bytes) {
        if (d->position_ >= d->bufferStart_ && d->position_ < d->bufferStart_ + static_cast<off_t>(d->buffer_.size())) {
            const std::size_t from = static_cast<std::size_t>(d->position_ - d->bufferStart_);
            const std::size_t take = std::min(bytes - done, d->buffer_.size() - from);
            std::memcpy(static_cast<char*>(into) + done, d->buffer_.data() + from, take);
            done += take;
            d->position_ += static_cast<off_t>(take);
            continue;
        }
        d->buffer_.resize(kReadBuffer);
        ssize_t got = -1;
        do {
            got = ::pread(d->fd_, d->buffer_.data(), d->buffer_.size(), d->position_);
        } while (got < 0 && errno == EINTR);
        d->bufferStart_ = d->position_;
        d->buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        if (got < 0)
            return done > 0 ? static_cast<mpg123_ssize_t>(done) : -1;
        if (got == 0)
            break;
    }
    return static_cast<mpg123_ssize_t>(done);
}

off_t MpegDecoder::seekIn(void* self, off_t offset, int whence)
{
    auto* d = static_cast<MpegDecoder*>(self);
    const off_t to = whence == SEEK_SET ? d->base_ + offset
                     : whence == SEEK_CUR ? d->position_ + offset
                                          : d->size_ + offset;
    if (to < d->base_)
        return -1;
    d->position_ = to;
    return to - d->base_;
}

mpg123_handle* MpegDecoder::newHandle()
{
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0.0);
    // A seek decodes this many frames before the one sought, so that the
    // bit reservoir (at most 11 frames back: 255 bytes of MPEG-2 frames of
    // 24, 511 of MPEG-1 frames of 96) and the overlap (a frame) are as
    // reading from the start has them.
    mpg123_param(handle, MPG123_PREFRAMES, 12, 0.0);
    long rate = 0;
    int encoding = 0;
    position_ = base_;
    if (mpg123_replace_reader_handle(handle, &MpegDecoder::readFrom, &MpegDecoder::seekIn, nullptr) != MPG123_OK
        || mpg123_open_handle(handle, this) != MPG123_OK
        || mpg123_getformat(handle, &rate, &channels_, &encoding) != MPG123_OK || rate <= 0 || channels_ < 1) {
        mpg123_delete(handle);
        return nullptr;
    }
    rate_ = static_cast<int>(rate);
    // Frames of another format (a false header in damage) are taken in their
    // own format, so that libmpg123 decodes them instead of stopping there.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_format_support(handle, rate, MPG123_ENC_FLOAT_32) == 0) {
        mpg123_close(handle);
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

sf_count_t MpegDecoder::counted()
{
    mpg123_handle* handle = newHandle();
    if (!handle)
        return -1;
    const off_t claimed = mpg123_framelength(handle);
    sf_count_t frames = -1;
    long frankenstein = 0;
    if (mpg123_scan(handle) == MPG123_OK && mpg123_getstate(handle, MPG123_FRANKENSTEIN, &frankenstein, nullptr) == MPG123_OK
        && frankenstein == 0) {
        frames = std::max<sf_count_t>(mpg123_length(handle), 0);
        long delay = -1;
        mpg123_getstate(handle, MPG123_ENC_DELAY, &delay, nullptr);
        const off_t found = mpg123_framelength(handle);
        if (delay >= 0 && claimed > 0 && found < claimed && frames == static_cast<sf_count_t>(found) * mpg123_spf(handle))
            frames = std::max<sf_count_t>(frames - delay - kDecoderDelay, 0);
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return frames < 0 ? frames : frames + std::max<sf_count_t>(lead_, 0);
}

bool MpegDecoder::start(sf_count_t frames)
{
    const bool known = frames >= 0;
    if (!known)
        frames = counted();
    handle_ = newHandle();
    if (!handle_)
        return false;
    silence_ = std::max<sf_count_t>(lead_, 0);
    if (frames < 0) {
        // Counted by decoding: the audio is then read by a fresh handle, as
        // from a first open (a handle sought back to the start after the
        // end keeps a little of the decoder's state).
        frames = decodedToTheEnd();
        byDecoding_ = true;
        if (!restart())
            return false;
    }
    frames_ = frames;
    if (!known)
        remember(MpegDecoder::known(), key_, Counted{frames_, byDecoding_, lead_});
    return seek(0);
}

}  // namespace pal::audiofile_internal
