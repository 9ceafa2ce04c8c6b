#pragma once

#include <cstddef>
#include <cstdint>

/** Zero-filled, 16-byte aligned storage for sample history (delay rings, moving windows and their trees): blocks
    of AudioMemory (the zeroed pages the system hands out, mapped by the allocating thread, its page tables left
    alone by a fork), so that the audio thread's writes take no page fault, not even after a fork of the host. A
    child made by fork finds them zeroed (AudioMemory::InChild::zeroed): nothing but sample history, which its
    owner's reset starts afresh, may live here.

    Allocation happens only in design and prepare steps (message thread or the owner's prepare), never
    while audio is processed. Failure gives nullptr.
*/
struct AlignedStorage
{
    /** Alignment of every block, in bytes. */
    static constexpr std::size_t alignment = 16;

    /** Allocates count x elementSize zero-filled bytes starting at a 16-byte boundary.
        Returns nullptr on failure or when the size overflows. Any thread that may allocate. */
    static void* allocate (std::size_t count, std::size_t elementSize) noexcept;

    /** Releases a block from allocate; nullptr is ignored. */
    static void release (void* alignedBlock) noexcept;

    /** Rounds a count up to a multiple of 8 (delay rings and FIR taps are padded this way). */
    static constexpr std::size_t padToMultipleOf8 (std::size_t count) noexcept
    {
        return (count + 7u) & ~std::size_t (7u);
    }

    /** Typed form of allocate: count zero-filled elements of a trivially constructible T. */
    template <typename T>
    static T* allocateArray (std::size_t count) noexcept
    {
        return static_cast<T*> (allocate (count, sizeof (T)));
    }
};
