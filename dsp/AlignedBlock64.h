#pragma once

#include <cstddef>

/** Zero-filled memory whose start lies on a 64-byte boundary, for FFT data and convolution buffers, its
    pages mapped by the allocating thread (prefaultPages): the audio thread's first writes take no page fault.

    The raw allocation is 64 bytes larger than asked for; the returned start is the first 64-byte boundary
    after the raw address, and the raw address is kept in the 8 bytes just before the start, so the block is
    released from its aligned pointer alone. Allocates: call from prepare-time code, never from the audio
    thread. Any thread.
*/
void* allocateAligned64 (std::size_t numBytes);

/** Releases a block from allocateAligned64; null is ignored. Any thread. */
void freeAligned64 (void* alignedStart) noexcept;
