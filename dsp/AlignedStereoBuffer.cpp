/*
 * Manages the block behind an array of stereo frames: allocate asks for it, moves pass it on and
 * leave the source empty, and release frees it. Pointer and count change together, so a count
 * above 0 means a valid block.
 */
#include "dsp/AlignedStereoBuffer.h"

#include "dsp/AlignedBlock64.h"

#include <cstring>
#include <utility>

AlignedStereoBuffer::~AlignedStereoBuffer()
{
    release();
}

AlignedStereoBuffer::AlignedStereoBuffer (AlignedStereoBuffer&& other) noexcept
    : elements (std::exchange (other.elements, nullptr)), count (std::exchange (other.count, 0))
{
}

AlignedStereoBuffer& AlignedStereoBuffer::operator= (AlignedStereoBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        elements = std::exchange (other.elements, nullptr);
        count = std::exchange (other.count, 0);
    }

    return *this;
}

void AlignedStereoBuffer::allocate (std::uint64_t n)
{
    // The old block goes before the new one is requested, so its frames are lost even if the
    // request fails.
    release();

    if (n == 0)
        return;

    elements = static_cast<StereoFrame*> (allocateAligned64 ((std::size_t) n * sizeof (StereoFrame)));
    count = elements != nullptr ? n : 0;
}

void AlignedStereoBuffer::release() noexcept
{
    freeAligned64 (elements);
    elements = nullptr;
    count = 0;
}

void AlignedStereoBuffer::clear() noexcept
{
    if (elements != nullptr)
        std::memset (static_cast<void*> (elements), 0, (std::size_t) count * sizeof (StereoFrame));
}
