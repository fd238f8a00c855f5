// SPDX-License-Identifier: GPL-3.0-or-later
// What the audio file reader (audiofile.cpp), the search for where audio
// starts (audiostart.cpp) and the decoders share: the block the decoders
// deliver at a time, the rates they take, reading a few bytes of the file at
// an offset, and the memory of counts already made for a file, by its
// identity, so that opening the same unchanged file again (each copy of the
// cached samples does) decodes or scans it only once.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace pal::audiofile_internal {

constexpr std::size_t kBlockFrames = 4096;

// Rates a recording has: a header claiming another is damaged (1 Hz would
// make a few bytes last for days at the client's rate).
constexpr unsigned kLeastRate = 1000, kMostRate = 768000;
// A later part of a file (a FLAC part, an Ogg link) is delivered at the
// file's rate; one of another rate is taken when its rate is one a recording
// has and no less than a sixteenth of the file's (8 kHz in 96 kHz):
// resampled, its frames cost no more than sixteen times what they hold.
constexpr unsigned kMostUpsampling = 16;

inline bool partRateTaken(std::uint64_t partRate, std::uint64_t fileRate)
{
    return partRate >= kLeastRate && partRate <= kMostRate && partRate * kMostUpsampling >= fileRate;
}

inline std::uint32_t le32(const unsigned char* p)
{
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline bool readAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    return ::pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

// Counts already made, by file identity, so that reopening a file (each
// copy of the cached samples does) decodes it only once. The change time is
// part of it: a file rewritten in place keeps its size, and its
// modification time can be set back, but every write moves the change time.
struct CountKey
{
    dev_t dev;
    ino_t ino;
    off_t size;
    std::int64_t mtimeNs;
    std::int64_t ctimeNs;
    bool operator<(const CountKey& o) const
    {
        return std::tie(dev, ino, size, mtimeNs, ctimeNs) < std::tie(o.dev, o.ino, o.size, o.mtimeNs, o.ctimeNs);
    }
};

inline CountKey keyOf(const struct stat& st)
{
    auto ns = [](const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return CountKey{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// Guards every map of remembered counts.
inline std::mutex countsMutex;

// Keeps at most 256 entries: the oldest are simply all dropped.
template <typename Value>
void remember(std::map<CountKey, Value>& known, const CountKey& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(countsMutex);
    if (known.size() >= 256)
        known.clear();
    known[key] = value;
}

// The value remembered for `key`, if there is one.
template <typename Value>
std::optional<Value> recall(const std::map<CountKey, Value>& known, const CountKey& key)
{
    std::lock_guard<std::mutex> lock(countsMutex);
    const auto it = known.find(key);
    if (it == known.end())
        return std::nullopt;
    return it->second;
}

}  // namespace pal::audiofile_internal
