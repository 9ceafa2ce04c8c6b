/*
 * Plays the wall pair through a ring whose read point drifts with the rotation. Every 1000 frames
 * the next table entry becomes the target offset, the smoother rounds off those steps, and the
 * clamped result places a cubic read. The per-frame and block paths share the ring, write
 * position, counters and smoother state, so their calls can be mixed. buildTables has to run
 * before reset, because reset settles the smoother using the new delay and coefficients.
 */
#include "engine/playback/WowModel.h"

#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double slowestRpm = 16.666666666666668;

    // Amplitude and phase (radians) of the first eight harmonics of the rotation.
    constexpr double harmonicAmplitudes[8] = { 621.398, 382.901, 305.361, 187.913, 70.346, 220.997, 97.368, 84.622 };
    constexpr double harmonicPhases[8] = { 2.18, 1.069, 0.415, 2.857, 3.13, -3.133, 1.319, 1.281 };
}

WowModel::WowModel()
{
    buildTables();
    reset();
}

void WowModel::setSampleRate (double rate)
{
    // Zero, negative, infinite and NaN rates are ignored and the old tables stay. A real change
    // alters the delay in frames, so the history is cleared too.
    if (rate > 0.0 && std::isfinite (rate) && rate != sampleRate)
    {
        sampleRate = rate;
        buildTables();
        reset();
    }
}

void WowModel::setRpm (double newRpm)
{
    if (newRpm > 0.0 && std::isfinite (newRpm) && newRpm != rpm)
    {
        // Unlike a rate change, this keeps the ring and the smoother state, so playback runs on
        // and the offset glides to the new table.
        rpm = newRpm;
        buildTables();
    }
}

void WowModel::buildTables()
{
    delayFrames = static_cast<int32_t> (std::floor (sampleRate * 0.0006999999999999229 + 0.5));
    // Twice the delay plus one puts the fixed delay in the middle: at 44100 Hz the delay is 31
    // frames and the ring 63, with equal room to either side.
    const auto ringLength = static_cast<size_t> (2 * delayFrames + 1);

    if (ring.size() != ringLength)
    {
        ring.assign (ringLength, StereoFrame {});
        writePosition = 0;
    }

    // Room for the slowest speed, so a later speed change reuses it.
    wowTable.reserve (static_cast<size_t> (std::floor (60.0 / slowestRpm * sampleRate / 1000.0 + 0.5)) + 1);

    const double revolution = 60.0 / rpm;
    // One entry lasts 1000 frames, the step that process counts. At 33 1/3 rpm and 44100 Hz a 1.8
    // s revolution gives 79.38, rounded to 79 entries; the minimum of 1 keeps index 0 valid.
    const auto length = std::max<size_t> (1, static_cast<size_t> (std::floor (revolution * sampleRate / 1000.0 + 0.5)));
    wowTable.resize (length);

    // A faster speed shortens the table, and the next frame may read this index before it is
    // stepped and checked.
    if (tableIndex >= static_cast<int32_t> (length))
        tableIndex = 0;

    // The factor sampleRate turns the sum into frames, so an entry can be added straight to
    // delayFrames.
    const double scale = std::pow (2.0, -15.0) * 0.01 * 0.0996060551522786 * decibelsToGain (17.11) * sampleRate;

    for (size_t j = 0; j < length; ++j)
    {
        const double t = static_cast<double> (j) * 1000.0 / sampleRate;
        double s = 0.0;
        for (int h = 0; h < 8; ++h)
            s += harmonicAmplitudes[h] * std::sin ((h + 1) * twoPi / revolution * t + harmonicPhases[h]);
        wowTable[j] = s * scale;
    }

    // 16 cycles per revolution is twice the highest harmonic, about 8.9 Hz at 33 1/3 rpm.
    smoother.copyCoefficients (designBesselLowPassBiquad (16.0 / revolution / sampleRate));
}

