// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/audionote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Why = pal::AudioPassedOver::Why;
using Kind = TAudioNote::Kind;

constexpr double kRate = 22050;
constexpr std::int64_t kSecond = 22050;

const std::string kHeader =
    "The audio file is damaged, or parts of it cannot be read. Each place is given with its time in the audio:\n";

pal::AudioDamage stretch(double at, double silence, double lost, bool ends = false)
{
    return pal::AudioDamage{static_cast<std::int64_t>(at * kSecond), static_cast<std::int64_t>(silence * kSecond),
                            lost < 0 ? -1 : static_cast<std::int64_t>(lost * kSecond), ends};
}

}  // namespace

// What one box says of a file: nothing of one read whole; where the audio
// ends, or what was passed over, in the words those had before damage
// inside a file was said; otherwise every place once, by its time, with
// what it took ("about" where the reader does not know how much audio the
// stretch held), the end once however it was found, nothing of a stretch
// beyond the end.
TEST(AudioNote, SaysEachPlaceOnceWithWhatItTook)
{
    const pal::AudioPassedOver opus{2 * kSecond, Why::OtherCodec, "Opus", 0};
    struct Case
    {
        const char* name;
        std::int64_t readableEnd;
        std::vector<pal::AudioPassedOver> parts;
        std::vector<pal::AudioDamage> damage;
        Kind kind;
        std::string title, text;
    };
    const std::string endsAt2 =
        "The audio file cannot be read beyond 2.00 s: it is damaged there. The audio ends at that point.";
    const Case cases[] = {
        {"whole", -1, {}, {}, Kind::Nothing, "", ""},
        {"ends early", 2 * kSecond, {}, {}, Kind::EndsEarly, "Damaged audio file", endsAt2},
        {"a stretch after which nothing follows", -1, {}, {stretch(2, 0, 30, true)}, Kind::EndsEarly,
         "Damaged audio file", endsAt2},
        {"the same end from both", 2 * kSecond, {}, {stretch(2, 0, -1, true)}, Kind::EndsEarly, "Damaged audio file",
         endsAt2},
        {"passed over", -1, {opus}, {}, Kind::PassedOver, "Audio passed over",
         "Parts of the audio file cannot be read. They are passed over, and the audio after each one follows on at "
         "the time given:\nat 2.00 s: Opus audio, which is not read inside Ogg Vorbis audio"},
        {"silence", -1, {}, {stretch(1, 0.5, 0)}, Kind::Damaged, "Damaged audio file",
         kHeader + "at 1.00 s: a damaged stretch; 0.50 s of silence in its place"},
        {"silence for what is not known", -1, {}, {stretch(1, 0.5, -1)}, Kind::Damaged, "Damaged audio file",
         kHeader + "at 1.00 s: a damaged stretch; about 0.50 s of silence in its place"},
        {"every kind, out of order", -1, {},
         {stretch(4, 0, 1.5), stretch(3, 0.25, 0.5), stretch(5, 0, -1), stretch(6, 0, 0)}, Kind::Damaged,
         "Damaged audio file",
         kHeader
             + "at 3.00 s: a damaged stretch; 0.25 s of silence in its place and 0.50 s of audio lost: the audio "
               "after it follows on that much early\n"
               "at 4.00 s: a damaged stretch; 1.50 s of audio lost: the audio after it follows on that much early\n"
               "at 5.00 s: a damaged stretch; audio lost, how much is not known: the audio after it follows on "
               "early\n"
               "at 6.00 s: a damaged stretch, passed over; no audio lost"},
        {"passed over, damaged and ending, by their time", 7 * kSecond, {opus},
         {stretch(1, 0.5, 0), stretch(7, 0, -1, true), stretch(9, 1, 0)}, Kind::Damaged, "Damaged audio file",
         kHeader
             + "at 1.00 s: a damaged stretch; 0.50 s of silence in its place\n"
               "at 2.00 s: Opus audio, which is not read inside Ogg Vorbis audio\n"
               "at 7.00 s: a damaged stretch; the audio ends at that point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TAudioNote note = audioNote(c.readableEnd, kRate, c.parts, c.damage, kRate);
        EXPECT_EQ(note.kind, c.kind);
        EXPECT_EQ(note.title(), c.title);
        EXPECT_EQ(note.text(), c.text);
    }
}

// A file damaged in many places: eight of them, then how many more; the
// stretches are said at the rate they are given at.
TEST(AudioNote, SaysEightPlacesThenHowManyMore)
{
    std::vector<pal::AudioDamage> damage;
    for (int i = 10; i > 0; --i)
        damage.push_back(pal::AudioDamage{i * 44100, 4410, 0, false});
    const TAudioNote note = audioNote(-1, kRate, {}, damage, 44100);
    std::string lines;
    for (int i = 1; i <= 8; ++i)
        lines += "at " + std::to_string(i) + ".00 s: a damaged stretch; 0.10 s of silence in its place\n";
    EXPECT_EQ(note.text(), kHeader + lines + "and 2 more");
}

// A decoder keeps at most kMostDamagedStretches of a file: a list that long
// may have been cut there, and how many more there are is said as a least
// count; one stretch fewer is a list whole, said exactly.
TEST(AudioNote, AListAsLongAsADecoderKeepsSaysAtLeastHowManyMore)
{
    const auto many = static_cast<std::int64_t>(pal::kMostDamagedStretches);
    const struct
    {
        std::int64_t stretches;
        std::string last;
    } cases[] = {
        {many - 1, "and " + std::to_string(many - 9) + " more"},
        {many, "and at least " + std::to_string(many - 8) + " more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stretches);
        std::vector<pal::AudioDamage> damage;
        for (std::int64_t i = 0; i < c.stretches; ++i)
            damage.push_back(pal::AudioDamage{(2 * i + 1) * 16, 16, 0, false});
        const std::string text = audioNote(-1, kRate, {}, damage, 8000).text();
        ASSERT_GE(text.size(), c.last.size());
        EXPECT_EQ(text.substr(text.size() - c.last.size()), c.last);
        EXPECT_EQ(text.substr(text.size() - c.last.size() - 1, 1), "\n");
    }
}
