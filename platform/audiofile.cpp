// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audiofile.h"

#include "platform/audiofile_internal.h"
#include "platform/audiostart.h"
#include "platform/flacdecoder.h"
#include "platform/mpegdecoder.h"
#include "platform/oggflacdecoder.h"
#include "platform/rateconverter.h"
#include "platform/status.h"
#include "platform/vorbisdecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pal {

namespace {

using namespace audiofile_internal;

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

// Whether a rate is one a recording may have (others are refused as such).
bool rateTaken(int rate)
{
    return rate >= static_cast<int>(kLeastRate) && rate <= static_cast<int>(kMostRate);
}

// The status of a stream of a known format in which its decoder finds no
// audio, by what follows its headers.
int noAudioStatus(AfterHeaders after)
{
    switch (after) {
    case AfterHeaders::Nothing: return status::kFileNoAudio;
    case AfterHeaders::CutShort: return status::kFileCutAfterHeaders;
    case AfterHeaders::Damage: return status::kFileNoReadableAudio;
    }
    return status::kFileNoReadableAudio;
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

// libsndfile's own error (SFE_NO_EMBED_SUPPORT, "embedding not supported
// for this file format") for an Ogg file behind an ID3v2 tag: it steps over
// the tag and then refuses a stream that does not start the file.
constexpr int kSfNoEmbedSupport = 26;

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

// The counts made, by file.
std::map<CountKey, sf_count_t>& knownCounts()
{
    static std::map<CountKey, sf_count_t> counts;
    return counts;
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
    if (const std::optional<sf_count_t> known = recall(knownCounts(), key))
        return *known;
    const sf_count_t counted = Probe(path, patches, base).decodedFrames();
    remember(knownCounts(), key, counted);
    return counted;
}

}  // namespace

struct AudioFile::Impl
{
    SNDFILE* file = nullptr;
    std::unique_ptr<PatchedFile> patched;  // the decoder's view of a patched file
    std::unique_ptr<MpegDecoder> mpeg;     // MPEG audio, instead of `file`
    std::unique_ptr<FlacDecoder> flac;     // FLAC, instead of `file`
    std::unique_ptr<VorbisDecoder> vorbis; // Ogg Vorbis, instead of `file`
    std::unique_ptr<OggFlacDecoder> oggFlac;  // FLAC in Ogg, instead of `file`
    bool wavSizesPatched = false;          // `patched` mends a WAV's sizes
    SF_INFO info{};
    AudioFileFormat format;
    AudioClientFormat client;

    RateConverter converter;        // not active when the client rate is the file's
    std::vector<double> fileBlock;  // file channels, one block
    std::vector<double> mapped;     // client channels: decoded, not yet delivered
    std::size_t mappedPos = 0;      // frames of `mapped` already consumed
    std::vector<double> out;        // client channels, converted before packing
    bool ended = false;             // the decoder has delivered its last frame
    std::int64_t decoderAt = 0;     // the file frame the decoder delivers next
    // The FLAC decoder stopped before the length (the file was cut short
    // after it was opened): reported by read().
    bool cutShort = false;
    // Links of an Ogg file that are not read; those at the end are all
    // damage (the read that reaches the end says so).
    std::vector<AudioPassedOver> passedOver;
    bool endsInDamage = false;

    // Position: the file frame of the last seek plus the client frames
    // delivered since, scaled to the file's rate; and the client frame of
    // the last seek.
    std::int64_t seekBase = 0;
    std::int64_t deliveredSinceSeek = 0;
    std::int64_t clientBase = 0;

    bool opened() const { return file || mpeg || flac || vorbis || oggFlac; }

    void closeFile()
    {
        dropResampler();
        if (file)
            sf_close(file);
        file = nullptr;
        mpeg.reset();
        flac.reset();
        vorbis.reset();
        oggFlac.reset();
        if (patched && patched->fd >= 0)
            ::close(patched->fd);
        patched.reset();
        wavSizesPatched = false;
        info = SF_INFO{};
        format = AudioFileFormat{};
        client = AudioClientFormat{};
        seekBase = deliveredSinceSeek = clientBase = 0;
        ended = false;
        decoderAt = 0;
        cutShort = false;
        passedOver.clear();
        endsInDamage = false;
    }

    // The position after a seek; `atEnd`: nothing more is decoded.
    void restartAt(std::int64_t fileFrame, bool atEnd)
    {
        seekBase = fileFrame;
        clientBase = fileFrame;
        deliveredSinceSeek = 0;
        ended = atEnd;
        decoderAt = fileFrame;
        cutShort = false;
        mapped.clear();
        mappedPos = 0;
    }

