// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis decoder (see vorbisdecoder.h).
#include "platform/vorbisdecoder.h"

#include "platform/audiofile_internal.h"
#include "platform/audiostart.h"
#include "platform/oggpages.h"
#include "platform/partconverter.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pal::audiofile_internal {

namespace {

// The bytes of one link: what its decoder sees.
struct LinkView
{
    int fd = -1;
    std::int64_t start = 0, end = 0;  // file offsets
    std::int64_t position = 0;        // in the view

    static size_t readBytes(void* into, size_t size, size_t count, void* self)
    {
        auto* v = static_cast<LinkView*>(self);
        const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(size * count),
                                                         std::max<std::int64_t>(v->end - v->start - v->position, 0));
        std::int64_t done = 0;
        while (done < want) {
            const ssize_t got = ::pread(v->fd, static_cast<char*>(into) + done, static_cast<std::size_t>(want - done),
                                        static_cast<off_t>(v->start + v->position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        v->position += done;
        return size > 0 ? static_cast<size_t>(done) / size : 0;
    }

    static int seekTo(void* self, ogg_int64_t offset, int whence)
    {
        auto* v = static_cast<LinkView*>(self);
        const std::int64_t base = whence == SEEK_CUR ? v->position : whence == SEEK_END ? v->end - v->start : 0;
        if (base + offset < 0)
            return -1;
        v->position = base + offset;
        return 0;
    }

    static long tellPosition(void* self) { return static_cast<long>(static_cast<LinkView*>(self)->position); }
};

const ov_callbacks kCallbacks{&LinkView::readBytes, &LinkView::seekTo, nullptr, &LinkView::tellPosition};

// What the walk over the pages finds of a link.
struct PageWalk
{
    std::int64_t start = 0;
    std::int64_t end = -1;  // where a page of no stream of the link comes (-1: none does)
    std::vector<std::uint32_t> serials;  // of the streams the link begins
    std::string codec;                   // of the first of them known
    bool vorbis = false;
    std::uint32_t serial = 0;
    std::int64_t perPacket = 0;  // the most an audio packet decodes to
    std::int64_t lastGranule = 0;
    std::int64_t packets = 0;    // audio packets completed since the last granule position
    bool audioPacket = false;    // the packet under way is audio
    unsigned char firstByte = 0; // of the packet under way
    // The audio packets completed, by their first byte (its type bit clear:
    // by half), which with the codec's modes tells the block each decodes.
    std::array<std::int64_t, 128> byFirstByte{};
    bool backed = true;
    // Where the pages of its stream skip a number (pages lost or damaged:
    // the decoder meets a hole there), in order.
    std::vector<OggPageGap> gaps;
    // Such a gap between its headers and its first audio page (none: no
    // pages missing), which the decoder does not meet: it starts after it.
    OggPageGap startGap;
    std::int64_t audioPackets = 0;  // completed
    std::uint32_t sequence = 0;  // of the last page of its stream
    std::int64_t pageEnd = -1;   // where that page ends
    bool ended = false;          // a page of it ends the stream (pages out of order may follow)
    // Frames per byte of the most compact stretch of its pages from one
    // granule position to the next without a gap whose audio packets hold
    // what the granule positions say (0: none seen), the most frames a page
    // of such a stretch held, and where the last such stretch ended (-1:
    // after a gap) and its pages since.
    double densest = 0;
    double fullest = 0;
    std::int64_t densityGranule = 0, densityEnd = -1, densityPages = 0;
    std::int64_t pages = 0;  // of its stream, whole
    std::vector<std::uint32_t> numbers;  // of its stream's pages
};

// The codec a stream's first packet names; empty when none is known.
std::string codecOf(const unsigned char* packet, std::int64_t size)
{
    const auto is = [&](const char* id, std::size_t n) {
        return size >= static_cast<std::int64_t>(n) && std::memcmp(packet, id, n) == 0;
    };
    if (is("\x01vorbis", 7))
        return "Vorbis";
    if (is("OpusHead", 8))
        return "Opus";
    if (is("\x7f" "FLAC", 5))
        return "FLAC";
    if (is("Speex   ", 8))
        return "Speex";
    return {};
}

// Takes the next page of a link's stream (whole, its checksum right, at
// `at`, `size` bytes): where the stream's page numbers skip (pages lost or
// damaged, a hole for the decoder), and whether the stream ends there.
void followPage(PageWalk& link, const unsigned char* page, std::int64_t at, std::int64_t size)
{
    const std::uint32_t sequence = le32(page + 18);
    if (sequence != link.sequence + 1) {
        // Numbers that go back skip no page the decoder could have read.
        const std::uint32_t skipped = sequence - link.sequence - 1;
        const OggPageGap gap{link.pageEnd, at, skipped < (1u << 31) ? std::int64_t(skipped) : 0, 0, link.sequence + 1};
        if (link.audioPackets == 0)
            link.startGap = gap;
        else
            link.gaps.push_back(gap);
        link.backed = false;
        link.densityEnd = -1;
    }
    ++link.densityPages;
    ++link.pages;
    link.numbers.push_back(sequence);
    link.sequence = sequence;
    link.pageEnd = at + size;
    link.ended = link.ended || (page[5] & 0x04) != 0;
}

// Takes the granule position `position` of the link's page that ended last,
// whose audio packets since the page before that bore one could hold
// `packetsHold` frames: how compact the link's pages are, as far as a rise
// of the granule positions is what those packets could hold.
void followDensity(PageWalk& link, std::int64_t position, std::int64_t packetsHold)
{
    if (link.densityEnd >= 0 && position > link.densityGranule && position - link.densityGranule <= packetsHold) {
        const auto frames = static_cast<double>(position - link.densityGranule);
        link.densest = std::max(link.densest, frames / static_cast<double>(link.pageEnd - link.densityEnd));
        link.fullest = std::max(link.fullest, frames / static_cast<double>(std::max<std::int64_t>(link.densityPages, 1)));
    }
    link.densityGranule = position;
    link.densityEnd = link.pageEnd;
    link.densityPages = 0;
}

// The links of the file from `base`: each starts at a page that begins a
// stream (its checksum right) after pages that do not. Bytes that are no
// page, a page whose checksum is wrong (damage) are stepped over to the next
// page; damage before a link's last page makes its pages no backing for
// its length, and a page of a stream the link did not begin (the rest of a
// link whose first pages were lost) ends the link's bytes. Reads every
// page once.
std::vector<PageWalk> walkPages(int fd, std::int64_t base, std::int64_t fileSize)
{
    std::vector<PageWalk> links;
    Window window{fd};
    bool inHeaders = false;  // the pages seen since the last link began all begin a stream
    for (std::int64_t at = base; at + 27 <= fileSize;) {
        const unsigned char* page = nullptr;
        std::int64_t size = 0;
        const OggStep step = oggPageAt(window, at, page, size);
        if (step == OggStep::End)
            break;
        if (step != OggStep::Page) {
            // Bytes that are no page, a damaged page (the decoder skips
            // it), or a page cut short at the end.
            if (!links.empty())
                links.back().backed = false;
            if (step == OggStep::Cut)
                break;
            continue;
        }
        const int segments = page[26];
        const bool begins = (page[5] & 0x02) != 0;
        std::uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | page[6 + i];
        const std::uint32_t serial = le32(page + 14);
        const std::int64_t body = size - 27 - segments;
        const bool startsLink = begins && (links.empty() || !inHeaders)
                                && ((links.empty() && at == base) || oggStartsAt(window, at));
        // The page stays in the window (a page is smaller than it).
        page = window.look(at, at, static_cast<std::size_t>(size));
        if (!page)
            break;
        const unsigned char* lacing = page + 27;
        const unsigned char* content = page + 27 + segments;
        if (startsLink) {
            PageWalk link;
            link.start = at;
            link.serial = serial;
            const unsigned char* id = content;
            if (body >= 30 && id[0] == 1 && std::memcmp(id + 1, "vorbis", 6) == 0) {
                const int longBlock = id[28] >> 4;
                link.vorbis = longBlock >= 6 && longBlock <= 13;
                link.perPacket = (std::int64_t(1) << longBlock) / 2;
            }
            link.backed = link.vorbis;
            link.sequence = le32(page + 18);
            link.numbers.push_back(link.sequence);
            link.pageEnd = at + size;
            link.ended = (page[5] & 0x04) != 0;
            link.codec = codecOf(content, body);
            link.serials.push_back(serial);
            links.push_back(link);
            inHeaders = true;
        } else if (!links.empty()) {
            inHeaders = inHeaders && begins;
            PageWalk& link = links.back();
            if (inHeaders) {
                link.serials.push_back(serial);
                if (link.codec.empty())
                    link.codec = codecOf(content, body);
            } else if (link.end < 0
                       && std::find(link.serials.begin(), link.serials.end(), serial) == link.serials.end()) {
                link.end = at;
            }
            if (serial == link.serial) {
                if (link.end < 0)
                    followPage(link, page, at, size);
                // The audio packets completed on the page: a packet is audio
                // when its first byte's type bit is clear (a packet that is
                // no audio, empty or a header, decodes to nothing).
                bool fresh = (page[5] & 0x01) == 0;
                std::int64_t offset = 0;
                for (int i = 0; i < segments; ++i) {
                    if (fresh) {
                        link.audioPacket = lacing[i] > 0 && (content[offset] & 0x01) == 0;
                        link.firstByte = lacing[i] > 0 ? content[offset] : 0;
                    }
                    offset += lacing[i];
                    fresh = lacing[i] < 255;
                    if (fresh && link.audioPacket) {
                        ++link.packets;
                        ++link.audioPackets;
                        ++link.byFirstByte[link.firstByte >> 1];
                    }
                }
                if (granule != ~std::uint64_t(0)) {
                    const auto position = static_cast<std::int64_t>(std::min<std::uint64_t>(granule, INT64_MAX / 2));
                    const bool held = position - link.lastGranule <= link.packets * link.perPacket;
                    if (!held)
                        link.backed = false;
                    if (link.end < 0)
                        followDensity(link, position, link.packets * link.perPacket);
                    link.lastGranule = std::max(link.lastGranule, position);
                    link.packets = 0;
                }
            }
        }
        at += size;
    }
    // Pages out of order are not missing where their numbers skip.
    for (PageWalk& link : links) {
        takeOutPagesFound(link.gaps, link.numbers);
        std::vector<OggPageGap> start{link.startGap};
        takeOutPagesFound(start, link.numbers);
        link.startGap = start.front();
        link.numbers = {};
    }
    return links;
}

// Whether the notes from `from` on (the links passed over after the last
// link read) are all damage: the file's audio then ends in damage, which the
// reads say, and those notes are taken out.
bool takeEndDamage(std::vector<AudioPassedOver>& notes, std::size_t from)
{
    using Why = AudioPassedOver::Why;
    if (from >= notes.size())
        return false;
    for (std::size_t i = from; i < notes.size(); ++i)
        if (notes[i].why != Why::StartLost && notes[i].why != Why::Unreadable && notes[i].why != Why::Rate)
            return false;
    notes.resize(from);
    return true;
}

// The most a link's audio packets decode to: each packet half its block
// (the block its first byte's mode gives; a packet of no mode decodes to
// nothing).
std::int64_t audioPacketsHold(const PageWalk& link, vorbis_info* info)
{
    std::int64_t frames = 0;
    for (std::size_t half = 0; half < link.byFirstByte.size(); ++half) {
        if (link.byFirstByte[half] == 0)
            continue;
        unsigned char first = static_cast<unsigned char>(half << 1);
        ogg_packet packet{};
        packet.packet = &first;
        packet.bytes = 1;
        const long block = vorbis_packet_blocksize(info, &packet);
        if (block > 0)
            frames += link.byFirstByte[half] * (block / 2);
    }
    return frames;
}

// Frames of `from` Hz as frames of `to` Hz.
std::int64_t atRate(std::int64_t frames, int from, int to)
{
    if (from == to)
        return frames;
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(frames) * to / from));
}

// A hole in a link (pages of its stream lost or damaged), which the decoder
// meets as a break in its audio. Frames at the link's own rate.
struct Hole
{
    std::int64_t at = 0;       // where the audio before it ends
    std::int64_t silence = 0;  // put in its place
    std::int64_t lost = 0;     // of the audio it held, not in its place (-1: not known)
    // The time the granule positions after it claim beyond its silence (less
    // than 0: they go back): from its `resume` on, libvorbisfile's positions
    // are the link's frames and the shifts of the holes before.
    std::int64_t shift = 0;
    std::int64_t resume = 0;   // from here on libvorbisfile's seek lands where reading is
    bool atStart = false;      // before the link's first audio page: the decoder starts after it
};

// What decoding a link from its start found: the frames it delivers (the
// silence of its holes included), its holes, and whether its granule
// positions say everywhere where the audio delivered is.
struct LinkCount
{
    std::int64_t frames = 0;
    std::vector<Hole> holes;
    bool agree = false;
};

// The most frames the pages of a link's gap could have held: a packet at
// each side (cut by the hole), and what its bytes could hold, no more than
// pages of packets of a byte each would hold, nor than twice the link's
// most compact stretch of pages; or, where pages are missing (cut out, their
// bytes not in the file), what as many pages (no more than the link has)
// could hold, no more than pages of 255 packets each, nor than twice the
// link's fullest page.
std::int64_t couldHold(const PageWalk& link, const OggPageGap& gap)
{
    const std::int64_t bytes = std::max<std::int64_t>(gap.to - gap.from, 0);
    std::int64_t inBytes = (bytes / 2) * link.perPacket;
    // (Taken as the lesser before it is a whole number: a density from
    // granule positions far out of range is no count of frames.)
    if (link.densest > 0)
        inBytes = static_cast<std::int64_t>(
            std::min(static_cast<double>(bytes) * link.densest * 2, static_cast<double>(inBytes)));
    // No more pages missing than the link has: page numbers that skip
    // further claim what the file does not bear out.
    const std::int64_t missing = std::min(gap.pages, link.pages);
    std::int64_t inPages = missing * 255 * link.perPacket;
    if (link.fullest > 0)
        inPages = static_cast<std::int64_t>(
            std::min(static_cast<double>(missing) * link.fullest * 2, static_cast<double>(inPages)));
    return std::max(inBytes, inPages) + 2 * link.perPacket;
}

// The furthest a granule position is taken to reach: positions beyond it
// claim more than any stream holds, and the time such claims add up to
// stays a number.
constexpr std::int64_t kMostPosition = std::int64_t(1) << 61;

// The time granule positions claim beyond the silence of holes, `skew`,
// and that of one more hole, held within twice the furthest position.
std::int64_t skewOn(std::int64_t skew, std::int64_t shift)
{
    return std::clamp<std::int64_t>(skew + shift, -2 * kMostPosition, 2 * kMostPosition);
}

// The links counted by decoding, by file.
std::map<CountKey, std::vector<LinkCount>>& knownCounts()
{
    static std::map<CountKey, std::vector<LinkCount>> counts;
    return counts;
}

}  // namespace

