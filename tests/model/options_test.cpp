// SPDX-License-Identifier: GPL-3.0-or-later
// The options record: defaults, the stored form against golden bytes, round
// trip, refused versions, the stave kind's derived byte and short records.
#include "model/options.h"

#include "foundation/binarystream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

std::string bytesOf(const Data::TOptions& o)
{
    Stream::TMemoryStreamOut out;
    o.writeTo(out);
    return std::string(out.data(), out.size());
}

void readInto(Data::TOptions& o, const std::string& bytes)
{
    Stream::TMemoryStreamIn in;
    in.bytes().assign(bytes.begin(), bytes.end());
    o.readFrom(in);
}

std::string le32(std::uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

std::string str(const std::string& s)
{
    std::string r = le32(static_cast<std::uint32_t>(s.size())) + le32(0);
    return r + s;
}

// The default record with untranslated device names, item by item.
std::string goldenDefault()
{
    std::string g("Options\0", 8);
    g += le32(10);
    g += std::string("\x01\x00\x01\x01\x01\x01\x01\x01\x00\x01", 10);
    g += str("MIDI Mapper") + str("") + str("Wave Mapper") + str("Wave Mapper");
    g += std::string("\x00\x01\x01", 3) + le32(50);
    g += std::string("\x01\x01", 2);
    g += str("");  // temporary folder
    g += std::string("\x01\x01\x01", 3);
    g += le32(0) + le32(0);
    g += std::string("\x01\x00\x00\x01\x01\x00\x00\x00", 8) + le32(50);
    g += std::string("\x01\x01\x01\x00\x01\x01", 6) + le32(30);
    g += std::string("\x00\x01\x01\x01\x01\x01\x01\x00", 8);
    g += std::string("\x01", 1) + le32(0);
    g += std::string("\x01\x01\x01\x01", 4) + std::string("\x01\x01\x00", 3) + le32(4);
    return g;
}

Data::TOptions changed()
{
    Data::TOptions o;
    o.autoSaveInterface = false;
    o.autoSaveRecognitionSettings = true;
    o.largeIcons = true;
    o.reserved2 = 7;
    o.startUpWithWizard = false;
    o.reserved3 = 9;
    o.midiOutputDevice = "Virtual MIDI Out 2";
    o.midiInputDevice = "in";
    o.audioOutputDevice = "Virtual Output";
    o.audioInputDevice = "Virtual Input \xC3\xA4";
    o.neverSendProgramChange = true;
    o.slowAudioSpeed = 25;
    o.useHForSi = false;
    o.waveLatency = 40;
    o.midiLatency = 500;
    o.tempFolder = "/tmp/x y";
    o.noteEditor.flags1to8[2] = 5;
    o.noteEditor.value1 = 123456;
    o.noteEditor.value2 = -1;
    o.noteEditor.flags15to22[7] = 1;
    o.noteEditor.stave.kind = 2;
    o.noteEditor.stave.flag7 = 1;
    o.noteEditor.stave.value = 99;
    return o;
}

}  // namespace

TEST(OptionsRecord, DefaultRecordMatchesGoldenBytes)
{
    const std::string bytes = bytesOf(Data::TOptions());
    EXPECT_EQ(bytes.size(), 161u);
    EXPECT_EQ(bytes, goldenDefault());
    // Flag 22 (the last note-editor flag) is 0 in a fresh record.
    EXPECT_EQ(Data::TOptions().noteEditor.flags15to22[7], 0);
}

TEST(OptionsRecord, RoundTripKeepsEveryMember)
{
    const Data::TOptions o = changed();
    Data::TOptions back;
    readInto(back, bytesOf(o));
    EXPECT_EQ(bytesOf(back), bytesOf(o));
    EXPECT_EQ(back.audioInputDevice, o.audioInputDevice);
    EXPECT_EQ(back.tempFolder, "/tmp/x y");
    EXPECT_EQ(back.midiLatency, 500);
    EXPECT_EQ(back.slowAudioSpeed, 25);
    EXPECT_EQ(back.noteEditor.stave.kind, 2);
    EXPECT_FALSE(back.autoSaveInterface);
    EXPECT_EQ(back.reserved3, 9);
}

