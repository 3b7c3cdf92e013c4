#pragma once

// Replaces the global allocation functions of the test executable that includes this header, so a
// test can count every heap allocation made while an AllocationProbe is alive, on any thread.
// Include it in exactly one source file per executable.

#include <atomic>
#include <cstdlib>
#include <new>

namespace velmar::testing
{
inline std::atomic<bool> countingAllocations { false };
inline std::atomic<long> allocations { 0 };

struct AllocationProbe
{
    AllocationProbe()
    {
        allocations = 0;
        countingAllocations = true;
    }
    ~AllocationProbe() { countingAllocations = false; }
    long count() const { return allocations.load(); }
};
} // namespace velmar::testing

void* operator new (std::size_t size)
{
    if (velmar::testing::countingAllocations.load (std::memory_order_relaxed))
        velmar::testing::allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
// The nothrow forms too: left to the runtime, they allocate from a heap that the replaced
// operator delete does not own (AddressSanitizer reports every such pair as a mismatch).
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
