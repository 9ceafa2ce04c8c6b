#include "dsp/AudioMemory.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Forks a child that reports whether the page at `address` is mapped in it, and exits; returns that. */
bool mappedInAChild (const void* address)
{
    const pid_t child = fork();
    if (child == 0)
    {
        auto* const page = reinterpret_cast<void*> (reinterpret_cast<std::uintptr_t> (address) & ~std::uintptr_t (4095));
        unsigned char resident = 0;
        _exit (mincore (page, 4096, &resident) == 0 ? 1 : errno == ENOMEM ? 0 : 2);
    }
    int status = 0;
    waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) != 2);
    return WIFEXITED (status) && WEXITSTATUS (status) == 1;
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

// A fork anywhere in the host copies the page tables of what the child inherits while it holds the process's
// mappings, and write-protects those pages for the next write: the audio thread writing them would sleep in a
// page fault during the fork and fault once per page afterwards. Its blocks are inherited by no child.
TEST (AudioMemory, AForkNeitherGivesTheBlocksToTheChildNorWriteProtectsThem)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes first writes of its own";
#else
    constexpr std::size_t bytes = std::size_t (8) << 20;
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
    ASSERT_NE (block, nullptr);
    // Heap memory as the control: the same writes after a fork fault once per page.
    std::vector<unsigned char> heap (bytes, 1);
    testsupport::pageFaultsWritingEveryPage (block, bytes);
    testsupport::pageFaultsWritingEveryPage (heap.data(), bytes);

    EXPECT_FALSE (mappedInAChild (block + bytes / 2));
    EXPECT_TRUE (mappedInAChild (heap.data() + bytes / 2));

    EXPECT_EQ (testsupport::pageFaultsWritingEveryPage (block, bytes), 0);
    EXPECT_GE (testsupport::pageFaultsWritingEveryPage (heap.data(), bytes), (long) (bytes / 4096) / 2);
    AudioMemory::release (block);
#endif
}
