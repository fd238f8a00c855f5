// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/oggflacdecoder.h"

#include "platform/audiofile_internal.h"
#include "platform/audiostart.h"
#include "platform/flacframe.h"
#include "platform/oggpages.h"

#include <FLAC/export.h>
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace pal::audiofile_internal {

namespace {

// What counting a file's frames found.
struct Counted
{
    std::int64_t frames = 0;
    std::int64_t origin = 0;  // the first frame's number
    bool numbered = true;     // every frame lies at its number
    std::int64_t shortBy = 0; // the stream's end short of STREAMINFO's total
    std::vector<AudioDamage> holes;
    bool trusted = false;     // not counted: its pages are whole
    OggStreamPages pages;     // which bound its holes, read after as counted
};

std::map<CountKey, Counted>& knownCounts()
{
    static std::map<CountKey, Counted> counts;
    return counts;
}

// The largest block a FLAC frame holds.
constexpr std::int64_t kMostBlock = 65535;

// Rounds of process_single that move nothing on before the decoder is taken
// to be stuck.
constexpr int kMostIdleRounds = 64;

// The most silence a hole keeps, far beyond what any stream holds (and
// twice it within the range of the frame counts).
constexpr std::int64_t kMostHole = std::int64_t(1) << 53;

}  // namespace

bool oggFlacAt(int fd, std::int64_t fileSize, std::int64_t at)
{
    if (at < 0 || at + 27 > fileSize)
        return false;
    Window window{fd};
    if (!oggStartsAt(window, at))
        return false;
    const unsigned char* h = window.look(at, at, 27);
    const std::size_t segments = h ? h[26] : 0;
    const unsigned char* page = h ? window.look(at, at, 27 + segments + 5) : nullptr;
    return page && std::memcmp(page + 27 + segments, "\x7F" "FLAC", 5) == 0;
}

struct OggFlacDecoder::Impl
{
    int fd = -1;
    std::int64_t base = 0, size = 0;
    std::int64_t readPos = 0;  // in the file
    FLAC__StreamDecoder* decoder = nullptr;
    int rate = 0, channels = 0, bits = 0;
    bool haveInfo = false;
    std::int64_t total = 0;
    // The total STREAMINFO claims (0: not known), and how far the stream
    // ends short of it, by the frames placed and by the last frame's number
    // (a file cut short: its audio ends in damage; frames numbered on past
    // a hole end where their numbers say, whatever audio the hole lost).
    std::int64_t claimed = 0;
    std::int64_t shortBy = 0;
    std::int64_t lastEnd = 0;  // where the last frame counted ends, by its number
    bool numbered = true;
    bool counting = false;
    // The stream's pages are whole and end where STREAMINFO's total does:
    // read without counting its frames first, until a frame is not where
    // its number says (then it is counted, and read on from where it was).
    bool trusted = false;
    bool mistrusted = false;
    CountKey key{};
    // The stream's pages, how many of its gaps the reading has passed, and
    // the frames libFLAC has handed out since the first (its own silence
    // for missing frames aside).
    OggStreamPages pages;
    std::size_t gapsPassed = 0;
    std::int64_t framesTaken = 0;
    bool failed = false;
    bool ended = false;

    // Placing frames: the first frame's number, what is added to the
    // numbers after a frame that followed on, and the frame the next
    // decoded frame follows.
    bool started = false;
    std::int64_t origin = 0;
    std::int64_t shift = 0;
    std::int64_t placed = 0;
    bool lostWay = false;      // the decoder lost its way since the frame before
    bool frameZeroed = false;  // the frame handed out next is silence (its CRC wrong)
    bool seeking = false;      // libFLAC's seek looks for its frame
    bool seekAstray = false;   // and met damage, or a frame not at its place
    // The frames one call of libFLAC handed out, where the last of them was
    // placed, and its length.
    int callFrames = 0;
    std::int64_t beforeLast = 0;
    std::int64_t lastBlock = 0;

    // What is decoded and not yet delivered: frames of silence, then the
    // frame decoded last, interleaved; and the frame delivered next.
    std::int64_t silenceLeft = 0;
    std::vector<double> pending;
    std::size_t pendingPos = 0;
    std::int64_t delivered = 0;

    // The damaged stretches the count found (kept with the count), and
    // those the reads have met.
    std::vector<AudioDamage> holes;
    std::vector<AudioDamage> damage;

    ~Impl()
    {
        if (decoder)
            FLAC__stream_decoder_delete(decoder);
        if (fd >= 0)
            ::close(fd);
    }

    void place(std::int64_t frame)
    {
        placed = delivered = frame;
        shift = 0;
        lostWay = frameZeroed = false;
        callFrames = 0;
        silenceLeft = 0;
        pending.clear();
        pendingPos = 0;
        ended = false;
    }

    bool consumed() const
    {
        return silenceLeft == 0 && pending.size() <= pendingPos * static_cast<std::size_t>(channels);
    }

    // Decodes until a frame is pending (or, counting, one frame); false at
    // the end.
    bool decodeMore()
    {
        int idle = 0;
        while (counting || consumed()) {
            const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state > FLAC__STREAM_DECODER_END_OF_STREAM)
                return false;
            const std::int64_t before = readPos, placedBefore = placed;
            if (consumed()) {
                silenceLeft = 0;
                pending.clear();
                pendingPos = 0;
            }
            callFrames = 0;
            const bool decoded = FLAC__stream_decoder_process_single(decoder);
            if (callFrames > 1)
                takeStandIns(placedBefore);
            if (callFrames > 0)
                ++framesTaken;
            if (!decoded)
                return false;
            if (mistrusted)
                return true;
            if (placed != placedBefore) {
                if (counting)
                    return true;
                continue;
            }
            idle = readPos == before ? idle + 1 : 0;
            if (idle >= kMostIdleRounds)
                return false;
        }
        return true;
    }

    // Whether a hole of `frames` is silence: a block aside, no more than
    // the hole's own pages could hold, those missing after as many frames
    // as the reading has taken (in their bytes, a sample at least an eighth
    // of its width; pages cut out, twice the stream's fullest page each, no
    // more pages than the stream has). Pages missing before the first frame
    // are no hole: the reading starts after them.
    bool fits(std::int64_t frames, std::int64_t block)
    {
        std::int64_t most = 0;
        for (; gapsPassed < pages.gaps.size(); ++gapsPassed) {
            const OggPageGap& gap = pages.gaps[gapsPassed];
            if (gap.frames > framesTaken || gap.to > readPos)
                break;
            if (gap.frames > 0)
                most = std::min(most + pagesHold(gap), kMostHole);
        }
        return frames - block <= most;
    }

    // The most frames the pages of a gap could have held, no more than
    // kMostHole whatever the fields of the pages say.
    std::int64_t pagesHold(const OggPageGap& gap) const
    {
        const std::int64_t bytes = std::clamp<std::int64_t>(gap.to - gap.from, 0, size);
        const std::int64_t inBytes = bytes / std::max(1, bits * channels) * 64;
        const auto missing = static_cast<double>(std::clamp<std::int64_t>(gap.pages, 0, pages.pages));
        const double inPages = std::min(missing * pages.fullest * 2, static_cast<double>(kMostHole));
        return std::min(std::max(inBytes, static_cast<std::int64_t>(inPages)), kMostHole);
    }

    // The frames before the last one of a call of libFLAC are its silence
    // for frames it found missing before that one (pages lost): kept when
    // the bytes could hold them, otherwise the last frame follows on.
    void takeStandIns(std::int64_t placedBefore)
    {
        const std::int64_t standIns = beforeLast - placedBefore;
        if ((numbered && !counting) || fits(standIns, lastBlock)) {
            if (counting)
                noteDamage(holes, AudioDamage{placedBefore, standIns, 0, false});
            return;
        }
        placed -= standIns;
        shift += standIns;
        if (counting) {
            numbered = false;
            noteDamage(holes, AudioDamage{placedBefore, 0, -1, false});
            return;
        }
        silenceLeft -= std::min(silenceLeft, standIns);
    }

    // From the first frame again, the metadata read anew.
    bool restart()
    {
        gapsPassed = 0;
        framesTaken = 0;
        started = false;
        place(0);
        return FLAC__stream_decoder_reset(decoder) && FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    }

    void onFrame(const FLAC__Frame* frame, const FLAC__int32* const buffer[])
    {
        const std::int64_t block = frame->header.blocksize;
        const std::int64_t number =
            frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                ? static_cast<std::int64_t>(frame->header.number.sample_number)
                : static_cast<std::int64_t>(frame->header.number.frame_number) * block;
        if (!started) {
            started = true;
            origin = trusted ? 0 : number;
        }
        ++callFrames;
        beforeLast = placed;
        lastBlock = block;
        if (counting)
            lastEnd = number + block;
        const std::int64_t gap = number - origin - shift - placed;
        if (trusted && !counting && (gap != 0 || lostWay || frameZeroed)) {
            mistrusted = true;
            return;
        }
        if (seeking && gap != 0)
            seekAstray = true;
        std::int64_t silence = 0;
        bool damaged = lostWay || frameZeroed;
        bool followsOn = false;
        if (gap > 0 && ((numbered && !counting) || fits(gap, block))) {
            // Pages lost: their time is silence.
            silence = gap;
            damaged = true;
        } else if (gap != 0) {
            shift += gap;
            followsOn = true;
            if (counting)
                numbered = false;
        }
        if (damaged && counting)
            noteDamage(holes, AudioDamage{placed, silence + (frameZeroed ? block : 0), followsOn ? -1 : 0, false});
        lostWay = frameZeroed = false;
        if (!counting) {
            const auto c = static_cast<std::size_t>(channels);
            // A frame before this one in the same call is libFLAC's silence
            // for a missing frame: kept as a count (see takeStandIns).
            if (callFrames > 1 && std::all_of(pending.begin() + static_cast<std::ptrdiff_t>(pendingPos * c),
                                              pending.end(), [](double v) { return v == 0.0; })) {
                silenceLeft += static_cast<std::int64_t>(pending.size() / c - pendingPos);
                pending.clear();
                pendingPos = 0;
            }
            // Silence before the frames pending is kept as a count.
            if (pending.empty())
                silenceLeft += silence;
            else
                pending.resize(pending.size() + static_cast<std::size_t>(silence) * static_cast<std::size_t>(channels));
            const int width = frame->header.bits_per_sample ? static_cast<int>(frame->header.bits_per_sample) : bits;
            const std::size_t at = pending.size();
            pending.resize(at + static_cast<std::size_t>(block) * c);
            flacFrameSamples(buffer, frame->header.channels, static_cast<std::size_t>(block),
                             static_cast<unsigned>(std::clamp(width, 1, 32)), c, pending.data() + at);
        }
        placed += silence + block;
    }

    static FLAC__StreamDecoderReadStatus onRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const std::int64_t left = std::max<std::int64_t>(0, d->size - d->readPos);
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(*bytes)));
        ssize_t got = 0;
        if (want > 0) {
            do {
                got = ::pread(d->fd, buffer, want, static_cast<off_t>(d->readPos));
            } while (got < 0 && errno == EINTR);
        }
        if (got < 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = static_cast<std::size_t>(got);
        d->readPos += got;
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderSeekStatus onSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        d->readPos = d->base + static_cast<std::int64_t>(std::min<FLAC__uint64>(offset, static_cast<FLAC__uint64>(d->size)));
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamDecoderTellStatus onTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        *offset = static_cast<FLAC__uint64>(d->readPos - d->base);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus onLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        *length = static_cast<FLAC__uint64>(d->size - d->base);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool onEof(const FLAC__StreamDecoder*, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        return d->readPos >= d->size;
    }
    static FLAC__StreamDecoderWriteStatus onWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self)
    {
        static_cast<Impl*>(self)->onFrame(frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || d->haveInfo)
            return;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        d->rate = static_cast<int>(info.sample_rate);
        d->channels = static_cast<int>(info.channels);
        d->bits = static_cast<int>(info.bits_per_sample);
        d->claimed = static_cast<std::int64_t>(info.total_samples);
        d->haveInfo = true;
    }
    // Counts the frames from the first one, remembered for the file, and
    // starts again from the first frame.
    bool countFrames()
    {
        trusted = mistrusted = false;
        counting = true;
        holes.clear();
        numbered = true;
        lastEnd = 0;
        if (!restart()) {
            counting = false;
            return false;
        }
        while (decodeMore()) {
        }
        counting = false;
        total = placed;
        shortBy = claimed > 0 ? std::max<std::int64_t>(claimed - std::max(lastEnd, origin + total), 0) : 0;
        remember(knownCounts(), key, Counted{total, origin, numbered, shortBy, holes, false, pages});
        return restart();
    }

    static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        // A seek that meets damage may land astray.
        if (d->seeking) {
            d->seekAstray = true;
            return;
        }
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            d->frameZeroed = true;
        else
            d->lostWay = true;
    }
};

