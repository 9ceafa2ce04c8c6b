#include "dsp/AlignedStorage.h"
#include "tests/support/TestSupport.h"

#include <cstring>

TEST (AlignedStorage, BlocksAreZeroFilledSixteenByteAlignedAndKeepTheirRawAddressJustBefore)
{
    for (std::size_t count : { 1u, 3u, 8u, 13u, 1000u })
    {
        auto* block = AlignedStorage::allocateArray<double> (count);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % 16, 0u);

        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ (block[i], 0.0);

        // The raw allocation sits at most 23 bytes before the aligned start and at least 8.
        void* raw = nullptr;
        std::memcpy (&raw, reinterpret_cast<unsigned char*> (block) - 8, sizeof (raw));
        const auto gap = reinterpret_cast<std::uintptr_t> (block) - reinterpret_cast<std::uintptr_t> (raw);
        EXPECT_GE (gap, 8u);
        EXPECT_LE (gap, 23u);

        block[count - 1] = 1.0; // the whole payload is writable
        AlignedStorage::release (block);
    }

    AlignedStorage::release (nullptr);
}

TEST (AlignedStorage, PaddingAndOverflow)
{
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (0), 0u);
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (1), 8u);
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (8), 8u);
    EXPECT_EQ (AlignedStorage::padToMultipleOf8 (9), 16u);
    EXPECT_EQ (AlignedStorage::allocate (SIZE_MAX / 2, 4), nullptr);
}
