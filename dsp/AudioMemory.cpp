#include "dsp/AudioMemory.h"

#include "dsp/ForkMutex.h"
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
#include <thread>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
 #include <pthread.h>
 #include <sys/mman.h>
 #include <unistd.h>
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

// What a fork copies for its child is read while the audio thread goes on writing it, as the system's own copy
// of a fork would be, and out of slabs whose free parts AddressSanitizer marks: neither is a fault.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define AUDIO_MEMORY_ACCESS_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define AUDIO_MEMORY_ACCESS_CHECKED 1
 #endif
#endif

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
// The first region of each kind is this large, and each one after as large as all of its kind before it
// together: a session of many instances holds a few mappings, not thousands (the kernel merges no two of
// them, a fork copies each one's entry, and a process may hold only so many). Address space only: pages are
// mapped as blocks need them.
constexpr std::size_t regionBytes = std::size_t (64) << 20;

// A mapping blocks are carved from: private memory that no fork copies (MADV_DONTFORK), so that a fork neither
// copies its page tables nor write-protects its pages. A region holds blocks of one kind: those a child made by
// fork finds as its parent held them, or those it finds zeroed. Mapped for good: its pages are given back to the
// system as blocks are released.
struct Region
{
    unsigned char* base = nullptr;
    std::size_t length = 0;
    bool history = false; // InChild::zeroed
    std::map<std::size_t, std::size_t> freeRanges; // offset -> length, whole pages
    // For a region of copied blocks: as long again of private memory that forks copy as they copy the heap,
    // into which a fork copies the blocks, each at its own offset, for the child to take in the region's place.
    // Set aside with the region, so that a fork finds room for the copies whatever the process has left.
    unsigned char* mirror = nullptr;
    std::size_t mirrored = 0; // during a fork: the copies end before this offset
    bool uncopied = false;    // during a fork: blocks it holds, with no mirror to copy them into
};

// A block of whole pages, or a slab (chunkBytes > 0) with the chunks it has free.
struct Block
{
    Region* region = nullptr;
    std::size_t bytes = 0, length = 0;
    std::size_t chunkBytes = 0;
    int sizeIndex = 0;
    std::vector<std::uint16_t> freeChunks;
};

struct Range
{
    Region* region = nullptr;
    std::size_t offset = 0, length = 0;
};

// How many hand-overs may be under way at once (a few threads' at most); one more waits for a slot.
constexpr int changeSlots = 64;

// Everything the allocator knows, in the heap: a fork copies it, as it copies the heap, the instant it forks,
// while `lock` is held (prepareFork), so a child's book is whole and names exactly the blocks of its copy.
// Never destroyed: blocks may be released while the process exits.
struct Book
{
    ForkMutex lock;
    std::vector<std::unique_ptr<Region>> regions;
    std::map<std::uintptr_t, Block> blocks; // by start address
    std::vector<std::uintptr_t> slabsWithRoom[2][chunkSizes]; // [history][size]
    std::atomic<std::size_t> copiedBytes { 0 }; // of slabs and blocks of the copied kind

