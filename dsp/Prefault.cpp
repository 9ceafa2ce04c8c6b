#include "dsp/Prefault.h"

#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

void prefaultPages (void* start, std::size_t bytes) noexcept
{
    if (start == nullptr || bytes == 0)
        return;

    auto* const begin = static_cast<unsigned char*> (start);
    auto* const last = begin + (bytes - 1);

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Whole pages: populating changes no byte, so the neighbours' parts of the first and last page are safe.
    static const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto from = (std::uintptr_t) begin & ~(pageSize - 1);
    const auto to = ((std::uintptr_t) last | (pageSize - 1)) + 1;
    if (madvise (reinterpret_cast<void*> (from), to - from, MADV_POPULATE_WRITE) == 0)
        return;
#endif

    // Only bytes of the block itself: the first and last page may hold other threads' data.
    const auto touch = [] (unsigned char* p) {
        auto* const byte = static_cast<volatile unsigned char*> (p);
        *byte = *byte;
    };
    constexpr std::size_t smallestPage = 4096;
    for (std::size_t i = 0; i < bytes; i += smallestPage)
        touch (begin + i);
    touch (last);
}
