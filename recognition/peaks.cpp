// SPDX-License-Identifier: GPL-3.0-or-later
#include "recognition/peaks.h"

#include <algorithm>

#include "model/notes.h"

namespace {

// Calls visit(peak) for each stored candidate that overlaps [t0, t1) (the
// candidates of the buckets the segment covers, in bucket order).
template <class Visit>
void forEachIntersected(const std::vector<std::vector<TPeaks::iterator>>& buckets, std::int32_t t0,
                        std::int32_t t1, Visit visit)
{
    // An empty or reversed segment, or a store that never indexed a candidate, visits nothing.
    if (t0 >= t1 || buckets.empty()) return;
    const int last = static_cast<int>(buckets.size()) - 1;
    // The bucket of t1 is visited even when t1 is its first sample; buckets past the index hold no
    // candidate, so they are not read.
    const int b1 = std::min(t1 / TPeaks::kSamplesPerBucket, last);
    for (int b = std::max(t0 / TPeaks::kSamplesPerBucket, 0); b <= b1; ++b) {
        for (const TPeaks::iterator& it : buckets[b]) {
            const TPeak& p = it->second;
            // Half-open overlap: with [100, 200), a candidate [50, 150) qualifies and [50, 100)
            // does not.
            if (p.start > t0 ? p.start < t1 : p.end > t0) visit(p);
        }
    }
}

}  // namespace

TPeaks::TPeaks(const TPeaks& other)
{
    // Reinserting in the other's order keeps equal starts in order and builds this store's own
    // bucket index.
    for (const auto& p : other.mPeaks)
        insert(p.second);
}

TPeaks& TPeaks::operator=(const TPeaks& other)
{
    if (this != &other) {
        mPeaks.clear();
        mBuckets.clear();
        for (const auto& p : other.mPeaks)
            insert(p.second);
    }
    return *this;
}

void TPeaks::index(iterator position)
{
    const int s0 = position->second.start / kSamplesPerBucket;
    const int s1 = position->second.end / kSamplesPerBucket;
    // The index grows to the candidate's last second; a negative start is clamped to bucket 0.
    if (s1 >= static_cast<int>(mBuckets.size())) mBuckets.resize(s1 + 1);
    for (int s = std::max(s0, 0); s <= s1; ++s)
        mBuckets[s].push_back(position);
}

void TPeaks::unindex(iterator position)
{
    const int s0 = position->second.start / kSamplesPerBucket;
    const int s1 = std::min<int>(position->second.end / kSamplesPerBucket, static_cast<int>(mBuckets.size()) - 1);
    for (int s = std::max(s0, 0); s <= s1; ++s) {
        auto& bucket = mBuckets[s];
        const auto it = std::find(bucket.begin(), bucket.end(), position);
        if (it != bucket.end()) bucket.erase(it);
    }
}

TPeaks::iterator TPeaks::insert(const TPeak& peak)
{
    const iterator position = mPeaks.emplace(peak.start, peak);
    index(position);
    return position;
}

TPeaks::iterator TPeaks::erase(iterator position)
{
    unindex(position);
    return mPeaks.erase(position);
}

TPeaks::iterator TPeaks::replace(iterator position, const TPeak& peak)
{
    // A changed start moves the multimap key and a changed end can change the buckets, so both
    // reindex.
    if (position->second.start != peak.start || position->second.end != peak.end) {
        erase(position);
        return insert(peak);
    }
    position->second = peak;
    return position;
}

void TPeaks::clear()
{
    mPeaks.clear();
    // Buckets hold iterators into mPeaks, so each is emptied with it.
    for (auto& bucket : mBuckets)
        bucket.clear();
}

void TPeaks::getIntersectedPeaksInTimeSegment(TPeaks& out, std::int32_t t0, std::int32_t t1) const
{
    forEachIntersected(mBuckets, t0, t1, [&out](const TPeak& p) { out.insert(p); });
}

void TPeaks::collectIntersectedPeaks(std::vector<TPeak>& out, std::int32_t t0, std::int32_t t1) const
{
    out.clear();
    forEachIntersected(mBuckets, t0, t1, [&out](const TPeak& p) { out.push_back(p); });
    // A store keeps equal starts in insertion order: a stable sort by start.
    // The lists are short (the candidates of a few seconds) and nearly in
    // order already, which suits an insertion sort.
    for (size_t i = 1; i < out.size(); ++i) {
        // Equal starts are never swapped, which keeps the sort stable.
        if (out[i - 1].start <= out[i].start) continue;
        const TPeak moving = out[i];
        size_t j = i;
        for (; j > 0 && out[j - 1].start > moving.start; --j)
            out[j] = out[j - 1];
        out[j] = moving;
    }
}

void TPeaks::getIntersectedPeaksInRectangle(TPeaks& out, std::int32_t t0, std::int32_t t1, std::int32_t p0,
                                            std::int32_t p1) const
{
    getIntersectedPeaksInTimeSegment(out, t0, t1);
    for (auto it = out.begin(); it != out.end();) {
        // out's own erase keeps its index in step.
        if (it->second.pitch < p0 || it->second.pitch >= p1)
            it = out.erase(it);
        else
            ++it;
    }
}

int TPeaks::findMaxVolume() const
{
    int best = -20000;
    bool any = false;
    for (const auto& p : mPeaks) {
        if (!any || p.second.volume > best) best = p.second.volume;
        any = true;
    }
    return best;
}

void TPeaks::convertPeaksToNotes(TNotes& notes) const
{
    const int maximum = findMaxVolume();
    for (const auto& e : mPeaks) {
        const TPeak& p = e.second;
        // The loudest gets level 0 and velocity 127; a level of -2700 gives velocity 10 and is
        // skipped.
        const int level = p.volume - maximum;
        if (Recognition::velocityOfLevel(level) <= 10) continue;
        notes.InsertNote(p.start, p.end, static_cast<unsigned char>(p.pitch), level, 0, 5, 1);
    }
}

namespace Recognition {

int velocityOfLevel(int level)
{
    // 32-bit arithmetic as in the program's note velocity rule.
    const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) * 30u);
    // Level -10 gives -300, velocity 127; level -100 gives -3000 and 127 + (-3346 / 693) = 127 - 4
    // = 123.
    if (v >= -346) return 127;
    const long long velocity = 127 + (static_cast<long long>(v) - 346) / 693;
    // Level -3000 gives 127 - 130, clamped to 0.
    return velocity < 0 ? 0 : static_cast<int>(velocity);
}

}  // namespace Recognition
