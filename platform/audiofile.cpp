// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audiofile.h"

#include "platform/status.h"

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
    };

    int fd = -1;
    sf_count_t size = 0;
    sf_count_t position = 0;
    std::vector<Patch> patches;

    void addPatch(sf_count_t offset, std::uint32_t value)
    {
        Patch p{offset, {}};
        for (int i = 0; i < 4; ++i)
            p.bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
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
                                        static_cast<off_t>(f->position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        for (const Patch& p : f->patches)
            for (sf_count_t i = 0; i < 4; ++i) {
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
// granule position, an MP3's Xing header) is a hint: a stream written
// through a pipe leaves it unknown, which reads as the largest count, and a
// damaged header can claim days. A claim is kept when it is plausible for
// the file's size and, for FLAC (whose decoder seeks exactly), when the
// claimed last frame can be read; otherwise the file is decoded once to its
// real end and that count is the length, so that nothing is ever sized by
// frames that are not there. Music in any of these formats holds a few
// frames a byte (the lowest MP3 rate 8, Vorbis and FLAC fewer); long
// silence holds more and is counted.
constexpr sf_count_t kMaxFramesPerByte = 64;

bool claimPlausible(sf_count_t claim, sf_count_t fileBytes)
{
    return claim > 0 && claim / kMaxFramesPerByte <= fileBytes;
}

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

std::mutex countsMutex;
std::map<CountKey, sf_count_t>& knownCounts()
{
    static std::map<CountKey, sf_count_t> counts;
    return counts;
}

// Opens a second, independent decoder on the file (a failed seek leaves a
// decoder unusable, so the checks never touch the one that is kept).
SNDFILE* openProbe(const std::string& path, SF_INFO& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    info = SF_INFO{};
    return sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
}

bool lastClaimedFrameReads(const std::string& path, sf_count_t claim)
{
    SF_INFO info{};
    SNDFILE* probe = openProbe(path, info);
    if (!probe)
        return false;
    std::vector<double> frame(static_cast<std::size_t>(std::max(info.channels, 1)) * 2);
    const bool ok = info.seekable && sf_seek(probe, claim - 1, SEEK_SET) == claim - 1
                    && sf_readf_double(probe, frame.data(), 1) == 1;
    sf_close(probe);
    return ok;
}

sf_count_t decodedFrames(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* probe = openProbe(path, info);
    if (!probe)
        return 0;
    std::vector<double> block(kBlockFrames * static_cast<std::size_t>(std::max(info.channels, 1)));
    sf_count_t total = 0, got = 0;
    while ((got = sf_readf_double(probe, block.data(), kBlockFrames)) > 0)
        total += got;
    sf_close(probe);
    return total;
}

sf_count_t realLength(const std::string& path, const struct stat& st, sf_count_t claim, bool flac)
{
    if (claimPlausible(claim, st.st_size) && (!flac || lastClaimedFrameReads(path, claim)))
        return claim;
    const CountKey key{st.st_dev, st.st_ino, st.st_size,
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    {
        std::lock_guard<std::mutex> lock(countsMutex);
        const auto it = knownCounts().find(key);
        if (it != knownCounts().end())
            return it->second;
    }
    const sf_count_t counted = decodedFrames(path);
    std::lock_guard<std::mutex> lock(countsMutex);
    if (knownCounts().size() >= 256)
        knownCounts().clear();
    knownCounts()[key] = counted;
    return counted;
}

}  // namespace

struct AudioFile::Impl
{
    SNDFILE* file = nullptr;
    std::unique_ptr<PatchedFile> patched;  // the decoder's view of a patched file
    SF_INFO info{};
    AudioFileFormat format;
    AudioClientFormat client;

    soxr_t resampler = nullptr;     // null when the client rate is the file's
    std::vector<double> fileBlock;  // file channels, one block
    std::vector<double> mapped;     // client channels: decoded, not yet delivered
    std::size_t mappedPos = 0;      // frames of `mapped` already consumed
    std::vector<double> out;        // client channels, converted before packing
    bool ended = false;             // the decoder has delivered its last frame

    // Position: the file frame of the last seek plus the client frames
    // delivered since, scaled to the file's rate.
    std::int64_t seekBase = 0;
    std::int64_t deliveredSinceSeek = 0;

    void closeFile()
    {
        dropResampler();
        if (file)
            sf_close(file);
        file = nullptr;
        if (patched && patched->fd >= 0)
            ::close(patched->fd);
        patched.reset();
        info = SF_INFO{};
        format = AudioFileFormat{};
        client = AudioClientFormat{};
        seekBase = deliveredSinceSeek = 0;
        ended = false;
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
        const sf_count_t got = ended ? 0 : sf_readf_double(file, fileBlock.data(), kBlockFrames);
        if (got <= 0) {
            ended = true;
            return 0;
        }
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    std::vector<PatchedFile::Patch> patches = unwrittenWavSizes(fd, st.st_size);
    if (patches.empty()) {
        file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
        if (!file)
            return openStatus(sf_error(nullptr));  // sf_open_fd closed the descriptor
    } else {
        d->patched = std::make_unique<PatchedFile>();
        d->patched->fd = fd;
        d->patched->size = st.st_size;
        d->patched->patches = std::move(patches);
        SF_VIRTUAL_IO io{&PatchedFile::length, &PatchedFile::seekTo, &PatchedFile::readBytes,
                         &PatchedFile::writeBytes, &PatchedFile::tellPosition};
        file = sf_open_virtual(&io, SFM_READ, &info, d->patched.get());
        if (!file) {
            const int result = openStatus(sf_error(nullptr));
            d->closeFile();
            return result;
        }
    }
    d->file = file;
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
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);

    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int major = info.format & SF_FORMAT_TYPEMASK;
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
    if (compressedContainer)
        d->info.frames = realLength(path, st, info.frames, major == SF_FORMAT_FLAC);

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
    return d->file != nullptr;
}

bool AudioFile::sizesPatched() const
{
    return d->file != nullptr && d->patched != nullptr;
}

int AudioFile::fileFormat(AudioFileFormat& format) const
{
    if (!d->file)
        return status::kBadObject;
    format = d->format;
    return status::kOk;
}

int AudioFile::lengthFrames(std::int64_t& frames) const
{
    if (!d->file)
        return status::kBadObject;
    frames = std::max<sf_count_t>(d->info.frames, 0);
    return status::kOk;
}

int AudioFile::setClientFormat(double sampleRate, int channels, int bitsPerChannel)
{
    if (!d->file)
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
    if (!d->file)
        return status::kBadObject;
    format = d->client;
    return status::kOk;
}

int AudioFile::resetConverter()
{
    if (!d->file)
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
    if (!d->file) {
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
    const int error = sf_error(d->file);
    return error == SF_ERR_NO_ERROR ? status::kOk : status::kFileInvalid;
}

int AudioFile::tell(std::int64_t& fileFrame) const
{
    if (!d->file)
        return status::kBadObject;
    const double ratio = d->format.sampleRate / d->client.sampleRate;
    fileFrame = d->seekBase + static_cast<std::int64_t>(std::llround(d->deliveredSinceSeek * ratio));
    return status::kOk;
}

int AudioFile::seek(std::int64_t fileFrame)
{
    if (!d->file)
        return status::kBadObject;
    if (fileFrame < 0)
        return status::kExtFileInvalidSeek;
    if (!d->info.seekable)
        return fileFrame == 0 && d->seekBase == 0 && d->deliveredSinceSeek == 0
                   ? status::kOk
                   : status::kExtFileInvalidSeek;
    if (sf_seek(d->file, static_cast<sf_count_t>(fileFrame), SEEK_SET) < 0) {
        // Beyond the (estimated) end: stay at the end, deliver nothing more.
        return status::kExtFileInvalidSeek;
    }
    d->seekBase = fileFrame;
    d->deliveredSinceSeek = 0;
    d->ended = false;
    d->mapped.clear();
    d->mappedPos = 0;
    if (d->resampler)
        soxr_clear(d->resampler);
    return status::kOk;
}

}  // namespace pal
