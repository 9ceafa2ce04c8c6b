#include "dsp/AudioMemory.h"

#include "dsp/Prefault.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
 #include <pthread.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif
#if defined(__linux__)
 #include <fcntl.h>
 #include <poll.h>
#endif

#if defined(__has_include)
 #if __has_include(<sanitizer/asan_interface.h>)
  #include <sanitizer/asan_interface.h>
 #endif
#endif
#if ! defined(ASAN_POISON_MEMORY_REGION)
 #define ASAN_POISON_MEMORY_REGION(address, size) ((void) (address), (void) (size))
 #define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void) (address), (void) (size))
#endif

// A leak checker reads the heap, stacks and globals for pointers, not mappings of the program's own: the objects
// in these blocks (engines) own heap memory it would report lost.
#if defined(__SANITIZE_ADDRESS__)
 #define AUDIO_MEMORY_LEAKS_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
  #define AUDIO_MEMORY_LEAKS_CHECKED 1
 #endif
#endif
#if AUDIO_MEMORY_LEAKS_CHECKED
 #include <sanitizer/lsan_interface.h>
 #define READ_FOR_LEAKS(address, size) __lsan_register_root_region (address, size)
 #define NO_LONGER_READ_FOR_LEAKS(address, size) __lsan_unregister_root_region (address, size)
#else
 #define READ_FOR_LEAKS(address, size) ((void) (address), (void) (size))
 #define NO_LONGER_READ_FOR_LEAKS(address, size) ((void) (address), (void) (size))
#endif

#if defined(__linux__)

namespace
{
std::size_t pageBytes() noexcept
{
    static const auto bytes = (std::size_t) sysconf (_SC_PAGESIZE);
    return bytes;
}

constexpr std::size_t roundUp (std::size_t bytes, std::size_t unit) noexcept
{
    return (bytes + unit - 1) / unit * unit;
}

// Blocks of up to 4 KB share slabs of one chunk size; larger ones take whole pages of a region.
constexpr std::size_t slabBytes = 64 * 1024;
constexpr std::size_t smallestChunk = AudioMemory::alignment;
constexpr int chunkSizes = 7; // 64 to 4096 bytes
constexpr std::size_t largestChunk = smallestChunk << (chunkSizes - 1);
// The first region is this large, and each one after as large as all before it together: a session of many
// instances holds a few mappings, not thousands (the kernel merges no two shared mappings, a fork copies each
// one's entry, and a process may hold only so many). Address space only: pages are mapped as blocks need them.
constexpr std::size_t regionBytes = std::size_t (64) << 20;

// A mapping blocks are carved from: a shared mapping of a memory file of this process's own (or, where the
// system has none, shared anonymous memory), or, in a child made by fork, a private one of what its parent
// held. Mapped for good: its pages are given back to the system as blocks are released.
struct Region
{
    unsigned char* base = nullptr;
    std::size_t length = 0;
    int file = -1;
    bool shared = true;
    bool viewOfParent = false; // in a child: a private view of the parent's file, whose pages it copies
    std::map<std::size_t, std::size_t> freeRanges; // offset -> length, whole pages
};

// A block of whole pages, or a slab (chunkBytes > 0) with the chunks it has free.
struct Block
{
    Region* region = nullptr;
    std::size_t bytes = 0, length = 0;
    AudioMemory::InChild inChild = AudioMemory::InChild::copied;
    std::size_t chunkBytes = 0;
    int sizeIndex = 0;
    std::vector<std::uint16_t> freeChunks;
};

struct Range
{
    Region* region = nullptr;
    std::size_t offset = 0, length = 0;
};

// Everything the allocator knows, in the heap: a fork copies it, as it copies the heap, the instant it forks,
// while `lock` is held (prepareFork), so a child's book is whole and names exactly the blocks of its copy.
// Never destroyed: blocks may be released while the process exits.
struct Book
{
    std::mutex lock;
    std::vector<std::unique_ptr<Region>> regions;
    std::map<std::uintptr_t, Block> blocks; // by start address
    std::vector<std::uintptr_t> slabsWithRoom[chunkSizes];