    // Moves the decoder to a file frame (not beyond the length).
    int moveDecoder(std::int64_t fileFrame)
    {
        if (fileFrame > 0 && fileFrame == info.frames && info.seekable) {
            // The end: nothing more to read, and the decoder is left as it
            // is (libsndfile refuses a seek past the length its header
            // claims, which can be less than the file holds).
            restartAt(fileFrame, true);
            return status::kOk;
        }
        if (!info.seekable)
            return fileFrame == 0 && seekBase == 0 && deliveredSinceSeek == 0
                       ? status::kOk
                       : status::kExtFileInvalidSeek;
        const bool moved = mpeg     ? mpeg->seek(fileFrame)
                           : flac   ? flac->seek(fileFrame)
                           : vorbis ? vorbis->seek(fileFrame)
                           : oggFlac ? oggFlac->seek(fileFrame)
                                    : sf_seek(file, static_cast<sf_count_t>(fileFrame), SEEK_SET) >= 0;
        if (!moved) {
            // The decoder could not get there (damage where it looked).
            return status::kExtFileInvalidSeek;
        }
        restartAt(fileFrame, false);
        return status::kOk;
    }

    // The first client frame at or after a file frame, and the file frame
    // a client frame lies in (rates of whole hertz exactly).
    std::int64_t clientFrameAt(std::int64_t fileFrame) const
    {
        return static_cast<std::int64_t>(std::ceil(static_cast<long double>(fileFrame) * client.sampleRate
                                                    / format.sampleRate));
    }
    std::int64_t fileFrameOf(std::int64_t clientFrame) const
    {
        return static_cast<std::int64_t>(std::floor(static_cast<long double>(clientFrame) * format.sampleRate
                                                     / client.sampleRate));
    }

    // A seek while converting the rate, to client frame `clientFrame`
    // (`fileFrame`: what tell() reports there): the converter starts where
    // that frame is the same as reading from the start gives (see
    // RateConverter), and the decoder there.
    int seekConverted(std::int64_t clientFrame, std::int64_t fileFrame)
    {
        const std::int64_t from = converter.inputStartFor(clientFrame);
        const int result = moveDecoder(std::min<std::int64_t>(from, info.frames >= 0 ? info.frames : from));
        if (result != status::kOk)
            return result;
        converter.start(clientFrame);
        if (ended)
            converter.finish();
        seekBase = fileFrame;
        clientBase = clientFrame;
        return status::kOk;
    }

    void dropResampler()
    {
        converter.destroy();
        mapped.clear();
        mappedPos = 0;
    }

