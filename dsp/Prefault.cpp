#include "dsp/Prefault.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#if defined(__linux__)
 #include <fcntl.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The size of the system's transparent huge pages; 0 where it has none.
    std::uintptr_t hugePageBytes() noexcept
    {
        static const auto bytes = [] {
            std::uintptr_t size = 0;
            std::ifstream ("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> size;
            return (size & (size - 1)) == 0 ? size : std::uintptr_t (0);
        }();
        return bytes;
    }

    /** The whole huge pages inside a block take huge pages as they are mapped, where the system has them: one
        fault, and in a virtual machine one mapping of the host's, for each rather than one for each of its
        small pages (on a virtual machine each first write of a small page costs as much again: 114 MB
        written into fresh memory took 200 ms, into huge pages 16 ms). Then the range asks for none again, so
        that the system gathers none later behind the back of a thread that uses the block (the audio thread's
        blocks), as with the block's small pages. */
    class HugePagesWhileMapping
    {
    public:
        HugePagesWhileMapping (unsigned char* begin, unsigned char* end) noexcept
        {
            if (const auto huge = hugePageBytes(); huge > 0)
            {
                const auto from = ((std::uintptr_t) begin + huge - 1) & ~(huge - 1);
                const auto to = (std::uintptr_t) end & ~(huge - 1);
                if (to > from && hugePagesFree (to - from)
                    && madvise (reinterpret_cast<void*> (from), to - from, MADV_HUGEPAGE) == 0)
                {
                    start = reinterpret_cast<void*> (from);
                    bytes = to - from;
                }
            }
        }

        ~HugePagesWhileMapping()
        {
            if (bytes > 0)
                madvise (start, bytes, MADV_NOHUGEPAGE);
        }

        HugePagesWhileMapping (const HugePagesWhileMapping&) = delete;
        HugePagesWhileMapping& operator= (const HugePagesWhileMapping&) = delete;

    private:
        void* start = nullptr;
        std::size_t bytes = 0;
    };
#else
    struct HugePagesWhileMapping
    {
        HugePagesWhileMapping (unsigned char*, unsigned char*) noexcept {}
    };
#endif
}

std::size_t freeHugePagesIn (const char* buddyinfo, int hugeOrder) noexcept
{
    // Each line: "Node 0, zone   Normal  <free blocks of 1, 2, 4 ... small pages>".
    std::size_t free = 0;
    for (const char* line = buddyinfo; line != nullptr && *line != 0;)
    {
        const char* const end = std::strchr (line, '\n');
        const char* zone = std::strstr (line, "zone");
        if (zone != nullptr && (end == nullptr || zone < end))
        {
            const char* at = zone + 4;
            while (*at == ' ')
                ++at;
            while (*at != ' ' && *at != '\n' && *at != 0)
                ++at;
            for (int order = 0;; ++order)
            {
                while (*at == ' ')
                    ++at;
                if (*at < '0' || *at > '9')
                    break;
                char* next = nullptr;
                const auto blocks = std::strtoull (at, &next, 10);
                if (order >= hugeOrder && order - hugeOrder < 32)
                    free += (std::size_t) blocks << (order - hugeOrder);
                at = next;
            }
        }
        line = end != nullptr ? end + 1 : nullptr;
    }
    return free;
}

bool hugePagesFree (std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto huge = hugePageBytes();
    if (huge == 0)
        return false;
    const int fd = ::open ("/proc/buddyinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[16384];
    std::size_t length = 0;
    for (ssize_t got; length < sizeof (text) - 1 && (got = ::read (fd, text + length, sizeof (text) - 1 - length)) > 0;)
        length += (std::size_t) got;
    ::close (fd);
    text[length] = 0;

    static const auto pageSize = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    int hugeOrder = 0;
    while ((pageSize << hugeOrder) < huge)
        ++hugeOrder;
    return freeHugePagesIn (text, hugeOrder) >= 2 * ((bytes + huge - 1) / huge);
#else
    (void) bytes;
    return false;
#endif
}

void prefaultPages (void* start, std::size_t bytes, bool hugePages) noexcept
{
    if (start == nullptr || bytes == 0)
        return;

    auto* const begin = static_cast<unsigned char*> (start);
    auto* const last = begin + (bytes - 1);
    const HugePagesWhileMapping huge (begin, hugePages ? last + 1 : begin);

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
