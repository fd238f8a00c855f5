// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/harnesses.h"

#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/binarystream.h"

namespace ruvo::fuzz {

int binaryRecords(const std::uint8_t* data, std::size_t size)
{
    // Records: a signature and version, then a run of strings, byte vectors
    // and blocks, as the bytes give them.
    {
        Stream::TMemoryStreamIn in;
        in.bytes().assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
        try {
            // Only input whose first byte is 'R' is first checked for the signature; any other
            // starts its records at byte zero.
            if (size > 0 && data[0] == 'R')
                in.checkSignatureAndGetVersion("RUVO");
            // Sixty-four reads take turns as string, byte vector and block by i % 3; an
            // ioexception from any of them ends the run.
            for (int i = 0; i < 64; ++i) {
                const std::uint64_t before = in.position();
                switch (i % 3) {
                case 0: {
                    std::string s;
                    in >> s;
                    // A string's record is 8 bytes besides its characters, so a 5-character string
                    // must move the position by exactly 13.
                    require(in.position() - before == 8 + s.size(), "a string read more or less than its record");
                    break;
                }
                case 1: {
                    std::vector<char> v;
                    in >> v;
                    require(in.position() - before == 8 + v.size(), "a vector read more or less than its record");
                    break;
                }
                default: {
                    // A block has no size rule here; only the bound below checks it.
                    Stream::TMemoryOut block;
                    in >> block;
                    break;
                }
                }
                require(in.position() <= size, "read beyond the input");
            }
        } catch (const Stream::ioexception&) {
        }
    }

    // Base64: the decoded bytes encode into text that decodes to them again.
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        Hbase64IOStream decoded;
        decoded.decode64(&text);
        const std::vector<std::uint8_t> bytes = decoded.bytes();
        Hbase64IOStream source;
        // Each decoded byte goes into a fresh stream, so the encoding starts from the bytes alone.
        for (std::uint8_t b : bytes)
            source.putByte(b);
        const std::string encoded = source.encode64();
        Hbase64IOStream back;
        back.decode64(&encoded);
        require(back.bytes() == bytes, "base64 does not give back what it encoded");
        short value = 0;
        // Reading shorts stops at eof or after bytes.size() + 1 tries, so the loop ends even if
        // eof never comes.
        for (std::size_t i = 0; i <= bytes.size() && !decoded.eof(); ++i)
            decoded >> value;
    }
    return 0;
}

}  // namespace ruvo::fuzz