struct VorbisDecoder::Impl
{
    struct Link
    {
        std::int64_t start = 0, end = 0;  // bytes
        int rate = 0, channels = 0;
        std::int64_t frames = 0;    // at its own rate
        std::int64_t out = 0;       // at the file's rate
        std::int64_t outStart = 0;  // where it starts, at the file's rate
        // libvorbisfile's seek lands where reading is, but within a hole's
        // reach (from its `at` to its `resume`).
        bool exactSeeks = false;
        std::vector<Hole> holes;    // in order
        std::int64_t longBlock = 0; // the codec's, in frames
        bool cut = false;           // its stream ends without its last page
    };

    int fd = -1;
    std::vector<Link> links;
    int rate = 0, channels = 0;
    std::int64_t total = 0;
    bool failed = false;
    std::vector<AudioPassedOver> passedOver;
    // The damaged stretches met (see AudioFile::damage).
    std::vector<AudioDamage> damage;
    bool endsInDamage = false;

    // The link read now.
    std::size_t link = 0;
    LinkView view;
    OggVorbis_File vf{};
    bool vfOpen = false;
    bool decoderEnded = false;
    std::int64_t linkOut = 0;      // frames of the link delivered
    std::int64_t linkOwn = 0;      // frames of the link decoded, silence included, at its rate
    std::int64_t silenceLeft = 0;  // of the hole met, still to put in
    PartConverter converter;
    std::vector<float> pending;  // the file's channels, not yet delivered
    std::size_t pendingPos = 0;  // frames of `pending` delivered
    std::vector<float> interleaved;

