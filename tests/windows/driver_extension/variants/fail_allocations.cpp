// Out of memory on demand, for the test that no exception leaves an entry point:
// kvgext_test_fail_allocations_after(n) lets n more allocations through, after
// which every operator new of the library throws std::bad_alloc (n < 0: never).
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocationsLeft{-1}; // -1: never fail
void* Allocate(std::size_t size)
{
    long left = allocationsLeft.load();
    while (left >= 0) {
        if (left == 0) throw std::bad_alloc();
        if (allocationsLeft.compare_exchange_weak(left, left - 1)) break;
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

extern "C" __declspec(dllexport) void kvgext_test_fail_allocations_after(long n)
{
    allocationsLeft.store(n < 0 ? -1 : n);
}
