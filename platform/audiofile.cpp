// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audiofile.h"

#include "platform/flacdecoder.h"
#include "platform/status.h"

#include <mpg123.h>
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pal {

namespace {

constexpr std::size_t kBlockFrames = 4096;

bool isLinearPcm(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

int bitsOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 32;
    case SF_FORMAT_DOUBLE: return 64;
    default: return 0;
    }
}

int openStatus(int sfError)
{
    switch (sfError) {
    case SF_ERR_UNRECOGNISED_FORMAT: return status::kFileUnsupportedType;
    case SF_ERR_MALFORMED_FILE: return status::kFileInvalid;
    case SF_ERR_UNSUPPORTED_ENCODING: return status::kFileUnsupportedDataFormat;
    default: return status::kFileUnspecified;
    }
}

// Rates no recording has: a header claiming one is damaged (1 Hz would make
// a few bytes last for days at the client's rate).
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 768000;

// One sample in [-1, 1] as a signed integer of `bits`, rounded and clipped;
// a sample that is no number is silence.
inline std::int64_t quantise(double x, int bits)
{
    if (std::isnan(x))
        return 0;
    const double scale = std::ldexp(1.0, bits - 1);
    const double v = std::nearbyint(x * scale);
    return static_cast<std::int64_t>(std::clamp(v, -scale, scale - 1));
}

std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

bool readAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    return ::pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

// A file seen through a few replaced bytes: how a WAV file whose sizes were
// never written (a recording cut short) reaches the decoder with sizes that
// cover the audio that is there.
struct PatchedFile
{
    struct Patch
    {
        sf_count_t offset;
        unsigned char bytes[4];
        int length;
    };

    int fd = -1;
    sf_count_t base = 0;  // the file offset the view starts at
    sf_count_t size = 0;  // of the view
    sf_count_t position = 0;
    std::vector<Patch> patches;  // at offsets of the view

    // A little-endian 32-bit value at `offset`.
    void addPatch(sf_count_t offset, std::uint32_t value)
    {
        Patch p{offset, {}, 4};
        for (int i = 0; i < 4; ++i)
            p.bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
        patches.push_back(p);
    }
    void addBytes(sf_count_t offset, const unsigned char* bytes, int length)
    {
        Patch p{offset, {}, std::min(length, 4)};
        std::memcpy(p.bytes, bytes, static_cast<std::size_t>(p.length));
        patches.push_back(p);
    }

    static sf_count_t length(void* self) { return static_cast<PatchedFile*>(self)->size; }

    static sf_count_t seekTo(sf_count_t offset, int whence, void* self)
    {
        auto* f = static_cast<PatchedFile*>(self);
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = f->position;
        else if (whence == SEEK_END)
            base = f->size;
        const sf_count_t target = base + offset;
        if (target < 0)
            return -1;
        f->position = target;
        return target;
    }

    static sf_count_t readBytes(void* buffer, sf_count_t count, void* self)
    {
        auto* f = static_cast<PatchedFile*>(self);
        auto* out = static_cast<unsigned char*>(buffer);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(f->fd, out + done, static_cast<std::size_t>(count - done),
                                        static_cast<off_t>(f->base + f->position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        for (const Patch& p : f->patches)
            for (sf_count_t i = 0; i < p.length; ++i) {
                const sf_count_t at = p.offset + i - f->position;
                if (at >= 0 && at < done)
                    out[at] = p.bytes[i];
            }
        f->position += done;
        return done;
    }

    static sf_count_t writeBytes(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tellPosition(void* self) { return static_cast<PatchedFile*>(self)->position; }
};

// For a RIFF WAVE file whose data chunk is the file's last chunk and says
// fewer bytes than follow its header (0, or the size of the last header
// update: what a recorder leaves when it dies before it writes the final
// sizes): patches that make the data chunk, and the RIFF chunk, run to the
// end of the file. None for any other file; bytes after the data that read
// as a further chunk (an id of letters and a length that fits) are that
// chunk, not audio.
bool followsAChunk(int fd, sf_count_t at, sf_count_t fileSize)
{
    unsigned char chunk[8];
    if (at + 8 > fileSize || !readAt(fd, chunk, 8, static_cast<off_t>(at)))
        return false;
    for (int i = 0; i < 4; ++i)
        if (chunk[i] < 0x20 || chunk[i] > 0x7E)
            return false;
    return at + 8 + static_cast<sf_count_t>(le32(chunk + 4)) <= fileSize;
}

std::vector<PatchedFile::Patch> unwrittenWavSizes(int fd, sf_count_t fileSize)
{
    PatchedFile patched;
    unsigned char head[12];
    if (fileSize < 12 || !readAt(fd, head, 12, 0) || std::memcmp(head, "RIFF", 4) != 0
        || std::memcmp(head + 8, "WAVE", 4) != 0)
        return {};
    sf_count_t offset = 12;
    for (int chunks = 0; chunks < 256 && offset + 8 <= fileSize; ++chunks) {
        unsigned char chunk[8];
        if (!readAt(fd, chunk, 8, static_cast<off_t>(offset)))
            break;
        const std::uint32_t length = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            const sf_count_t present = fileSize - offset - 8;
            if (present <= 0 || static_cast<sf_count_t>(length) >= present)
                break;
            if (length != 0 && followsAChunk(fd, offset + 8 + length + (length & 1), fileSize))
                break;
            const sf_count_t limit = 0xFFFFFFFFLL - 36;
            patched.addPatch(offset + 4, static_cast<std::uint32_t>(std::min(present, limit)));
            patched.addPatch(4, static_cast<std::uint32_t>(std::min(fileSize - 8, limit + 36)));
            break;
        }
        offset += 8 + static_cast<sf_count_t>(length) + (length & 1);
    }
    return patched.patches;
}

// The length a compressed file claims (FLAC's STREAMINFO, Ogg's last
// granule position, an MP3's Xing header or, without one, mpg123's guess
// from the first frame's bit rate) is a hint, in both directions: a stream
// written through a pipe leaves it unknown, a variable-rate MP3 without a
// Xing header is measured by its first frame's bit rate (loud first frames
// make it look far shorter than it is), and a damaged or made-up header
// claims anything. The decoder never stops at a
// claim (FLAC is decoded by libFLAC through FlacDecoder, MPEG audio by
// libmpg123 itself), and the length is what the file holds, found at the
// cost of the file's own bytes: an MP3's frames are counted from their
// headers; a FLAC's claim is kept when a seek to its last sample finds that
// sample last (flacdecoder.h); an Ogg file's when no page's granule
// position runs ahead of the packets before it. Otherwise the file is
// decoded once to its real end and the frames are counted.

// Counts already made, by file identity, so that reopening a file (each
// copy of the cached samples does) decodes it only once.
struct CountKey
{
    dev_t dev;
    ino_t ino;
    off_t size;
    std::int64_t mtimeNs;
    bool operator<(const CountKey& o) const
    {
        return std::tie(dev, ino, size, mtimeNs) < std::tie(o.dev, o.ino, o.size, o.mtimeNs);
    }
};

CountKey keyOf(const struct stat& st)
{
    return CountKey{st.st_dev, st.st_ino, st.st_size,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::mutex countsMutex;
std::map<CountKey, sf_count_t>& knownCounts()
{
    static std::map<CountKey, sf_count_t> counts;
    return counts;
}

// Keeps at most 256 entries: the oldest are simply all dropped.
template <typename Value>
void remember(std::map<CountKey, Value>& known, const CountKey& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(countsMutex);
    if (known.size() >= 256)
        known.clear();
    known[key] = value;
}

// A regular file opened for reading without waiting (a named pipe is
// refused); -1 otherwise.
int openRegular(const std::string& path, struct stat* status = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (status)
        *status = st;
    return fd;
}

// Where a FLAC file's STREAMINFO keeps its total sample count (36 bits, from
// the low half of the byte at the offset returned), after an ID3v2 tag when
// the file starts with one, or at `base` when the stream was found there;
// -1 for any other file.
sf_count_t flacTotalAt(int fd, sf_count_t fileSize, std::uint64_t& claim, sf_count_t base = 0)
{
    sf_count_t start = base;
    unsigned char tag[10];
    if (base == 0 && fileSize >= 10 && readAt(fd, tag, 10, 0) && std::memcmp(tag, "ID3", 3) == 0) {
        const sf_count_t size = (sf_count_t(tag[6] & 0x7F) << 21) | (sf_count_t(tag[7] & 0x7F) << 14)
                                | (sf_count_t(tag[8] & 0x7F) << 7) | sf_count_t(tag[9] & 0x7F);
        start = 10 + size + ((tag[5] & 0x10) ? 10 : 0);
    }
    unsigned char head[26];
    if (start + 26 > fileSize || !readAt(fd, head, 26, static_cast<off_t>(start)) || std::memcmp(head, "fLaC", 4) != 0
        || (head[4] & 0x7F) != 0 || head[5] != 0 || head[6] != 0 || head[7] != 34)
        return -1;
    claim = (std::uint64_t(head[21] & 0x0F) << 32) | (std::uint64_t(head[22]) << 24) | (std::uint64_t(head[23]) << 16)
            | (std::uint64_t(head[24]) << 8) | head[25];
    return start + 21;
}

// Where the audio of a file libsndfile does not recognise starts when it is
// MPEG audio, FLAC or Ogg, as other players find it: past tags at its start
// that libsndfile does not step over (ID3v2 with a footer, APEv2) and past
// junk before the first frame (up to kJunkLimit bytes of it). A stream is
// taken to start where junk does not look like one by chance: a FLAC
// marker with its STREAMINFO header, an Ogg page that begins a stream and
// whose checksum is right, or four MPEG frames in a row of one version,
// layer and rate (fewer when they end with the file). 0 when none is found.
constexpr sf_count_t kJunkLimit = sf_count_t(1) << 20;

// Past the ID3v2 and APEv2 tags at `at`.
sf_count_t pastTags(int fd, sf_count_t fileSize, sf_count_t at)
{
    for (int tags = 0; tags < 64; ++tags) {
        unsigned char h[32];
        if (at + 10 > fileSize || !readAt(fd, h, 10, static_cast<off_t>(at)))
            break;
        if (std::memcmp(h, "ID3", 3) == 0 && h[3] != 0xFF && h[4] != 0xFF && (h[6] | h[7] | h[8] | h[9]) < 0x80) {
            const sf_count_t size = (sf_count_t(h[6]) << 21) | (sf_count_t(h[7]) << 14) | (sf_count_t(h[8]) << 7) | h[9];
            at += 10 + size + ((h[5] & 0x10) ? 10 : 0);
            continue;
        }
        // An APEv2 header (flag bit 29): its size counts the items and the
        // footer.
        if (at + 32 <= fileSize && readAt(fd, h, 32, static_cast<off_t>(at)) && std::memcmp(h, "APETAGEX", 8) == 0
            && (le32(h + 20) & (1u << 29)) != 0) {
            at += 32 + static_cast<sf_count_t>(le32(h + 12));
            continue;
        }
        break;
    }
    return at;
}

// An MPEG audio frame header: what must stay the same from frame to frame
// (`kind`), and the frame's length in bytes; 0 when `h` is none (free format
// is not taken: its length is not in the header). `format`, when asked: the
// rate and channel count of what the frame decodes to, as one number.
sf_count_t mpegFrame(const unsigned char* h, int& kind, int* format = nullptr)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;  // version 3: MPEG-1; layer 3: I
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || (h[3] & 3) == 2)
        return 0;
    static const short kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const sf_count_t bitrate = 1000 * sf_count_t(kbps[mpeg1 ? 0 : 1][3 - layer][bitrateIndex]);
    kind = (version << 4) | (layer << 2) | rateIndex;
    if (format)
        *format = rate * 2 + ((h[3] >> 6) == 3 ? 0 : 1);
    if (layer == 3)
        return (12 * bitrate / rate + padding) * 4;
    return (layer == 1 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
}

// `header(at, h)` reads the 4 bytes at `at` into `h`.
template <typename Header>
bool mpegChainAt(Header header, sf_count_t fileSize, sf_count_t at)
{
    int first = -1;
    for (int frames = 0; frames < 4; ++frames) {
        unsigned char h[4];
        int kind = 0;
        if (at == fileSize && frames >= 2)
            return true;
        if (at + 4 > fileSize || !header(at, h))
            return false;
        const sf_count_t length = mpegFrame(h, kind);
        if (length == 0 || (first >= 0 && kind != first))
            return false;
        first = kind;
        at += length;
    }
    return true;
}

bool mpegStartsAt(int fd, sf_count_t fileSize, sf_count_t at)
{
    return mpegChainAt([fd](sf_count_t from, unsigned char* h) { return readAt(fd, h, 4, static_cast<off_t>(from)); },
                       fileSize, at);
}

// An Ogg page that begins a stream (the first of its stream, no granule
// position yet) whose first packet starts with a codec's identification.
bool oggStartsAt(int fd, sf_count_t fileSize, sf_count_t at)
{
    unsigned char h[27 + 255 + 8];
    if (at + 27 > fileSize || !readAt(fd, h, 27, static_cast<off_t>(at)) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0
        || h[5] != 0x02 || le32(h + 6) != 0 || le32(h + 10) != 0 || le32(h + 18) != 0 || h[26] == 0)
        return false;
    const std::size_t segments = h[26];
    if (at + 27 + static_cast<sf_count_t>(segments) + 8 > fileSize
        || !readAt(fd, h + 27, segments + 8, static_cast<off_t>(at + 27)))
        return false;
    const unsigned char* packet = h + 27 + segments;
    return std::memcmp(packet, "\x01vorbis", 7) == 0 || std::memcmp(packet, "OpusHead", 8) == 0
           || std::memcmp(packet, "\x7F" "FLAC", 5) == 0 || std::memcmp(packet, "Speex   ", 8) == 0;
}

// A file read forward through a window: the 4 bytes at a position come
// from the window when it holds them; otherwise the window moves to
// `from`, the position the caller walks, so that looking a few frames
// ahead of it never moves the window back and forth.
struct Window
{
    int fd;
    std::vector<unsigned char> bytes = std::vector<unsigned char>(65536);
    sf_count_t at = 0, end = 0;

    bool get(sf_count_t position, sf_count_t from, unsigned char* h)
    {
        if (position < at || position + 4 > end) {
            ssize_t got = -1;
            do {
                got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(from));
            } while (got < 0 && errno == EINTR);
            at = from;
            end = from + std::max<ssize_t>(got, 0);
            if (position < at || position + 4 > end)
                return false;
        }
        std::memcpy(h, bytes.data() + (position - at), 4);
        return true;
    }
};

// Whether a file is MPEG audio from its start or from the end of its tags
// on (the libsndfile subtype of its layer in `subtype`).
bool mpegFile(int fd, sf_count_t fileSize, int& subtype)
{
    const sf_count_t at = pastTags(fd, fileSize, 0);
    unsigned char h[4];
    if (!readAt(fd, h, 4, static_cast<off_t>(at)) || !mpegStartsAt(fd, fileSize, at))
        return false;
    const int layer = (h[1] >> 1) & 3;
    subtype = layer == 3 ? SF_FORMAT_MPEG_LAYER_I : layer == 2 ? SF_FORMAT_MPEG_LAYER_II : SF_FORMAT_MPEG_LAYER_III;
    return true;
}

sf_count_t audioStart(int fd, sf_count_t fileSize)
{
    const sf_count_t from = pastTags(fd, fileSize, 0);
    const sf_count_t to = std::min(fileSize - 3, from + kJunkLimit);
    Window window{fd};
    for (sf_count_t here = from; here < to; ++here) {
        unsigned char b[4];
        int kind = 0;
        std::uint64_t claim = 0;
        if (!window.get(here, here, b))
            break;
        const auto header = [&window, here](sf_count_t at, unsigned char* h) { return window.get(at, here, h); };
        if ((b[0] == 0xFF && mpegFrame(b, kind) > 0 && mpegChainAt(header, fileSize, here))
            || (std::memcmp(b, "fLaC", 4) == 0 && flacTotalAt(fd, fileSize, claim, here) >= 0)
            || (std::memcmp(b, "OggS", 4) == 0 && oggStartsAt(fd, fileSize, here)))
            return here;
    }
    return 0;
}

// Whether the frames of MPEG audio change their rate or channel count
// somewhere (files of different rates joined), read from their headers
// through a buffer. The first frame's format is the file's; a new format
// counts where three frames in a row have it (or its frames run to the end
// of the file); bytes that are no frame (damage, tags) are stepped over.
bool mpegFormatChanges(int fd, sf_count_t fileSize)
{
    Window window{fd};
    // Where the frames start: past the tags, or past junk.
    sf_count_t start = pastTags(fd, fileSize, 0);
    unsigned char first[4];
    int firstKind = 0;
    if (!window.get(start, start, first) || mpegFrame(first, firstKind) == 0)
        start = audioStart(fd, fileSize);
    int current = -1;
    for (sf_count_t at = start; at + 4 <= fileSize;) {
        unsigned char h[4];
        int kind = 0, format = 0;
        if (!window.get(at, at, h))
            break;
        const sf_count_t length = mpegFrame(h, kind, &format);
        if (length == 0) {
            ++at;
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
            continue;
        }
        current = format;
        at += length;
    }
    return false;
}

// The replaced bytes through which the decoder reads a file: a WAV's
// unwritten sizes (above), or a FLAC's total sample count made unknown, so
// that libsndfile reads it to the decoder's end instead of stopping at the
// claim. `flacClaim` gets the count the FLAC claimed (0: none). `base`: the
// offset at which the view starts (the patches are at offsets of the view).
std::vector<PatchedFile::Patch> viewPatches(int fd, sf_count_t fileSize, std::uint64_t& flacClaim,
                                            sf_count_t base = 0)
{
    flacClaim = 0;
    std::vector<PatchedFile::Patch> patches = base == 0 ? unwrittenWavSizes(fd, fileSize)
                                                        : std::vector<PatchedFile::Patch>{};
    if (!patches.empty())
        return patches;
    const sf_count_t at = flacTotalAt(fd, fileSize, flacClaim, base);
    if (at < 0 || flacClaim == 0)
        return {};
    unsigned char first = 0;
    if (!readAt(fd, &first, 1, static_cast<off_t>(at)))
        return {};
    PatchedFile view;
    const unsigned char cleared[4] = {static_cast<unsigned char>(first & 0xF0), 0, 0, 0};
    view.addBytes(at - base, cleared, 4);
    const unsigned char last = 0;
    view.addBytes(at - base + 4, &last, 1);
    return view.patches;
}

// A second, independent decoder on the file, through the same view (a
// failed seek leaves a decoder unusable, so the checks never touch the one
// that is kept).
struct Probe
{
    PatchedFile view;
    SNDFILE* file = nullptr;
    SF_INFO info{};

    Probe(const std::string& path, const std::vector<PatchedFile::Patch>& patches, sf_count_t base)
    {
        struct stat st{};
        view.fd = openRegular(path, &st);
        if (view.fd < 0 || base >= st.st_size)
            return;
        view.base = base;
        view.size = st.st_size - base;
        view.patches = patches;
        SF_VIRTUAL_IO io{&PatchedFile::length, &PatchedFile::seekTo, &PatchedFile::readBytes,
                         &PatchedFile::writeBytes, &PatchedFile::tellPosition};
        file = sf_open_virtual(&io, SFM_READ, &info, &view);
    }
    ~Probe()
    {
        if (file)
            sf_close(file);
        if (view.fd >= 0)
            ::close(view.fd);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    sf_count_t decodedFrames()
    {
        if (!file)
            return 0;
        std::vector<double> block(kBlockFrames * static_cast<std::size_t>(std::max(info.channels, 1)));
        sf_count_t total = 0, got = 0;
        while ((got = sf_readf_double(file, block.data(), kBlockFrames)) > 0)
            total += got;
        return total;
    }
};

// Whether an Ogg file's claim is backed by its pages: walking the pages of
// its first logical stream, no granule position runs ahead of the previous
// one by more than the packets completed in between decode to at most (a
// Vorbis packet half its codec's long block, an Opus packet 120 ms at
// 48 kHz), and the claim (frames at `rate`) is within the last granule
// position. Other codecs are not judged (false). Reads the page headers
// only.
bool oggClaimBacked(const std::string& path, sf_count_t claim, int rate, sf_count_t base)
{
    struct stat st{};
    const int fd = openRegular(path, &st);
    if (fd < 0)
        return false;
    const sf_count_t fileSize = st.st_size;
    sf_count_t at = base;
    bool first = true, backed = true;
    std::uint32_t serial = 0;
    std::int64_t perPacket = 0, granuleRate = 0, lastGranule = 0, packets = 0;
    unsigned char head[27 + 255];
    while (backed && at + 27 <= fileSize) {
        if (!readAt(fd, head, 27, static_cast<off_t>(at)) || std::memcmp(head, "OggS", 4) != 0) {
            backed = false;
            break;
        }
        const int segments = head[26];
        if (!readAt(fd, head + 27, static_cast<std::size_t>(segments), static_cast<off_t>(at + 27))) {
            backed = false;
            break;
        }
        sf_count_t body = 0;
        std::int64_t completed = 0;
        for (int i = 0; i < segments; ++i) {
            body += head[27 + i];
            completed += head[27 + i] < 255 ? 1 : 0;
        }
        std::uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | head[6 + i];
        const std::uint32_t pageSerial = le32(head + 14);
        if (first) {
            first = false;
            serial = pageSerial;
            unsigned char id[30] = {};
            const bool read = readAt(fd, id, static_cast<std::size_t>(std::min<sf_count_t>(body, 30)),
                                     static_cast<off_t>(at + 27 + segments));
            const int longBlock = id[28] >> 4;
            if (read && body >= 30 && id[0] == 1 && std::memcmp(id + 1, "vorbis", 6) == 0 && longBlock >= 6
                && longBlock <= 13) {
                perPacket = (std::int64_t(1) << longBlock) / 2;
                granuleRate = le32(id + 12);
            } else if (read && body >= 19 && std::memcmp(id, "OpusHead", 8) == 0) {
                perPacket = 5760;
                granuleRate = 48000;
            } else {
                backed = false;
            }
        } else if (pageSerial == serial) {
            packets += completed;
            if (granule != ~std::uint64_t(0)) {
                const auto position = static_cast<std::int64_t>(std::min<std::uint64_t>(granule, INT64_MAX / 2));
                if (position - lastGranule > packets * perPacket)
                    backed = false;
                lastGranule = std::max(lastGranule, position);
                packets = 0;
            }
        }
        at += 27 + segments + body;
    }
    ::close(fd);
    return backed && !first && granuleRate > 0 && rate > 0
           && static_cast<long double>(claim) * granuleRate <= static_cast<long double>(lastGranule) * rate;
}

enum class Container { Ogg, Other };

sf_count_t realLength(const std::string& path, const struct stat& st, sf_count_t claim, Container container,
                      const std::vector<PatchedFile::Patch>& patches, int rate, sf_count_t base)
{
    const bool known = claim > 0 && claim != SF_COUNT_MAX;
    if (known && container == Container::Ogg && oggClaimBacked(path, claim, rate, base))
        return claim;
    const CountKey key = keyOf(st);
    {
        std::lock_guard<std::mutex> lock(countsMutex);
        const auto it = knownCounts().find(key);
        if (it != knownCounts().end())
            return it->second;
    }
    const sf_count_t counted = Probe(path, patches, base).decodedFrames();
    remember(knownCounts(), key, counted);
    return counted;
}

// MPEG audio (layers I to III) decoded by libmpg123 directly, with the
// options libsndfile gives it (32-bit float, gapless, no resampling):
// libsndfile would stop at mpg123's first estimate of the length. At the
// first open of a file every frame header is read (mpg123_scan), which gives
// the exact length; later opens take it from there. Seeks are exact.
//
// A LAME/Info header's start is kept whatever its frame count says (the
// header frame is no audio, the encoder's delay is removed): a file cut
// short, two files joined or a file with damage inside keep their timing,
// and their length is that of the frames there are. Frames after the count
// a header gives are decoded too: mpg123 would stop at that count if told
// to keep to one stream. Damage (zeros, junk) is skipped however long it
// is, as the mpg123 program does with an unlimited resync limit; the
// decoder's notes to standard error are quieted.
//
// The file is read through a buffer of its own: libmpg123 reads a frame
// header and a frame body at a time, which through the descriptor would
// cost two system calls a frame in the count and two more in the decoding.
class MpegDecoder
{
public:
    MpegDecoder() = default;
    ~MpegDecoder()
    {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // Takes the descriptor.
    bool open(int fd)
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { mpg123_init(); });
        fd_ = fd;
        struct stat st{};
        if (::fstat(fd_, &st) != 0)
            return false;
        key_ = keyOf(st);
        size_ = st.st_size;
        {
            std::lock_guard<std::mutex> lock(countsMutex);
            const auto it = known().find(key_);
            if (it != known().end())
                return start(it->second);
        }
        return start(-1);
    }

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    sf_count_t frames() const { return frames_; }
    bool failed() const { return failed_; }

    // Up to `frames` frames as doubles; 0 at the end. Nothing beyond the
    // length is delivered (after a seek near the end libmpg123 would deliver
    // the padding that reading from the start removes).
    sf_count_t read(double* out, sf_count_t frames)
    {
        if (!counting_)
            frames = std::min(frames, std::max<sf_count_t>(frames_ - at_, 0));
        const std::size_t n = static_cast<std::size_t>(channels_);
        block_.resize(static_cast<std::size_t>(frames) * n);
        std::size_t total = 0;  // samples
        while (total < block_.size() && !failed_) {
            std::size_t done = 0;
            const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(block_.data() + total),
                                           (block_.size() - total) * sizeof(float), &done);
            total += done / sizeof(float);
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (rate != rate_ || channels != channels_) {
                    failed_ = true;
                    break;
                }
                continue;
            }
            if (result != MPG123_OK) {
                // A read error of the file, or a decoder that cannot go on:
                // the audio read so far is all there is.
                failed_ = failed_ || result != MPG123_DONE;
                break;
            }
            if (done == 0)
                break;
        }
        const std::size_t whole = total / n * n;
        for (std::size_t i = 0; i < whole; ++i)
            out[i] = static_cast<double>(block_[i]);
        at_ += static_cast<sf_count_t>(whole / n);
        return static_cast<sf_count_t>(whole / n);
    }

    bool seek(sf_count_t frame)
    {
        if (frame > frames_)
            return false;
        failed_ = false;
        if (mixed_)
            return seekByDecoding(frame);
        at_ = frame;
        return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame);
    }

    // Parts of other rates or channel counts (files of different rates
    // joined) are resampled by libmpg123 to the first part's rate and mixed
    // or spread to its channels; the length of such a file is counted by
    // decoding it (once for the file), and seeks decode from the start:
    // libmpg123 counts the samples of each part at the part's own rate.
    // False when the file cannot be read.
    bool adoptFormatChanges()
    {
        Mixed mixed{false, -1};
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(countsMutex);
            const auto it = mixedFiles().find(key_);
            if (it != mixedFiles().end()) {
                mixed = it->second;
                known = true;
            }
        }
        if (!known) {
            struct stat st{};
            mixed.changes = ::fstat(fd_, &st) == 0 && mpegFormatChanges(fd_, st.st_size);
        }
        mixed_ = mixed.changes;
        if (mixed_) {
            mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
            if (mixed.frames < 0) {
                if (mpg123_seek(handle_, 0, SEEK_SET) != 0)
                    return false;
                at_ = 0;
                mixed.frames = decodedToTheEnd();
            }
            frames_ = mixed.frames;
        }
        if (!known)
            remember(mixedFiles(), key_, mixed);
        return seek(0);
    }

