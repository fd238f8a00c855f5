// SPDX-License-Identifier: GPL-3.0-or-later
// Building Standard MIDI File images byte by byte for the reader and writer
// tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ruvo::test::midi {

using Bytes = std::vector<std::uint8_t>;

inline Bytes vlq(std::uint32_t v)
{
    Bytes out;
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n-- > 0)
        out.push_back(std::uint8_t(groups[n] | (n ? 0x80 : 0)));
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes be(std::uint32_t v, int bytes)
{
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

inline Bytes header(int format, int tracks, int division)
{
    return cat({{'M', 'T', 'h', 'd', 0, 0, 0, 6}, be(format, 2), be(tracks, 2), be(division, 2)});
}

inline Bytes chunk(const Bytes& events)
{
    return cat({{'M', 'T', 'r', 'k'}, be(std::uint32_t(events.size()), 4), events});
}

// A track chunk of the events followed by the end-of-track meta event.
inline Bytes track(const Bytes& events)
{
    return chunk(cat({events, {0x00, 0xFF, 0x2F, 0x00}}));
}

inline Bytes event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes)
{
    return cat({vlq(delta), Bytes(bytes)});
}

inline Bytes meta(std::uint32_t delta, std::uint8_t type, const Bytes& data)
{
    return cat({vlq(delta), {0xFF, type}, vlq(std::uint32_t(data.size())), data});
}

inline Bytes tempo(std::uint32_t delta, std::uint32_t usPerQuarter)
{
    return meta(delta, 0x51, be(usPerQuarter, 3));
}

inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline std::vector<char> chars(const Bytes& b)
{
    return std::vector<char>(b.begin(), b.end());
}

inline std::string str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// One event of a Standard MIDI File as its bytes say: the chunk it is in,
// its absolute tick, its status (0xFF for meta events) and its data (the
// meta type first for meta events).
struct FileEvent
{
    int chunk;
    std::uint64_t tick;
    std::uint8_t status;
    Bytes data;
};

// Reads every event of every track chunk of `file`, in chunk order, without
// the program's reader; running status is followed. Stops at the first
// thing it cannot read and sets `ok` to false.
inline std::vector<FileEvent> fileEvents(const Bytes& file, bool& ok)
{
    std::vector<FileEvent> out;
    ok = false;
    const auto at = [&file](size_t p) { return p < file.size() ? file[p] : std::uint8_t(0); };
    const auto vlqAt = [&](size_t& p, size_t end) {
        std::uint64_t v = 0;
        while (p < end && (file[p] & 0x80))
            v = (v << 7) | (file[p++] & 0x7F);
        if (p < end)
            v = (v << 7) | file[p];
        ++p;
        return v;
    };
    if (file.size() < 14 || str(Bytes(file.begin(), file.begin() + 4)) != "MThd")
        return out;
    const int chunks = (at(10) << 8) | at(11);
    size_t pos = 8 + ((size_t(at(4)) << 24) | (at(5) << 16) | (at(6) << 8) | at(7));
    for (int c = 0; c < chunks; ++c) {
        if (pos + 8 > file.size() || str(Bytes(file.begin() + pos, file.begin() + pos + 4)) != "MTrk")
            return out;
        const size_t end = pos + 8 + ((size_t(at(pos + 4)) << 24) | (at(pos + 5) << 16) | (at(pos + 6) << 8) | at(pos + 7));
        if (end > file.size())
            return out;
        size_t p = pos + 8;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (p < end) {
            tick += vlqAt(p, end);
            if (p >= end)
                return out;
            std::uint8_t status = file[p];
            if (status >= 0x80)
                ++p;
            else if (running)
                status = running;
            else
                return out;
            FileEvent e{c, tick, status, {}};
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                running = 0;
                if (status == 0xFF)
                    e.data.push_back(at(p++));
                const std::uint64_t length = vlqAt(p, end);
                if (p + length > end)
                    return out;
                e.data.insert(e.data.end(), file.begin() + p, file.begin() + p + length);
                p += length;
            } else {
                running = status;
                const size_t n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (p + n > end)
                    return out;
                e.data.assign(file.begin() + p, file.begin() + p + n);
                p += n;
            }
            out.push_back(e);
        }
        pos = end;
    }
    ok = true;
    return out;
}

}  // namespace ruvo::test::midi