    ~Impl()
    {
        closeLink();
        if (fd >= 0)
            ::close(fd);
    }

    void closeLink()
    {
        if (vfOpen)
            ov_clear(&vf);
        vfOpen = false;
        converter.stop();
    }

    bool openView(std::int64_t start, std::int64_t end)
    {
        closeLink();
        view = LinkView{fd, start, end, 0};
        vfOpen = ov_open_callbacks(&view, &vf, nullptr, 0, kCallbacks) == 0;
        return vfOpen;
    }

    // Link `k` from its start (k past the last: the end).
    bool openLink(std::size_t k)
    {
        closeLink();
        link = k;
        linkOut = 0;
        linkOwn = 0;
        silenceLeft = 0;
        pending.clear();
        pendingPos = 0;
        decoderEnded = false;
        if (k >= links.size())
            return true;
        const Link& l = links[k];
        if (!openView(l.start, l.end) || ov_info(&vf, -1)->channels != l.channels) {
            closeLink();
            failed = true;
            decoderEnded = true;
            return false;
        }
        if ((l.rate != rate || l.channels != channels) && !converter.start(l.rate, l.channels, rate, channels)) {
            failed = true;
            decoderEnded = true;
            return false;
        }
        if (!l.holes.empty() && l.holes.front().atStart) {
            // The first audio pages are lost. libvorbisfile takes the
            // granule position of the first audio it finds for the link's
            // start (OggVorbis_File's pcmlengths[0]), and its seek mixes
            // positions from there with granule positions: the link starts
            // at granule position 0 again, where its silence does.
            vf.pcmlengths[1] += vf.pcmlengths[0];
            vf.pcmlengths[0] = 0;
            silenceLeft = l.holes.front().silence;
            note(k, l.holes.front());
        }
        return true;
    }