void WowModel::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), StereoFrame {});
    writePosition = 0;
    stepCount = 0;
    tableIndex = 0;

    const double x = static_cast<double> (delayFrames);
    const double denominator = 1.0 - smoother.A1 - smoother.A2;
    smoother.x1 = smoother.x2 = x;
    // For a constant input x the recursion settles at y = (b0 + b1 + b2) x / (1 - A1 - A2).
    // Starting there avoids a sweep of the delay after a reset.
    smoother.y1 = smoother.y2 = denominator != 0.0 ? (smoother.b0 + smoother.b1 + smoother.b2) * x / denominator : 0.0;

    if (x == 0.0 || denominator == 0.0)
        smoother.reset();
}

void WowModel::write (StereoFrame walls) noexcept
{
    ring[static_cast<size_t> (writePosition)] = walls;
    // After the step the position marks the oldest frame: offset 0 is the oldest, 2 x delayFrames
    // the newest.
    if (++writePosition >= static_cast<int32_t> (ring.size()))
        writePosition = 0;
}

namespace
{
    /** readCubicInterpolated with the floor of the offset given. */
    inline StereoFrame cubicRead (const StereoFrame* r, int32_t length, int32_t position, double offset, double whole) noexcept
    {
        const double f = offset - whole;
        // One wrap of the first index; the other three follow it by steps of one (no division per point).
        const int64_t j = position + static_cast<int64_t> (whole);
        // The remainder takes the sign of the dividend, so j = 0 gives -1 and needs length added.
        int64_t im = (j - 1) % length;
        if (im < 0)
            im += length;

        auto next = [length] (int64_t k) noexcept { return k + 1 >= length ? int64_t (0) : k + 1; };
        const auto i0 = next (im), i1 = next (i0), i2 = next (i1);
        const auto p0 = r[i0], p1 = r[i1], pm = r[im], p2 = r[i2];
        const auto m0 = (p1 - pm) * 0.5;
        const auto m1 = (p2 - p0) * 0.5;
        const auto d = p1 - p0;
        // At f = 0 this is p0 and at f = 1 it would be p1, so the curve passes through the stored
        // frames.
        return (m1 + m0 - d * 2.0) * (f * f * f) + (d * 3.0 - m0 * 2.0 - m1) * (f * f) + m0 * f + p0;
    }

    /** cubicRead for whole in [1, length] and position in [0, length): the first index needs at most one
        wrap, and the three after it wrap only near the end of the ring. */
    inline StereoFrame cubicReadInRange (const StereoFrame* r, int32_t length, int32_t position, double offset, double whole) noexcept
    {
        const double f = offset - whole;
        // whole of at least 1 keeps this from going negative, and whole up to length keeps it
        // below twice the length, so one subtraction is enough.
        int32_t im = position + static_cast<int32_t> (whole) - 1;
        if (im >= length)
            im -= length;

        int32_t i0 = im + 1, i1 = im + 2, i2 = im + 3;
        // With length 63, position 30 and whole 31, im is 60 and i2 would be 63; the indices
        // become 61, 62 and 0.
        if (i2 >= length)
        {
            auto next = [length] (int32_t k) noexcept { return k + 1 >= length ? 0 : k + 1; };
            i0 = next (im);
            i1 = next (i0);
            i2 = next (i1);
        }

        const auto p0 = r[i0], p1 = r[i1], pm = r[im], p2 = r[i2];
        const auto m0 = (p1 - pm) * 0.5;
        const auto m1 = (p2 - p0) * 0.5;
        const auto d = p1 - p0;
        return (m1 + m0 - d * 2.0) * (f * f * f) + (d * 3.0 - m0 * 2.0 - m1) * (f * f) + m0 * f + p0;
    }
}

StereoFrame WowModel::readCubicInterpolated (const StereoFrame* r, int32_t length, int32_t position, double offset) noexcept
{
    return cubicRead (r, length, position, offset, std::floor (offset));
}