private:
    struct Mixed
    {
        bool changes;
        sf_count_t frames;  // counted by decoding; -1: not yet
    };
    static std::map<CountKey, Mixed>& mixedFiles()
    {
        static std::map<CountKey, Mixed> files;
        return files;
    }

    // The frames decoded from where the handle is to the end, whatever the
    // length says; the handle is then at the end and not failed.
    sf_count_t decodedToTheEnd()
    {
        std::vector<double> block(kBlockFrames * static_cast<std::size_t>(channels_));
        sf_count_t frames = 0;
        counting_ = true;
        for (sf_count_t got = 0; (got = read(block.data(), kBlockFrames)) > 0;)
            frames += got;
        counting_ = false;
        failed_ = false;
        return frames;
    }

    bool seekByDecoding(sf_count_t frame)
    {
        at_ = 0;
        if (mpg123_seek(handle_, 0, SEEK_SET) != 0)
            return false;
        std::vector<double> block(kBlockFrames * static_cast<std::size_t>(channels_));
        for (sf_count_t left = frame, got = 0; left > 0; left -= got)
            if ((got = read(block.data(), std::min<sf_count_t>(left, kBlockFrames))) <= 0)
                return false;
        return true;
    }

    // What the first open of a file counted, so that opening it again (each
    // copy of the cached samples does) reads no frame headers.
    static std::map<CountKey, sf_count_t>& known()
    {
        static std::map<CountKey, sf_count_t> found;
        return found;
    }

    // The reader libmpg123 is given: the file through a buffer.
    static mpg123_ssize_t readFrom(void* self, void* into, size_t bytes)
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

    static off_t seekIn(void* self, off_t offset, int whence)
    {
        auto* d = static_cast<MpegDecoder*>(self);
        const off_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? d->position_ + offset : d->size_ + offset;
        if (to < 0)
            return -1;
        d->position_ = to;
        return to;
    }

    // A handle on the file with the reader's options, at its start; the
    // format is taken from its first frame. Null when it cannot be opened.
    mpg123_handle* newHandle()
    {
        int error = 0;
        mpg123_handle* handle = mpg123_new(nullptr, &error);
        if (!handle)
            return nullptr;
        mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
        mpg123_param(handle, MPG123_RESYNC_LIMIT, -1, 0.0);
        long rate = 0;
        int encoding = 0;
        if (mpg123_replace_reader_handle(handle, &MpegDecoder::readFrom, &MpegDecoder::seekIn, nullptr) != MPG123_OK
            || mpg123_open_handle(handle, this) != MPG123_OK
            || mpg123_getformat(handle, &rate, &channels_, &encoding) != MPG123_OK || rate <= 0 || channels_ < 1) {
            mpg123_delete(handle);
            return nullptr;
        }
        rate_ = static_cast<int>(rate);
        mpg123_format_none(handle);
        if (mpg123_format(handle, rate, channels_, MPG123_ENC_FLOAT_32) != MPG123_OK) {
            mpg123_close(handle);
            mpg123_delete(handle);
            return nullptr;
        }
        return handle;
    }

    // The frames a handle that reads the file from its start delivers,
    // counted from the frame headers on a handle of its own; -1 when they
    // cannot be counted. (libmpg123's count drops the LAME/Info header's
    // delay and padding from then on when it finds fewer frames than the
    // header claims; the decoding handle keeps removing the delay.)
    sf_count_t counted()
    {
        mpg123_handle* handle = newHandle();
        if (!handle)
            return -1;
        const off_t claimed = mpg123_framelength(handle);
        sf_count_t frames = -1;
        if (mpg123_scan(handle) == MPG123_OK) {
            frames = std::max<sf_count_t>(mpg123_length(handle), 0);
            long delay = -1;
            mpg123_getstate(handle, MPG123_ENC_DELAY, &delay, nullptr);
            const off_t found = mpg123_framelength(handle);
            if (delay >= 0 && claimed > 0 && found < claimed && frames == static_cast<sf_count_t>(found) * mpg123_spf(handle))
                frames = std::max<sf_count_t>(frames - delay - kDecoderDelay, 0);
        }
        mpg123_close(handle);
        mpg123_delete(handle);
        return frames;
    }

    // `frames`: the length counted before, or -1.
    bool start(sf_count_t frames)
    {
        const bool known = frames >= 0;
        if (!known)
            frames = counted();
        handle_ = newHandle();
        if (!handle_)
            return false;
        if (frames < 0)
            frames = decodedToTheEnd();
        frames_ = frames;
        if (!known)
            remember(MpegDecoder::known(), key_, frames_);
        return seek(0);
    }

    // The layer III decoder's own delay, which libmpg123 removes with the
    // encoder's.
    static constexpr long kDecoderDelay = 529;
    static constexpr std::size_t kReadBuffer = 65536;

    mpg123_handle* handle_ = nullptr;
    int fd_ = -1;
    off_t size_ = 0;
    off_t position_ = 0;                 // of the reader libmpg123 is given
    off_t bufferStart_ = 0;              // the file offset `buffer_` holds
    std::vector<unsigned char> buffer_;
    CountKey key_{};
    int rate_ = 0;
    int channels_ = 0;
    sf_count_t frames_ = 0;
    sf_count_t at_ = 0;       // the frame read next
    bool counting_ = false;   // frames_ is not known yet
    bool failed_ = false;
    bool mixed_ = false;  // parts of other formats are resampled
    std::vector<float> block_;
};

}  // namespace

