// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/base64.h"

namespace {

// Decodes the text into a fresh stream and returns its whole buffer, so a test can check the bytes
// without reading them back as values.
std::vector<uint8_t> decodedBytes(const std::string& text)
{
    Hbase64IOStream s;
    s.decode64(&text);
    return s.bytes();
}

TEST(Base64Stream, ValuesAreLittleEndianAndEncodeOnce)
{
    Hbase64IOStream s;
    // Each short goes out as two bytes, low byte first: -2 is 0xFFFE, so it is stored as FE FF.
    s << short(1) << short(2) << short(-2);
    EXPECT_EQ(s.bytes(), (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x00, 0xFE, 0xFF}));

    Hbase64IOStream two;
    two << short(1) << short(2);
    // The four bytes 01 00 02 00 make one full group of three and one group with a single byte, so
    // the text ends with two '=' pads.
    EXPECT_EQ(two.encode64(), "AQACAA==");
    EXPECT_TRUE(two.eof());
    // encode64 takes the bytes from the read position onward; the second call finds none left and
    // returns an empty text.
    EXPECT_EQ(two.encode64(), "");  // consumed

    Hbase64IOStream empty;
    EXPECT_EQ(empty.encode64(), "");
}

TEST(Base64Stream, ReadingPastTheEndGivesZeroAndSetsEnd)
{
    const std::string text = "AQACAA==";
    Hbase64IOStream s;
    s.decode64(&text);
    short a = 99, b = 99, c = 99;
    s >> a >> b;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(s.eof());
    // The text holds only four bytes, enough for two shorts, so this third read finds nothing,
    // stores 0 and sets the end flag.
    s >> c;
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(s.eof());

    // An odd byte count: the last value has a high byte of 0.
    Hbase64IOStream odd;
    const std::string threeBytes = "AQID";  // 01 02 03
    odd.decode64(&threeBytes);
    short v1 = 0, v2 = 0;
    odd >> v1;
    EXPECT_FALSE(odd.eof());
    odd >> v2;
    // Bytes 01 02 read little-endian give 0x0201; v2 gets 03 as its low byte and 0 as the missing
    // high byte.
    EXPECT_EQ(v1, 0x0201);
    EXPECT_EQ(v2, 0x0003);
    EXPECT_TRUE(odd.eof());

    // Appending clears the end flag; the read position stays.
    s.decode64(&threeBytes);
    EXPECT_FALSE(s.eof());
    short next = 0;
    s >> next;
    // The read position stayed at 4, past the two shorts, which is where the appended bytes 01 02
    // 03 begin, so the next short is 0x0201.
    EXPECT_EQ(next, 0x0201);
}

TEST(Base64Stream, DecodingSkipsForeignCharactersAndPadding)
{
    const std::vector<uint8_t> expected{0x01, 0x00, 0x02, 0x00};
    // These texts differ only in padding and in spaces, line breaks or other foreign characters,
    // and each decodes to the same four bytes.
    for (const std::string text : {"AQACAA==", "AQACAA", "AQ\nAC AA\r\n==", "\tA*Q!A\nCAA=", "AQACAA="}) {
        EXPECT_EQ(decodedBytes(text), expected) << text;
    }
    // Groups of 2 and 3 values give 1 and 2 bytes; a single value gives none.
    EXPECT_EQ(decodedBytes("/w=="), (std::vector<uint8_t>{0xFF}));
    EXPECT_EQ(decodedBytes("//8="), (std::vector<uint8_t>{0xFF, 0xFF}));
    // The four A's form one full group of three zero bytes; the lone B is a single value and adds
    // nothing.
    EXPECT_EQ(decodedBytes("AAAAB"), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_TRUE(decodedBytes("").empty());
    EXPECT_TRUE(decodedBytes("====").empty());
}

TEST(Base64Stream, RoundTripAndStandardTextForEveryLength)
{
    // RFC 4648 test vectors through the byte-level routines.
    const std::pair<std::string, std::string> vectors[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        Hbase64IOStream in;
        for (char c : plain)
            in.putByte(static_cast<unsigned char>(c));
        EXPECT_EQ(in.encode64(), encoded);
        const auto bytes = decodedBytes(encoded);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
    }

    // A fixed seed gives the same values on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<short> values(1000);
    Hbase64IOStream out;
    for (auto& v : values) {
        v = static_cast<short>(dist(rng));
        out << v;
    }
    const std::string text = out.encode64();
    // 1000 shorts are 2000 bytes, or 667 groups of three with the last one short, giving 2668
    // characters with one '=' pad.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    Hbase64IOStream back;
    back.decode64(&text);
    for (short expected : values) {
        short v = 0;
        back >> v;
        ASSERT_EQ(v, expected);
    }
    // The reads took exactly the 2000 bytes and none went past the end, so the end flag stays
    // clear.
    EXPECT_FALSE(back.eof());
}

TEST(Base64Stream, EncodeStartsAtTheReadPosition)
{
    Hbase64IOStream s;
    s << short(0x1111) << short(1) << short(2);
    short skipped = 0;
    s >> skipped;
    // Reading one short moved the position past 0x1111, so only 1 and 2 are encoded, giving the
    // same text as the two-value stream.
    EXPECT_EQ(s.encode64(), "AQACAA==");
}

}  // namespace
