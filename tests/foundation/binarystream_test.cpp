// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/binarystream.h"
#include "tests/support/test_util.h"

namespace {

using Bytes = std::vector<char>;

// Each int is narrowed to char, so values above 127 such as 0xFE become the negative chars the
// stream stores for them.
Bytes bytesOf(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<char>(v));
    return b;
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Raw is false, so a record stream puts an 8-byte little-endian length before the text, as the
// expected layout shows.
void writeString(Stream::TBinaryOut& out, const std::string& s) { out.write(s.data(), s.size(), false); }

template <typename T>
void writeRaw(Stream::TBinaryOut& out, T value)
{
    // Raw is true: the value's bytes go out as they lie in memory, with no length prefix.
    out.write(reinterpret_cast<const char*>(&value), sizeof value, true);
}

template <typename T>
T readRaw(Stream::TBinaryIn& in)
{
    T value{};
    // Reads exactly sizeof value bytes; a short input throws instead of returning.
    in.read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

TEST(BinaryStream, RecordLayoutIsExact)
{
    Stream::TMemoryStreamOut out;
    out.write("Options", 8, true);  // signature with its NUL
    // The int32 10 right after the signature's NUL is what checkSignatureAndGetVersion later
    // returns as the version.
    writeRaw<int32_t>(out, 10);
    writeRaw<bool>(out, true);
    writeRaw<int64_t>(out, -2);
    writeRaw<double>(out, 1.5);
    writeString(out, "abc");
    writeString(out, "");

    // -2 as int64 is FE and seven FF; 1.5 is 0x3FF8000000000000 stored low byte first; "abc" has
    // length 3 in 8 bytes; the empty string is only its zero length.
    const Bytes expected = concat({
        textBytes("Options"), bytesOf({0x00}),
        bytesOf({0x0A, 0x00, 0x00, 0x00}),
        bytesOf({0x01}),
        bytesOf({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        bytesOf({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}),
        bytesOf({0x03, 0, 0, 0, 0, 0, 0, 0, 0x61, 0x62, 0x63}),
        bytesOf({0, 0, 0, 0, 0, 0, 0, 0}),
    });
    EXPECT_EQ(out.bytes(), expected);

    // And read back field by field.
    Stream::TMemoryStreamIn in;
    in.bytes() = out.bytes();
    EXPECT_EQ(in.checkSignatureAndGetVersion("Options"), 10);
    EXPECT_EQ(readRaw<bool>(in), true);
    EXPECT_EQ(readRaw<int64_t>(in), -2);
    EXPECT_EQ(readRaw<double>(in), 1.5);
    std::string s = "old", empty = "old";
    in >> s >> empty;
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(empty, "");
    // Every byte has been consumed, so the single further byte requested below has nothing to read
    // and throws.
    EXPECT_EQ(in.position(), expected.size());
    EXPECT_THROW(readRaw<char>(in), Stream::ioexception);
}

TEST(BinaryStream, NestedBlocksCarryALengthOnlyInRecordStreams)
{
    Stream::TMemoryOut block;
    block.write("\x01\x02", 2, false);  // never a prefix, whatever raw says
    block.write("\x03", 1, true);
    EXPECT_EQ(block.bytes(), bytesOf({1, 2, 3}));

    Stream::TMemoryStreamOut record;
    // A record stream writes the block's size, 3, as an 8-byte length and then its bytes.
    record << block;
    EXPECT_EQ(record.bytes(), bytesOf({3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}));

    Stream::TMemoryOut file;
    file.write("MThd", 4, true);
    // A plain memory output writes the block as it is, with no length, after the four signature
    // bytes.
    file << block;
    EXPECT_EQ(file.bytes(), concat({textBytes("MThd"), bytesOf({1, 2, 3})}));

    Stream::TMemoryStreamIn in;
    in.bytes() = record.bytes();
    Stream::TMemoryOut back;
    back.write("zz", 2, true);
    in >> back;
    // The "zz" already in back is replaced, not kept: reading sets the block to the counted bytes.
    EXPECT_EQ(back.bytes(), bytesOf({1, 2, 3}));

    Stream::TMemoryStreamIn vin;
    vin.bytes() = record.bytes();
    Bytes v(5, 'x');
    vin >> v;
    // The five 'x' are replaced by the three counted bytes, so the vector shrinks to the stated
    // length.
    EXPECT_EQ(v, bytesOf({1, 2, 3}));
}

TEST(BinaryStream, SignatureMismatchesAreMalformedRecords)
{
    struct Case {
        const char* name;
        Bytes data;
        bool ok;
    };
    // "no NUL where it belongs" has 'X' in place of the NUL; "shorter signature" ends early at its
    // own NUL; "no version" holds two of the four version bytes.
    const Case cases[] = {
        {"exact", concat({textBytes("Options"), bytesOf({0, 0x0A, 0, 0, 0})}), true},
        {"no NUL where it belongs", concat({textBytes("OptionsX"), bytesOf({0, 0x0A, 0, 0, 0})}), false},
        {"shorter signature", concat({textBytes("Opt"), bytesOf({0}), textBytes("ionsAB"), bytesOf({0})}), false},
        {"other signature", concat({textBytes("Optiona"), bytesOf({0, 0x0A, 0, 0, 0})}), false},
        {"no version", concat({textBytes("Options"), bytesOf({0, 0x0A})}), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        Stream::TMemoryStreamIn in;
        in.bytes() = c.data;
        if (c.ok)
            EXPECT_EQ(in.checkSignatureAndGetVersion("Options"), 10) << c.name;
        else
            EXPECT_THROW(in.checkSignatureAndGetVersion("Options"), Stream::ioexception) << c.name;
    }

    // A negative version is returned as it stands; callers judge it.
    Stream::TMemoryStreamIn in;
    in.bytes() = concat({textBytes("RT"), bytesOf({0, 0xFF, 0xFF, 0xFF, 0xFF})});
    // The four bytes FF FF FF FF read as an int32 are -1.
    EXPECT_EQ(in.checkSignatureAndGetVersion("RT"), -1);
}

TEST(BinaryStream, ShortReadsThrowAndKeepThePosition)
{
    Stream::TMemoryStreamIn in;
    in.bytes() = bytesOf({1, 2, 3, 4, 5});
    char buf[4] = {};
    in.read(buf, 4);
    EXPECT_EQ(in.position(), 4u);
    char two[2] = {9, 9};
    // Only one byte is left, so asking for two throws before anything is copied or the position
    // moves.
    EXPECT_THROW(in.read(two, 2), Stream::ioexception);
    EXPECT_EQ(in.position(), 4u);
    EXPECT_EQ(two[0], 9) << "nothing read";
}

TEST(BinaryStream, DamagedLengthsAreRefusedBeforeAllocating)
{
    // Lengths from a damaged settings entry: larger than the record, up to
    // the largest 64-bit value. Each must be a malformed record, not an
    // attempt to allocate that much.
    const uint64_t lengths[] = {4, 1000, 1ull << 40, UINT64_MAX};
    // Even 4 is more than the three bytes that follow the length; the largest is the biggest value
    // the 8-byte length can hold.
    for (uint64_t n : lengths) {
        Bytes data;
        for (int i = 0; i < 8; ++i)
            data.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        data.insert(data.end(), {'a', 'b', 'c'});

        Stream::TMemoryStreamIn a, b, c;
        a.bytes() = b.bytes() = c.bytes() = data;
        std::string s = "kept";
        Bytes v{'k'};
        Stream::TMemoryOut block;
        EXPECT_THROW(a >> s, Stream::ioexception) << n;
        EXPECT_THROW(b >> v, Stream::ioexception) << n;
        EXPECT_THROW(c >> block, Stream::ioexception) << n;
        // The failed reads leave their targets holding what they held before.
        EXPECT_EQ(s, "kept");
        EXPECT_EQ(v, Bytes{'k'});
    }

    // A length prefix cut short.
    Stream::TMemoryStreamIn cut;
    // Only three of the eight length bytes are present.
    cut.bytes() = bytesOf({3, 0, 0});
    std::string s;
    EXPECT_THROW(cut >> s, Stream::ioexception);
}

// An input that does not know its size: counted data must still fail at
// the input's real end without first growing to the stated length.
class TrickleIn : public Stream::TBinaryIn
{
public:
    explicit TrickleIn(Bytes data) : mData(std::move(data)) {}
    void read(char* data, unsigned long size) override
    {
        // The largest single request is kept so the test can see that counted data is fetched in
        // bounded pieces.
        largestRead = std::max<unsigned long>(largestRead, size);
        // Compared against the bytes left rather than mPos + size, so a huge size cannot wrap
        // around.
        if (size > mData.size() - mPos)
            throw Stream::ioexception();
        std::copy_n(mData.data() + mPos, size, data);
        mPos += size;
    }
    unsigned long largestRead = 0;

private:
    Bytes mData;
    std::size_t mPos = 0;
};

TEST(BinaryStream, UnknownSizeInputsReadCountedDataInPieces)
{
    // 0x40 in the eighth, highest, byte makes the stated length 2^62.
    Bytes data = bytesOf({0, 0, 0, 0, 0, 0, 0, 0x40});  // 2^62 bytes claimed
    data.insert(data.end(), 100, 'x');
    TrickleIn in(data);
    std::string s;
    EXPECT_THROW(in >> s, Stream::ioexception);
    // No single read asked for more than 1 MiB, so the reader never tried to take the stated
    // length at once.
    EXPECT_LE(in.largestRead, 1u << 20);

    Bytes good = bytesOf({3, 0, 0, 0, 0, 0, 0, 0, 'x', 'y', 'z'});
    TrickleIn ok(good);
    ok >> s;
    EXPECT_EQ(s, "xyz");
}

TEST(BinaryStream, BufferFiles)
{
    const std::string dir = ruvo::test::scratchDir("binary-files");
    Stream::TMemoryStreamOut out;
    writeString(out, std::string("a\0b", 3));
    // The string holds a NUL in the middle; the file must contain all bytes, its length prefix
    // included.
    ASSERT_TRUE(out.saveToFile(dir + "data.bin"));
    EXPECT_EQ(ruvo::test::readFile(dir + "data.bin"), out.bytes());

    // Saving truncates what was there.
    Stream::TMemoryOut small;
    small.write("Z", 1, true);
    ASSERT_TRUE(small.saveToFile(dir + "data.bin"));
    EXPECT_EQ(ruvo::test::readFile(dir + "data.bin"), Bytes{'Z'});

    Stream::TMemoryStreamIn in;
    in.bytes() = bytesOf({7, 7});
    // A missing file makes readFromFile return false and keeps the buffer as it was.
    EXPECT_FALSE(in.readFromFile(dir + "missing.bin"));
    EXPECT_EQ(in.bytes(), bytesOf({7, 7})) << "untouched";
    ASSERT_TRUE(in.readFromFile(dir + "data.bin"));
    EXPECT_EQ(in.bytes(), Bytes{'Z'});

    ruvo::test::writeFile(dir + "empty.bin", "");
    // An empty file reads successfully and empties the buffer.
    EXPECT_TRUE(in.readFromFile(dir + "empty.bin"));
    EXPECT_TRUE(in.bytes().empty());

    // The folder does not exist, so the save fails and returns false.
    EXPECT_FALSE(out.saveToFile(dir + "no-such-folder/data.bin"));
}

}  // namespace
