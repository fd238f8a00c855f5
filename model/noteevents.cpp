// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/noteevents.h"

#include <algorithm>

#include "model/notes.h"

TNoteOnOffEvent TNoteOnOffEvent::createNoteOn(TSimpleNote* n)
{
    return TNoteOnOffEvent{true, n->GetBeginTime(), n};
}

TNoteOnOffEvent TNoteOnOffEvent::createNoteOff(TSimpleNote* n)
{
    return TNoteOnOffEvent{false, n->GetEndTime(), n};
}

namespace {

// Order of events at the same time: 0 the end of a note that began earlier,
// 1 a beginning, 2 the end of a note that began at that time (or later).
int rankAtSameTime(const TNoteOnOffEvent& e)
{
    if (e.on)
        return 1;
    return e.note->GetBeginTime() < e.time ? 0 : 2;
}

}  // namespace

void TNoteEvents::decomposeFromNotes(const TNotes& notes)
{
    clear();
    const size_t n = notes.getNoteCount();
    if (capacity() < 2 * n)
        reserve(2 * n);
    // The notes in the order of their data, and a stable sort: events at one
    // time and of one rank keep that order, wherever the notes sit in memory.
    TNoteArray all;
    notes.getAllNotes(all);
    for (TNote* note : all) {
        push_back(TNoteOnOffEvent::createNoteOn(note));
        push_back(TNoteOnOffEvent::createNoteOff(note));
    }
    std::stable_sort(begin(), end(), [](const TNoteOnOffEvent& a, const TNoteOnOffEvent& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return rankAtSameTime(a) < rankAtSameTime(b);
    });
}

int TNoteEvents::getEventIndexAtTime(long long t) const
{
    auto it = std::upper_bound(begin(), end(), t,
                               [](long long time, const TNoteOnOffEvent& e) { return time < e.time; });
    return static_cast<int>(it - begin());
}
