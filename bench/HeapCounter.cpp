// The benchmark's heap count: the C library's allocation functions, wrapped, so that every
// allocation of the process (ours, Qt's, the standard library's) is counted with its usable size.
// glibc lets a program replace them; the wrappers hand the work to glibc's own allocator.
#include "BenchKit.h"

#include <malloc.h>
#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

std::atomic<int64_t> g_inUse{0};
std::atomic<int64_t> g_peak{0};
thread_local int64_t t_allocations = 0;

void Grew(int64_t bytes)
{
    const int64_t now = g_inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* Counted(void* p)
{
    ++t_allocations;
    if (p) Grew(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}

}  // namespace

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void free(void* p)
{
    if (!p) return;
    g_inUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    __libc_free(p);
}

void* realloc(void* p, size_t size)
{
    const int64_t before = p ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
    ++t_allocations;
    void* q = __libc_realloc(p, size);
    if (q) Grew(static_cast<int64_t>(malloc_usable_size(q)) - before);
    else if (p && size == 0) g_inUse.fetch_sub(before, std::memory_order_relaxed);  // freed
    return q;
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = Counted(p);
    return 0;
}

void* valloc(size_t size) { return Counted(__libc_valloc(size)); }

void* pvalloc(size_t size) { return Counted(__libc_pvalloc(size)); }

}  // extern "C"

namespace bench {

bool HeapCounted() { return true; }
int64_t HeapInUse() { return g_inUse.load(); }
int64_t HeapPeak() { return g_peak.load(); }
void ResetHeapPeak() { g_peak.store(g_inUse.load()); }
int64_t ThreadAllocations() { return t_allocations; }

}  // namespace bench
