#include "dsp/AudioMemory.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
 #define LEAKS_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
  #define LEAKS_CHECKED 1
 #endif
#endif
#if LEAKS_CHECKED
 #include <sanitizer/lsan_interface.h>
#endif

namespace
{
/** Forks a child that runs `inChild` and exits with what it returns (0 for what it expected); returns that. */
template <typename InChild>
int exitOfAChild (InChild&& inChild)
{
    const pid_t child = fork();
    if (child == 0)
        _exit (inChild());
    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
}

TEST (AudioMemory, BlocksAreZeroFilledSixtyFourByteAlignedAndWhollyWritable)
{
    for (std::size_t bytes : { std::size_t (0), std::size_t (1), std::size_t (4095), std::size_t (100000) })
    {
        auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
        ASSERT_NE (block, nullptr) << bytes;
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % AudioMemory::alignment, 0u);
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ (block[i], 0) << i;
        if (bytes > 0)
            block[bytes - 1] = 1;
        AudioMemory::release (block);
    }
    AudioMemory::release (nullptr);
    EXPECT_EQ (AudioMemory::allocate (SIZE_MAX - 10), nullptr);

    AudioVector<double> values (1000);
    values.push_back (2.0);
    EXPECT_EQ (values.front(), 0.0);
    EXPECT_EQ (values.back(), 2.0);
    AudioMemory::Array<float> array (16);
    ASSERT_TRUE (array);
    EXPECT_EQ (array[15], 0.0f);
}

// What a child's fork handler asks before it follows a pointer its parent may have written after the fork.
TEST (AudioMemory, HoldsMemoryAtTellsMappedFromUnmapped)
{
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (1 << 20));
    ASSERT_NE (block, nullptr);
    EXPECT_TRUE (AudioMemory::holdsMemoryAt (block, 1 << 20));
    EXPECT_TRUE (AudioMemory::holdsMemoryAt (block + 4095, 2));
    EXPECT_FALSE (AudioMemory::holdsMemoryAt (nullptr, 8));
    AudioMemory::release (block);
    EXPECT_FALSE (AudioMemory::holdsMemoryAt (block + 8192, 8)); // a large block's pages go with it
}

// A process may hold only so many mappings, and the kernel merges no two shared ones: an engine's hundreds of
// small blocks share a few.
TEST (AudioMemory, SmallBlocksShareMappingsAndComeZeroedAgain)
{
    // Shared mappings only: a sanitizer's allocator maps memory of its own as the test goes.
    const auto mappings = [] {
        std::ifstream maps ("/proc/self/maps");
        int shared = 0;
        for (std::string range, permissions, rest; maps >> range >> permissions && std::getline (maps, rest);)
            shared += permissions.size() == 4 && permissions[3] == 's' ? 1 : 0;
        return shared;
    };
    std::vector<unsigned char*> blocks;
    blocks.reserve (1000);
    const auto before = mappings();
    for (int i = 0; i < 1000; ++i)
    {
        auto* block = static_cast<unsigned char*> (AudioMemory::allocate (1 + (std::size_t) i % 300));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % AudioMemory::alignment, 0u);
        std::memset (block, 0xff, 1 + (std::size_t) i % 300);
        blocks.push_back (block);
    }
    EXPECT_LT (mappings() - before, 20);
    for (auto* block : blocks)
        AudioMemory::release (block);
    EXPECT_LE (mappings(), before) << "slabs no longer used stay mapped";

    for (int i = 0; i < 1000; ++i)
    {
        const auto bytes = 1 + (std::size_t) i % 300;
        auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
        ASSERT_NE (block, nullptr);
        for (std::size_t b = 0; b < bytes; ++b)
            ASSERT_EQ (block[b], 0) << i;
        blocks[(size_t) i] = block;
    }
    for (auto* block : blocks)
        AudioMemory::release (block);
}

