// SPDX-License-Identifier: GPL-3.0-or-later
// Audio fixtures for the platform tests: files written and read with
// libsndfile, environment variables set for one test.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::test {

// Sets (or, with nullptr, removes) a variable until the end of the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Writes interleaved 16-bit samples as a file of the given libsndfile format.
inline bool writeSndfile(const std::string& path, const std::vector<short>& samples, int rate,
                         int channels, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool ok;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        // Floating-point files hold s / 32768.
        std::vector<float> x(samples.begin(), samples.end());
        for (float& v : x)
            v /= 32768.0f;
        ok = sf_writef_float(f, x.data(), frames) == frames;
    } else {
        ok = sf_writef_short(f, samples.data(), frames) == frames;
    }
    sf_close(f);
    return ok;
}

// Writes an MP3 with the lame encoder (exact length and gapless header), by
// way of a WAV beside it. False when lame fails or is missing.
inline bool writeMp3WithLame(const std::string& path, const std::vector<short>& samples, int rate,
                             int channels)
{
    const std::string wav = path + ".source.wav";
    if (!writeSndfile(wav, samples, rate, channels))
        return false;
    const std::string command = "lame --quiet '" + wav + "' '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The same with options of lame's own ("-V 2 -t": variable bit rate without
// a Xing header, so that the file says nothing of its length).
inline bool writeMp3WithLame(const std::string& path, const std::vector<short>& samples, int rate,
                             int channels, const std::string& options)
{
    const std::string wav = path + ".source.wav";
    if (!writeSndfile(wav, samples, rate, channels))
        return false;
    const std::string command = "lame --quiet " + options + " '" + wav + "' '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Reads a whole file as interleaved 16-bit samples.
inline std::vector<short> readSndfile(const std::string& path, int* rate = nullptr,
                                      int* channels = nullptr)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_short(f, samples.data(), info.frames);
    samples.resize(static_cast<std::size_t>(got) * info.channels);
    sf_close(f);
    if (rate)
        *rate = info.samplerate;
    if (channels)
        *channels = info.channels;
    return samples;
}

// Length claims of compressed files, rewritten in place. The total-samples
// field of a FLAC file's STREAMINFO (36 bits; 0 is "unknown", what every
// encoder writing to a pipe leaves).
inline bool setFlacTotalSamples(const std::string& path, std::uint64_t total)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char b[26] = {};
    if (!f.read(reinterpret_cast<char*>(b), sizeof b) || std::string(reinterpret_cast<char*>(b), 4) != "fLaC"
        || (b[4] & 0x7F) != 0)
        return false;
    std::uint64_t v = 0;
    for (int i = 18; i < 26; ++i)
        v = (v << 8) | b[i];
    const std::uint64_t mask = (std::uint64_t(1) << 36) - 1;
    v = (v & ~mask) | (total & mask);
    for (int i = 25; i >= 18; --i, v >>= 8)
        b[i] = static_cast<unsigned char>(v & 0xFF);
    f.seekp(18);
    return static_cast<bool>(f.write(reinterpret_cast<char*>(b + 18), 8));
}

// The frame count of an MP3's Xing (or Info) header, the length it claims;
// false when it has none.
inline bool setXingFrames(const std::string& path, std::uint32_t frames)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string head(4096, '\0');
    f.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(f.gcount()));
    f.clear();
    std::size_t at = head.find("Xing");
    if (at == std::string::npos)
        at = head.find("Info");
    if (at == std::string::npos || at + 12 > head.size() || !(static_cast<unsigned char>(head[at + 7]) & 1))
        return false;
    const char bytes[4] = {static_cast<char>(frames >> 24), static_cast<char>(frames >> 16),
                           static_cast<char>(frames >> 8), static_cast<char>(frames)};
    f.seekp(static_cast<std::streamoff>(at + 8));
    return static_cast<bool>(f.write(bytes, 4));
}

// Ogg pages made and mended by hand. The checksum of a page: CRC-32 of
// polynomial 0x04C11DB7 over the page with its checksum field zeroed.
inline std::uint32_t oggChecksum(std::string page)
{
    for (int i = 0; i < 4; ++i)
        page[22 + i] = 0;
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The page with its checksum made right.
inline std::string sealedOggPage(std::string page)
{
    const std::uint32_t crc = oggChecksum(page);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return page;
}

// The whole pages of Ogg bytes, in order, up to the first bytes that are no
// page.
inline std::vector<std::string> oggPages(const std::string& bytes)
{
    std::vector<std::string> pages;
    for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            size += static_cast<unsigned char>(bytes[at + 27 + i]);
        if (at + size > bytes.size())
            break;
        pages.push_back(bytes.substr(at, size));
        at += size;
    }
    return pages;
}