    // A hole of link `k` met, as the reads say it.
    void note(std::size_t k, const Hole& hole)
    {
        const Link& l = links[k];
        const std::int64_t lost = hole.lost < 0 ? -1 : atRate(hole.lost, l.rate, rate);
        noteDamage(damage, AudioDamage{l.outStart + atRate(hole.at, l.rate, rate), atRate(hole.silence, l.rate, rate),
                                       lost, false});
    }

    // The end of link `k` reached: a link cut short is damage there, of
    // audio not known, and the file's audio ends there when it is the last.
    void noteEnd(std::size_t k)
    {
        const Link& l = links[k];
        if (l.cut)
            noteDamage(damage, AudioDamage{l.outStart + l.out, 0, -1, k + 1 == links.size()});
    }

    // What a seek to `offset` frames (at the file's rate) into link `k`
    // passes over.
    void noteBefore(std::size_t k, std::int64_t offset)
    {
        for (std::size_t i = 0; i <= k && i < links.size(); ++i) {
            for (const Hole& hole : links[i].holes)
                if (i < k || atRate(hole.at, links[i].rate, rate) < offset)
                    note(i, hole);
            if (i < k)
                noteEnd(i);
        }
    }

    // The decoder meets a hole where the link's audio breaks off: the hole
    // the count found there keeps its time in silence.
    void meetHole()
    {
        const Link& l = links[link];
        const auto hole = std::find_if(l.holes.begin(), l.holes.end(), [&](const Hole& h) { return h.at == linkOwn; });
        if (hole == l.holes.end())
            return;
        silenceLeft = hole->silence;
        note(link, *hole);
    }

