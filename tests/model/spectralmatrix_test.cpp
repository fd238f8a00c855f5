// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "foundation/base64.h"
#include "foundation/translation.h"
#include "model/spectralmatrix.h"

#include "tests/support/test_util.h"

namespace {

using ruvo::test::errorOf;

// Marks a value with no level; the wrap check in the first test shows it is -32768, the lowest
// short.
constexpr short kEmpty = HSpectralMatrix::kEmptyLevel;

// The translated message the reader gives for any missing or invalid header attribute or
// dimension.
std::string dataError() { return LLL("Missing or incorrect data in saved file.", 10722); }

// Writes the shorts into Hbase64IOStream in order and returns the base64 text, in the form a Bar
// Content attribute holds it.
std::string base64Of(std::initializer_list<short> values)
{
    Hbase64IOStream s;
    for (short v : values)
        s << v;
    return s.encode64();
}

TEST(SpectralMatrix, DimensionsMaximumAndWrappingNormalize)
{
    // The arguments are start note, note count, frame length, frame count and resolution. Each
    // frame gets note count times resolution bins, 85 × 2 = 170, all set to kEmpty.
    HSpectralMatrix m(0, 85, 220.5, 100, 2);
    ASSERT_EQ(m.frames.size(), 100u);
    EXPECT_EQ(m.binsPerFrame, 170);
    for (const HSpectralBar& bar : m.frames) {
        ASSERT_EQ(bar.size(), 170u);
        ASSERT_EQ(bar[0], kEmpty);
        ASSERT_EQ(bar[169], kEmpty);
    }
    // With every value empty, the maximum is kEmpty itself.
    EXPECT_EQ(m.findAbsoluteMaximum(), kEmpty);

    m.frames[10][5] = 1200;
    m.frames[20][7] = -20000;
    // findAbsoluteMaximum returns the largest value and also stores it in maximum.
    EXPECT_EQ(m.findAbsoluteMaximum(), 1200);
    EXPECT_EQ(m.maximum, 1200);
    // normalize subtracts maximum from every value in 16-bit arithmetic, so 1200 becomes 0 and
    // -20000 becomes -21200. Afterwards maximum is 0.
    m.normalize();
    EXPECT_EQ(m.frames[10][5], 0);
    EXPECT_EQ(m.frames[20][7], -21200);
    EXPECT_EQ(m.frames[0][0], 31568);  // -32768 - 1200 wraps
    EXPECT_EQ(m.maximum, 0);

    // A default matrix has no frames; normalize leaves it with no frames and a maximum of 0.
    HSpectralMatrix none;
    none.normalize();
    EXPECT_EQ(none.maximum, 0);
    EXPECT_TRUE(none.frames.empty());
}

TEST(SpectralMatrix, ResizeKeepsExistingFrames)
{
    HSpectralMatrix m(0, 85, 220.5, 100, 2);
    m.frames[99][3] = 42;
    // Growing appends empty frames of the current width and keeps stored values. Shrinking drops
    // trailing frames, and frameCount follows both.
    m.resize(120);
    ASSERT_EQ(m.frames.size(), 120u);
    EXPECT_EQ(m.frameCount, 120);
    EXPECT_EQ(m.frames[99][3], 42);
    EXPECT_EQ(m.frames[119].size(), 170u);
    EXPECT_EQ(m.frames[119][3], kEmpty);
    m.resize(50);
    EXPECT_EQ(m.frames.size(), 50u);
    EXPECT_EQ(m.frameCount, 50);

    // reInit rebuilds from scratch: 4 frames of 3 × 1 bins, with maximum reset to kEmpty.
    m.reInit(12, 3, 100.0, 4, 1);
    EXPECT_EQ(m.frames.size(), 4u);
    EXPECT_EQ(m.frames[0].size(), 3u);
    EXPECT_EQ(m.maximum, kEmpty);
}

TEST(SpectralMatrix, XMLFormIsExact)
{
    // One note at resolution 2 gives two bins per frame; the second frame stays empty.
    HSpectralMatrix m(3, 1, 441.0, 2, 2);
    m.frames[0][0] = 1;
    m.frames[0][1] = 2;
    // Each frame becomes one Bar whose Content is the base64 of its shorts. DefFreq and Midnote
    // are written although the matrix holds no such members here.
    EXPECT_EQ(m.toXMLString(),
              "<hfguess Version=\"2\" StartNote=\"3\" NoteCount=\"1\" BarLength=\"441\" BarCount=\"2\""
              " Resolution=\"2\" DefFreq=\"22050\" Midnote=\"24\"><Bars>"
              "<Bar Content=\"AQACAA==\" /><Bar Content=\"AIAAgA==\" /></Bars></hfguess>");
}

TEST(SpectralMatrix, RoundTripOfARealisticSpectrogram)
{
    // Levels as the spectrogram computation produces them: silence near
    // -5756, peaks up to a few thousand, some empty values.
    HSpectralMatrix m(0, 85, 22050.0 / 3.0 / 10.0, 300, 2);
    // The fixed seed keeps the data reproducible; about one value in 50 is kEmpty.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> level(-7000, 4000);
    for (auto& bar : m.frames)
        for (auto& v : bar)
            v = rng() % 50 == 0 ? kEmpty : static_cast<short>(level(rng));
    // 5000 lies above the random range's top of 4000, so it is the single known maximum that
    // reading must recompute.
    m.frames[17][33] = 5000;

    HSpectralMatrix back;
    back.fromXMLString(m.toXMLString());
    EXPECT_EQ(back.startNote, 0);
    EXPECT_EQ(back.noteCount, 85);
    EXPECT_EQ(back.resolution, 2);
    EXPECT_EQ(back.binsPerFrame, 170);
    EXPECT_EQ(back.frameCount, 300);
    EXPECT_NEAR(back.frameLength, m.frameLength, 1e-9 * m.frameLength);
    EXPECT_EQ(XMLValues::formatDouble(back.frameLength), "735");
    // The XML form shown in XMLFormIsExact carries no maximum, so the reader derives it from the
    // stored values.
    EXPECT_EQ(back.maximum, 5000);
    ASSERT_EQ(back.frames.size(), m.frames.size());
    for (std::size_t f = 0; f < m.frames.size(); ++f)
        ASSERT_EQ(static_cast<const std::vector<short>&>(back.frames[f]),
                  static_cast<const std::vector<short>&>(m.frames[f]))
            << "frame " << f;

    // A fractional frame length keeps ten significant digits.
    HSpectralMatrix odd(0, 1, 220.5 / 7.0, 1, 1);
    back.fromXMLString(odd.toXMLString());
    EXPECT_EQ(XMLValues::formatDouble(back.frameLength), "31.5");
    HSpectralMatrix third(0, 1, 1000.0 / 3.0, 1, 1);
    back.fromXMLString(third.toXMLString());
    // 1000/3 is written with ten significant digits, so it reads back as 333.3333333, not the full
    // double.
    EXPECT_DOUBLE_EQ(back.frameLength, 333.3333333);
}

TEST(SpectralMatrix, ShortMissingAndSurplusBars)
{
    const std::string head =
        "<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"85\" BarLength=\"220.5\" BarCount=\"3\" "
        "Resolution=\"2\">";
    HSpectralMatrix m;
    // The Content holds only three values for 170 bins, the second Bar has no Content, and the
    // third frame has no Bar at all.
    m.fromXMLString(head + "<Bars><Bar Content=\"" + base64Of({-100, 7, -3}) +
                    "\"/><Bar/></Bars></hfguess>");
    ASSERT_EQ(m.frames.size(), 3u);
    const HSpectralBar& first = m.frames[0];
    EXPECT_EQ(first[0], -100);
    EXPECT_EQ(first[1], 7);
    EXPECT_EQ(first[2], -3);
    EXPECT_EQ(first[3], 0);  // the read that found the text exhausted
    EXPECT_EQ(first[4], kEmpty);
    EXPECT_EQ(first[169], kEmpty);
    EXPECT_EQ(m.frames[1][0], kEmpty) << "Bar without Content";
    EXPECT_EQ(m.frames[2][0], kEmpty) << "no Bar for the last frame";
    // Of the values actually read, 7 is the largest, so the maximum is 7.
    EXPECT_EQ(m.maximum, 7);

    // Bars beyond the frame count are ignored; a Content longer than the
    // frame fills it and stops.
    const std::string oneFrame =
        "<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"1\" BarLength=\"1\" BarCount=\"1\" "
        "Resolution=\"2\">";
    // A one-note matrix at resolution 2 has two bins: 5 and 6 fill them and 7 is dropped. The
    // second Bar finds no frame left to fill.
    m.fromXMLString(oneFrame + "<Bars><Bar Content=\"" + base64Of({5, 6, 7}) + "\"/><Bar Content=\"" +
                    base64Of({9, 9}) + "\"/></Bars></hfguess>");
    ASSERT_EQ(m.frames.size(), 1u);
    EXPECT_EQ(m.frames[0][0], 5);
    EXPECT_EQ(m.frames[0][1], 6);
    EXPECT_EQ(m.maximum, 6);
}

TEST(SpectralMatrix, DamagedElementsAreReported)
{
    HSpectralMatrix m(1, 2, 3.0, 4, 1);
    // A root with another name is neither read nor refused: nothing is thrown, and the matrix
    // keeps its old start note and frames.
    m.fromXMLString("<hfguessX Version=\"2\" />");
    EXPECT_EQ(m.startNote, 1) << "another element name leaves the matrix alone";
    EXPECT_EQ(m.frames.size(), 4u);

    const char* required[] = {"Version", "StartNote", "NoteCount", "BarLength", "BarCount", "Resolution"};
    for (const char* missing : required) {
        // An empty bad value leaves the attribute out, and "x" sets it to text that is not a
        // number. Each of the six attributes is tried both ways while the others are set to "2".
        for (const char* bad : {"", "x"}) {
            TiXmlElement e("hfguess");
            for (const char* name : required)
                if (std::string(name) != missing)
                    e.SetAttribute(name, "2");
                else if (*bad)
                    e.SetAttribute(name, bad);
            e.InsertEndChild(TiXmlElement("Bars"));
            HSpectralMatrix target;
            EXPECT_EQ(errorOf([&] { target.fromXMLNode(e); }), dataError()) << missing << "=" << bad;
        }
    }

    // Counts that would ask for negative or enormous frames are damaged
    // data too, not an allocation.
    for (const char* dims : {"NoteCount=\"-1\" BarCount=\"2\" Resolution=\"2\"",
                             "NoteCount=\"85\" BarCount=\"-5\" Resolution=\"2\"",
                             "NoteCount=\"85\" BarCount=\"2\" Resolution=\"-2\"",
                             "NoteCount=\"85\" BarCount=\"2000000000\" Resolution=\"2\"",
                             "NoteCount=\"2000000000\" BarCount=\"1\" Resolution=\"2000000000\""}) {
        HSpectralMatrix target;
        // Negative counts fail, as do products too large to hold: 170 bins times 2000000000
        // frames, or 2000000000 × 2000000000 bins per frame.
        const std::string xml = std::string("<hfguess Version=\"2\" StartNote=\"0\" BarLength=\"1\" ") +
                                dims + "><Bars/></hfguess>";
        EXPECT_EQ(errorOf([&] { target.fromXMLString(xml); }), dataError()) << dims;
    }

    HSpectralMatrix target;
    // A header without a Bars element fails with its own message, raised after the attributes have
    // been stored.
    EXPECT_EQ(errorOf([&] {
                  target.fromXMLString("<hfguess Version=\"2\" StartNote=\"0\" NoteCount=\"1\" "
                                       "BarLength=\"1\" BarCount=\"1\" Resolution=\"1\" />");
              }),
              "Bar data not found.");
    EXPECT_EQ(target.noteCount, 1) << "attributes read before the error stay";
}

}  // namespace