    // A fork holds `forks` from its prepare handler until it returns in the parent; meanwhile no hand-over
    // begins (ScopedChange waits, the audio thread's form gives way) and none is under way.
    ForkMutex forks;
    std::atomic<bool> forking { false };
    // The hand-overs under way, each in a slot that names its thread: a fork made by a signal handler, on a
    // thread that may be inside hand-overs of its own, tells them from the others' at once and waits only for
    // those. A count and a thread's own tally would be a few instructions apart, where the signal may come.
    std::atomic<std::uintptr_t> changes[changeSlots] {};
    // During a fork: whether the thread that forks held `forks` (a hand-over that waited for the fork before
    // took it over) or the book's lock. It waits for neither, and leaves them to the work it interrupted.
    bool forkedHoldingForks = false;
    bool forkedInsideBook = false;
    // In a child: whether it has copies of its parent's copied blocks. Without, it has zeros in their place.
    bool copies = true;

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

// A child whose fork met its own thread halfway through a change of the book starts a book of its own.
Book*& currentBook()
{
    static Book* b = new Book;
    return b;
}

Book& book()
{
    return *currentBook();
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

// A fork leaves its pages alone. No huge pages but those a block is mapped with as it is made (prefaultPages),
// which lie whole inside it: none that the system would gather or split behind the audio thread's back.
void keepOutOfForks (void* mapping, std::size_t length) noexcept
{
    madvise (mapping, length, MADV_DONTFORK);
    madvise (mapping, length, MADV_NOHUGEPAGE);
}

// Address space for `length` bytes of private memory, at `at` (anywhere when null); pages are mapped as they are
// written. Null when the system has no room.
unsigned char* mapPrivate (void* at, std::size_t length) noexcept
{
    const int fixed = at != nullptr ? MAP_FIXED : 0;
    void* mapping = mmap (at, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | fixed, -1, 0);
    return mapping != MAP_FAILED ? static_cast<unsigned char*> (mapping) : nullptr;
}

// A region's memory of the process's own at `at` (anywhere when null), kept out of children. A leak checker
// finds a child's leaks by the pointers its memory holds: where one runs, what a child finds zeroed is left to
// the fork to copy, so that the child can set its parent's pointers aside for the checker (childAfterFork).
unsigned char* mapRegion (void* at, std::size_t length, bool history) noexcept
{
    auto* const mapping = mapPrivate (at, length);
    if (mapping == nullptr)
        return nullptr;
#if AUDIO_MEMORY_LEAKS_CHECKED
    if (history)
    {
        madvise (mapping, length, MADV_NOHUGEPAGE);
        return mapping;
    }
#else
    (void) history;
#endif
    keepOutOfForks (mapping, length);
    return mapping;
}

// Room for the copies a fork makes of a region's blocks: memory forks copy, never huge pages.
unsigned char* mapMirror (std::size_t length) noexcept
{
    auto* const mirror = mapPrivate (nullptr, length);
    if (mirror != nullptr)
        madvise (mirror, length, MADV_NOHUGEPAGE);
    return mirror;
}

std::unique_ptr<Region> makeRegion (std::size_t atLeast, std::size_t held, bool history) noexcept
{
    auto region = std::unique_ptr<Region> (new (std::nothrow) Region);
    if (region == nullptr)
        return {};
    region->length = std::max ({ regionBytes, roundUp (atLeast, slabBytes), std::min (held, std::size_t (1) << 40) });
    region->history = history;
    region->base = mapRegion (nullptr, region->length, history);
    if (region->base == nullptr)
        return {};
    if (! history && (region->mirror = mapMirror (region->length)) == nullptr)
    {
        munmap (region->base, region->length);
        return {};
    }
    markFree (region->base, region->length);
    return region;
}

// Whole pages for `length` bytes in a region of the kind asked for; a null region when the system has none.
// Book locked.
Range takeRange (Book& b, std::size_t length, bool history)
{
    std::size_t held = 0;
    for (auto& region : b.regions)
    {
        if (region->history != history)
            continue;
        held += region->length;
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
    b.regions.reserve (b.regions.size() + 1);
    auto region = makeRegion (length, held, history);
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

// The pages of ranges no block holds go back to the system (they read as zeros again), then become free.
// Outside the lock: giving pages back takes time a fork should not wait for.
void giveBack (Book& b, const std::vector<Range>& ranges) noexcept
{
    if (ranges.empty())
        return;
    for (const auto& r : ranges)
        madvise (r.region->base + r.offset, r.length, MADV_DONTNEED);
    const std::lock_guard<ForkMutex> lock (b.lock);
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

// A zeroed chunk for `bytes` from a slab of its size and kind. Book locked.
unsigned char* takeChunk (Book& b, std::size_t bytes, bool history)
{
    int sizeIndex = 0;
    while ((smallestChunk << sizeIndex) < bytes)
        ++sizeIndex;
    const auto chunkBytes = smallestChunk << sizeIndex;

    auto& withRoom = b.slabsWithRoom[history ? 1 : 0][sizeIndex];
    if (withRoom.empty())
    {
        const auto range = takeRange (b, slabBytes, history);
        if (range.region == nullptr)
            return nullptr;
        auto* const base = range.region->base + range.offset;
        Block slab { range.region, slabBytes, slabBytes, chunkBytes, sizeIndex, {} };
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
        if (! history)
            b.copiedBytes += slabBytes;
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

std::vector<std::uintptr_t>& slabsWithRoomLike (Book& b, const Block& slab)
{
    return b.slabsWithRoom[slab.region->history ? 1 : 0][slab.sizeIndex];
}

// Gives a chunk back to its slab; the slab's range goes into `out` once no chunk of it is in use. Book locked.
void giveChunkBack (Book& b, std::map<std::uintptr_t, Block>::iterator slab, unsigned char* chunk, std::vector<Range>& out)
{
    auto& s = slab->second;
    const auto index = (std::uint16_t) (((std::uintptr_t) chunk - slab->first) / s.chunkBytes);
    markFree (chunk, s.chunkBytes);
    auto& withRoom = slabsWithRoomLike (b, s);
    if (s.freeChunks.empty())
        withRoom.push_back (slab->first);
    s.freeChunks.push_back (index); // never grows: room for every chunk was reserved as the slab was made
    if (s.freeChunks.size() < s.length / s.chunkBytes)
        return;
    withRoom.erase (std::find (withRoom.begin(), withRoom.end(), slab->first));
    if (! s.region->history)
        b.copiedBytes -= s.length;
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

// Copies blocks into a region's mirror, its pages mapped first in one go: a page fault per page would cost more.
// Read while the audio thread goes on writing them, as the system's own copy of a fork would be.
__attribute__ ((no_sanitize ("address", "thread"))) void copyIntoMirror (unsigned char* to, const unsigned char* from,
                                                                       std::size_t bytes) noexcept
{
#if defined(MADV_POPULATE_WRITE)
    madvise (to, bytes, MADV_POPULATE_WRITE);
#endif
#if AUDIO_MEMORY_ACCESS_CHECKED
    // The sanitizers check every memcpy, even here.
    auto* const words = reinterpret_cast<std::uint64_t*> (to);
    const auto* const source = reinterpret_cast<const volatile std::uint64_t*> (from);
    for (std::size_t i = 0; i < bytes / sizeof (std::uint64_t); ++i)
        words[i] = source[i];
#else
    std::memcpy (to, from, bytes);
#endif
}

// Before the fork: every copied block (adjacent ones in one go) into its region's mirror, at its own offset, while
// no block is made or given back and no hand-over happens. A region whose mirror could not be set aside (in a
// child that found no room for one) gets one now, or none: its child then has no copies.
void copyForChild (Book& b) noexcept
{
    for (auto& region : b.regions)
        if (! region->history && region->mirror == nullptr)
            region->mirror = mapMirror (region->length);

    const unsigned char* runStart = nullptr;
    std::size_t runLength = 0;
    Region* runRegion = nullptr;
    const auto copyRun = [&] {
        if (runLength == 0)
            return;
        if (runRegion->mirror == nullptr)
        {
            runRegion->uncopied = true;
            return;
        }
        const auto offset = (std::size_t) (runStart - runRegion->base);
        copyIntoMirror (runRegion->mirror + offset, runStart, runLength);
        runRegion->mirrored = std::max (runRegion->mirrored, offset + runLength);
    };
    for (const auto& [start, block] : b.blocks)
    {
        if (block.region->history)
            continue;
        const auto* const first = reinterpret_cast<const unsigned char*> (start);
        if (block.region != runRegion || runStart + runLength != first)
        {
            copyRun();
            runRegion = block.region;
            runStart = first;
            runLength = 0;
        }
        runLength += block.length;
    }
    copyRun();
}

// The handlers leave errno as fork left it: a caller reads it when fork fails.
struct KeptErrno
{
    const int value = errno;
    ~KeptErrno() { errno = value; }
};

// The thread a hand-over's slot names: the thread's own handle, which no other living thread shares.
std::uintptr_t thisThread() noexcept
{
    return (std::uintptr_t) pthread_self();
}

// A free slot of `changes`, now naming this thread; null when every slot is taken.
std::atomic<std::uintptr_t>* takeChangeSlot (Book& b) noexcept
{
    const auto self = thisThread();
    for (auto& slot : b.changes)
    {
        std::uintptr_t free = 0;
        if (slot.load (std::memory_order_relaxed) == 0 && slot.compare_exchange_strong (free, self))
            return &slot;
    }
    return nullptr;
}

bool otherThreadsChange (const Book& b, std::uintptr_t self) noexcept
{
    for (const auto& slot : b.changes)
        if (const auto holder = slot.load(); holder != 0 && holder != self)
            return true;
    return false;
}

// A signal handler may fork on any thread, one that is inside a hand-over of its own, holds `forks` or is
// halfway through the book: the fork waits for none of that thread's work, which goes on once the handler
// returns (and which the child never resumes).
void prepareFork() noexcept
{
    const KeptErrno keptErrno;
    auto& b = book();
    const bool forksTaken = b.forks.takeForFork();
    b.forkedHoldingForks = ! forksTaken;
    // No hand-over begins from here on, and those under way are short and wait for nothing: they end.
    b.forking.store (true);
    const auto self = thisThread();
    while (otherThreadsChange (b, self))
        std::this_thread::yield();
    // A book this thread is changing is neither copied from nor trusted in the child.
    b.forkedInsideBook = ! b.lock.takeForFork();
    // Last, so that a thread holding one of them is never waiting for a hand-over.
    const int forkLocks = b.forkLockCount.load();
    for (int i = 0; i < forkLocks; ++i)
        b.forkLocks[i].take();
    if (! b.forkedInsideBook)
        copyForChild (b);
}

void parentAfterFork() noexcept
{
    const KeptErrno keptErrno;
    auto& b = book();
    const bool holdingForks = b.forkedHoldingForks, insideBook = b.forkedInsideBook;
    // What they guard lies in the heap, which the child has copied by now; so are the copies.
    for (int i = b.forkLockCount.load(); --i >= 0;)
        b.forkLocks[i].letGo();
    // The copies are the child's alone from here on: the parent's pages of them go back to the system, once the
    // book is let go (regions are never freed; `forks` keeps the next fork from copying meanwhile). A fork inside
    // this thread's own change of the book made none.
    constexpr std::size_t most = 64;
    std::pair<unsigned char*, std::size_t> copies[most];
    std::size_t count = 0;
    if (! insideBook)
    {
        for (auto& region : b.regions)
        {
            region->uncopied = false;
            if (region->mirrored == 0)
                continue;
            if (count < most)
                copies[count++] = { region->mirror, region->mirrored };
            else
                madvise (region->mirror, region->mirrored, MADV_DONTNEED);
            region->mirrored = 0;
        }
        b.lock.unlock();
    }
    b.forking.store (false);
    for (std::size_t i = 0; i < count; ++i)
        madvise (copies[i].first, copies[i].second, MADV_DONTNEED);
    if (! holdingForks)
        b.forks.unlock();
}

// In a child whose fork met its own thread halfway through a change of the book (a signal handler's): the book
// is as that work left it, so nothing of it is read here. The child starts an empty book; its parent's regions
// are not here (no fork copies them) nor any copy of them: it has none of its parent's blocks.
Book& startBookAnew (Book& old) noexcept
{
    auto* const fresh = new (std::nothrow) Book;
    if (fresh == nullptr)
    {
        // No better than this: the old book, its locks free.
        AudioMemory::remakeInChild (old.lock);
        AudioMemory::remakeInChild (old.forks);
        old.forking.store (false);
        old.forkedInsideBook = false;
        old.copies = false;
        return old;
    }
    std::copy (std::begin (old.childHandlers), std::end (old.childHandlers), std::begin (fresh->childHandlers));
    fresh->childHandlerCount.store (old.childHandlerCount.load());
    std::copy (std::begin (old.forkLocks), std::end (old.forkLocks), std::begin (fresh->forkLocks));
    fresh->forkLockCount.store (old.forkLockCount.load());
    fresh->copies = false;
    currentBook() = fresh; // the one thread here; the old book is never freed
    return *fresh;
}

// In a child: its parent's regions (the fork left them out) put in place, each a region of its own from then on,
// as its own forks find it: the copies where the parent made them, zeros elsewhere.
void takeRegionsInChild (Book& b) noexcept
{
    // Only this thread exists here, and the book is as the fork found it, its locks held.
    bool copies = true;
    for (auto& region : b.regions)
    {
        if (region->history)
            continue;
        auto* const mirror = std::exchange (region->mirror, nullptr);
        const bool copied = mirror != nullptr && std::exchange (region->mirrored, 0) > 0;
        const bool moved = copied && mremap (mirror, region->length, region->length, MREMAP_MAYMOVE | MREMAP_FIXED, region->base) != MAP_FAILED;
        if (! moved && mirror != nullptr)
            munmap (mirror, region->length);
        // A region whose blocks the fork could not copy is zeros here.
        copies = copies && ! std::exchange (region->uncopied, false) && moved == copied;
        if (moved)
            keepOutOfForks (region->base, region->length);
        else if (mapRegion (region->base, region->length, false) == nullptr)
            region->freeRanges.clear(); // no memory there: nothing is taken from it
    }
    // Then the rest, every region of copies in place (nothing mapped anywhere may land where one has to go).
    for (auto& region : b.regions)
    {
        if (! region->history)
            continue;
#if AUDIO_MEMORY_LEAKS_CHECKED
        if (auto* const aside = mapPrivate (nullptr, region->length))
        {
            // The parent's pointers into the heap, out of the way, where the leak checker still reads them.
            if (mremap (region->base, region->length, region->length, MREMAP_MAYMOVE | MREMAP_FIXED, aside) != MAP_FAILED)
                __lsan_register_root_region (aside, region->length);
            else
                munmap (aside, region->length);
        }
#endif
        if (mapRegion (region->base, region->length, true) == nullptr)
            region->freeRanges.clear();
    }
    // Room for this child's own forks' copies, once every region is back where it was: the system would
    // otherwise be free to place it where a region still has to go.
    for (auto& region : b.regions)
        if (! region->history)
            region->mirror = mapMirror (region->length);
    b.copies = copies;

    // Made anew rather than let go: a lock records its holder by the thread's system id, which is another here.
    AudioMemory::remakeInChild (b.lock);
    AudioMemory::remakeInChild (b.forks);
    b.forking.store (false);
    // The other threads' hand-overs never end here; this thread's end if it goes back into them.
    const auto self = thisThread();
    for (auto& slot : b.changes)
        if (slot.load() != self)
            slot.store (0);
}

void childAfterFork() noexcept
{
    const KeptErrno keptErrno;
    auto* b = &book();
    if (b->forkedInsideBook)
        b = &startBookAnew (*b);
    else
        takeRegionsInChild (*b);
    const int forkLocks = b->forkLockCount.load();
    for (int i = 0; i < forkLocks; ++i)
        b->forkLocks[i].remake();
    const int handlers = b->childHandlerCount.load();
    for (int i = 0; i < handlers; ++i)
        b->childHandlers[i]();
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
    const bool history = inChild == InChild::zeroed;
    unsigned char* block = nullptr;
    std::size_t length = 0;
    try
    {
        const std::lock_guard<ForkMutex> lock (b.lock);
        if (bytes <= largestChunk)
        {
            block = takeChunk (b, bytes, history);
        }
        else
        {
            length = roundUp (bytes, pageBytes());
            const auto range = takeRange (b, length, history);
            if (range.region != nullptr)
            {
                block = range.region->base + range.offset;
                try
                {
                    b.blocks.emplace ((std::uintptr_t) block, Block { range.region, bytes, length, 0, 0, {} });
                    if (! history)
                        b.copiedBytes += length;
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
    if (block == nullptr || length == 0)
        return block;

    // The pages are mapped outside the lock, and a piece at a time, each up to the next 2 MB boundary (a whole
    // huge page inside the block is mapped as one): a fork waits for no lock, and the system's own hold on the
    // process's mappings, which a fork needs too, is let go between pieces.
    markInUse (block, length);
    constexpr std::uintptr_t piece = std::uintptr_t (2) << 20;
    for (auto* at = block; at < block + length;)
    {
        auto* const next = std::min (block + length, reinterpret_cast<unsigned char*> (((std::uintptr_t) at + piece) & ~(piece - 1)));
        prefaultPages (at, (std::size_t) (next - at), true);
        at = next;
    }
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
        const std::lock_guard<ForkMutex> lock (b.lock);
        try
        {
            toGive.reserve (1);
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
                NO_LONGER_READ_FOR_LEAKS (block, found.length);
                markFree (block, found.length);
                toGive.push_back ({ found.region, it->first - (std::uintptr_t) found.region->base, found.length });
                if (! found.region->history)
                    b.copiedBytes -= found.length;
                b.blocks.erase (it);
            }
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
    const std::lock_guard<ForkMutex> lock (b.lock);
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
    const std::lock_guard<ForkMutex> lock (b.lock);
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
    const std::lock_guard<ForkMutex> lock (b.lock);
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

bool AudioMemory::hasCopies() noexcept
{
    return book().copies;
}

std::size_t AudioMemory::getCopiedBytes() noexcept
{
    return book().copiedBytes.load();
}

AudioMemory::ScopedChange::ScopedChange() noexcept
{
    installForkHandlers();
    auto& b = book();
    for (;;)
    {
        slot = takeChangeSlot (b);
        if (slot != nullptr && ! b.forking.load())
            return;
        if (slot != nullptr)
            std::exchange (slot, nullptr)->store (0);
        if (b.forking.load())
        {
            // Held by the fork until it returns in the parent: a short wait, which depends on no child.
            const std::lock_guard<ForkMutex> forkDone (b.forks);
        }
        else
        {
            std::this_thread::yield(); // every slot taken: one of those hand-overs ends soon
        }
    }
}

AudioMemory::ScopedChange::~ScopedChange()
{
    slot->store (0);
}

AudioMemory::ScopedChangeUnlessForking::ScopedChangeUnlessForking() noexcept
{
    auto& b = book();
    slot = takeChangeSlot (b);
    began = slot != nullptr && ! b.forking.load();
    if (! began && slot != nullptr)
        std::exchange (slot, nullptr)->store (0);
}

AudioMemory::ScopedChangeUnlessForking::~ScopedChangeUnlessForking()
{
    if (slot != nullptr)
        slot->store (0);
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
bool AudioMemory::hasCopies() noexcept { return true; }
std::size_t AudioMemory::getCopiedBytes() noexcept { return 0; }
AudioMemory::ScopedChange::ScopedChange() noexcept {}
AudioMemory::ScopedChange::~ScopedChange() {}
AudioMemory::ScopedChangeUnlessForking::ScopedChangeUnlessForking() noexcept {}
AudioMemory::ScopedChangeUnlessForking::~ScopedChangeUnlessForking() {}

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
bool AudioMemory::hasCopies() noexcept { return true; }
std::size_t AudioMemory::getCopiedBytes() noexcept { return 0; }
AudioMemory::ScopedChange::ScopedChange() noexcept {}
AudioMemory::ScopedChange::~ScopedChange() {}
AudioMemory::ScopedChangeUnlessForking::ScopedChangeUnlessForking() noexcept {}
AudioMemory::ScopedChangeUnlessForking::~ScopedChangeUnlessForking() {}

#endif