struct AudioFile::Impl
{
    SNDFILE* file = nullptr;
    std::unique_ptr<PatchedFile> patched;  // the decoder's view of a patched file
    std::unique_ptr<MpegDecoder> mpeg;     // MPEG audio, instead of `file`
    std::unique_ptr<FlacDecoder> flac;     // FLAC, instead of `file`
    bool wavSizesPatched = false;          // `patched` mends a WAV's sizes
    SF_INFO info{};
    AudioFileFormat format;
    AudioClientFormat client;

    soxr_t resampler = nullptr;     // null when the client rate is the file's
    std::vector<double> fileBlock;  // file channels, one block
    std::vector<double> mapped;     // client channels: decoded, not yet delivered
    std::size_t mappedPos = 0;      // frames of `mapped` already consumed
    std::vector<double> out;        // client channels, converted before packing
    bool ended = false;             // the decoder has delivered its last frame
    // Files whose length is exact (FLAC, MPEG audio): a decoder that stops
    // before it is at damage, read on past it where it can, reported where
    // it cannot.
    bool exactLength = false;
    std::int64_t decoderAt = 0;     // the file frame the decoder delivers next
    bool cutShort = false;          // the decoder stopped before the length

    // Position: the file frame of the last seek plus the client frames
    // delivered since, scaled to the file's rate.
    std::int64_t seekBase = 0;
    std::int64_t deliveredSinceSeek = 0;

