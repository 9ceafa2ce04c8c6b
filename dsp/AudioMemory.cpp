#include "dsp/AudioMemory.h"

#include "dsp/Prefault.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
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
// The header before each block: what release needs to give the memory back.
constexpr std::size_t headerBytes = AudioMemory::alignment;
}

#if defined(__unix__) || defined(__APPLE__)

void* AudioMemory::allocate (std::size_t bytes) noexcept
{
    static const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    if (bytes > std::numeric_limits<std::size_t>::max() - headerBytes - pageSize)
        return nullptr;

    const auto length = (bytes + headerBytes + pageSize - 1) / pageSize * pageSize;
    void* const mapping = mmap (nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;

   #if defined(MADV_DONTFORK)
    madvise (mapping, length, MADV_DONTFORK);
   #endif
    prefaultPages (mapping, length);

    auto* const base = static_cast<unsigned char*> (mapping);
    std::memcpy (base, &length, sizeof (length));
    // AddressSanitizer knows nothing of these mappings: the header and the rest of the last page are marked, so
    // that a write past either end is still caught.
    ASAN_POISON_MEMORY_REGION (base, headerBytes);
    ASAN_POISON_MEMORY_REGION (base + headerBytes + bytes, length - headerBytes - bytes);
    return base + headerBytes;
}

void AudioMemory::release (void* block) noexcept
{
    if (block == nullptr)
        return;

    auto* const base = static_cast<unsigned char*> (block) - headerBytes;
    ASAN_UNPOISON_MEMORY_REGION (base, headerBytes);
    std::size_t length = 0;
    std::memcpy (&length, base, sizeof (length));
    // Whatever is mapped here next starts unmarked.
    ASAN_UNPOISON_MEMORY_REGION (base, length);
    munmap (base, length);
}

#else

void* AudioMemory::allocate (std::size_t bytes) noexcept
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