    // Decodes a packet or so of the link (or a block of a hole's silence)
    // into `pending`; at the decoder's end, the converter's tail.
    void decodeSome()
    {
        const Link& l = links[link];
        const std::size_t n = static_cast<std::size_t>(l.channels);
        std::size_t frames = 0;
        while (frames == 0) {
            if (silenceLeft > 0) {
                frames = static_cast<std::size_t>(std::min<std::int64_t>(silenceLeft, kBlockFrames));
                interleaved.assign(frames * n, 0.0f);
                silenceLeft -= static_cast<std::int64_t>(frames);
                break;
            }
            float** pcm = nullptr;
            int stream = 0;
            const long got = vfOpen ? ov_read_float(&vf, &pcm, static_cast<int>(kBlockFrames), &stream) : 0;
            if (got == OV_HOLE) {
                meetHole();
                continue;
            }
            if (got <= 0) {
                decoderEnded = true;
                if (converter.active())
                    converter.finish(pending);
                return;
            }
            frames = static_cast<std::size_t>(got);
            interleaved.resize(frames * n);
            for (std::size_t ch = 0; ch < n; ++ch)
                for (std::size_t f = 0; f < frames; ++f)
                    interleaved[f * n + ch] = pcm[ch][f];
        }
        linkOwn += static_cast<std::int64_t>(frames);
        if (converter.active())
            converter.push(interleaved.data(), frames, pending);
        else
            pending.insert(pending.end(), interleaved.begin(), interleaved.end());
    }