    // Sample history given back while a child may still read it through its view of this process's memory,
    // and the read ends of the pipes of those children: each closes its end once its copy is whole (or it
    // execs, or exits).
    struct CopyingChild
    {
        int pipeEnd = -1;
        std::uint64_t fork = 0;
    };
    struct HeldRange
    {
        Range range;
        std::uint64_t newestChild = 0; // held until every child up to this fork has its copy
    };
    std::vector<HeldRange> heldForChildren;
    std::vector<CopyingChild> copyingChildren; // oldest first
    std::uint64_t forksSoFar = 0;

    // A fork: no hand-over begins, none is under way (ScopedChange), and no block is made or given back until
    // the child has copied every block but sample history; the child then says so through the pipe. A pipe
    // is kept ready, so that a fork needs no new file descriptor at the moment it happens.
    std::shared_mutex structureChanges;
    std::mutex forks;
    int readyPipe[2] { -1, -1 }, forkPipe[2] { -1, -1 };
    bool historyLater = false; // this fork's child may copy sample history after the fork returns there

    // A child's thread that copies its sample history, until it is done.
    pthread_t copier {};
    bool copierStarted = false;

    void (*childHandlers[AudioMemory::maxForkHandlers])() {};
    std::atomic<int> childHandlerCount { 0 };
    struct ForkLock
    {
        void (*take)() = nullptr;
        void (*letGo)() = nullptr;
        void (*remake)() = nullptr;
    };
    ForkLock forkLocks[AudioMemory::maxForkHandlers];
    std::atomic<int> forkLockCount { 0 };
};

Book& book()
{
    static Book& b = *new Book;
    return b;
}

// AddressSanitizer knows nothing of these regions: what no block holds is marked, so that a write past either
// end of a block is still caught.
void markFree (void* start, std::size_t bytes) noexcept
{
    ASAN_POISON_MEMORY_REGION (start, bytes);
}

void markInUse (void* start, std::size_t bytes) noexcept
{
    ASAN_UNPOISON_MEMORY_REGION (start, bytes);
}

// Makes every page of [start, start + bytes) private to this process as it holds it now (a copy of a page of a
// private view of shared memory), changing no byte.
__attribute__ ((no_sanitize ("address"))) void copyPages (unsigned char* start, std::size_t bytes) noexcept
{
    if (bytes == 0)
        return;
#if defined(MADV_POPULATE_WRITE)
    if (madvise (start, bytes, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    for (std::size_t i = 0; i < bytes; i += pageBytes())
    {
        auto* const byte = static_cast<volatile unsigned char*> (start + i);
        *byte = *byte;
    }
}

std::unique_ptr<Region> makeRegion (std::size_t atLeast, std::size_t held) noexcept
{
    auto region = std::unique_ptr<Region> (new (std::nothrow) Region);
    if (region == nullptr)
        return {};
    region->length = std::max ({ regionBytes, roundUp (atLeast, slabBytes), std::min (held, std::size_t (1) << 40) });
    region->file = memfd_create ("sulcato audio memory", MFD_CLOEXEC);
    void* mapping = MAP_FAILED;
    if (region->file >= 0 && ftruncate (region->file, (off_t) region->length) == 0)
        mapping = mmap (nullptr, region->length, PROT_READ | PROT_WRITE, MAP_SHARED, region->file, 0);
    if (mapping == MAP_FAILED)
    {
        if (region->file >= 0)
            close (std::exchange (region->file, -1));
        mapping = mmap (nullptr, region->length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return {};
    }
    region->base = static_cast<unsigned char*> (mapping);
    markFree (region->base, region->length);
    return region;
}

// Whole pages for `length` bytes; a null region when the system has none. Book locked.
Range takeRange (Book& b, std::size_t length)
{
    for (auto& region : b.regions)
    {
        // A child's view of its parent's memory file takes no new block: a page of it the child writes first
        // would be one the parent's file holds from then on, for good.
        if (! region->shared)
            continue;
        auto& free = region->freeRanges;
        for (auto it = free.begin(); it != free.end(); ++it)
        {
            if (it->second < length)
                continue;
            const auto [offset, available] = *it;
            free.erase (it);
            if (available > length)
                free.emplace (offset + length, available - length);
            return { region.get(), offset, length };
        }
    }
    std::size_t held = 0;
    for (const auto& r : b.regions)
        held += r->length;
    auto region = makeRegion (length, held);
    if (region == nullptr)
        return {};
    if (region->length > length)
        region->freeRanges.emplace (length, region->length - length);
    b.regions.push_back (std::move (region));
    return { b.regions.back().get(), 0, length };
}

// Back among the free ranges of its region, joined with its neighbours. Book locked.
void putRange (const Range& range)
{
    auto& free = range.region->freeRanges;
    auto offset = range.offset;
    auto length = range.length;
    auto next = free.lower_bound (offset);
    if (next != free.begin())
    {
        auto previous = std::prev (next);
        if (previous->first + previous->second == offset)
        {
            offset = previous->first;
            length += previous->second;
            free.erase (previous);
        }
    }
    if (next != free.end() && offset + length == next->first)
    {
        length += next->second;
        free.erase (next);
    }
    free.emplace (offset, length);
}

// The pages of ranges no block holds go back to the system (a shared region's memory reads as zeros again; a
// private one's pages fall back to what they map), then become free. Outside the lock: giving pages back
// takes time a fork should not wait for.
void giveBack (Book& b, const std::vector<Range>& ranges) noexcept
{
    if (ranges.empty())
        return;
    for (const auto& r : ranges)
        madvise (r.region->base + r.offset, r.length, r.region->shared ? MADV_REMOVE : MADV_DONTNEED);
    const std::lock_guard<std::mutex> lock (b.lock);
    for (const auto& r : ranges)
    {
        try
        {
            putRange (r);
        }
        catch (...)
        {
            // Without memory for the book the range stays out of use.
        }
    }
}

// Once no child may still read this process's sample history through its view, what was held for them is
// given back (appended to `out`). Book locked.
void settleHeldForChildren (Book& b, std::vector<Range>& out)
{
    auto& children = b.copyingChildren;
    for (auto it = children.begin(); it != children.end();)
    {
        pollfd end { it->pipeEnd, POLLIN, 0 };
        if (poll (&end, 1, 0) == 1 && (end.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        {
            close (it->pipeEnd);
            it = children.erase (it);
        }
        else
        {
            ++it;
        }
    }
    // Children forked one after another may always leave one copying: each range waits only for those that
    // were copying when it was given back.
    auto& held = b.heldForChildren;
    const auto oldest = children.empty() ? std::numeric_limits<std::uint64_t>::max() : children.front().fork;
    const auto free = std::partition (held.begin(), held.end(), [oldest] (const auto& h) { return h.newestChild >= oldest; });
    out.reserve (out.size() + (std::size_t) (held.end() - free));
    for (auto it = free; it != held.end(); ++it)
        out.push_back (it->range);
    held.erase (free, held.end());
}

// A zeroed chunk for `bytes` from a slab of its size. Book locked.
unsigned char* takeChunk (Book& b, std::size_t bytes)
{
    int sizeIndex = 0;
    while ((smallestChunk << sizeIndex) < bytes)
        ++sizeIndex;
    const auto chunkBytes = smallestChunk << sizeIndex;

    auto& withRoom = b.slabsWithRoom[sizeIndex];
    if (withRoom.empty())
    {
        const auto range = takeRange (b, slabBytes);
        if (range.region == nullptr)
            return nullptr;
        auto* const base = range.region->base + range.offset;
        Block slab { range.region, slabBytes, slabBytes, AudioMemory::InChild::copied, chunkBytes, sizeIndex, {} };
        try
        {
            const auto chunks = slabBytes / chunkBytes;
            slab.freeChunks.reserve (chunks);
            for (auto i = chunks; i-- > 0;)
                slab.freeChunks.push_back ((std::uint16_t) i);
            withRoom.reserve (withRoom.size() + 1);
            b.blocks.emplace ((std::uintptr_t) base, std::move (slab));
        }
        catch (...)
        {
            putRange (range);
            return nullptr;
        }
        withRoom.push_back ((std::uintptr_t) base);
        // Mapped by writing its zeros, under the lock, to keep it simple: 16 pages.
        markInUse (base, slabBytes);
        std::memset (base, 0, slabBytes);
        markFree (base, slabBytes);
        READ_FOR_LEAKS (base, slabBytes);
    }

    const auto start = withRoom.back();
    auto& slab = b.blocks.at (start);
    const auto index = slab.freeChunks.back();
    slab.freeChunks.pop_back();
    if (slab.freeChunks.empty())
        withRoom.pop_back();
    auto* const chunk = reinterpret_cast<unsigned char*> (start) + (std::size_t) index * chunkBytes;
    markInUse (chunk, bytes);
    std::memset (chunk, 0, bytes); // a chunk given back holds what its last owner left
    return chunk;
}

// Gives a chunk back to its slab; the slab's range goes into `out` once no chunk of it is in use. Book locked.
void giveChunkBack (Book& b, std::map<std::uintptr_t, Block>::iterator slab, unsigned char* chunk, std::vector<Range>& out)
{
    auto& s = slab->second;
    const auto index = (std::uint16_t) (((std::uintptr_t) chunk - slab->first) / s.chunkBytes);
    markFree (chunk, s.chunkBytes);
    auto& withRoom = b.slabsWithRoom[s.sizeIndex];
    if (s.freeChunks.empty())
        withRoom.push_back (slab->first);
    s.freeChunks.push_back (index); // never grows: room for every chunk was reserved as the slab was made
    if (s.freeChunks.size() < s.length / s.chunkBytes)
        return;
    withRoom.erase (std::find (withRoom.begin(), withRoom.end(), slab->first));
    NO_LONGER_READ_FOR_LEAKS (reinterpret_cast<void*> (slab->first), s.length);
    out.push_back ({ s.region, slab->first - (std::uintptr_t) s.region->base, s.length });
    b.blocks.erase (slab);
}

// The block or slab that holds `address`, or end(). Book locked.
std::map<std::uintptr_t, Block>::iterator findBlock (Book& b, const void* address)
{
    auto it = b.blocks.upper_bound ((std::uintptr_t) address);
    if (it == b.blocks.begin())
        return b.blocks.end();
    --it;
    return (std::uintptr_t) address < it->first + it->second.length ? it : b.blocks.end();
}

// A child's sample history to copy, and its end of the pipe that tells its parent when it is done.
struct CopyJob
{
    std::vector<Range> ranges;
    int done = -1;
};

void* runCopier (void* job) noexcept
{
    auto* const copy = static_cast<CopyJob*> (job);
    for (const auto& r : copy->ranges)
        copyPages (r.region->base + r.offset, r.length);
    close (copy->done);
    delete copy;
    return nullptr;
}

void prepareFork() noexcept
{
    auto& b = book();
    b.forks.lock();
    // A child's own fork: its sample history is copied first, so that what its child inherits is all its own.
    if (std::exchange (b.copierStarted, false))
        pthread_join (b.copier, nullptr);
    b.structureChanges.lock();
    b.lock.lock();
    // Last, so that a thread holding one of them is never waiting for a hand-over or a block.
    const int forkLocks = b.forkLockCount.load();
    for (int i = 0; i < forkLocks; ++i)
        b.forkLocks[i].take();
    if (b.readyPipe[0] < 0 && pipe2 (b.readyPipe, O_CLOEXEC) != 0)
        b.readyPipe[0] = b.readyPipe[1] = -1;
    std::swap (b.forkPipe, b.readyPipe);
    b.historyLater = false;
    if (b.forkPipe[0] >= 0)
    {
        try
        {
            b.copyingChildren.reserve (b.copyingChildren.size() + 1);
            b.historyLater = true;
        }
        catch (...)
        {
        }
    }
}

void parentAfterFork() noexcept
{
    auto& b = book();
    // What they guard lies in the heap, which the child has copied by now.
    for (int i = b.forkLockCount.load(); --i >= 0;)
        b.forkLocks[i].letGo();
    if (b.forkPipe[0] >= 0)
    {
        // The child alone holds the other end now: a byte says it has its copy and copies its sample history
        // still; nothing (the end closed) that it copied everything, or died, or that there is no child.
        close (b.forkPipe[1]);
        char copied = 0;
        ssize_t got = 0;
        while ((got = read (b.forkPipe[0], &copied, 1)) < 0 && errno == EINTR)
        {
        }
        if (got == 1 && b.historyLater)
            b.copyingChildren.push_back ({ b.forkPipe[0], ++b.forksSoFar });
        else
            close (b.forkPipe[0]);
        b.forkPipe[0] = b.forkPipe[1] = -1;
    }
    if (b.readyPipe[0] < 0 && pipe2 (b.readyPipe, O_CLOEXEC) != 0)
        b.readyPipe[0] = b.readyPipe[1] = -1;
    b.lock.unlock();
    b.structureChanges.unlock();
    b.forks.unlock();
}

// A region the parent shares with none: the child's view of it becomes private, holding what the parent holds
// until the child writes a page or copies it. Without a memory file to map privately, the child copies what
// every block holds at once.
void makeRegionPrivate (Book& b, Region& region) noexcept
{
    region.shared = false;
    if (region.file >= 0)
    {
        region.viewOfParent = mmap (region.base, region.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, region.file, 0) != MAP_FAILED;
        close (std::exchange (region.file, -1));
        if (region.viewOfParent)
            return;
    }
    else if (void* own = mmap (nullptr, region.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); own != MAP_FAILED)
    {
        for (const auto& [start, block] : b.blocks)
            if (block.region == &region && block.inChild != AudioMemory::InChild::zeroed)
            {
                markInUse (reinterpret_cast<void*> (start), block.length);
                std::memcpy (static_cast<unsigned char*> (own) + (start - (std::uintptr_t) region.base),
                             reinterpret_cast<const void*> (start), block.length);
            }
        if (mremap (own, region.length, region.length, MREMAP_MAYMOVE | MREMAP_FIXED, region.base) != MAP_FAILED)
            return;
        munmap (own, region.length);
    }
    // No memory for it: the child must still never write its parent's memory. Zeros of its own in its place,
    // or nothing at all.
    if (mmap (region.base, region.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
        munmap (region.base, region.length);
}

void childAfterFork() noexcept
{
    auto& b = book();
    // Only this thread exists here, and the book is as the fork found it, its locks held.
    if (b.forkPipe[0] >= 0)
        close (b.forkPipe[0]);
    for (const auto& child : b.copyingChildren)
        close (child.pipeEnd);
    b.copyingChildren.clear();

    for (auto& region : b.regions)
    {
        region->viewOfParent = false;
        if (region->shared)
            makeRegionPrivate (b, *region);
    }

    // Every block but sample history is copied now, while the parent waits; adjacent ones in one go.
    auto* later = b.historyLater ? new (std::nothrow) CopyJob() : nullptr;
    unsigned char* runStart = nullptr;
    std::size_t runLength = 0;
    for (const auto& [start, block] : b.blocks)
    {
        if (! block.region->viewOfParent)
            continue; // copied whole, or its own already
        auto* const first = reinterpret_cast<unsigned char*> (start);
        if (block.inChild == AudioMemory::InChild::zeroed)
        {
            mmap (first, block.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            continue;
        }
        if (block.inChild == AudioMemory::InChild::copiedLater && later != nullptr)
        {
            try
            {
                later->ranges.push_back ({ block.region, start - (std::uintptr_t) block.region->base, block.length });
                continue;
            }
            catch (...)
            {
            }
        }
        if (runStart + runLength != first)
        {
            copyPages (runStart, runLength);
            runStart = first;
            runLength = 0;
        }
        runLength += block.length;
    }
    copyPages (runStart, runLength);

    // What the parent held for its children is the child's to give out again.
    for (const auto& h : b.heldForChildren)
        putRange (h.range);
    b.heldForChildren.clear();

    if (later != nullptr && ! later->ranges.empty())
    {
        later->done = b.forkPipe[1];
        const char copied = 1;
        while (write (b.forkPipe[1], &copied, 1) < 0 && errno == EINTR)
        {
        }
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, 256 * 1024);
        b.copierStarted = pthread_create (&b.copier, &attributes, runCopier, later) == 0;
        pthread_attr_destroy (&attributes);
        if (! b.copierStarted)
            runCopier (later);
    }
    else
    {
        delete later;
        if (b.forkPipe[1] >= 0)
            close (b.forkPipe[1]);
    }
    b.forkPipe[0] = b.forkPipe[1] = -1;

    // Made anew rather than let go: a lock records its holder by the thread's system id, which is another here.
    AudioMemory::remakeInChild (b.lock);
    AudioMemory::remakeInChild (b.structureChanges);
    AudioMemory::remakeInChild (b.forks);
    const int forkLocks = b.forkLockCount.load();
    for (int i = 0; i < forkLocks; ++i)
        b.forkLocks[i].remake();
    const int handlers = b.childHandlerCount.load();
    for (int i = 0; i < handlers; ++i)
        b.childHandlers[i]();
}

void installForkHandlers() noexcept
{
    static const bool installed = (book(), pthread_atfork (prepareFork, parentAfterFork, childAfterFork) == 0);
    (void) installed;
}

// Done as the library loads: a child forked while another thread was making the process's first block would
// wait for ever on the one-time set-up that thread was in, and copy the book without its lock.
[[maybe_unused]] const bool forkHandlersInstalled = (installForkHandlers(), true);
}

void* AudioMemory::allocate (std::size_t bytes, InChild inChild) noexcept
{
    installForkHandlers();
    if (bytes > std::numeric_limits<std::size_t>::max() - slabBytes)
        return nullptr;

    auto& b = book();
    std::vector<Range> settled;
    unsigned char* block = nullptr;
    std::size_t length = 0;
    try
    {
        const std::lock_guard<std::mutex> lock (b.lock);
        settleHeldForChildren (b, settled);
        if (inChild != InChild::zeroed && bytes <= largestChunk)
        {
            block = takeChunk (b, bytes);
        }
        else
        {
            length = roundUp (std::max<std::size_t> (bytes, 1), pageBytes());
            const auto range = takeRange (b, length);
            if (range.region != nullptr)
            {
                block = range.region->base + range.offset;
                try
                {
                    b.blocks.emplace ((std::uintptr_t) block, Block { range.region, bytes, length, inChild, 0, 0, {} });
                }
                catch (...)
                {
                    putRange (range);
                    block = nullptr;
                }
            }
        }
    }
    catch (...)
    {
        block = nullptr;
    }
    giveBack (b, settled);
    if (block == nullptr || length == 0)
        return block;

    // The pages are mapped outside the lock, and a megabyte at a time: a fork waits for no lock, and the
    // system's own hold on the process's mappings, which a fork needs too, is let go between pieces.
    markInUse (block, length);
    constexpr std::size_t piece = std::size_t (1) << 20;
    for (std::size_t done = 0; done < length; done += piece)
        prefaultPages (block + done, std::min (piece, length - done));
    markFree (block + bytes, length - bytes);
    READ_FOR_LEAKS (block, length);
    return block;
}

void AudioMemory::release (void* block) noexcept
{
    if (block == nullptr)
        return;

    auto& b = book();
    std::vector<Range> toGive;
    {
        const std::lock_guard<std::mutex> lock (b.lock);
        try
        {
            toGive.reserve (2);
            const auto it = findBlock (b, block);
            if (it == b.blocks.end())
                return;
            if (it->second.chunkBytes > 0)
            {
                giveChunkBack (b, it, static_cast<unsigned char*> (block), toGive);
            }
            else
            {
                const auto& found = it->second;
                const Range range { found.region, it->first - (std::uintptr_t) found.region->base, found.length };
                NO_LONGER_READ_FOR_LEAKS (block, found.length);
                markFree (block, found.length);
                // A child may read sample history through its view until its copy is whole.
                if (found.inChild == InChild::copiedLater && found.region->shared && ! b.copyingChildren.empty())
                    b.heldForChildren.push_back ({ range, b.copyingChildren.back().fork });
                else
                    toGive.push_back (range);
                b.blocks.erase (it);
            }
            settleHeldForChildren (b, toGive);
        }
        catch (...)
        {
            // Without memory for the book the pages stay out of use.
        }
    }
    giveBack (b, toGive);
}

void AudioMemory::addChildHandler (void (*handler)()) noexcept
{
    installForkHandlers();
    auto& b = book();
    const std::lock_guard<std::mutex> lock (b.lock);
    const int n = b.childHandlerCount.load();
    if (n < maxForkHandlers)
    {
        b.childHandlers[n] = handler;
        b.childHandlerCount = n + 1;
    }
}

void AudioMemory::addForkLock (void (*take)(), void (*letGo)(), void (*remake)()) noexcept
{
    installForkHandlers();
    auto& b = book();
    const std::lock_guard<std::mutex> lock (b.lock);
    const int n = b.forkLockCount.load();
    if (n < maxForkHandlers)
    {
        b.forkLocks[n] = { take, letGo, remake };
        b.forkLockCount = n + 1;
    }
}

bool AudioMemory::holdsMemoryAt (const void* object, std::size_t bytes) noexcept
{
    const auto start = (std::uintptr_t) object;
    if (object == nullptr || start + bytes < start)
        return false;
    auto& b = book();
    const std::lock_guard<std::mutex> lock (b.lock);
    const auto it = findBlock (b, object);
    if (it == b.blocks.end())
        return false;
    const auto& found = it->second;
    if (found.chunkBytes == 0)
        return start + bytes <= it->first + found.bytes;
    const auto index = (std::uint16_t) ((start - it->first) / found.chunkBytes);
    const auto chunkEnd = it->first + (std::uintptr_t) (index + 1) * found.chunkBytes;
    return start + bytes <= chunkEnd && std::find (found.freeChunks.begin(), found.freeChunks.end(), index) == found.freeChunks.end();
}

AudioMemory::ScopedChange::ScopedChange() noexcept
{
    installForkHandlers();
    book().structureChanges.lock_shared();
}

AudioMemory::ScopedChange::~ScopedChange()
{
    book().structureChanges.unlock_shared();
}

#else

namespace
{
// Room before each block, a whole alignment unit, for what release needs to give the memory back.
constexpr std::size_t headerBytes = AudioMemory::alignment;
}

#endif

#if defined(__linux__)
#elif defined(__unix__) || defined(__APPLE__)

// Elsewhere a fork copies on write as it copies the heap; the blocks are plain private mappings.
void* AudioMemory::allocate (std::size_t bytes, InChild) noexcept
{
    static const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    if (bytes > std::numeric_limits<std::size_t>::max() - headerBytes - pageSize)
        return nullptr;

    const auto length = (bytes + headerBytes + pageSize - 1) / pageSize * pageSize;
    void* const mapping = mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    prefaultPages (mapping, length);
    auto* const base = static_cast<unsigned char*> (mapping);
    std::memcpy (base, &length, sizeof (length));
    return base + headerBytes;
}

void AudioMemory::release (void* block) noexcept
{
    if (block == nullptr)
        return;
    auto* const base = static_cast<unsigned char*> (block) - headerBytes;
    std::size_t length = 0;
    std::memcpy (&length, base, sizeof (length));
    munmap (base, length);
}

// Only Linux hosts are looked after in their children.
void AudioMemory::addChildHandler (void (*)()) noexcept {}
void AudioMemory::addForkLock (void (*)(), void (*)(), void (*)()) noexcept {}
bool AudioMemory::holdsMemoryAt (const void* object, std::size_t) noexcept { return object != nullptr; }
AudioMemory::ScopedChange::ScopedChange() noexcept {}
AudioMemory::ScopedChange::~ScopedChange() {}

#else

void* AudioMemory::allocate (std::size_t bytes, InChild) noexcept
{
    constexpr auto overhead = headerBytes + alignment;
    if (bytes > std::numeric_limits<std::size_t>::max() - overhead)
        return nullptr;

    auto* const raw = static_cast<unsigned char*> (std::calloc (bytes + overhead, 1));
    if (raw == nullptr)
        return nullptr;

    prefaultPages (raw, bytes + overhead);
    // The first boundary at least a header's length in: the raw address goes just before it.
    const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
    auto* const block = raw + ((rawAddress + headerBytes + alignment - 1) & ~std::uintptr_t (alignment - 1)) - rawAddress;
    std::memcpy (block - sizeof (void*), &raw, sizeof (void*));
    return block;
}

void AudioMemory::release (void* block) noexcept
{
    if (block == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<unsigned char*> (block) - sizeof (void*), sizeof (void*));
    std::free (raw);
}

// No fork here.
void AudioMemory::addChildHandler (void (*)()) noexcept {}
void AudioMemory::addForkLock (void (*)(), void (*)(), void (*)()) noexcept {}
bool AudioMemory::holdsMemoryAt (const void* object, std::size_t) noexcept { return object != nullptr; }
AudioMemory::ScopedChange::ScopedChange() noexcept {}
AudioMemory::ScopedChange::~ScopedChange() {}

#endif

void* AudioMemory::Object::operator new (std::size_t bytes)
{
    if (auto* block = allocate (bytes))
        return block;
    throw std::bad_alloc();
}

void AudioMemory::Object::operator delete (void* block) noexcept
{
    release (block);
}
