// SPDX-License-Identifier: GPL-3.0-or-later
// A FLAC frame header read from its bytes: its sync code, fields that hold no
// reserved value, the frame or sample number (UTF-8 coded) and the CRC-8
// over it. What the FLAC decoder looks for, byte by byte, where frames are
// to be found, and what it tells the frames apart by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pal::audiofile_internal {

struct FlacFrameHeader
{
    unsigned block = 0;     // samples in each channel
    // The header gives a rate of its own (`rate`, which may be 0 Hz);
    // otherwise the frame is at the stream's (from STREAMINFO).
    bool ownRate = false;
    unsigned rate = 0;
    unsigned bits = 0;      // sample size; 0: the stream's
    unsigned channels = 0;
    // The header carries a sample number (its sync's blocking bit, or a
    // stream of variable block sizes), not a frame number.
    bool sampleNumbered = false;
    // The blocking bit alone (a frame of variable block size).
    bool variableBit = false;
    std::uint64_t number = 0;
    unsigned length = 0;    // in bytes, its CRC-8 included
};

std::uint8_t flacCrc8(const unsigned char* bytes, std::size_t count);

// Reads the header at the first of the bytes `byteAt(i)` gives (-1 beyond
// the end), asking no further than the header's bytes; false when they are
// no frame header. `variableStream`: the stream's blocks vary (STREAMINFO's
// smallest and largest differ), so its headers carry sample numbers.
template <typename ByteAt>
bool readFlacFrameHeader(ByteAt&& byteAt, bool variableStream, FlacFrameHeader& header)
{
    unsigned char h[16];
    std::size_t n = 0;
    const auto next = [&]() {
        const int b = n < sizeof h ? byteAt(n) : -1;
        if (b < 0)
            return false;
        h[n++] = static_cast<unsigned char>(b);
        return true;
    };
    for (int i = 0; i < 4; ++i)
        if (!next())
            return false;
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xF8)
        return false;
    const unsigned blockCode = h[2] >> 4, rateCode = h[2] & 0x0F;
    const unsigned channelCode = h[3] >> 4, sizeCode = (h[3] >> 1) & 0x07;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 || (h[3] & 1))
        return false;
    static const unsigned sizes[8] = {0, 8, 12, 0, 16, 20, 24, 32};
    header.channels = channelCode < 8 ? channelCode + 1 : 2;
    header.bits = sizes[sizeCode];
    header.variableBit = h[1] & 1;
    header.sampleNumbered = header.variableBit || variableStream;
    if (!next())
        return false;
    const unsigned first = h[4];
    int extra = 0;
    while (extra < 7 && (first & (0x80u >> extra)))
        ++extra;
    if (extra == 1 || (extra == 7 && (first & 1)) || (!header.sampleNumbered && extra == 7))
        return false;
    std::uint64_t number = extra == 0 ? first : first & (0x7Fu >> extra);
    for (int i = 1; i < extra; ++i) {
        if (!next() || (h[n - 1] & 0xC0) != 0x80)
            return false;
        number = (number << 6) | (h[n - 1] & 0x3F);
    }
    header.number = number;
    if (blockCode == 1) {
        header.block = 192;
    } else if (blockCode <= 5) {
        header.block = 576u << (blockCode - 2);
    } else if (blockCode <= 7) {
        // A block size of its own (8 or 16 bits).
        if (!next() || (blockCode == 7 && !next()))
            return false;
        header.block = (blockCode == 6 ? h[n - 1] : (h[n - 2] << 8 | h[n - 1])) + 1u;
    } else {
        header.block = 256u << (blockCode - 8);
    }
    static const unsigned rates[12] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
    header.rate = rateCode < 12 ? rates[rateCode] : 0;
    if (rateCode >= 12) {
        if (!next() || (rateCode != 12 && !next()))
            return false;
        header.rate = rateCode == 12 ? h[n - 1] * 1000u : (h[n - 2] << 8 | h[n - 1]) * (rateCode == 14 ? 10u : 1u);
    }
    header.ownRate = rateCode != 0;
    const int crc = byteAt(n);
    if (crc < 0 || flacCrc8(h, n) != crc)
        return false;
    header.length = static_cast<unsigned>(n) + 1;
    return true;
}

// Whether a subframe can begin with `byte` (the byte after a frame header):
// no padding bit, no reserved type. libFLAC gives up on any other at once.
inline bool flacSubframeCanBegin(int byte)
{
    if (byte < 0 || (byte & 0x80))
        return false;
    const int type = byte >> 1;
    return type <= 1 || (type >= 8 && type <= 12) || type >= 32;
}

}  // namespace pal::audiofile_internal
