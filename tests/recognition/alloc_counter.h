// SPDX-License-Identifier: GPL-3.0-or-later
// Heap allocations of this test process, counted while countAllocations is set.
#pragma once

#include <atomic>

namespace ruvo::test {
extern std::atomic<bool> countAllocations;
extern std::atomic<long> allocations;

// Allocations made by f().
template <class F>
long allocationsDuring(F&& f)
{
    allocations = 0;
    countAllocations = true;
    f();
    countAllocations = false;
    return allocations.load();
}
}  // namespace ruvo::test
