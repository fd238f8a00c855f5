// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over an Ogg stream's pages (FLAC in Ogg, as `flac --ogg` makes
// it): whole when every page is there; where pages are cut out or damaged,
// a gap with their bytes, the page numbers skipped and the frames before
// it; bytes that are no page between pages that follow each other make the
// stream not whole, and lose no page; the fullest page as the granule
// positions say it, but where one claims more than its frames could hold;
// the checksum as the page's own.
#include "platform/audiostart.h"
#include "platform/oggpages.h"
#include "tests/platform/audio_fixture.h"
#include "tests/platform/ogg_damage.h"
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
    // The frames of 4096 the pages before the middle one completed.
    const std::int64_t framesBefore = ruvo::test::oggGranule(pages[middle - 1]) / 4096;
    // The page before the middle one claiming 3e18 frames.
    std::string claiming;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string page = pages[i];
        if (i + 1 == middle) {
            for (std::size_t b = 0; b < 8; ++b)
                page[6 + b] = static_cast<char>((3000000000000000000u >> (8 * b)) & 0xFF);
            page = ruvo::test::sealedOggPage(page);
        }
        claiming += page;
    }
    struct Case
    {
        const char* name;
        std::string bytes;
        bool whole;
        std::size_t gaps;
        std::int64_t from, to, pages;  // the one gap
    };
    const Case cases[] = {
        {"page-cut-out", intact.substr(0, at) + intact.substr(next), false, 1, std::int64_t(at), std::int64_t(at), 1},
        {"page-zeroed", ruvo::test::damagedBytes(intact, at + 100, 200), false, 1, std::int64_t(at),
         std::int64_t(next), 1},
        {"junk-between", intact.substr(0, at) + std::string(300, 'x') + intact.substr(at), false, 0, 0, 0, 0},
        {"claiming", claiming, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ai::OggStreamPages walk = walked(dir + c.name + ".oga", c.bytes);
        EXPECT_EQ(walk.whole, c.whole);
        EXPECT_EQ(walk.fullest, whole.fullest) << "no page claims more than its frames could hold";
        ASSERT_EQ(walk.gaps.size(), c.gaps);
        if (c.gaps == 0)
            continue;
        EXPECT_EQ(walk.gaps[0].from, c.from);
        EXPECT_EQ(walk.gaps[0].to, c.to);
        EXPECT_EQ(walk.gaps[0].pages, c.pages);
        EXPECT_EQ(walk.gaps[0].frames, framesBefore);
    }
    const ai::OggStreamPages cut = walked(dir + "cut.oga", intact.substr(0, next));
    EXPECT_FALSE(cut.whole) << "a stream without its last page";
    EXPECT_TRUE(cut.gaps.empty());
}
