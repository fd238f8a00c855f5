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

}  // namespace ruvo::test::midi
