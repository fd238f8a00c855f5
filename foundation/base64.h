// SPDX-License-Identifier: GPL-3.0-or-later
// A byte stream of 16-bit values with a standard base64 text form (RFC 4648
// alphabet with '+' and '/', '=' padding). The note spectrogram keeps its
// frames in XML this way.
//
// Values are stored as two bytes, low byte first. Reading keeps a position
// and an end flag: a read that finds no byte left sets the flag and yields 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Hbase64IOStream
{
public:
    Hbase64IOStream() = default;

    // Appends the low byte, then the high byte; position and end flag stay.
    Hbase64IOStream& operator<<(short value);
    // Takes the next two bytes (low, high). A missing high byte counts as 0
    // and sets the end flag; no byte at all stores 0 and sets it too.
    Hbase64IOStream& operator>>(short& value);

    // The base64 text of the bytes from the read position on, consuming
    // them (position at the end, end flag set). Empty once the end flag is
    // set.
    std::string encode64();
    // Decodes `text` and appends its bytes; the read position is unchanged.
    // Characters outside the alphabet (padding, white space, line breaks,
    // anything else) are skipped.
    void decode64(const std::string* text);

    // Byte access for the block routines.
    // The next byte, or false (and the end flag set) when none is left.
    bool getByte(unsigned char& byte);
    void putByte(unsigned char byte) { mBytes.push_back(byte); }
    bool eof() const { return mEnd; }
    void clearEof() { mEnd = false; }
    const std::vector<uint8_t>& bytes() const { return mBytes; }
    uint32_t readPosition() const { return mPos; }

private:
    std::vector<uint8_t> mBytes;
    uint32_t mPos = 0;
    bool mEnd = false;
};

namespace base64_namespace {

// `len` (1 to 3) bytes of `in` into the 4 characters of `out`, with '='
// for the positions that have no input byte.
void encodeblock(unsigned char* in, unsigned char* out, int len);
// Four 6-bit values of `in` into the 3 bytes of `out`.
void decodeblock(unsigned char* in, unsigned char* out);

// Stream-to-stream loops behind encode64/decode64: read `in` through its
// position and end flag (nothing happens when its end flag is already set),
// append to `out` and clear `out`'s end flag.
void encode(Hbase64IOStream* in, Hbase64IOStream* out);
void decode(Hbase64IOStream* in, Hbase64IOStream* out);

}  // namespace base64_namespace