    bool opened() const { return file || mpeg || flac; }

    void closeFile()
    {
        dropResampler();
        if (file)
            sf_close(file);
        file = nullptr;
        mpeg.reset();
        flac.reset();
        if (patched && patched->fd >= 0)
            ::close(patched->fd);
        patched.reset();
        wavSizesPatched = false;
        info = SF_INFO{};
        format = AudioFileFormat{};
        client = AudioClientFormat{};
        seekBase = deliveredSinceSeek = 0;
        ended = false;
        exactLength = false;
        decoderAt = 0;
        cutShort = false;
    }

    // The position after a seek; `atEnd`: nothing more is decoded.
    void restartAt(std::int64_t fileFrame, bool atEnd)
    {
        seekBase = fileFrame;
        deliveredSinceSeek = 0;
        ended = atEnd;
        decoderAt = fileFrame;
        cutShort = false;
        mapped.clear();
        mappedPos = 0;
        if (resampler)
            soxr_clear(resampler);
    }

    void dropResampler()
    {
        if (resampler)
            soxr_delete(resampler);
        resampler = nullptr;
        mapped.clear();
        mappedPos = 0;
    }

    int buildConverter()
    {
        dropResampler();
        if (client.sampleRate == format.sampleRate)
            return status::kOk;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler = soxr_create(format.sampleRate, client.sampleRate,
                                static_cast<unsigned>(client.channels), &error, &io, &quality,
                                nullptr);
        if (error) {
            resampler = nullptr;
            return status::kFileUnspecified;
        }
        return status::kOk;
    }

