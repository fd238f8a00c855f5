// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/flacheader.h"

namespace pal::audiofile_internal {

// CRC-8 over `count` bytes with polynomial 0x07, starting at 0, high bit first and with no final
// XOR; a count of 0 gives 0.
std::uint8_t flacCrc8(const unsigned char* bytes, std::size_t count)
{
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        // Each byte is shifted out bit by bit, XORing the polynomial in whenever the top bit
        // leaves.
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

}  // namespace pal::audiofile_internal
