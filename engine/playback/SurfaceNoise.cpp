/*
 * Plays a looped table as sparse impulses and smooths them into a continuous signal. A sample
 * counter is mapped to a table index; a change of index emits one scaled impulse, all other
 * samples feed zero to the low-pass. The cutoff depends on both the table rate and the model rate,
 * so setTable and prepare each redesign it.
 */
#include "engine/playback/SurfaceNoise.h"

#include "dsp/AnalogPrototypes.h"
#include "engine/playback/TwoLaneSections.h"

#include <algorithm>
#include <cmath>

SurfaceNoise::SurfaceNoise()
{
    // The Chebyshev prototype depends on nothing but its order and ripple: built once, then only the
    // bilinear transform follows the rates.
    designChebyshev1Cascade (prototype, 4, 0.05);
    lowPass.setSectionCount (4);
}

void SurfaceNoise::reserve (size_t maxCount)
{
    table.reserve (maxCount);
}

void SurfaceNoise::designLowPass() noexcept
{
    // The cutoff as a fraction of the model rate: 2000 entries per second at 44100 Hz gives 800
    // Hz, or about 0.018.
    lowPass.setFromAnalog (prototype, 0.4 * tableRate / sampleRate);
}

// The play position is kept, so a new table continues mid-loop; the index is wrapped by the
// current size, which makes a shorter table fit. An unusable rate leaves the previous one in
// force.
void SurfaceNoise::setTable (const double* values, size_t count, double level, double newTableRate)
{
    double mean = 0.0;
    for (size_t i = 0; i < count; ++i)
        mean += values[i];
    mean = count > 0 ? mean / static_cast<double> (count) : 0.0;

    table.resize (count); // within the reserved room: no allocation
    for (size_t i = 0; i < count; ++i)
        table[i] = (values[i] - mean) * level;

    if (newTableRate > 0.0 && std::isfinite (newTableRate))
        tableRate = newTableRate;

    designLowPass();
}

void SurfaceNoise::prepare (double rate) noexcept
{
    if (rate > 0.0 && std::isfinite (rate))
        sampleRate = rate;
    designLowPass();
}

void SurfaceNoise::reset() noexcept
{
    position = 0;
    // No real index is -1, so the first sample after a reset always emits entry 0.
    lastIndex = -1;
    lowPass.reset();
}

inline double SurfaceNoise::nextInput() noexcept
{
    // position, tableRate and sampleRate are never negative, so truncation is the floor.
    const auto index = static_cast<int64_t> (static_cast<double> (position) * tableRate / sampleRate);

    if (++position > 10000000)
        position = 0;

    double input = 0.0;
    if (index != lastIndex)
    {
        // The gain makes up for the zeros between impulses. At 2000 and 44100, positions 0 to 22
        // share index 0 and position 23 moves to 1, so each impulse is 22.05 times its entry. The
        // table must not be empty here, as the modulo would divide by zero; both callers check.
        input = (sampleRate / tableRate) * table[static_cast<size_t> (index % static_cast<int64_t> (table.size()))];
        lastIndex = index;
    }
    return input;
}

double SurfaceNoise::process() noexcept
{
    if (table.empty())
        return 0.0;

    return lowPass.processSample (nextInput());
}

void SurfaceNoise::processPair (SurfaceNoise& first, SurfaceNoise& second, StereoFrame* out, int n) noexcept
{
    if (first.table.empty() || second.table.empty())
    {
        // Sample by sample, an empty channel stays silent while the other still plays.
        for (int i = 0; i < n; ++i)
            out[i] = { first.process(), second.process() };
        return;
    }

    for (int i = 0; i < n; ++i)
        out[i] = { first.nextInput(), second.nextInput() };
    twolane::processCascades (first.lowPass, second.lowPass, out, n);
}
