// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/flacstarts.h"

#include <algorithm>

namespace pal::audiofile_internal {

void noteFlacPartStart(std::vector<FlacPartStart>& parts, const FlacPartStart& start)
{
    // Nothing is noted once the list is full, or for a start before any sample was delivered.
    if (parts.size() >= kFlacMostStarts || start.at == 0)
        return;
    // The list stays sorted by `at`, and lower_bound finds the first entry at or after the new
    // sample. An entry there for the same frame offset means it was already noted, so it is not
    // added twice.
    auto it = std::lower_bound(parts.begin(), parts.end(), start.at,
                               [](const FlacPartStart& part, std::int64_t at) { return part.at < at; });
    if (it == parts.end() || it->offset != start.offset)
        parts.insert(it, start);
}

void FlacRestarts::note(const FlacPartStart& start, bool afterDamage, std::int64_t firstFrame)
{
    // Rejected: a start at sample 0, a frame not after the last one noted, and, unless after
    // damage, one closer than mApart bytes to the last noted frame (or to `firstFrame` when none
    // is noted).
    if (start.at == 0 || (!mStarts.empty() && mStarts.back().offset >= start.offset)
        || (!afterDamage && start.offset - (mStarts.empty() ? firstFrame : mStarts.back().offset) < mApart))
        return;
    if (mStarts.size() >= kFlacMostStarts) {
        // Keeps the entries at odd indices (1, 3, 5, and so on), so 8192 become 4096. The spacing
        // is doubled to match the wider gaps.
        std::size_t kept = 0;
        for (std::size_t i = 1; i < mStarts.size(); i += 2)
            mStarts[kept++] = mStarts[i];
        mStarts.resize(kept);
        mApart *= 2;
    }
    mStarts.push_back(start);
}

}  // namespace pal::audiofile_internal
