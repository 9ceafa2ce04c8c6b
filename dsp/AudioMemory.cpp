#include "dsp/AudioMemory.h"

#include "dsp/Prefault.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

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

namespace
{
// Room before each block, a whole alignment unit, for what release needs to give the memory back.
constexpr std::size_t headerBytes = AudioMemory::alignment;
}

#if defined(__linux__)

namespace
{
// Every block starts after a header of headerBytes: a mapping of its own (large blocks) or a chunk of a shared
// slab (small ones), told apart by the header's first word.
enum HeaderKind : std::uint32_t
{
    mappingKind = 0x6d617070,
    chunkKind = 0x6368756e
};

// The header of a block that is a mapping of its own: the mapping's length, the block's own size, and the
// list of every mapping of the process, which a child made by fork walks to make them its own.
struct BlockHeader
{
    std::uint32_t kind = mappingKind;
    AudioMemory::InChild inChild = AudioMemory::InChild::copied;
    std::size_t length = 0, bytes = 0;
    BlockHeader* previous = nullptr;
    BlockHeader* next = nullptr;
};
static_assert (sizeof (BlockHeader) <= headerBytes);

// Small blocks share slabs, mappings of their own (the kernel merges no two shared mappings, and a process may
// hold only so many): a slab of one chunk size, whose chunks each start with a ChunkHeader.
struct Slab;
struct ChunkHeader
{
    std::uint32_t kind = chunkKind;
    std::uint32_t bytes = 0;
    Slab* slab = nullptr;
    ChunkHeader* nextFree = nullptr;
};
static_assert (sizeof (ChunkHeader) <= headerBytes);

constexpr std::size_t slabBytes = 64 * 1024;
constexpr std::size_t smallestChunk = 2 * headerBytes;
constexpr int chunkSizes = 6; // 128 to 4096 bytes, header included
constexpr std::size_t largestChunk = smallestChunk << (chunkSizes - 1);

struct Slab
{
    std::size_t chunkBytes = 0;
    int sizeIndex = 0, used = 0;
    ChunkHeader* freeChunks = nullptr;
    Slab* previous = nullptr; // among the slabs of its size with a free chunk
    Slab* next = nullptr;
};
static_assert (sizeof (Slab) <= headerBytes);

// A block is mapped and listed, or unlisted, and a chunk taken or given back, under this lock; a fork waits for
// it (prepareFork), so a child never finds a mapping of this process it does not know of, nor a slab halfway.
std::mutex blocksLock;
BlockHeader* firstBlock = nullptr;
Slab* slabsWithRoom[chunkSizes] {};

void (*childHandlers[AudioMemory::maxForkHandlers])() {};
std::atomic<int> childHandlerCount { 0 };

// AddressSanitizer knows nothing of these mappings: headers, slabs' bookkeeping, free chunks and the rest of a
// block's last page are marked, so that a write past either end of a block is still caught, and are opened
// only to be read or written here.
template <typename Header>
Header* open (Header* header) noexcept
{
    ASAN_UNPOISON_MEMORY_REGION (header, headerBytes);
    return header;
}

template <typename Header>
void close (Header* header) noexcept
{
    ASAN_POISON_MEMORY_REGION (header, headerBytes);
}

void markEnds (unsigned char* base, std::size_t length, std::size_t bytes) noexcept
{
    ASAN_POISON_MEMORY_REGION (base, headerBytes);
    ASAN_POISON_MEMORY_REGION (base + headerBytes + bytes, length - headerBytes - bytes);
}

// In a child made by fork: the mapping becomes one of the child's own at the same address, holding what it held
// at the fork (or zeros), so that nothing the child writes reaches its parent.
void makeOwnCopy (BlockHeader* header) noexcept
{
    auto* const base = reinterpret_cast<unsigned char*> (header);
    const BlockHeader kept = *open (header);
    void* const own = mmap (nullptr, kept.length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (own != MAP_FAILED)
    {
        ASAN_UNPOISON_MEMORY_REGION (base, kept.length);
        std::memcpy (own, base, kept.inChild == AudioMemory::InChild::zeroed ? headerBytes : kept.length);
        if (mremap (own, kept.length, kept.length, MREMAP_MAYMOVE | MREMAP_FIXED, base) != MAP_FAILED)
        {
            markEnds (base, kept.length, kept.bytes);
            return;
        }
        munmap (own, kept.length);
    }
    // No memory for a copy: the child must still never write its parent's block. Zeros of its own in its place,
    // or nothing at all.
    if (mmap (base, kept.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
    {
        ASAN_UNPOISON_MEMORY_REGION (base, kept.length);
        *header = kept;
        markEnds (base, kept.length, kept.bytes);
        return;
    }
    munmap (base, kept.length);
}

void prepareFork() noexcept { blocksLock.lock(); }
void parentAfterFork() noexcept { blocksLock.unlock(); }

void childAfterFork() noexcept
{
    // Only this thread exists here, and the list is as the fork found it.
    for (auto* header = firstBlock; header != nullptr;)
    {
        auto* const next = open (header)->next;
        close (header);
        makeOwnCopy (header);
        header = next;
    }
    blocksLock.unlock();
    const int handlers = childHandlerCount.load();
    for (int i = 0; i < handlers; ++i)
        childHandlers[i]();
}

void installForkHandlers() noexcept
{
    static const bool installed = pthread_atfork (prepareFork, parentAfterFork, childAfterFork) == 0;
    (void) installed;
}

// A mapping of its own for `bytes`, listed and prefaulted; nullptr when the system has none. blocksLock held.
unsigned char* mapBlock (std::size_t bytes, AudioMemory::InChild inChild) noexcept
{
    static const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    if (bytes > std::numeric_limits<std::size_t>::max() - headerBytes - pageSize)
        return nullptr;

    const auto length = (bytes + headerBytes + pageSize - 1) / pageSize * pageSize;
    void* const mapping = mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    auto* const header = new (mapping) BlockHeader { mappingKind, inChild, length, bytes, nullptr, firstBlock };
    if (firstBlock != nullptr)
    {
        open (firstBlock)->previous = header;
        close (firstBlock);
    }
    firstBlock = header;
    markEnds (static_cast<unsigned char*> (mapping), length, bytes);
    READ_FOR_LEAKS (mapping, length);
    // Under the lock, to keep it simple: the blocks that come here are prepared, never made while audio runs, and
    // the larger ones wait for this lock only as long as it takes to map a slab.
    prefaultPages (mapping, length);
    return static_cast<unsigned char*> (mapping) + headerBytes;
}

// Unlists a mapping made by mapBlock; returns its start and length, for munmap once the lock is let go.
std::pair<void*, std::size_t> unlistBlock (unsigned char* block) noexcept
{
    auto* const header = open (reinterpret_cast<BlockHeader*> (block - headerBytes));
    if (auto* previous = header->previous)
    {
        open (previous)->next = header->next;
        close (previous);
    }
    else
    {
        firstBlock = header->next;
    }
    if (auto* next = header->next)
    {
        open (next)->previous = header->previous;
        close (next);
    }
    return { header, header->length };
}

void linkSlab (Slab* slab) noexcept
{
    auto*& first = slabsWithRoom[slab->sizeIndex];
    slab->previous = nullptr;
    slab->next = first;
    if (first != nullptr)
    {
        open (first)->previous = slab;
        close (first);
    }
    first = slab;
}

void unlinkSlab (Slab* slab) noexcept
{
    if (auto* previous = slab->previous)
    {
        open (previous)->next = slab->next;
        close (previous);
    }
    else
    {
        slabsWithRoom[slab->sizeIndex] = slab->next;
    }
    if (auto* next = slab->next)
    {
        open (next)->previous = slab->previous;
        close (next);
    }
}

// A zeroed chunk for `bytes` from a slab of its size. blocksLock held.
void* takeChunk (std::size_t bytes) noexcept
{
    int sizeIndex = 0;
    while ((smallestChunk << sizeIndex) < bytes + headerBytes)
        ++sizeIndex;

    auto* slab = slabsWithRoom[sizeIndex];
    if (slab == nullptr)
    {
        // The slab's bookkeeping in its first headerBytes, its chunks after.
        auto* const area = mapBlock (slabBytes - headerBytes, AudioMemory::InChild::copied);
        if (area == nullptr)
            return nullptr;
        ASAN_POISON_MEMORY_REGION (area, slabBytes - headerBytes);
        const auto chunkBytes = smallestChunk << sizeIndex;
        slab = new (open (reinterpret_cast<Slab*> (area))) Slab { chunkBytes, sizeIndex };
        for (auto* chunk = area + headerBytes; chunk + chunkBytes <= area + slabBytes - headerBytes; chunk += chunkBytes)
        {
            auto* const header = new (open (reinterpret_cast<ChunkHeader*> (chunk))) ChunkHeader { chunkKind, 0, slab, slab->freeChunks };
            close (header);
            slab->freeChunks = header;
        }
        linkSlab (slab);
    }
    else
    {
        open (slab);
    }

    auto* const chunk = open (slab->freeChunks);
    slab->freeChunks = chunk->nextFree;
    if (++slab->used, slab->freeChunks == nullptr)
        unlinkSlab (slab);
    close (slab);
    chunk->bytes = (std::uint32_t) bytes;
    chunk->nextFree = nullptr;
    close (chunk);

    auto* const block = reinterpret_cast<unsigned char*> (chunk) + headerBytes;
    ASAN_UNPOISON_MEMORY_REGION (block, bytes);
    std::memset (block, 0, bytes); // a chunk given back before holds what its last owner left
    return block;
}

// Gives a chunk back; returns the slab's mapping to unmap when it was its last one in use. blocksLock held.
std::pair<void*, std::size_t> giveChunkBack (ChunkHeader* chunk) noexcept
{
    auto* const slab = open (open (chunk)->slab);
    ASAN_POISON_MEMORY_REGION (reinterpret_cast<unsigned char*> (chunk) + headerBytes, chunk->bytes);
    const bool wasFull = slab->freeChunks == nullptr;
    chunk->nextFree = slab->freeChunks;
    slab->freeChunks = chunk;
    close (chunk);
    if (--slab->used > 0)
    {
        if (wasFull)
            linkSlab (slab);
        close (slab);
        return { nullptr, 0 };
    }
    if (! wasFull)
        unlinkSlab (slab);
    return unlistBlock (reinterpret_cast<unsigned char*> (slab));
}
}

void* AudioMemory::allocate (std::size_t bytes, InChild inChild) noexcept
{
    installForkHandlers();
    // Mapped (or taken) and listed in one step: a fork in between would leave the child a block it shares with
    // this process.
    const std::lock_guard<std::mutex> lock (blocksLock);
    if (inChild == InChild::copied && bytes <= largestChunk - headerBytes)
        return takeChunk (bytes);
    return mapBlock (bytes, inChild);
}

void AudioMemory::release (void* block) noexcept
{
    if (block == nullptr)
        return;

    auto* const header = static_cast<unsigned char*> (block) - headerBytes;
    std::pair<void*, std::size_t> unmapped;
    {
        const std::lock_guard<std::mutex> lock (blocksLock);
        std::uint32_t kind = 0;
        ASAN_UNPOISON_MEMORY_REGION (header, sizeof (kind));
        std::memcpy (&kind, header, sizeof (kind));
        unmapped = kind == chunkKind ? giveChunkBack (reinterpret_cast<ChunkHeader*> (header))
                                     : unlistBlock (static_cast<unsigned char*> (block));
    }
    if (unmapped.first != nullptr)
    {
        // Whatever is mapped here next starts unmarked.
        NO_LONGER_READ_FOR_LEAKS (unmapped.first, unmapped.second);
        ASAN_UNPOISON_MEMORY_REGION (unmapped.first, unmapped.second);
        munmap (unmapped.first, unmapped.second);
    }
}

void AudioMemory::addChildHandler (void (*handler)()) noexcept
{
    installForkHandlers();
    const std::lock_guard<std::mutex> lock (blocksLock);
    const int n = childHandlerCount.load();
    if (n < maxForkHandlers)
    {
        childHandlers[n] = handler;
        childHandlerCount = n + 1;
    }
}

bool AudioMemory::holdsMemoryAt (const void* object, std::size_t bytes) noexcept
{
    static const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) object / pageSize * pageSize;
    const auto end = (std::uintptr_t) object + bytes;
    // msync refuses a range with a hole in it (ENOMEM); MS_ASYNC writes nothing back.
    return object != nullptr && end >= (std::uintptr_t) object
           && msync (reinterpret_cast<void*> (first), (std::size_t) (end - first), MS_ASYNC) == 0;
}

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
bool AudioMemory::holdsMemoryAt (const void* object, std::size_t) noexcept { return object != nullptr; }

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
bool AudioMemory::holdsMemoryAt (const void* object, std::size_t) noexcept { return object != nullptr; }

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