OggFlacDecoder::OggFlacDecoder() : d(std::make_unique<Impl>()) {}

OggFlacDecoder::~OggFlacDecoder() = default;

bool OggFlacDecoder::open(int fd, std::int64_t base)
{
    d->fd = fd;
    d->base = base;
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !FLAC_API_SUPPORTS_OGG_FLAC)
        return false;
    d->size = st.st_size;
    d->readPos = base;
    d->decoder = FLAC__stream_decoder_new();
    if (!d->decoder)
        return false;
    FLAC__stream_decoder_set_md5_checking(d->decoder, false);
    if (FLAC__stream_decoder_init_ogg_stream(d->decoder, &Impl::onRead, &Impl::onSeek, &Impl::onTell, &Impl::onLength,
                                             &Impl::onEof, &Impl::onWrite, &Impl::onMetadata, &Impl::onError, d.get())
            != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || !FLAC__stream_decoder_process_until_end_of_metadata(d->decoder) || !d->haveInfo || d->channels < 1
        || d->bits < 4 || d->rate < 1)
        return false;

    d->key = keyOf(st);
    if (const std::optional<Counted> known = recall(knownCounts(), d->key)) {
        d->total = known->frames;
        d->origin = known->origin;
        d->numbered = known->numbered;
        d->shortBy = known->shortBy;
        d->holes = known->holes;
        d->trusted = known->trusted;
        d->pages = known->pages;
        return true;
    }
    d->pages = walkOggStream(fd, base, d->size);
    if (d->pages.whole && d->claimed > 0 && d->pages.lastGranule == d->claimed) {
        d->trusted = true;
        d->total = d->claimed;
        d->place(0);
        remember(knownCounts(), d->key, Counted{d->total, 0, true, 0, {}, true, d->pages});
        return true;
    }
    return d->countFrames();
}