    // Up to `frames` frames into `out` (null: dropped).
    std::int64_t deliver(double* out, std::int64_t frames)
    {
        const std::size_t c = static_cast<std::size_t>(channels);
        std::int64_t done = 0;
        while (done < frames && link < links.size()) {
            const Link& l = links[link];
            if (linkOut >= l.out) {
                noteEnd(link);
                openLink(link + 1);
                continue;
            }
            if (pendingPos * c >= pending.size()) {
                pending.clear();
                pendingPos = 0;
                if (!decoderEnded)
                    decodeSome();
                if (pending.empty() && decoderEnded) {
                    // The decoder ended before the link's length. The last
                    // link ends there: nothing follows that needs its place
                    // in time, and the reader learns where the file's audio
                    // ends. An earlier link is silence to its length, so
                    // that the links after it start where they are sought.
                    if (link + 1 == links.size())
                        break;
                    pending.assign(static_cast<std::size_t>(std::min<std::int64_t>(l.out - linkOut, kBlockFrames)) * c, 0.0f);
                }
                continue;
            }
            const std::int64_t take = std::min({frames - done, l.out - linkOut,
                                                static_cast<std::int64_t>(pending.size() / c - pendingPos)});
            if (out) {
                const float* from = pending.data() + pendingPos * c;
                std::copy(from, from + take * static_cast<std::int64_t>(c), out + done * static_cast<std::int64_t>(c));
            }
            pendingPos += static_cast<std::size_t>(take);
            linkOut += take;
            done += take;
        }
        return done;
    }

    // Decodes link `l` (walked as `w`) from its start: the frames it
    // delivers, and its holes. Where the decoder meets a hole, the granule
    // position of the first page after it that bears one says where the
    // audio after it belongs: the hole keeps that time in silence, no more
    // than its bytes could hold (the time beyond is lost: the audio after it
    // follows on that much early). Holes met before that position is known
    // are one hole.
    LinkCount survey(const Link& l, const PageWalk& w)
    {
        LinkCount count;
        if (!openView(l.start, l.end))
            return count;
        count.agree = true;
        std::int64_t own = 0;           // frames delivered so far
        std::optional<Hole> hole;       // met, where the audio after it belongs not known yet
        std::int64_t reached = 0;       // the granule position the audio before it reached
        std::int64_t after = 0;         // frames decoded since
        std::size_t gaps = 0;           // holes met
        std::size_t firstGap = 0;       // of the one open
        std::int64_t skew = 0;          // the shifts of the holes so far
        bool atStart = w.startGap.to > w.startGap.from || w.startGap.pages > 0;  // a hole before the first audio page
        if (atStart)
            hole = Hole{0, 0, 0, 0, 0, true};
        for (;;) {
            float** pcm = nullptr;
            int stream = 0;
            const long got = ov_read_float(&vf, &pcm, static_cast<int>(kBlockFrames), &stream);
            if (got == OV_HOLE) {
                if (!hole) {
                    hole = Hole{own, 0, 0, 0, 0};
                    reached = std::clamp<std::int64_t>(ov_pcm_tell(&vf), 0, kMostPosition);
                    after = 0;
                    firstGap = gaps;
                }
                ++gaps;
                continue;
            }
            if (got <= 0)
                break;
            if (!hole) {
                own += got;
                count.agree = count.agree && ov_pcm_tell(&vf) == own + skew;
                continue;
            }
            after += got;
            // libvorbis loses the position at a hole and takes it again
            // from the first packet after it that bears a granule position.
            if (vf.vd.granulepos < 0)
                continue;
            const std::int64_t gap = std::min<std::int64_t>(vf.vd.granulepos, kMostPosition) - after - reached;
            // The pages the hole took: those missing before the first audio
            // page, or those of the gaps met since it began (the link's
            // bytes where the walk found fewer).
            OggPageGap pages{l.start, l.end, 0};
            if (atStart) {
                pages = w.startGap;
            } else if (gaps <= w.gaps.size()) {
                pages = OggPageGap{w.gaps[firstGap].from, w.gaps[gaps - 1].to, 0};
                for (std::size_t g = firstGap; g < gaps; ++g)
                    pages.pages += w.gaps[g].pages;
            }
            atStart = false;
            // Beyond what its pages could hold the granule positions say
            // what the pages cannot bear out, and where they go back over
            // pages missing they say nothing of them: how much audio it held
            // is not known.
            const std::int64_t most = couldHold(w, pages);
            const bool missing = pages.pages > 0 || pages.to > pages.from;
            hole->silence = std::clamp<std::int64_t>(gap, 0, most);
            hole->lost = gap > most || (gap < 0 && missing) ? -1 : 0;
            hole->shift = gap - hole->silence;
            skew = skewOn(skew, hole->shift);
            // Granule positions that go back cannot be sought by.
            count.agree = count.agree && gap >= 0;
            own = hole->at + hole->silence + after;
            hole->resume = own + 1;
            count.holes.push_back(*hole);
            hole.reset();
            count.agree = count.agree && ov_pcm_tell(&vf) == own + skew;
        }
        if (hole) {
            // The link ends before the position after the hole is known.
            hole->lost = -1;
            own += after;
            hole->resume = own + 1;
            count.holes.push_back(*hole);
            count.agree = false;
        }
        closeLink();
        count.frames = own;
        return count;
    }
};

