#include "dsp/AudioMemory.h"

#include "dsp/Prefault.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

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

namespace
{
// Room before each block, a whole alignment unit, for what release needs to give the memory back.
constexpr std::size_t headerBytes = AudioMemory::alignment;
}

#if defined(__linux__)

namespace
{
// The header before each block: the mapping's length, the block's own size, and the list of every block of the
// process, which a child made by fork walks to make them its own.
struct BlockHeader
{
    std::size_t length = 0, bytes = 0;
    BlockHeader* previous = nullptr;
    BlockHeader* next = nullptr;
    AudioMemory::InChild inChild = AudioMemory::InChild::copied;
};
static_assert (sizeof (BlockHeader) <= headerBytes);

// A block is mapped and listed, or unlisted, under this lock; a fork waits for it (prepareFork), so a child
// never finds a block of this process it does not know of.
std::mutex blocksLock;
BlockHeader* firstBlock = nullptr;

void (*childHandlers[AudioMemory::maxForkHandlers])() {};
std::atomic<int> childHandlerCount { 0 };

// AddressSanitizer knows nothing of these mappings: a header and the rest of a block's last page are marked,
// so that a write past either end is still caught, and are opened only to be read or written here.
void openHeader (BlockHeader* header) noexcept { ASAN_UNPOISON_MEMORY_REGION (header, headerBytes); }
void closeHeader (BlockHeader* header) noexcept { ASAN_POISON_MEMORY_REGION (header, headerBytes); }

void markEnds (unsigned char* base, std::size_t length, std::size_t bytes) noexcept
{
    ASAN_POISON_MEMORY_REGION (base, headerBytes);
    ASAN_POISON_MEMORY_REGION (base + headerBytes + bytes, length - headerBytes - bytes);
}

// In a child made by fork: the block becomes a mapping of the child's own at the same address, holding what it
// held at the fork (or zeros), so that nothing the child writes reaches its parent.
void makeOwnCopy (BlockHeader* header) noexcept
{
    auto* const base = reinterpret_cast<unsigned char*> (header);
    openHeader (header);
    const BlockHeader kept = *header;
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
        openHeader (header);
        auto* const next = header->next;
        closeHeader (header);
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
}

void* AudioMemory::allocate (std::size_t bytes, InChild inChild) noexcept
{
    static const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    if (bytes > std::numeric_limits<std::size_t>::max() - headerBytes - pageSize)
        return nullptr;

    installForkHandlers();
    const auto length = (bytes + headerBytes + pageSize - 1) / pageSize * pageSize;
    void* mapping = nullptr;
    {
        // Mapped and listed in one step: a fork in between would leave the child a block it shares with this
        // process.
        const std::lock_guard<std::mutex> lock (blocksLock);
        mapping = mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        auto* const header = new (mapping) BlockHeader { length, bytes, nullptr, firstBlock, inChild };
        if (firstBlock != nullptr)
        {
            openHeader (firstBlock);
            firstBlock->previous = header;
            closeHeader (firstBlock);
        }
        firstBlock = header;
        markEnds (static_cast<unsigned char*> (mapping), length, bytes);
    }
    prefaultPages (mapping, length);
    return static_cast<unsigned char*> (mapping) + headerBytes;
}

void AudioMemory::release (void* block) noexcept
{
    if (block == nullptr)
        return;

    auto* const base = static_cast<unsigned char*> (block) - headerBytes;
    auto* const header = reinterpret_cast<BlockHeader*> (base);
    std::size_t length = 0;
    {
        const std::lock_guard<std::mutex> lock (blocksLock);
        openHeader (header);
        length = header->length;
        if (auto* previous = header->previous)
        {
            openHeader (previous);
            previous->next = header->next;
            closeHeader (previous);
        }
        else
        {
            firstBlock = header->next;
        }
        if (auto* next = header->next)
        {
            openHeader (next);
            next->previous = header->previous;
            closeHeader (next);
        }
    }
    // Whatever is mapped here next starts unmarked.
    ASAN_UNPOISON_MEMORY_REGION (base, length);
    munmap (base, length);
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
