// Allocation functions that count the heap in use and its high water mark, in place of
// the C library's (symbol interposition, as glibc allows a replacement allocator); the
// blocks themselves still come from the C library's allocator through its __libc_
// entry points, so the measured code allocates as it always does.
#include "common/heap_peak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {

std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_highWater{0};

void added(void* p)
{
    if (!p)
        return;
    const int64_t now =
        g_inUse.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed) + int64_t(malloc_usable_size(p));
    int64_t high = g_highWater.load(std::memory_order_relaxed);
    while (now > high && !g_highWater.compare_exchange_weak(high, now, std::memory_order_relaxed)) { }
}

void removed(void* p)
{
    if (p)
        g_inUse.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    added(p);
    return p;
}

void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    added(p);
    return p;
}

void* realloc(void* ptr, size_t size)
{
    removed(ptr);
    void* p = __libc_realloc(ptr, size);
    // A failed realloc leaves the old block in place.
    added(p ? p : (size != 0 ? ptr : nullptr));
    return p;
}

void free(void* ptr)
{
    removed(ptr);
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign(alignment, size);
    if (!p && size != 0)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size)
{
    return memalign(4096, size);
}

void* pvalloc(size_t size)
{
    return memalign(4096, (size + 4095) & ~size_t(4095));
}

}  // extern "C"

namespace zuvo_bench {

int64_t heapInUse()
{
    return g_inUse.load(std::memory_order_relaxed);
}

int64_t heapHighWater()
{
    return g_highWater.load(std::memory_order_relaxed);
}

void resetHeapHighWater()
{
    g_highWater.store(g_inUse.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace zuvo_bench