VorbisDecoder::VorbisDecoder() : d(std::make_unique<Impl>()) {}

VorbisDecoder::~VorbisDecoder() = default;

bool VorbisDecoder::open(int fd, std::int64_t base)
{
    d->fd = fd;
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    const std::vector<PageWalk> walked = walkPages(fd, base, st.st_size);
    const CountKey key = keyOf(st);
    const std::optional<std::vector<LinkCount>> remembered = recall(knownCounts(), key);
    std::vector<LinkCount> counts;
    bool counted = false;
    using Why = AudioPassedOver::Why;
    // Where the notes of the links passed over after the last link read begin.
    std::size_t afterLastRead = 0;
    for (std::size_t k = 0; k < walked.size(); ++k) {
        const PageWalk& w = walked[k];
        Impl::Link l;
        l.start = w.start;
        l.end = w.end >= 0 ? w.end : k + 1 < walked.size() ? walked[k + 1].start : st.st_size;
        AudioPassedOver note{d->total, Why::OtherCodec, w.codec, 0};
        bool read = false;
        if (!d->openView(l.start, l.end)) {
            // Another codec, or Vorbis headers the decoder refuses.
            note.why = w.codec == "Vorbis" ? Why::Unreadable : Why::OtherCodec;
        } else {
            vorbis_info* info = ov_info(&d->vf, -1);
            l.rate = static_cast<int>(info->rate);
            l.channels = info->channels;
            l.longBlock = vorbis_info_blocksize(info, 1);
            const ogg_int64_t claim = ov_pcm_total(&d->vf, -1);
            const std::int64_t packetsHold = w.vorbis ? audioPacketsHold(w, info) : 0;
            d->closeLink();
            if (l.rate < 1 || l.channels < 1 || l.channels > 255) {
                note.why = Why::Unreadable;
            } else if (!d->links.empty()
                       && !partRateTaken(static_cast<std::uint64_t>(l.rate), static_cast<std::uint64_t>(d->rate))) {
                // A rate no recording has, or one that would cost many times
                // what the link holds at the file's rate. (The file's own
                // rate, the first link's, is judged by the reader.)
                note.why = Why::Rate;
                note.rate = l.rate;
            } else {
                read = true;
                if (d->links.empty()) {
                    d->rate = l.rate;
                    d->channels = l.channels;
                }
                const bool backed = w.backed && claim >= 0 && claim <= w.lastGranule && claim <= packetsHold;
                bool agree = backed;
                if (backed) {
                    l.frames = claim;
                } else {
                    const std::size_t index = counts.size();
                    if (remembered && index < remembered->size()) {
                        counts.push_back((*remembered)[index]);
                    } else {
                        counts.push_back(d->survey(l, w));
                        counted = true;
                    }
                    l.frames = counts.back().frames;
                    l.holes = counts.back().holes;
                    agree = counts.back().agree;
                }
                l.cut = !w.ended;
                l.exactSeeks = agree && l.rate == d->rate;
                l.out = atRate(l.frames, l.rate, d->rate);
                l.outStart = d->total;
                d->total += l.out;
                d->links.push_back(l);
            }
        }
        if (read)
            afterLastRead = d->passedOver.size();
        else
            d->passedOver.push_back(note);
        // The rest of a link whose first pages were lost.
        if (w.end >= 0)
            d->passedOver.push_back(AudioPassedOver{d->total, Why::StartLost, {}, 0});
    }
    if (d->links.empty())
        return false;
    d->endsInDamage = takeEndDamage(d->passedOver, afterLastRead);
    if (counted)
        remember(knownCounts(), key, counts);
    return d->openLink(0);
}

int VorbisDecoder::rate() const
{
    return d->rate;
}

int VorbisDecoder::channels() const
{
    return d->channels;
}