int OggFlacDecoder::rate() const
{
    return d->rate;
}

int OggFlacDecoder::channels() const
{
    return d->channels;
}

std::int64_t OggFlacDecoder::frames() const
{
    return d->total;
}

std::int64_t OggFlacDecoder::read(double* out, std::int64_t frames)
{
    const auto c = static_cast<std::size_t>(d->channels);
    frames = std::min(frames, d->total - d->delivered);
    std::int64_t got = 0;
    while (got < frames) {
        if (d->mistrusted) {
            // A frame not where its number says: counted, and read on from
            // where the reading was.
            const std::int64_t at = d->delivered + got;
            if (!d->countFrames() || at > d->total || !seek(at))
                break;
            d->delivered = at - got;
            frames = std::min(frames, d->total - d->delivered);
            continue;
        }
        if (d->silenceLeft > 0) {
            const std::int64_t take = std::min(d->silenceLeft, frames - got);
            if (out)
                std::fill(out + static_cast<std::size_t>(got) * c, out + static_cast<std::size_t>(got + take) * c, 0.0);
            d->silenceLeft -= take;
            got += take;
            continue;
        }
        if (d->consumed()) {
            if (d->ended || !d->decodeMore()) {
                d->ended = true;
                break;
            }
            continue;
        }
        const auto take = std::min<std::size_t>(static_cast<std::size_t>(frames - got),
                                                d->pending.size() / c - d->pendingPos);
        if (out)
            std::copy(d->pending.begin() + static_cast<std::ptrdiff_t>(d->pendingPos * c),
                      d->pending.begin() + static_cast<std::ptrdiff_t>((d->pendingPos + take) * c),
                      out + static_cast<std::size_t>(got) * c);
        d->pendingPos += take;
        got += static_cast<std::int64_t>(take);
    }
    // The holes this read went through: said where the count found them,
    // however the read got there.
    const auto from = std::lower_bound(d->holes.begin(), d->holes.end(), d->delivered,
                                       [](const AudioDamage& hole, std::int64_t at) { return hole.at + hole.silence < at; });
    for (auto hole = from; hole != d->holes.end() && hole->at < d->delivered + std::max<std::int64_t>(got, 1); ++hole)
        noteDamage(d->damage, *hole);
    d->delivered += got;
    // The stream ended before the frames counted when the file was opened.
    if (got < frames && d->delivered < d->total)
        d->failed = true;
    if (d->shortBy > 0 && d->delivered == d->total && got > 0)
        noteDamage(d->damage, AudioDamage{d->total, 0, d->shortBy, true});
    return got;
}