TEST(OptionsRecord, NewerVersionsAreRefusedBeforeAnyChange)
{
    for (std::uint32_t version : {11u, 0xFFFFFFFFu}) {
        std::string bytes = bytesOf(changed());
        bytes.replace(8, 4, le32(version));
        Data::TOptions o;
        const std::string before = bytesOf(o);
        try {
            readInto(o, bytes);
            FAIL() << version;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown data format version");
        }
        EXPECT_EQ(bytesOf(o), before) << version;
    }
    // An older version number with the same layout reads completely.
    std::string old = bytesOf(changed());
    old.replace(8, 4, le32(3));
    Data::TOptions o;
    readInto(o, old);
    EXPECT_EQ(o.midiOutputDevice, "Virtual MIDI Out 2");
    EXPECT_EQ(o.noteEditor.stave.value, 99);
}

TEST(OptionsRecord, StaveKindThreeStoresZeroInItsDerivedByte)
{
    Data::TOptions o;
    o.noteEditor.stave.kind = 3;
    const std::string bytes = bytesOf(o);
    ASSERT_EQ(bytes.size(), 161u);
    EXPECT_EQ(bytes[161 - 16], 0);  // item 16, before kind (4), flags (7) and value (4)
    EXPECT_EQ(bytes.substr(161 - 15, 4), le32(3));
    Data::TOptions back;
    readInto(back, bytes);
    EXPECT_EQ(back.noteEditor.stave.kind, 3);
}

TEST(OptionsRecord, ShortOrForeignRecordsThrowIoexception)
{
    const std::string full = bytesOf(changed());
    for (std::size_t cut : {std::size_t(5), std::size_t(30), full.size() - 1}) {
        Data::TOptions o;
        EXPECT_THROW(readInto(o, full.substr(0, cut)), Stream::ioexception) << cut;
        // The stave kind is stored only after the last item was read.
        EXPECT_EQ(o.noteEditor.stave.kind, 0) << cut;
    }
    std::string foreign = full;
    foreign[0] = 'X';
    Data::TOptions o;
    EXPECT_THROW(readInto(o, foreign), Stream::ioexception);
    // A string length beyond the record is refused before allocation.
    std::string huge = full;
    huge.replace(22, 8, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8));
    EXPECT_THROW(readInto(o, huge), Stream::ioexception);
}

// A stored value outside its range (a slow-down of 0 % would divide by
// zero at the next slow Play, 1 % make a copy a hundred times as long)
// takes its default; the rest of the record stays as stored.
TEST(OptionsRecord, OutOfRangeValuesTakeTheirDefaults)
{
    struct Case
    {
        std::int32_t slow, waveLatency, midiLatency;
        std::int32_t expectSlow, expectWave, expectMidi;
    };
    const Case cases[] = {
        {0, -1, 501, 50, 0, 0},
        {1, INT32_MIN, INT32_MAX, 50, 0, 0},
        {24, 0, 500, 50, 0, 500},
        {101, 250, -120, 50, 250, 0},
        {-3, 1, 499, 50, 1, 499},
        {100, 500, 0, 100, 500, 0},
        {25, 40, 7, 25, 40, 7},
    };
    for (const Case& c : cases) {
        Data::TOptions stored = changed();
        stored.slowAudioSpeed = c.slow;
        stored.waveLatency = c.waveLatency;
        stored.midiLatency = c.midiLatency;
        Data::TOptions back;
        readInto(back, bytesOf(stored));
        EXPECT_EQ(back.slowAudioSpeed, c.expectSlow) << c.slow;
        EXPECT_EQ(back.waveLatency, c.expectWave) << c.waveLatency;
        EXPECT_EQ(back.midiLatency, c.expectMidi) << c.midiLatency;
        // Everything else as stored.
        Data::TOptions expected = stored;
        expected.slowAudioSpeed = c.expectSlow;
        expected.waveLatency = c.expectWave;
        expected.midiLatency = c.expectMidi;
        EXPECT_EQ(bytesOf(back), bytesOf(expected));
    }
}
