#pragma once

#include "dsp/AudioMemory.h"

#include <cstddef>

/** Zero-filled memory whose start lies on a 64-byte boundary, for FFT data and convolution buffers: a block of
    AudioMemory (mapped by the allocating thread, its page tables left alone by a fork), so that the audio thread's
    writes take no page fault, not even after a fork of the host. A forked child finds it as `inChild` says
    (zeroed unless it is one of the few things a child must find as they were). Allocates:
    call from prepare-time code, never from the audio thread. Any thread.
*/
void* allocateAligned64 (std::size_t numBytes, AudioMemory::InChild inChild = AudioMemory::InChild::zeroed);

/** Releases a block from allocateAligned64; null is ignored. Any thread. */
void freeAligned64 (void* alignedStart) noexcept;