bool OggFlacDecoder::seek(std::int64_t frame)
{
    if (frame < 0 || frame > d->total)
        return false;
    if (frame == d->delivered)
        return true;
    // Where decoding starts: at the frame sought, or, near a hole, a block
    // of the largest size before it (libFLAC decodes the frames at a hole
    // one way when it reads through it and another when its seek lands
    // there).
    std::int64_t from = frame;
    for (bool moved = true; moved;) {
        moved = false;
        for (const AudioDamage& hole : d->holes) {
            const std::int64_t before = std::max<std::int64_t>(0, hole.at - kMostBlock);
            if (from > before && from < hole.at + hole.silence + kMostBlock) {
                from = before;
                moved = true;
            }
        }
    }
    bool sought = false;
    if (d->numbered && from > 0 && from < d->total) {
        // libFLAC's seek hands out the frame sought, from the sample sought
        // on: placed where it is.
        d->place(from);
        d->seeking = true;
        d->seekAstray = false;
        sought = FLAC__stream_decoder_seek_absolute(d->decoder, static_cast<FLAC__uint64>(d->origin + from))
                 && !d->seekAstray;
        d->seeking = false;
        // Damage in a stream taken to be whole: counted, and sought again.
        if (!sought && d->trusted)
            return d->countFrames() && seek(frame);
        if (!sought && !d->restart())
            return false;
    }
    if (!sought && (frame < d->delivered || FLAC__stream_decoder_get_state(d->decoder) > FLAC__STREAM_DECODER_END_OF_STREAM)
        && !d->restart())
        return false;
    // By decoding, forward.
    for (std::int64_t left = frame - d->delivered; left > 0;) {
        const std::int64_t got = read(nullptr, std::min<std::int64_t>(left, static_cast<std::int64_t>(kBlockFrames)));
        if (got <= 0)
            return false;
        left -= got;
    }
    return true;
}

bool OggFlacDecoder::failed() const
{
    return d->failed || (d->shortBy > 0 && d->delivered >= d->total);
}

const std::vector<AudioDamage>& OggFlacDecoder::damage() const
{
    return d->damage;
}

}  // namespace pal::audiofile_internal