    // Decodes up to kBlockFrames file frames and maps them to the client's
    // channels, appended to `dst`. Frames decoded; 0 at the end.
    std::size_t decodeBlock(std::vector<double>& dst)
    {
        const int n = format.channels;
        const int c = client.channels;
        fileBlock.resize(kBlockFrames * static_cast<std::size_t>(n));
        sf_count_t got = 0;
        if (!ended)
            got = mpeg   ? mpeg->read(fileBlock.data(), kBlockFrames)
                  : flac ? flac->read(fileBlock.data(), kBlockFrames)
                         : sf_readf_double(file, fileBlock.data(), kBlockFrames);
        if (got <= 0 && !ended && flac && decoderAt < info.frames) {
            // The file was cut short after it was opened.
            cutShort = true;
        }
        if (got <= 0) {
            ended = true;
            return 0;
        }
        decoderAt += got;
        const std::size_t frames = static_cast<std::size_t>(got);
        // Samples that are no number (damaged float data) are silence, before
        // they can spread through the resampler.
        for (std::size_t i = 0; i < frames * static_cast<std::size_t>(n); ++i)
            if (std::isnan(fileBlock[i]))
                fileBlock[i] = 0.0;
        const std::size_t base = dst.size();
        dst.resize(base + frames * static_cast<std::size_t>(c));
        double* o = dst.data() + base;
        const double* in = fileBlock.data();
        for (std::size_t f = 0; f < frames; ++f, in += n, o += c) {
            if (c == n) {
                std::copy(in, in + n, o);
            } else if (n == 1) {
                std::fill(o, o + c, in[0]);
            } else if (c == 1) {
                double sum = 0;
                for (int k = 0; k < n; ++k)
                    sum += in[k];
                o[0] = sum / n;
            } else {
                for (int k = 0; k < c; ++k)
                    o[k] = k < n ? in[k] : 0.0;
            }
        }
        return frames;
    }

