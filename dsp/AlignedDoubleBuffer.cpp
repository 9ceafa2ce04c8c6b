#include "dsp/AlignedDoubleBuffer.h"

#include "dsp/AlignedBlock64.h"

#include <cstring>
#include <utility>

AlignedDoubleBuffer::~AlignedDoubleBuffer()
{
    release();
}

AlignedDoubleBuffer::AlignedDoubleBuffer (AlignedDoubleBuffer&& other) noexcept
    : elements (std::exchange (other.elements, nullptr)), count (std::exchange (other.count, 0))
{
}

AlignedDoubleBuffer& AlignedDoubleBuffer::operator= (AlignedDoubleBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        elements = std::exchange (other.elements, nullptr);
        count = std::exchange (other.count, 0);
    }

    return *this;
}

void AlignedDoubleBuffer::allocate (std::uint64_t n)
{
    release();

    if (n == 0)
        return;

    elements = static_cast<double*> (allocateAligned64 ((std::size_t) n * sizeof (double)));
    count = elements != nullptr ? n : 0;
}

void AlignedDoubleBuffer::release() noexcept
{
    freeAligned64 (elements);
    elements = nullptr;
    count = 0;
}

void AlignedDoubleBuffer::clear() noexcept
{
    if (elements != nullptr)
        std::memset (elements, 0, (std::size_t) count * sizeof (double));
}