std::int64_t VorbisDecoder::frames() const
{
    return d->total;
}

bool VorbisDecoder::failed() const
{
    return d->failed;
}

const std::vector<AudioPassedOver>& VorbisDecoder::passedOver() const
{
    return d->passedOver;
}

const std::vector<AudioDamage>& VorbisDecoder::damage() const
{
    return d->damage;
}

bool VorbisDecoder::endsInDamage() const
{
    return d->endsInDamage;
}

std::int64_t VorbisDecoder::read(double* out, std::int64_t frames)
{
    return d->deliver(out, frames);
}

bool VorbisDecoder::seek(std::int64_t frame)
{
    if (frame < 0 || frame > d->total)
        return false;
    d->failed = false;
    // The link holding the frame (the end: past the last).
    std::size_t k = 0;
    while (k < d->links.size() && frame >= d->links[k].outStart + d->links[k].out)
        ++k;
    d->noteBefore(k, k < d->links.size() ? frame - d->links[k].outStart : 0);
    if (k >= d->links.size())
        return d->openLink(d->links.size());
    const Impl::Link& l = d->links[k];
    const std::int64_t offset = frame - l.outStart;
    bool fresh = false;
    if (l.exactSeeks) {
        // Within a hole's reach libvorbisfile's seek lands before the hole,
        // two long blocks (the packets it decodes to land where it is
        // asked), and the decoder reads on through the hole: its seek would
        // take the hole without a word, and lose its place.
        std::int64_t from = offset;
        for (auto hole = l.holes.rbegin(); hole != l.holes.rend(); ++hole)
            if (from < hole->resume && from > hole->at - 2 * l.longBlock)
                from = hole->at - 2 * l.longBlock;
        // Past a hole, libvorbisfile's positions run on by the time the
        // granule positions claim beyond its silence.
        std::int64_t skew = 0;
        for (const Hole& hole : l.holes)
            if (hole.resume <= from)
                skew = skewOn(skew, hole.shift);
        if (from >= 0) {
            if ((k != d->link || !d->vfOpen) && !d->openLink(k))
                return false;
            if (ov_pcm_seek(&d->vf, from + skew) == 0) {
                d->pending.clear();
                d->pendingPos = 0;
                d->decoderEnded = false;
                d->silenceLeft = 0;
                d->linkOut = d->linkOwn = from;
            } else {
                fresh = true;
            }
        } else {
            fresh = true;
        }
    }
    // By decoding: forward in the link, or from its start.
    if ((fresh || k != d->link || d->linkOut > offset || !d->vfOpen) && !d->openLink(k))
        return false;
    for (std::int64_t left = offset - d->linkOut; left > 0;) {
        const std::int64_t got = d->deliver(nullptr, std::min<std::int64_t>(left, kBlockFrames));
        if (got <= 0)
            return false;
        left -= got;
    }
    return true;
}

namespace {

// The links of a file from a first page (`base`): each one's codec, and
// whether the pages of a stream whose first pages are lost follow it; by
// file.
struct LinksWalked
{
    std::int64_t base = 0;
    std::vector<std::pair<std::string, bool>> links;
};

std::map<CountKey, LinksWalked>& knownLinks()
{
    static std::map<CountKey, LinksWalked> links;
    return links;
}

}  // namespace

std::vector<AudioPassedOver> oggLinksAfterTheFirst(int fd, std::int64_t base, std::int64_t at, bool& endsInDamage)
{
    endsInDamage = false;
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return {};
    const CountKey key = keyOf(st);
    std::optional<LinksWalked> walked = recall(knownLinks(), key);
    if (!walked || walked->base != base) {
        walked = LinksWalked{base, {}};
        for (const PageWalk& link : walkPages(fd, base, st.st_size))
            walked->links.emplace_back(link.codec, link.end >= 0);
        remember(knownLinks(), key, *walked);
    }
    std::vector<AudioPassedOver> notes;
    for (std::size_t k = 0; k < walked->links.size(); ++k) {
        if (k > 0)
            notes.push_back(AudioPassedOver{at, AudioPassedOver::Why::NotFirst, walked->links[k].first, 0});
        if (walked->links[k].second)
            notes.push_back(AudioPassedOver{at, AudioPassedOver::Why::StartLost, {}, 0});
    }
    endsInDamage = takeEndDamage(notes, 0);
    return notes;
}

}  // namespace pal::audiofile_internal