    // Fills `out` with up to `frames` client frames; the count delivered.
    std::size_t produce(std::size_t frames)
    {
        const std::size_t c = static_cast<std::size_t>(client.channels);
        out.clear();
        if (!resampler) {
            out.resize(frames * c);
            std::size_t done = 0;
            while (done < frames) {
                if (mappedPos * c >= mapped.size()) {
                    mapped.clear();
                    mappedPos = 0;
                    if (decodeBlock(mapped) == 0)
                        break;
                }
                const std::size_t take = std::min(frames - done, mapped.size() / c - mappedPos);
                std::copy(mapped.begin() + static_cast<std::ptrdiff_t>(mappedPos * c),
                          mapped.begin() + static_cast<std::ptrdiff_t>((mappedPos + take) * c),
                          out.begin() + static_cast<std::ptrdiff_t>(done * c));
                mappedPos += take;
                done += take;
            }
            out.resize(done * c);
            return done;
        }
        out.resize(frames * c);
        std::size_t done = 0;
        while (done < frames) {
            if (mappedPos * c >= mapped.size() && !ended) {
                mapped.clear();
                mappedPos = 0;
                decodeBlock(mapped);
            }
            const std::size_t available = mapped.size() / c - mappedPos;
            std::size_t used = 0, produced = 0;
            // After the decoder's end a null input flushes the filter's tail.
            const soxr_error_t error = soxr_process(
                resampler, ended && available == 0 ? nullptr : mapped.data() + mappedPos * c,
                available, &used, out.data() + done * c, frames - done, &produced);
            if (error)
                break;
            mappedPos += used;
            done += produced;
            if (ended && available == 0 && produced == 0)
                break;
        }
        out.resize(done * c);
        return done;
    }