// A page of stream `serial` holding whole packets (at most 255 lacing
// values), its checksum right; `flags`: 2 begins the stream, 4 ends it.
inline std::string oggPage(std::uint32_t serial, std::uint32_t sequence, std::int64_t granule,
                           const std::vector<std::string>& packets, int flags = 0)
{
    std::string lacing, body;
    for (const std::string& packet : packets) {
        std::size_t n = packet.size();
        for (; n >= 255; n -= 255)
            lacing += static_cast<char>(255);
        lacing += static_cast<char>(n);
        body += packet;
    }
    std::string page = "OggS" + std::string(1, '\0') + static_cast<char>(flags);
    for (int i = 0; i < 8; ++i)
        page += static_cast<char>((static_cast<std::uint64_t>(granule) >> (8 * i)) & 0xFF);
    for (const std::uint32_t v : {serial, sequence, 0u})
        for (int i = 0; i < 4; ++i)
            page += static_cast<char>((v >> (8 * i)) & 0xFF);
    page += static_cast<char>(lacing.size());
    return sealedOggPage(page + lacing + body);
}

// The pages of an Ogg Vorbis link up to its last header packet (the
// identification, comment and setup headers).
inline std::vector<std::string> vorbisHeaderPages(const std::string& link)
{
    std::vector<std::string> headers;
    int packets = 0;
    for (const std::string& page : oggPages(link)) {
        headers.push_back(page);
        const std::size_t segments = static_cast<unsigned char>(page[26]);
        for (std::size_t i = 0; i < segments; ++i)
            packets += static_cast<unsigned char>(page[27 + i]) < 255 ? 1 : 0;
        if (packets >= 3)
            break;
    }
    return headers;
}

// An Ogg Vorbis link whose identification header says `rate` Hz.
inline std::string vorbisLinkClaimingRate(const std::string& link, std::uint32_t rate)
{
    const std::vector<std::string> pages = oggPages(link);
    std::string first = pages.at(0);
    const std::size_t id = 27 + static_cast<unsigned char>(first[26]);
    for (int i = 0; i < 4; ++i)
        first[id + 12 + i] = static_cast<char>((rate >> (8 * i)) & 0xFF);
    std::string bytes = sealedOggPage(first);
    for (std::size_t i = 1; i < pages.size(); ++i)
        bytes += pages[i];
    return bytes;
}

// An Ogg Vorbis link of `link`'s headers (the long block of 2^`longBlock`
// when not 0) followed by `pages` pages of 255 packets of the one byte
// `packet`, each page's granule position half a long block a packet on:
// 1, its type bit set, is no audio (a decoder makes nothing of it); 0 is
// audio of the first mode (silence of a short block in what encoders write).
inline std::string vorbisLinkOfOneBytePackets(const std::string& link, int pages, char packet, int longBlock = 0)
{
    std::vector<std::string> headers = vorbisHeaderPages(link);
    std::string& first = headers.at(0);
    const std::size_t id = 27 + static_cast<unsigned char>(first[26]);
    if (longBlock != 0)
        first[id + 28] = static_cast<char>((longBlock << 4) | (first[id + 28] & 0x0F));
    const int exponent = static_cast<unsigned char>(first[id + 28]) >> 4;
    std::string bytes;
    for (const std::string& page : headers)
        bytes += sealedOggPage(page);
    std::uint32_t serial = 0;
    for (int i = 3; i >= 0; --i)
        serial = (serial << 8) | static_cast<unsigned char>(first[14 + i]);
    const std::vector<std::string> packets(255, std::string(1, packet));
    std::int64_t granule = 0;
    for (int k = 0; k < pages; ++k) {
        granule += 255 * ((std::int64_t(1) << exponent) / 2);
        bytes += oggPage(serial, static_cast<std::uint32_t>(headers.size() + k), granule, packets, k + 1 == pages ? 4 : 0);
    }
    return bytes;
}

// An Ogg link without its first `lost` pages.
inline std::string oggLinkWithoutItsStart(const std::string& link, std::size_t lost)
{
    const std::vector<std::string> pages = oggPages(link);
    std::string bytes;
    for (std::size_t i = lost; i < pages.size(); ++i)
        bytes += pages[i];
    return bytes;
}

// The granule position (the length claim) of an Ogg file's last page, with
// the page's checksum made anew.
inline bool setOggLastGranule(const std::string& path, std::int64_t granule)
{
    std::string s;
    {
        std::ifstream in(path, std::ios::binary);
        s.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t p = s.rfind("OggS");
    if (p == std::string::npos || p + 27 > s.size())
        return false;
    const std::vector<std::string> last = oggPages(s.substr(p));
    if (last.size() != 1)
        return false;
    std::string page = last[0];
    for (int i = 0; i < 8; ++i)
        page[6 + i] = static_cast<char>((static_cast<std::uint64_t>(granule) >> (8 * i)) & 0xFF);
    s.replace(p, page.size(), sealedOggPage(page));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out.write(s.data(), static_cast<std::streamsize>(s.size())));
}

}  // namespace ruvo::test
