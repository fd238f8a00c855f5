// SPDX-License-Identifier: GPL-3.0-or-later
// Counts heap allocations while a test asks for it (see alloc_counter.h).
#include "tests/recognition/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace ruvo::test {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
}  // namespace ruvo::test

void* operator new(std::size_t size)
{
    if (ruvo::test::countAllocations.load(std::memory_order_relaxed))
        ruvo::test::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The other forms must come from the same heap as the plain ones: the
// standard library frees nothrow allocations (stable_sort's buffer) with the
// plain delete.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
