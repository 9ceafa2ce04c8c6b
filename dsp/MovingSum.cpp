#include "dsp/MovingSum.h"

#include <algorithm>

void MovingSum::setLength (std::uint32_t n, double fillValue)
{
    n = std::max (n, 1u);

    if (n == ring.size())
        return;

    writeDeferred();
    ring.resize (n, 0.0);
    inverseLength = 1.0 / (double) n;

    if (position >= n)
        position = 0;

    if (fillValue != 0.0)
        fill (fillValue);
}

void MovingSum::writeDeferred() noexcept
{
    if (deferred)
        std::fill (ring.begin() + position, ring.end(), deferredValue);

    deferred = false;
}

void MovingSum::fill (double x) noexcept
{
    deferredValue = x;
    deferred = ! ring.empty();
    position = 0;
    cycleSum = 0.0;
    cycleCount = 0;
    carrySum = (double) ring.size() * x;
}
