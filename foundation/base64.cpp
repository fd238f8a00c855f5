// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, or -1 for any other character.
int sixBitValue(unsigned char c)
{
    // The ranges follow the alphabet's order, so each result is that character's index in
    // kAlphabet.
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

bool Hbase64IOStream::getByte(unsigned char& byte)
{
    if (mPos < mBytes.size()) {
        byte = mBytes[mPos++];
        return true;
    }
    // The end flag is set only by a read that fails, never by taking the last byte.
    mEnd = true;
    return false;
}

Hbase64IOStream& Hbase64IOStream::operator<<(short value)
{
    // The cast goes through uint16_t so a negative value splits cleanly: -2 gives bytes 0xFE, then
    // 0xFF.
    const auto u = static_cast<uint16_t>(value);
    mBytes.push_back(static_cast<uint8_t>(u & 0xFF));
    mBytes.push_back(static_cast<uint8_t>(u >> 8));
    return *this;
}

Hbase64IOStream& Hbase64IOStream::operator>>(short& value)
{
    unsigned char low = 0;
    unsigned char high = 0;
    if (getByte(low))
        getByte(high);  // a missing high byte stays 0 and sets the end flag
    // A low byte of 0x34 and a high byte of 0x12 give 0x1234.
    value = static_cast<short>(static_cast<uint16_t>(high << 8 | low));
    return *this;
}

std::string Hbase64IOStream::encode64()
{
    Hbase64IOStream text;
    // Encoding reads this stream from its read position into a fresh text stream.
    base64_namespace::encode(this, &text);
    return std::string(text.mBytes.begin(), text.mBytes.end());
}

void Hbase64IOStream::decode64(const std::string* text)
{
    if (!text)
        return;
    Hbase64IOStream in;
    // The fresh stream reads the text from position 0, with its end flag clear.
    in.mBytes.assign(text->begin(), text->end());
    base64_namespace::decode(&in, this);
}

namespace base64_namespace {

void encodeblock(unsigned char* in, unsigned char* out, int len)
{
    const unsigned char b1 = in[0];
    const unsigned char b2 = len > 1 ? in[1] : 0;
    const unsigned char b3 = len > 2 ? in[2] : 0;
    // For one byte 0xFF with len 1, the indices are 63 and 48, followed by two '='.
    out[0] = kAlphabet[b1 >> 2];
    out[1] = kAlphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
    out[2] = len > 1 ? kAlphabet[((b2 & 0x0F) << 2) | (b3 >> 6)] : '=';
    out[3] = len > 2 ? kAlphabet[b3 & 0x3F] : '=';
}

void decodeblock(unsigned char* in, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(in[0] << 2 | in[1] >> 4);
    out[1] = static_cast<unsigned char>(in[1] << 4 | in[2] >> 2);
    out[2] = static_cast<unsigned char>(((in[2] << 6) & 0xC0) | in[3]);
}

void encode(Hbase64IOStream* in, Hbase64IOStream* out)
{
    if (in->eof())
        return;
    out->clearEof();
    while (!in->eof()) {
        unsigned char group[3] = {0, 0, 0};
        int count = 0;
        // The last group may hold only 1 or 2 bytes; the rest stays 0.
        while (count < 3 && in->getByte(group[count]))
            ++count;
        // A count of 0 means the input ended exactly on a group boundary.
        if (count == 0)
            break;
        unsigned char chars[4];
        encodeblock(group, chars, count);
        for (unsigned char c : chars)
            out->putByte(c);
    }
}

void decode(Hbase64IOStream* in, Hbase64IOStream* out)
{
    if (in->eof())
        return;
    out->clearEof();
    for (;;) {
        unsigned char values[4] = {0, 0, 0, 0};
        int found = 0;
        unsigned char c = 0;
        // Characters that are not base64 values, '=' included, are skipped without counting.
        while (found < 4 && in->getByte(c)) {
            const int v = sixBitValue(c);
            if (v >= 0)
                values[found++] = static_cast<unsigned char>(v);
        }
        if (found < 2)
            break;  // 0 or 1 values make no byte
        unsigned char bytes[3];
        decodeblock(values, bytes);
        // Four values give 3 bytes, three give 2, and two give 1. A short group ends decoding.
        const int produced = found == 4 ? 3 : found - 1;
        for (int i = 0; i < produced; ++i)
            out->putByte(bytes[i]);
        if (found < 4)
            break;
    }
}

}  // namespace base64_namespace
