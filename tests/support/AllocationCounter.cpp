#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace
{
    std::atomic<ScopedLargeAllocationHook*> largeAllocationHook { nullptr };
    std::atomic<int> largeAllocationCalls { 0 };
    // No hook is active unless one exists: the allocator functions look at this before anything else.
    std::atomic<std::size_t> largeAllocationMinimum { ~std::size_t (0) };
    thread_local bool insideLargeAllocationHook = false;
}

ScopedLargeAllocationHook::ScopedLargeAllocationHook (std::size_t minimumBytes, Callback onLarge)
    : minimum (minimumBytes), callback (std::move (onLarge))
{
    largeAllocationHook = this;
    largeAllocationMinimum = minimum;
}

ScopedLargeAllocationHook::~ScopedLargeAllocationHook()
{
    largeAllocationMinimum = ~std::size_t (0);
    largeAllocationHook = nullptr;
    while (largeAllocationCalls.load() > 0)
        std::this_thread::yield();
}

void ScopedLargeAllocationHook::noteLarge (std::size_t bytes, bool isFree) noexcept
{
    if (insideLargeAllocationHook || bytes < largeAllocationMinimum.load (std::memory_order_relaxed))
        return;
    // Counted before the hook is read: the destructor, which clears it first, then waits for this call.
    ++largeAllocationCalls;
    if (auto* hook = largeAllocationHook.load(); hook != nullptr && bytes >= hook->minimum)
    {
        insideLargeAllocationHook = true;
        hook->callback (bytes, isFree);
        insideLargeAllocationHook = false;
    }
    --largeAllocationCalls;
}

#if ! SULCATO_SANITIZED

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every heap allocation and free in this test binary (operator new and delete) reaches one of these, every
// mapping made or unmapped through mmap (a library's), and every block of AudioMemory whose pages are mapped or
// given back; they count on the calling thread and forward to glibc's own allocator or to the kernel.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    thread_local std::size_t allocationCount = 0;
    thread_local std::size_t freeCount = 0;
    thread_local int countingDepth = 0;

    inline void count() noexcept
    {
        if (countingDepth > 0)
            ++allocationCount;
    }
}

extern "C"
{
    void* malloc (std::size_t size)
    {
        count();
        ScopedLargeAllocationHook::noteLarge (size, false);
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        count();
        ScopedLargeAllocationHook::noteLarge (n * size, false);
        return __libc_calloc (n, size);
    }

    void free (void* p)
    {
        if (p != nullptr && countingDepth > 0)
            ++freeCount;
        if (p != nullptr && largeAllocationMinimum.load (std::memory_order_relaxed) != ~std::size_t (0))
            ScopedLargeAllocationHook::noteLarge (malloc_usable_size (p), true);
        __libc_free (p);
    }

    void* realloc (void* p, std::size_t size)
    {
        count();
        ScopedLargeAllocationHook::noteLarge (size, false);
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        count();
        ScopedLargeAllocationHook::noteLarge (size, false);
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        count();
        ScopedLargeAllocationHook::noteLarge (size, false);
        return __libc_memalign (alignment, size);
    }

    void* mmap (void* address, std::size_t length, int protection, int flags, int fd, off_t offset) noexcept
    {
        count();
        ScopedLargeAllocationHook::noteLarge (length, false);
        return reinterpret_cast<void*> (syscall (SYS_mmap, address, length, protection, flags, fd, offset));
    }

    int munmap (void* address, std::size_t length) noexcept
    {
        if (countingDepth > 0)
            ++freeCount;
        if (largeAllocationMinimum.load (std::memory_order_relaxed) != ~std::size_t (0))
            ScopedLargeAllocationHook::noteLarge (length, true);
        return (int) syscall (SYS_munmap, address, length);
    }

    // AudioMemory maps a block's pages as it hands it out, and gives them back as it is released.
    int madvise (void* address, std::size_t length, int advice) noexcept
    {
        if (advice == MADV_POPULATE_WRITE)
        {
            count();
            ScopedLargeAllocationHook::noteLarge (length, false);
        }
        else if (advice == MADV_DONTNEED || advice == MADV_REMOVE)
        {
            if (countingDepth > 0)
                ++freeCount;
            if (largeAllocationMinimum.load (std::memory_order_relaxed) != ~std::size_t (0))
                ScopedLargeAllocationHook::noteLarge (length, true);
        }
        return (int) syscall (SYS_madvise, address, length, advice);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        count();
        ScopedLargeAllocationHook::noteLarge (size, false);
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
}

ScopedAllocationCount::ScopedAllocationCount() noexcept
    : allocationsAtStart (allocationCount), freesAtStart (freeCount)
{
    ++countingDepth;
}

ScopedAllocationCount::~ScopedAllocationCount() noexcept { --countingDepth; }
std::size_t ScopedAllocationCount::getAllocations() const noexcept { return allocationCount - allocationsAtStart; }
std::size_t ScopedAllocationCount::getFrees() const noexcept { return freeCount - freesAtStart; }

#else

// The sanitizer runtime owns malloc: a replacement here would run before the runtime has initialised
// (ASan calls dlsym, and so calloc, while setting itself up) and bypass its checks afterwards.
ScopedAllocationCount::ScopedAllocationCount() noexcept : allocationsAtStart (0), freesAtStart (0) {}
ScopedAllocationCount::~ScopedAllocationCount() noexcept = default;
std::size_t ScopedAllocationCount::getAllocations() const noexcept { return 0; }
std::size_t ScopedAllocationCount::getFrees() const noexcept { return 0; }

#endif