StereoFrame WowModel::process (StereoFrame walls) noexcept
{
    write (walls);

    if (++stepCount >= 1000)
    {
        stepCount = 0;
        if (++tableIndex >= static_cast<int32_t> (wowTable.size()))
            tableIndex = 0;
    }

    const double target = delayFrames + wowTable[static_cast<size_t> (tableIndex)];
    double offset = smoother.processSample (target);

    // The four points of the read must stay inside the ring's history.
    const double highest = static_cast<double> (ring.size()) - 3.0;
    // The read spans whole - 1 to whole + 2. For a ring of 63 the limit of 60 reaches offset 62,
    // the newest frame; going further would join the newest frames to the oldest. The inner max
    // keeps the upper bound from falling below the lower one on a tiny ring.
    offset = std::isfinite (offset) ? std::clamp (offset, 1.0, std::max (1.0, highest)) : static_cast<double> (delayFrames);

    return readCubicInterpolated (ring.data(), static_cast<int32_t> (ring.size()), writePosition, offset);
}

// Leaves the step counter, table index and smoother alone, so the variation resumes where it
// stopped.
StereoFrame WowModel::processFixed (StereoFrame walls) noexcept
{
    write (walls);
    const auto length = static_cast<int32_t> (ring.size());
    auto index = writePosition + delayFrames;
    if (index >= length)
        index -= length;
    return ring[static_cast<size_t> (index)];
}

void WowModel::processBlock (StereoFrame* walls, int n, bool varying) noexcept
{
    auto* r = ring.data();
    const auto length = static_cast<int32_t> (ring.size());
    int32_t position = writePosition;

    if (! varying)
    {
        for (int i = 0; i < n; ++i)
        {
            r[position] = walls[i];
            if (++position >= length)
                position = 0;
            auto index = position + delayFrames;
            if (index >= length)
                index -= length;
            // The input was stored in the ring above, so overwriting it in place loses nothing.
            walls[i] = r[index];
        }
        writePosition = position;
        return;
    }

    // process, with the ring position and the smoother's state in locals.
    const double highest = std::max (1.0, static_cast<double> (ring.size()) - 3.0);
    const auto tableLength = static_cast<int32_t> (wowTable.size());
    const double b0 = smoother.b0, b1 = smoother.b1, b2 = smoother.b2, A1 = smoother.A1, A2 = smoother.A2;
    double x1 = smoother.x1, x2 = smoother.x2, y1 = smoother.y1, y2 = smoother.y2;
    // The target moves only when the table index steps.
    double target = delayFrames + wowTable[static_cast<size_t> (tableIndex)];

    for (int i = 0; i < n; ++i)
    {
        r[position] = walls[i];
        if (++position >= length)
            position = 0;

        // Stepping before filtering matches process, so a new target takes effect on the same
        // frame in both.
        if (++stepCount >= 1000)
        {
            stepCount = 0;
            if (++tableIndex >= tableLength)
                tableIndex = 0;
            target = delayFrames + wowTable[static_cast<size_t> (tableIndex)];
        }

        const double y = target * b0 + x1 * b1 + x2 * b2 + y1 * A1 + y2 * A2;
        x2 = x1;
        x1 = target;
        y2 = y1;
        y1 = y;

        // The four points of the read must stay inside the ring's history.
        if (std::isfinite (y))
        {
            // The offset is at least 1 here, so truncation is its floor.
            const double offset = std::clamp (y, 1.0, highest);
            // The clamp and the wrapped position meet the range that cubicReadInRange relies on.
            walls[i] = cubicReadInRange (r, length, position, offset, static_cast<double> (static_cast<int64_t> (offset)));
        }
        else
        {
            // delayFrames can be 0 at very low rates, outside the range of the quick read, so the
            // general one is used.
            const auto fallback = static_cast<double> (delayFrames);
            walls[i] = cubicRead (r, length, position, fallback, fallback);
        }
    }

    writePosition = position;
    smoother.x1 = x1;
    smoother.x2 = x2;
    smoother.y1 = y1;
    smoother.y2 = y2;
}
