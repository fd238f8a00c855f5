// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over an Ogg stream's pages (FLAC in Ogg, as `flac --ogg` makes
// it): whole when every page is there; where pages are cut out, damaged or
// joined by bytes that are no page, a gap with their bytes and the page
// numbers skipped; the checksum as the page's own.
#include "platform/audiostart.h"
#include "platform/oggpages.h"
#include "tests/platform/audio_fixture.h"
#include "tests/platform/reference_decoders.h"
#include "tests/support/synth.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace ai = pal::audiofile_internal;

ai::OggStreamPages walked(const std::string& path, const std::string& bytes)
{
    ruvo::test::writeFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ai::OggStreamPages pages = ai::walkOggStream(fd, 0, static_cast<std::int64_t>(bytes.size()));
    ::close(fd);
    return pages;
}

}  // namespace

TEST(OggPages, AGapHoldsThePagesMissingAndTheirBytes)
{
    const std::string dir = ruvo::test::scratchDir("oggpages");
    ruvo::test::synth::writeWav16(dir + "tone.wav", ruvo::test::synth::noisyToneStereo(44100, 10 * 44100), 44100, 2);
    const std::string intact = ruvo::test::encodeFlac(dir + "tone.wav", dir + "tone.oga", "--ogg");
    const std::vector<std::string> pages = ruvo::test::oggPages(intact);
    ASSERT_GT(pages.size(), 20u);
    for (const std::string& page : pages) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(page.data());
        EXPECT_EQ(ai::oggPageCrc(bytes, page.size()), ai::oggCrc(bytes, page.size()));
    }

    const ai::OggStreamPages whole = walked(dir + "intact.oga", intact);
    EXPECT_TRUE(whole.whole);
    EXPECT_TRUE(whole.gaps.empty());
    EXPECT_EQ(whole.lastGranule, 10 * 44100);
    EXPECT_GT(whole.fullest, 4096.0) << "pages of several frames";
    EXPECT_EQ(whole.end, static_cast<std::int64_t>(intact.size()));
    EXPECT_EQ(whole.pages, static_cast<std::int64_t>(pages.size()));

    // Where the middle page starts, and the page after it.
    const std::size_t middle = pages.size() / 2;
    std::size_t at = 0;
    for (std::size_t i = 0; i < middle; ++i)
        at += pages[i].size();
    const std::size_t next = at + pages[middle].size();
    struct Case
    {
        const char* name;
        std::string bytes;
        std::int64_t from, to, pages;  // the one gap
    };
    const Case cases[] = {
        {"page-cut-out", intact.substr(0, at) + intact.substr(next), std::int64_t(at), std::int64_t(at), 1},
        {"page-zeroed", ruvo::test::damagedBytes(intact, at + 100, 200), std::int64_t(at), std::int64_t(next), 1},
        {"junk-between", intact.substr(0, at) + std::string(300, 'x') + intact.substr(at), std::int64_t(at),
         std::int64_t(at) + 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ai::OggStreamPages walk = walked(dir + c.name + ".oga", c.bytes);
        EXPECT_FALSE(walk.whole);
        ASSERT_EQ(walk.gaps.size(), 1u);
        EXPECT_EQ(walk.gaps[0].from, c.from);
        EXPECT_EQ(walk.gaps[0].to, c.to);
        EXPECT_EQ(walk.gaps[0].pages, c.pages);
    }
    const ai::OggStreamPages cut = walked(dir + "cut.oga", intact.substr(0, next));
    EXPECT_FALSE(cut.whole) << "a stream without its last page";
    EXPECT_TRUE(cut.gaps.empty());
}
