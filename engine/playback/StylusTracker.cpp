#include "engine/playback/StylusTracker.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

void widenStylusRingsBaseline (double* ringA, double* ringB, int count, int jTop, double a, double b, double centre,
                               double inverse) noexcept
{
    const double towardsA = centre - a;
    const double towardsB = centre - b;
    int m = 0;

#if defined(__SSE2__) || defined(_M_X64)
    // Two entries at a time, lane by lane the scalar arithmetic below; min (x, ring) picks ring unless x is
    // lower, as std::min (ring, x) does (and max likewise).
    const __m128d aLanes = _mm_set1_pd (a), bLanes = _mm_set1_pd (b);
    const __m128d towardsALanes = _mm_set1_pd (towardsA), towardsBLanes = _mm_set1_pd (towardsB);
    const __m128d inverseLanes = _mm_set1_pd (inverse), two = _mm_set1_pd (2.0);
    __m128d j = _mm_set_pd (static_cast<double> (jTop - 1), static_cast<double> (jTop)); // exact small integers

    for (; m + 2 <= count; m += 2)
    {
        const __m128d t = _mm_mul_pd (j, inverseLanes);
        j = _mm_sub_pd (j, two);
        const __m128d x = _mm_add_pd (aLanes, _mm_mul_pd (towardsALanes, t));
        const __m128d y = _mm_add_pd (bLanes, _mm_mul_pd (towardsBLanes, t));
        _mm_storeu_pd (ringA + m, _mm_min_pd (x, _mm_loadu_pd (ringA + m)));
        _mm_storeu_pd (ringB + m, _mm_max_pd (y, _mm_loadu_pd (ringB + m)));
    }
#endif

    for (; m < count; ++m)
    {
        const double t = (jTop - m) * inverse;
        ringA[m] = std::min (ringA[m], a + towardsA * t);
        ringB[m] = std::max (ringB[m], b + towardsB * t);
    }
}

StylusTracker::StylusTracker()
{
    setSampleRate (sampleRate);
}

void StylusTracker::setSampleRate (double rate)
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return;

    sampleRate = rate;
    const auto length = static_cast<int32_t> (std::floor (60.0 / minRpm * rate / (minRadius * twoPi) * tipWidth));

    if (length != ringLength)
    {
        ringLength = std::max (length, 0);
        ringA.assign (static_cast<size_t> (ringLength), 0.0);
        ringB.assign (static_cast<size_t> (ringLength), 0.0);
        ringRadius.assign (static_cast<size_t> (ringLength), 0.0);
        position = 0;
    }

    setRpm (rpm);
}

void StylusTracker::setRpm (double newRpm) noexcept
{
    if (std::isfinite (newRpm))
        rpm = newRpm;

    // The rate is kept with the speed so that either call order gives the same revolution length.
    samplesPerRevolution = 60.0 / std::max (minRpm, rpm) * sampleRate;
}

void StylusTracker::refillIfRequested (double wallA, double wallB, double radius) noexcept
{
    if (! refill)
        return;

    std::fill (ringA.begin(), ringA.end(), wallA);
    std::fill (ringB.begin(), ringB.end(), wallB);
    std::fill (ringRadius.begin(), ringRadius.end(), radius);
    position = 0;
    refill = false;
}

void StylusTracker::delay (double& wallA, double& wallB, double& radius) noexcept
{
    if (ringLength <= 0)
        return;

    const auto i = static_cast<size_t> (position);
    std::swap (ringA[i], wallA);
    std::swap (ringB[i], wallB);
    std::swap (ringRadius[i], radius);

    if (++position >= ringLength)
        position = 0;
}

void StylusTracker::processDelayOnly (double& wallA, double& wallB, double& radius) noexcept
{
    refillIfRequested (wallA, wallB, radius);
    delay (wallA, wallB, radius);
}

void StylusTracker::process (double& wallA, double& wallB, double& radius) noexcept
{
    radius = std::max (radius, minRadius);
    refillIfRequested (wallA, wallB, radius);

    const double a = wallA;
    const double b = wallB;
    const double r = radius;

    delay (wallA, wallB, radius);

    if (ringLength <= 0)
        return;

    const double halfWidthSamples = std::min (maxWidth, std::max (0.0, b - a)) * 0.5 * samplesPerRevolution / (twoPi * r);

    if (! (halfWidthSamples > 0.0))
        return;

    // At the smallest radius and speed the widening would reach the whole ring and wrap onto the newest
    // sample; it stops one short of that.
    // floor (halfWidthSamples) capped at ringLength - 1; below the cap the positive width truncates to its floor.
    const double cap = static_cast<double> (ringLength - 1);
    const int count = halfWidthSamples < cap ? static_cast<int> (halfWidthSamples) : ringLength - 1;
    const double centre = (a + b) * 0.5;
    const double inverse = 1.0 / halfWidthSamples;

    // Samples 1 .. count older than the newest, in at most two contiguous runs: below the newest, then from the
    // ring's end.
    const int newest = position > 0 ? position - 1 : ringLength - 1;
    const int below = std::min (count, newest);
    const int wrapped = count - below;
    const auto widen = stylusRingsHaveAvx2 ? &widenStylusRingsAvx2 : &widenStylusRingsBaseline;

    if (below > 0)
        widen (ringA.data() + (newest - below), ringB.data() + (newest - below), below, below, a, b, centre, inverse);

    if (wrapped > 0)
        widen (ringA.data() + (ringLength - wrapped), ringB.data() + (ringLength - wrapped), wrapped, count, a, b, centre,
               inverse);
}
