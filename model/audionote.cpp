// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/audionote.h"

#include "foundation/translation.h"
#include "model/wavereader.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <utility>

namespace {

// Caps the lines listed for one note; any beyond it are summed up in one closing line.
constexpr std::size_t kMostLines = 8;

// A time or a length in seconds as the interface writes numbers
// (xGraphics::decimalText, which would bring the painting library into
// every reader of audio), with its unit.
QString secondsText(double seconds)
{
    // The default locale gives the decimal mark of the interface language. Group separators are
    // switched off so that 1234.5 seconds reads "1234.50 s" and not "1,234.50 s".
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(seconds, 'f', 2) + " s";
}

double secondsOf(std::int64_t frames, double rate)
{
    // A rate of 0 or below would divide by zero, so it gives 0 seconds. Example: 66150 frames at
    // 44100 Hz give 1.5.
    return rate > 0 ? static_cast<double>(frames) / rate : 0.0;
}

// One line for one passed-over part. An empty codec name picks the wording that names no codec.
QString passedOverLine(const pal::AudioPassedOver& part, double rate)
{
    using Why = pal::AudioPassedOver::Why;
    const QString at = secondsText(secondsOf(part.at, rate));
    const QString codec = QString::fromStdString(part.codec);
    switch (part.why) {
    case Why::OtherCodec:
        return codec.isEmpty() ? QLL("at %1: data that is no audio the program reads", 95672).arg(at)
                               : QLL("at %1: %2 audio, which is not read inside Ogg Vorbis audio", 95673).arg(at, codec);
    case Why::NotFirst:
        return codec.isEmpty()
                   ? QLL("at %1: data joined after the first part; only the first part of this file is read", 95674)
                         .arg(at)
                   : QLL("at %1: %2 audio joined after the first part; only the first part of this file is read", 95675)
                         .arg(at, codec);
    case Why::StartLost:
        return QLL("at %1: a part whose first pages are lost: it is damaged", 95676).arg(at);
    case Why::Unreadable:
        return QLL("at %1: a part whose headers cannot be read: it is damaged", 95677).arg(at);
    case Why::Rate:
        return QLL("at %1: a part whose header says %2 Hz, a rate that is not read there: it is damaged", 95678)
            .arg(at)
            .arg(part.rate);
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

// A damaged stretch after which audio follows: where it is, and what it
// took (silence in its place, audio lost); "about" where the reader does
// not know how much audio the stretch held.
QString damageLine(const pal::AudioDamage& stretch, double rate)
{
    const QString at = secondsText(secondsOf(stretch.at, rate));
    const QString silence = secondsText(secondsOf(stretch.silence, rate));
    const QString lost = secondsText(secondsOf(stretch.lost, rate));
    // A negative `lost` means the amount is unknown, 0 means nothing was lost, and a positive
    // value is the amount. The order of these tests picks one wording for each mix of silence and
    // loss; the last case is no silence and nothing lost.
    if (stretch.silence > 0 && stretch.lost < 0)
        return QLL("at %1: a damaged stretch; about %2 of silence in its place", 95863).arg(at, silence);
    if (stretch.silence > 0 && stretch.lost == 0)
        return QLL("at %1: a damaged stretch; %2 of silence in its place", 95862).arg(at, silence);
    if (stretch.silence > 0)
        return QLL("at %1: a damaged stretch; %2 of silence in its place and %3 of audio lost: the audio after it "
                   "follows on that much early",
                   95864)
            .arg(at, silence, lost);
    if (stretch.lost > 0)
        return QLL("at %1: a damaged stretch; %2 of audio lost: the audio after it follows on that much early", 95865)
            .arg(at, lost);
    if (stretch.lost < 0)
        return QLL("at %1: a damaged stretch; audio lost, how much is not known: the audio after it follows on early",
                   95866)
            .arg(at);
    return QLL("at %1: a damaged stretch, passed over; no audio lost", 95867).arg(at);
}

// Lines by their place (seconds), stable; at most kMostLines, then how many
// more ("at least" that many when `cut`: the list given was cut at its cap).
QString listed(std::vector<std::pair<double, QString>> lines, bool cut = false)
{
    // The sort is stable, so lines at the same time keep the order they were given in.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString text;
    for (std::size_t i = 0; i < lines.size() && i < kMostLines; ++i) {
        if (!text.isEmpty())
            text += '\n';
        text += lines[i].second;
    }
    // Example: 11 lines show the first 8 followed by "and 3 more", or "and at least 3 more" when
    // `cut` is set.
    if (lines.size() > kMostLines) {
        const auto more = static_cast<qulonglong>(lines.size() - kMostLines);
        text += '\n' + (cut ? QLL("and at least %1 more", 95873) : QLL("and %1 more", 95679)).arg(more);
    }
    return text;
}

}  // namespace

std::string passedOverText(const std::vector<pal::AudioPassedOver>& parts, double rate)
{
    std::vector<std::pair<double, QString>> lines;
    for (const pal::AudioPassedOver& part : parts)
        lines.emplace_back(0.0, passedOverLine(part, rate));  // in the file's order
    return listed(std::move(lines)).toStdString();
}

std::vector<pal::AudioPassedOver> passedOverAtRate(std::vector<pal::AudioPassedOver> parts, double from, double to)
{
    for (pal::AudioPassedOver& part : parts)
        part.at = from > 0 ? static_cast<std::int64_t>(static_cast<long double>(part.at) * to / from) : 0;
    return parts;
}

std::vector<pal::AudioDamage> damageAtRate(std::vector<pal::AudioDamage> damage, double from, double to)
{
    const auto at = [&](std::int64_t frames) {
        // Only positive counts are scaled. A negative count, such as -1 for an unknown amount,
        // passes through unchanged through the min with 0. Zero stays 0, and a positive count with
        // `from` of 0 or below becomes 0.
        return from > 0 && frames > 0 ? static_cast<std::int64_t>(static_cast<long double>(frames) * to / from)
                                      : std::min<std::int64_t>(frames, 0);
    };
    for (pal::AudioDamage& stretch : damage) {
        // All three fields go through the same rule, so an unknown `lost` is still -1 after
        // scaling.
        stretch.at = at(stretch.at);
        stretch.silence = at(stretch.silence);
        stretch.lost = at(stretch.lost);
    }
    return damage;
}

std::string TAudioNote::title() const
{
    switch (kind) {
    case Kind::Nothing: return std::string();
    case Kind::PassedOver: return LLL("Audio passed over", 95671);
    // An early end and damage inside the file share one title.
    case Kind::EndsEarly:
    case Kind::Damaged: return LLL("Damaged audio file", 95651);
    }
    return std::string();
}

std::string TAudioNote::text() const
{
    switch (kind) {
    case Kind::Nothing: return std::string();
    case Kind::EndsEarly:
        return QLL("The audio file cannot be read beyond %1: it is damaged there. The audio ends at that point.", 95650)
            .arg(secondsText(endSeconds))
            .toStdString();
    // `lines` already holds the list built by passedOverText() or listed(); it fills the %1 slot.
    case Kind::PassedOver:
        return QLL("Parts of the audio file cannot be read. They are passed over, and the audio after each one "
                   "follows on at the time given:\n%1",
                   95670)
            .arg(QString::fromStdString(lines))
            .toStdString();
    case Kind::Damaged:
        return QLL("The audio file is damaged, or parts of it cannot be read. Each place is given with its time in "
                   "the audio:\n%1",
                   95861)
            .arg(QString::fromStdString(lines))
            .toStdString();
    }
    return std::string();
}

TAudioNote audioNote(std::int64_t readableEnd, double endRate, const std::vector<pal::AudioPassedOver>& parts,
                     const std::vector<pal::AudioDamage>& damage, double rate)
{
    // Where the audio ends: where the reader found it end, else where a
    // stretch after which nothing follows begins.
    double end = readableEnd >= 0 ? secondsOf(readableEnd, endRate) : -1;
    // Used only when the reader reported no end of its own. The end is the earliest stretch after
    // which no audio follows. Example: such stretches at 10 s and 5 s give an end at 5 s.
    if (readableEnd < 0)
        for (const pal::AudioDamage& stretch : damage)
            if (stretch.endsAudio && (end < 0 || secondsOf(stretch.at, rate) < end))
                end = secondsOf(stretch.at, rate);
    std::vector<std::pair<double, QString>> inside;
    for (const pal::AudioDamage& stretch : damage) {
        const double at = secondsOf(stretch.at, rate);
        // Stretches that end the audio are said once, as the end line below. Stretches at or past
        // the end are dropped.
        if (!stretch.endsAudio && (end < 0 || at < end))
            inside.emplace_back(at, damageLine(stretch, rate));
    }
    TAudioNote note;
    // With nothing to list, the note is either an early end alone or Nothing at all.
    if (inside.empty() && parts.empty()) {
        if (end >= 0) {
            note.kind = TAudioNote::Kind::EndsEarly;
            note.endSeconds = end;
        }
        return note;
    }
    // Parts passed over, with no damage inside and no end, keep the PassedOver wording and its
    // list in file order.
    if (inside.empty() && end < 0) {
        note.kind = TAudioNote::Kind::PassedOver;
        note.lines = passedOverText(parts, rate);
        return note;
    }
    // Any other mix is listed together. Here each part carries its real time, so listed() sorts
    // parts, stretches and the end line by place in the audio.
    note.kind = TAudioNote::Kind::Damaged;
    std::vector<std::pair<double, QString>> lines;
    for (const pal::AudioPassedOver& part : parts)
        lines.emplace_back(secondsOf(part.at, rate), passedOverLine(part, rate));
    lines.insert(lines.end(), inside.begin(), inside.end());
    // The end line goes after the stretches. It has the largest time of any kept stretch, since
    // those lie before `end`.
    if (end >= 0)
        lines.emplace_back(end, QLL("at %1: a damaged stretch; the audio ends at that point", 95868).arg(secondsText(end)));
    // A decoder keeps at most kMostDamagedStretches: a list that long may
    // have been cut there.
    note.lines = listed(std::move(lines), damage.size() >= pal::kMostDamagedStretches).toStdString();
    return note;
}

// A reader gives its end at the client rate but its parts and stretches at the file rate. Both
// rates are passed on so each time converts to seconds correctly.
TAudioNote audioNote(const TWaveReader& reader)
{
    // The parts and stretches are at the file's rate, the end at the
    // client's.
    return audioNote(reader.readableEnd, static_cast<double>(reader.clientSampleRate), reader.passedOver, reader.damage,
                     static_cast<double>(reader.fileSampleRate));
}