    void pack(void* buffer, std::size_t frames) const
    {
        const std::size_t samples = frames * static_cast<std::size_t>(client.channels);
        unsigned char* p = static_cast<unsigned char*>(buffer);
        switch (client.bitsPerChannel) {
        case 8:
            for (std::size_t i = 0; i < samples; ++i)
                p[i] = static_cast<unsigned char>(quantise(out[i], 8) + 128);
            break;
        case 16:
            for (std::size_t i = 0; i < samples; ++i, p += 2) {
                const auto v = static_cast<std::uint16_t>(quantise(out[i], 16));
                p[0] = static_cast<unsigned char>(v & 0xFF);
                p[1] = static_cast<unsigned char>(v >> 8);
            }
            break;
        case 24:
            for (std::size_t i = 0; i < samples; ++i, p += 3) {
                const auto v = static_cast<std::uint32_t>(quantise(out[i], 24));
                p[0] = static_cast<unsigned char>(v & 0xFF);
                p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
                p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
            }
            break;
        case 32:
            for (std::size_t i = 0; i < samples; ++i, p += 4) {
                const auto v = static_cast<std::uint32_t>(quantise(out[i], 32));
                for (int b = 0; b < 4; ++b)
                    p[b] = static_cast<unsigned char>((v >> (8 * b)) & 0xFF);
            }
            break;
        default:
            break;
        }
    }
};

AudioFile::AudioFile() : d(std::make_unique<Impl>()) {}

AudioFile::~AudioFile()
{
    d->closeFile();
}

int AudioFile::checkPath(const std::string& path, bool& isFolder)
{
    isFolder = false;
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return (errno == EACCES || errno == EPERM) ? status::kFilePermission : status::kFileNotFound;
    isFolder = S_ISDIR(st.st_mode);
    return status::kOk;
}

int AudioFile::open(const std::string& path)
{
    d->closeFile();
    // Non-blocking, so that a named pipe (or a device) given as a file is
    // refused at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return status::kFileNotFound;
        if (errno == EACCES || errno == EPERM)
            return status::kFilePermission;
        return status::kFileUnspecified;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        // Folders, devices and empty files hold no audio.
        ::close(fd);
        return status::kFileUnsupportedType;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    SF_INFO info{};
    SNDFILE* file = nullptr;
    std::uint64_t flacClaim = 0;
    std::vector<PatchedFile::Patch> patches = viewPatches(fd, st.st_size, flacClaim);
    // MPEG audio is decoded by libmpg123 directly (see MpegDecoder): a
    // descriptor of its own once it is known what the file is.
    const int spare = ::dup(fd);
    // Where the audio starts when libsndfile does not find it at the start.
    sf_count_t base = 0;
    // MPEG audio goes to libmpg123 at once: libsndfile's look at it would
    // read and parse its tags (a picture of many megabytes) once more.
    int mpegSubtype = 0;
    const bool mpegFound = patches.empty() && spare >= 0 && mpegFile(fd, st.st_size, mpegSubtype);
    if (mpegFound) {
        ::close(fd);
        info.format = SF_FORMAT_MPEG | mpegSubtype;
    } else if (patches.empty()) {
        file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
        if (!file) {
            // sf_open_fd closed the descriptor.
            const int error = sf_error(nullptr);
            if (error == SF_ERR_UNRECOGNISED_FORMAT && spare >= 0)
                base = audioStart(spare, st.st_size);
            fd = base > 0 ? ::dup(spare) : -1;
            if (fd < 0) {
                if (spare >= 0)
                    ::close(spare);
                return openStatus(error);
            }
            patches = viewPatches(fd, st.st_size, flacClaim, base);
        }
    }
    if (!file && !mpegFound) {
        d->patched = std::make_unique<PatchedFile>();
        d->patched->fd = fd;
        d->patched->base = base;
        d->patched->size = st.st_size - base;
        d->patched->patches = patches;
        d->wavSizesPatched = base == 0 && flacClaim == 0;
        SF_VIRTUAL_IO io{&PatchedFile::length, &PatchedFile::seekTo, &PatchedFile::readBytes,
                         &PatchedFile::writeBytes, &PatchedFile::tellPosition};
        file = sf_open_virtual(&io, SFM_READ, &info, d->patched.get());
        if (!file && base == 0 && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) {
            // A FLAC behind a tag libsndfile does not step over.
            base = audioStart(fd, st.st_size);
            if (base > 0) {
                d->patched->base = base;
                d->patched->size = st.st_size - base;
                d->patched->position = 0;
                d->patched->patches = patches = viewPatches(fd, st.st_size, flacClaim, base);
                d->wavSizesPatched = false;
                file = sf_open_virtual(&io, SFM_READ, &info, d->patched.get());
            }
        }
        if (!file) {
            if (spare >= 0)
                ::close(spare);
            const int result = openStatus(sf_error(nullptr));
            d->closeFile();
            return result;
        }
    }
    d->file = file;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_MPEG && spare >= 0) {
        if (file)
            sf_close(file);
        d->file = nullptr;
        d->mpeg = std::make_unique<MpegDecoder>();
        if (!d->mpeg->open(spare) || !d->mpeg->adoptFormatChanges()) {
            d->closeFile();
            return status::kFileInvalid;
        }
        info.samplerate = d->mpeg->rate();
        info.channels = d->mpeg->channels();
        info.frames = d->mpeg->frames();
        info.seekable = SF_TRUE;
        d->exactLength = true;
    } else if (major == SF_FORMAT_FLAC && spare >= 0) {
        // libFLAC directly (see FlacDecoder), from where the stream starts.
        sf_close(file);
        d->file = nullptr;
        d->flac = std::make_unique<FlacDecoder>();
        if (!d->flac->open(spare, base)) {
            d->closeFile();
            return status::kFileInvalid;
        }
        info.samplerate = d->flac->rate();
        info.channels = d->flac->channels();
        info.frames = d->flac->frames();
        info.seekable = SF_TRUE;
        d->exactLength = true;
    } else if (spare >= 0) {
        ::close(spare);
    }
    if (info.channels < 1 || info.samplerate < 1) {
        d->closeFile();
        return status::kFileInvalid;
    }
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate) {
        d->closeFile();
        return status::kFileUnsupportedSampleRate;
    }
    d->info = info;
    // Floating-point samples are delivered as they are; integers as x / 2^(bits-1).
    if (d->file)
        sf_command(d->file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);

    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // FLAC reports the width it was made from as its subtype; it is still
    // compressed.
    const bool compressedContainer = major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG
                                     || major == SF_FORMAT_MPEG;
    AudioFileFormat& f = d->format;
    f.sampleRate = info.samplerate;
    f.channels = info.channels;
    f.linearPCM = isLinearPcm(subtype) && !compressedContainer;
    f.floatingPoint = f.linearPCM && (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE);
    f.bitsPerChannel = f.linearPCM ? bitsOf(subtype) : 0;
    f.bytesPerFrame = f.linearPCM ? f.channels * f.bitsPerChannel / 8 : 0;
    f.mpegLayer3 = subtype == SF_FORMAT_MPEG_LAYER_III;
    if (compressedContainer && !d->mpeg && !d->flac) {
        const Container container = major == SF_FORMAT_OGG ? Container::Ogg : Container::Other;
        const sf_count_t claim = flacClaim != 0 ? static_cast<sf_count_t>(flacClaim) : info.frames;
        d->info.frames = realLength(path, st, claim, container, patches, info.samplerate, base);
    }

    d->client.sampleRate = f.sampleRate;
    d->client.channels = f.channels;
    d->client.bitsPerChannel = 16;
    d->client.bytesPerFrame = 2 * f.channels;
    return status::kOk;
}