    int buildConverter()
    {
        dropResampler();
        if (client.sampleRate == format.sampleRate)
            return status::kOk;
        if (!converter.create(format.sampleRate, client.sampleRate, client.channels))
            return status::kFileUnspecified;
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
            got = mpeg     ? mpeg->read(fileBlock.data(), kBlockFrames)
                  : flac   ? flac->read(fileBlock.data(), kBlockFrames)
                  : vorbis ? vorbis->read(fileBlock.data(), kBlockFrames)
                  : oggFlac ? oggFlac->read(fileBlock.data(), kBlockFrames)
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
        if (!converter.active()) {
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
            done += converter.pull(out.data() + done * c, frames - done);
            if (done == frames || !converter.wantsInput())
                break;
            mapped.clear();
            mappedPos = 0;
            if (decodeBlock(mapped) == 0)
                converter.finish();
            else
                converter.push(mapped.data(), mapped.size() / c);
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
    // A file no reader takes: an MP3 of only the frame that says its length
    // is said by what follows that frame, any other with `status`.
    const auto refused = [&](int status) {
        AfterHeaders after = AfterHeaders::Nothing;
        const bool headerOnly = spare >= 0 && mpegHeaderFrame(spare, st.st_size, after);
        if (spare >= 0)
            ::close(spare);
        return headerOnly ? noAudioStatus(after) : status;
    };
    // MPEG audio goes to libmpg123 at once: libsndfile's look at it would
    // read and parse its tags (a picture of many megabytes) once more.
    int mpegSubtype = 0;
    const bool mpegFound = patches.empty() && spare >= 0 && mpegFile(fd, st.st_size, mpegSubtype);
    // So does FLAC to libFLAC (see FlacDecoder), from its marker (after an
    // ID3v2 tag; 21 bytes before the total sample count): libsndfile would
    // refuse a STREAMINFO block that says a rate or sample size no frame
    // has, and the frames are read by what they carry.
    std::uint64_t flacSays = 0;
    const sf_count_t flacTotal = mpegFound || spare < 0 ? -1 : flacTotalAt(fd, st.st_size, flacSays);
    bool flacFound = flacTotal >= 0;
    if (flacFound)
        base = flacTotal - 21;
    // And FLAC in Ogg to libFLAC's Ogg decoder (see OggFlacDecoder), from
    // its first page.
    bool oggFlacFound = false;
    if (!mpegFound && !flacFound && spare >= 0 && patches.empty()) {
        const sf_count_t pageAt = pastTags(fd, st.st_size, 0);
        oggFlacFound = oggFlacAt(fd, st.st_size, pageAt);
        if (oggFlacFound)
            base = pageAt;
    }
    if (mpegFound || flacFound || oggFlacFound) {
        ::close(fd);
        info.format = mpegFound   ? SF_FORMAT_MPEG | mpegSubtype
                      : flacFound ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                  : SF_FORMAT_OGG | SF_FORMAT_PCM_16;
    } else if (patches.empty()) {
        file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
        if (!file) {
            // sf_open_fd closed the descriptor.
            const int error = sf_error(nullptr);
            if ((error == SF_ERR_UNRECOGNISED_FORMAT || error == kSfNoEmbedSupport) && spare >= 0)
                base = audioStart(spare, st.st_size);
            fd = base > 0 ? ::dup(spare) : -1;
            if (fd < 0)
                return refused(openStatus(error));
            flacFound = flacTotalAt(fd, st.st_size, flacSays, base) >= 0;
            oggFlacFound = !flacFound && oggFlacAt(fd, st.st_size, base);
            if (flacFound || oggFlacFound) {
                ::close(fd);
                info.format = flacFound ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_OGG | SF_FORMAT_PCM_16;
            } else {
                patches = viewPatches(fd, st.st_size, flacClaim, base);
            }
        }
    }
    if (!file && !mpegFound && !flacFound && !oggFlacFound) {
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
            const int result = refused(openStatus(sf_error(nullptr)));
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
        if (!d->mpeg->open(spare) || !d->mpeg->adoptFormatChanges(base)) {
            d->closeFile();
            return status::kFileInvalid;
        }
        info.samplerate = d->mpeg->rate();
        info.channels = d->mpeg->channels();
        info.frames = d->mpeg->frames();
        info.seekable = SF_TRUE;
    } else if (major == SF_FORMAT_FLAC && spare >= 0) {
        // libFLAC directly (see FlacDecoder), from where the stream starts.
        if (file)
            sf_close(file);
        d->file = nullptr;
        // A stream in which no frame can be read is said by what it holds
        // after its headers (nothing, a frame cut short, damage), not as a
        // file of no length.
        const AfterHeaders after = flacAfterHeaders(spare, st.st_size, base);
        d->flac = std::make_unique<FlacDecoder>();
        if (!d->flac->open(spare, base)) {
            d->closeFile();
            return after == AfterHeaders::Nothing ? status::kFileNoAudio : status::kFileInvalid;
        }
        if (d->flac->frames() == 0 && rateTaken(d->flac->rate())) {
            d->closeFile();
            return noAudioStatus(after);
        }
        info.samplerate = d->flac->rate();
        info.channels = d->flac->channels();
        info.frames = d->flac->frames();
        info.seekable = SF_TRUE;
    } else if (oggFlacFound && spare >= 0) {
        // libFLAC's Ogg decoder (see OggFlacDecoder), from the first page.
        if (file)
            sf_close(file);
        d->file = nullptr;
        const AfterHeaders after = oggAfterHeaders(spare, st.st_size, base);
        d->oggFlac = std::make_unique<OggFlacDecoder>();
        if (!d->oggFlac->open(spare, base) || d->oggFlac->frames() == 0) {
            // Headers and no frame hold no audio.
            const bool noAudio = d->oggFlac->frames() == 0 && d->oggFlac->rate() > 0;
            d->closeFile();
            return noAudio ? noAudioStatus(after) : status::kFileInvalid;
        }
        info.samplerate = d->oggFlac->rate();
        info.channels = d->oggFlac->channels();
        info.frames = d->oggFlac->frames();
        info.seekable = SF_TRUE;
    } else if (major == SF_FORMAT_OGG && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS && spare >= 0) {
        // libvorbisfile directly, link by link (see VorbisDecoder), from
        // where the stream starts.
        sf_close(file);
        d->file = nullptr;
        const AfterHeaders after = oggAfterHeaders(spare, st.st_size, base);
        d->vorbis = std::make_unique<VorbisDecoder>();
        if (!d->vorbis->open(spare, base)) {
            d->closeFile();
            return status::kFileInvalid;
        }
        // No audio read and no link passed over to name: said by what follows
        // the headers.
        if (d->vorbis->frames() == 0 && d->vorbis->passedOver().empty() && rateTaken(d->vorbis->rate())) {
            d->closeFile();
            return noAudioStatus(after);
        }
        info.samplerate = d->vorbis->rate();
        info.channels = d->vorbis->channels();
        info.frames = d->vorbis->frames();
        info.seekable = SF_TRUE;
        d->passedOver = d->vorbis->passedOver();
        d->endsInDamage = d->vorbis->endsInDamage();
    } else if (spare >= 0) {
        ::close(spare);
    }
    if (info.channels < 1 || info.samplerate < 1) {
        d->closeFile();
        return status::kFileInvalid;
    }
    if (!rateTaken(info.samplerate)) {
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
    if (compressedContainer && !d->mpeg && !d->flac && !d->vorbis && !d->oggFlac) {
        const Container container = major == SF_FORMAT_OGG ? Container::Ogg : Container::Other;
        const sf_count_t claim = flacClaim != 0 ? static_cast<sf_count_t>(flacClaim) : info.frames;
        d->info.frames = realLength(path, st, claim, container, patches, info.samplerate, base);
    }
    if (major == SF_FORMAT_OGG && !d->vorbis) {
        // libsndfile reads an Ogg file's first link only (an Opus file
        // joined with others): the links after it are noted.
        const int walked = openRegular(path);
        if (walked >= 0) {
            d->passedOver = oggLinksAfterTheFirst(walked, base, d->info.frames, d->endsInDamage);
            ::close(walked);
        }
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

const std::vector<AudioPassedOver>& AudioFile::passedOver() const
{
    return d->passedOver;
}

const std::vector<AudioDamage>& AudioFile::damage() const
{
    static const std::vector<AudioDamage> none;
    return d->mpeg      ? d->mpeg->damage()
           : d->flac    ? d->flac->damage()
           : d->vorbis  ? d->vorbis->damage()
           : d->oggFlac ? d->oggFlac->damage()
                        : none;
}

void noteDamage(std::vector<AudioDamage>& found, const AudioDamage& stretch)
{
    auto after = std::lower_bound(found.begin(), found.end(), stretch.at,
                                  [](const AudioDamage& known, std::int64_t at) { return known.at < at; });
    if (after != found.end() && after->at == stretch.at)
        return;
    found.insert(after, stretch);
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
    const std::int64_t clientPosition = d->clientBase + d->deliveredSinceSeek;
    const int result = d->buildConverter();
    if (result != status::kOk)
        return result;
    // The same client frame again, where the file frame may not tell it.
    return d->converter.active() ? d->seekConverted(clientPosition, position) : seek(position);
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
    const bool failed = d->cutShort || (d->ended && d->endsInDamage)
                        || (d->mpeg     ? d->mpeg->failed()
                            : d->flac   ? d->flac->damagedEnd()
                            : d->vorbis ? d->vorbis->failed()
                            : d->oggFlac ? d->oggFlac->failed()
                                        : sf_error(d->file) != SF_ERR_NO_ERROR);
    return failed ? status::kFileInvalid : status::kOk;
}

int AudioFile::tell(std::int64_t& fileFrame) const
{
    if (!d->opened())
        return status::kBadObject;
    const double ratio = d->format.sampleRate / d->client.sampleRate;
    fileFrame = d->seekBase + static_cast<std::int64_t>(std::llround(d->deliveredSinceSeek * ratio));
    // A rate conversion's last client frame may round past the file's last
    // frame: the position is never beyond the end, where a seek (and so a
    // change of the client format) is refused.
    if (d->info.frames >= 0)
        fileFrame = std::min(fileFrame, d->info.frames);
    return status::kOk;
}

int AudioFile::seek(std::int64_t fileFrame)
{
    if (!d->opened())
        return status::kBadObject;
    // Beyond the end (the length is what the file holds) the decoder is not
    // asked at all. A refused seek leaves the position as it was.
    if (fileFrame < 0 || (fileFrame > d->info.frames && d->info.frames >= 0))
        return status::kExtFileInvalidSeek;
    if (d->converter.active())
        return d->seekConverted(d->clientFrameAt(fileFrame), fileFrame);
    return d->moveDecoder(fileFrame);
}

int AudioFile::seekClient(std::int64_t clientFrame)
{
    if (!d->opened())
        return status::kBadObject;
    if (!d->converter.active())
        return seek(clientFrame);
    const std::int64_t fileFrame = clientFrame < 0 ? -1 : d->fileFrameOf(clientFrame);
    if (fileFrame < 0 || (fileFrame > d->info.frames && d->info.frames >= 0))
        return status::kExtFileInvalidSeek;
    return d->seekConverted(clientFrame, fileFrame);
}

}  // namespace pal
