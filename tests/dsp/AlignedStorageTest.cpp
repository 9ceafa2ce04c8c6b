/*
 * Checks the memory blocks used for audio data: their alignment, zero fill, size padding and
 * refusal of sizes that overflow. The last test sends three allocators through the same steps and
 * counts the page faults of the first writes to their blocks. Blocks go back through the release
 * function that belongs to their allocator.
 */
#include "dsp/AlignedStorage.h"
#include "dsp/AlignedBlock64.h"
#include "dsp/AudioMemory.h"
#include "tests/support/TestSupport.h"


TEST (AlignedStorage, BlocksAreZeroFilledAndSixteenByteAligned)
{
    for (std::size_t count : { 1u, 3u, 8u, 13u, 1000u })
    {
        auto* block = AlignedStorage::allocateArray<double> (count);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % 16, 0u);

        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ (block[i], 0.0);

        block[count - 1] = 1.0; // the whole payload is writable
        AlignedStorage::release (block);
    }

    // Releasing null has to do nothing.
    AlignedStorage::release (nullptr);
}

TEST (AlignedStorage, PaddingAndOverflow)
{
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (0), 0u);
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (1), 8u);
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (8), 8u);
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (9), 16u);
    // The product does not fit in size_t; with 64 bits it would wrap to SIZE_MAX - 3. The result
    // has to be null and not a block of some wrapped size.
    EXPECT_EQ (AlignedStorage::allocate (SIZE_MAX / 2, 4), nullptr);
}


// A thread that writes a page first takes a page fault, which may sleep in the kernel. The audio thread writes
// these blocks, so they come mapped by the thread that allocates them, and still zeroed.
TEST (AlignedStorage, BlocksComeMappedSoTheirFirstWritesTakeNoPageFault)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes first writes of its own";
#endif
    unsigned char warm[2] {};
    // A first call may fault on pages of the helper itself, which would otherwise be counted
    // against the first block.
    testsupport::pageFaultsWritingEveryPage (warm, sizeof (warm)); // the code's own pages

    // The lambdas capture nothing, so they convert to plain function pointers and give the three
    // allocators one signature.
    const struct
    {
        const char* name;
        void* (*allocate) (std::size_t);
        void (*release) (void*);
    } routes[] {
        { "AlignedStorage", [] (std::size_t n) { return AlignedStorage::allocate (n, 1); }, AlignedStorage::release },
        { "allocateAligned64", [] (std::size_t n) { return allocateAligned64 (n); }, freeAligned64 },
        { "AudioMemory", [] (std::size_t n) { return AudioMemory::allocate (n); }, AudioMemory::release },
    };
    for (const auto& route : routes)
        for (const std::size_t bytes : { std::size_t (100000), std::size_t (64) << 20 })
        {
            SCOPED_TRACE (std::string (route.name) + ", " + std::to_string (bytes) + " bytes");
            auto* block = static_cast<unsigned char*> (route.allocate (bytes));
            ASSERT_NE (block, nullptr);
            // Reading these two bytes leaves the pages between them untouched, so the fault count
            // below still shows whether the allocator mapped them.
            EXPECT_EQ (block[0], 0);
            EXPECT_EQ (block[bytes - 1], 0);
            EXPECT_EQ (testsupport::pageFaultsWritingEveryPage (block, bytes), 0);
            route.release (block);
        }
}