void AudioFile::close()
{
    d->closeFile();
}

bool AudioFile::isOpen() const
{
    return d->opened();
}

bool AudioFile::sizesPatched() const
{
    return d->file != nullptr && d->wavSizesPatched;
}

int AudioFile::fileFormat(AudioFileFormat& format) const
{
    if (!d->opened())
        return status::kBadObject;
    format = d->format;
    return status::kOk;
}

int AudioFile::lengthFrames(std::int64_t& frames) const
{
    if (!d->opened())
        return status::kBadObject;
    frames = std::max<sf_count_t>(d->info.frames, 0);
    return status::kOk;
}

int AudioFile::setClientFormat(double sampleRate, int channels, int bitsPerChannel)
{
    if (!d->opened())
        return status::kBadObject;
    const bool widthOk = bitsPerChannel == 8 || bitsPerChannel == 16 || bitsPerChannel == 24
                         || bitsPerChannel == 32;
    if (!widthOk || channels < 1 || channels > 64 || !(sampleRate > 0) || sampleRate > 1e6)
        return status::kFileUnsupportedDataFormat;
    // Keep the position across the change.
    std::int64_t position = 0;
    tell(position);
    d->client.sampleRate = sampleRate;
    d->client.channels = channels;
    d->client.bitsPerChannel = bitsPerChannel;
    d->client.bytesPerFrame = channels * (bitsPerChannel / 8);
    const int result = d->buildConverter();
    if (result != status::kOk)
        return result;
    return seek(position);
}

int AudioFile::clientFormat(AudioClientFormat& format) const
{
    if (!d->opened())
        return status::kBadObject;
    format = d->client;
    return status::kOk;
}

int AudioFile::resetConverter()
{
    if (!d->opened())
        return status::kBadObject;
    std::int64_t position = 0;
    tell(position);
    const int result = d->buildConverter();
    if (result != status::kOk)
        return result;
    return seek(position);
}

int AudioFile::read(void* buffer, std::uint32_t& frames)
{
    if (!d->opened()) {
        frames = 0;
        return status::kBadObject;
    }
    if (!buffer && frames > 0) {
        frames = 0;
        return status::kParam;
    }
    std::size_t total = 0;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    const std::size_t bytesPerFrame = static_cast<std::size_t>(d->client.bytesPerFrame);
    while (total < frames) {
        const std::size_t want = std::min<std::size_t>(frames - total, kBlockFrames);
        const std::size_t got = d->produce(want);
        d->pack(p + total * bytesPerFrame, got);
        total += got;
        if (got < want)
            break;
    }
    frames = static_cast<std::uint32_t>(total);
    d->deliveredSinceSeek += static_cast<std::int64_t>(total);
    const bool failed = d->cutShort
                        || (d->mpeg   ? d->mpeg->failed()
                            : d->flac ? d->flac->damagedEnd()
                                      : sf_error(d->file) != SF_ERR_NO_ERROR);
    return failed ? status::kFileInvalid : status::kOk;
}

int AudioFile::tell(std::int64_t& fileFrame) const
{
    if (!d->opened())
        return status::kBadObject;
    const double ratio = d->format.sampleRate / d->client.sampleRate;
    fileFrame = d->seekBase + static_cast<std::int64_t>(std::llround(d->deliveredSinceSeek * ratio));
    return status::kOk;
}

int AudioFile::seek(std::int64_t fileFrame)
{
    if (!d->opened())
        return status::kBadObject;
    // Beyond the end (the length is what the file holds) the decoder is not
    // asked at all: a FLAC decoder that failed a seek fails every later seek
    // and read. A refused seek leaves the position as it was.
    if (fileFrame < 0 || (fileFrame > d->info.frames && d->info.frames >= 0))
        return status::kExtFileInvalidSeek;
    if (fileFrame > 0 && fileFrame == d->info.frames && d->info.seekable) {
        // The end: nothing more to read. A decoder whose claim was made
        // unknown cannot seek there itself, and is left as it is.
        d->restartAt(fileFrame, true);
        return status::kOk;
    }
    if (!d->info.seekable)
        return fileFrame == 0 && d->seekBase == 0 && d->deliveredSinceSeek == 0
                   ? status::kOk
                   : status::kExtFileInvalidSeek;
    const bool moved = d->mpeg   ? d->mpeg->seek(fileFrame)
                       : d->flac ? d->flac->seek(fileFrame)
                                 : sf_seek(d->file, static_cast<sf_count_t>(fileFrame), SEEK_SET) >= 0;
    if (!moved) {
        // The decoder could not get there (damage where it looked).
        return status::kExtFileInvalidSeek;
    }
    d->restartAt(fileFrame, false);
    return status::kOk;
}

}  // namespace pal
