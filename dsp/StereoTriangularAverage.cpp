/*
 * Builds the triangular window from two averages run in series.
 */
#include "dsp/StereoTriangularAverage.h"

void StereoTriangularAverage::setLength (std::uint32_t n)
{
    // n = 5 gives 3 and 4 frames, together spanning 3 + 4 - 1 = 6.
    const auto first = n / 2 + 1;
    const auto second = n / 2 + n % 2 + 1;

    if (first != stage1.getLength())
        stage1.setLength (first, {});

    if (second != stage2.getLength())
        stage2.setLength (second, {});
}

void StereoTriangularAverage::reset (StereoFrame pair) noexcept
{
    stage1.fill (pair);
    stage2.fill (pair);
}