// Objects in audio memory own heap memory (an engine's vectors): a leak check, which a sanitizer runs at exit and a
// fuzzer after any input whose allocations outlive it, must read those blocks as it reads the heap, or it reports
// everything they own as lost.
TEST (AudioMemory, HeapMemoryHeldOnlyFromBlocksIsNoLeak)
{
#if ! LEAKS_CHECKED
    GTEST_SKIP() << "only a leak checker's build tells";
#else
    auto** small = static_cast<int**> (AudioMemory::allocate (sizeof (int*)));
    auto** large = static_cast<int**> (AudioMemory::allocate (std::size_t (1) << 20));
    ASSERT_NE (small, nullptr);
    ASSERT_NE (large, nullptr);
    // Made on a thread that ends: no copy of the pointers stays on this thread's stack or in its registers.
    std::thread ([&] {
        small[0] = new int[1000];
        large[1000] = new int[1000];
    }).join();

    EXPECT_EQ (__lsan_do_recoverable_leak_check(), 0) << "heap memory held from audio memory was reported lost";

    delete[] small[0];
    delete[] large[1000];
    AudioMemory::release (small);
    AudioMemory::release (large);
#endif
}

// A fork anywhere in the host copies the page tables of the private mappings the child inherits while it holds
// the process's mappings, and write-protects those pages for the next write: the audio thread writing them
// would sleep in a page fault during the fork and fault once per page afterwards. The blocks are left
// writable; the child gets copies of its own (a display's zeroed blocks zeroed), at the same addresses, and
// what it writes there stays its own.
TEST (AudioMemory, AForkLeavesTheBlocksWritableAndGivesTheChildCopiesOfItsOwn)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes first writes of its own";
#else
    constexpr std::size_t bytes = std::size_t (8) << 20;
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
    auto* display = static_cast<unsigned char*> (AudioMemory::allocate (bytes, AudioMemory::InChild::zeroed));
    ASSERT_NE (block, nullptr);
    ASSERT_NE (display, nullptr);
    // Heap memory as the control: the same writes after a fork fault once per page.
    std::vector<unsigned char> heap (bytes, 1);
    for (std::size_t i = 0; i < bytes; ++i)
        block[i] = display[i] = (unsigned char) (i * 7 + 1);
    testsupport::pageFaultsWritingEveryPage (heap.data(), bytes);

    EXPECT_EQ (exitOfAChild ([&] {
                   for (std::size_t i = 0; i < bytes; i += 4093)
                       if (block[i] != (unsigned char) (i * 7 + 1) || display[i] != 0)
                           return 1;
                   std::memset (block, 0xee, bytes);
                   std::memset (display, 0xee, bytes);
                   return 0;
               }),
               0);
    for (std::size_t i = 0; i < bytes; i += 4093)
        ASSERT_EQ (block[i], (unsigned char) (i * 7 + 1)) << "the child wrote its parent's block at " << i;

    EXPECT_EQ (testsupport::pageFaultsWritingEveryPage (block, bytes), 0);
    EXPECT_GE (testsupport::pageFaultsWritingEveryPage (heap.data(), bytes), (long) (bytes / 4096) / 2);
    AudioMemory::release (display);
    AudioMemory::release (block);
#endif
}

TEST (AudioMemory, AChildRunsTheHandlersOnceItsBlocksAreItsOwn)
{
    static unsigned char* block = nullptr;
    static int seen = -1;
    block = static_cast<unsigned char*> (AudioMemory::allocate (64));
    ASSERT_NE (block, nullptr);
    block[0] = 42;
    AudioMemory::addChildHandler ([] {
        seen = block[0];
        block[0] = 7; // its own copy
    });
    EXPECT_EQ (exitOfAChild ([] { return seen == 42 && block[0] == 7 ? 0 : 1; }), 0);
    EXPECT_EQ (block[0], 42);
    EXPECT_EQ (seen, -1);
    AudioMemory::release (block);
}
