/*
 * Checks the cutter-side metering with synthetic blocks: drive current, breaker and head
 * temperature, level and correlation meters, and distortion. The helper struct prepares and resets
 * one meter object, which then carries its thermal and breaker state from call to call, so a test
 * can heat, trip, cool and reset in sequence. Time passes only through the number of blocks fed,
 * so durations are turned into block counts at the fixed test rate.
 */
#include "engine/groove/GrooveMeasurements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;

    StereoBlock constantBlock (double left, double right, int count = StereoBlock::maxFrames)
    {
        StereoBlock block;
        block.count = count;

        for (int i = 0; i < count; ++i)
            block.frames[i] = { left, right };

        return block;
    }

    struct Meters
    {
        // The rate is set before the reset, so a test starts from a state that already matches 48
        // kHz.
        Meters()
        {
            m.prepare (rate);
            m.reset();
        }

        // runs the thermal model and breaker for `seconds` with constant RMS and per-frame velocities;
        // returns the time of the trip, or -1
        double runThermal (double seconds, double rmsVelocity, double velocity)
        {
            // The two inputs drive different paths: the RMS block loads the current limit, the
            // velocity block heats the head. Passing zero for one isolates the other.
            const auto rms = constantBlock (rmsVelocity, rmsVelocity);
            const auto v = constantBlock (velocity, -velocity);
            // Rounded up, so at least the requested time is simulated.
            const auto blocks = (int) std::ceil (seconds * rate / StereoBlock::maxFrames);
            double tripTime = -1.0;

            for (int b = 0; b < blocks; ++b)
            {
                m.updateThermalAndBreaker (rms, v);

                // Keeps the first trip only. The time is that of the block's end, so it is late by
                // less than one block; a breaker already tripped on entry reports the first block.
                if (tripTime < 0.0 && m.isTripped())
                    tripTime = (b + 1) * StereoBlock::maxFrames / rate;
            }

            return tripTime;
        }

        GrooveMeasurements m;
    };
}

TEST (GrooveMeasurementsTest, DriveLimitSitsAtAbout11Point74CentimetresPerSecond)
{
    // The limit of 1.5 is the current at which the breaker tests below divide: 0.2 lies above
    // 0.1174 and trips, 0.115 lies below and does not.
    EXPECT_NEAR (GrooveMeasurements::driveCurrentFromVelocity (0.1174), 1.5, 0.002);
    EXPECT_EQ (GrooveMeasurements::driveCurrentFromVelocity (0.0), 0.0);
}

TEST (GrooveMeasurementsTest, BreakerTripsAfterAboutThreeSecondsOverTheLimit)
{
    Meters meters;
    const auto trip = meters.runThermal (4.0, 0.2, 0.0);
    EXPECT_GT (trip, 2.9);
    EXPECT_LT (trip, 3.1);

    // latched until reset
    meters.runThermal (1.0, 0.0, 0.0);
    EXPECT_TRUE (meters.m.isTripped());
    meters.m.resetBreaker();
    EXPECT_FALSE (meters.m.isTripped());

    // just under the limit never trips
    Meters under;
    EXPECT_LT (under.runThermal (6.0, 0.115, 0.0), 0.0);
}

TEST (GrooveMeasurementsTest, BreakerOffNeverTrips)
{
    Meters meters;
    // Both flags must be off here. The load is far past both trip causes, and the temperature must
    // still stay bounded.
    meters.m.breakerIndication = false;
    meters.m.breakerAction = false;
    EXPECT_LT (meters.runThermal (5.0, 1.0, 0.5), 0.0);
    EXPECT_LE (meters.m.getTemperature(), 1000.0);
}

TEST (GrooveMeasurementsTest, TemperatureRelaxesWithA400MillisecondTimeConstant)
{
    Meters meters;
    meters.m.breakerIndication = false;
    meters.runThermal (3.0, 0.0, 0.2); // heat the head with a steady drive
    const auto hot = meters.m.getTemperature();
    ASSERT_GT (hot, 60.0);

    // With no drive for one time constant, the excess over the 25 degree rest value falls to 1/e,
    // about 0.368 of what it was.
    meters.runThermal (0.4, 0.0, 0.0);
    EXPECT_NEAR ((meters.m.getTemperature() - 25.0) / (hot - 25.0), std::exp (-1.0), 0.01);
}

TEST (GrooveMeasurementsTest, OverheatingTripsTheBreaker)
{
    Meters meters;
    const auto trip = meters.runThermal (2.0, 0.0, 0.5); // drive about 55: far beyond the trip temperature
    EXPECT_GT (trip, 0.0);
    EXPECT_GT (meters.m.getTemperature(), 200.0);
}

TEST (GrooveMeasurementsTest, ActingBreakerCutsTheDrive)
{
    Meters meters;
    meters.m.breakerAction = true;
    meters.runThermal (4.0, 0.2, 0.0);
    ASSERT_TRUE (meters.m.isActing());

    // x runs on across blocks, so the sine has no step at block edges that would read as a
    // velocity spike.
    StereoBlock velocities, rms;
    double x = 0.0;

    for (int b = 0; b < 200; ++b)
    {
        StereoBlock excursion;
        excursion.count = StereoBlock::maxFrames;

        for (int i = 0; i < excursion.count; ++i, x += 1.0)
            excursion.frames[i] = StereoFrame::broadcast (1e-5 * std::sin (x * 0.1));

        meters.m.measureCutterDrive (excursion, velocities, rms);
    }

    EXPECT_EQ (meters.m.getDriveCurrent().left, 0.0);
    EXPECT_GT (meters.m.takePeakVelocity().left, 0.0); // still measured
    EXPECT_EQ (meters.m.takePeakVelocity().left, 0.0); // restarted by the read
}

TEST (GrooveMeasurementsTest, SilenceReadsNoCorrelationAndZeroLevels)
{
    Meters meters;
    // With zero power in both channels a plain correlation quotient would be 0/0; the meter must
    // read 0 instead.
    const auto zeros = constantBlock (0.0, 0.0);

    for (int b = 0; b < (int) (0.5 * rate / 32); ++b)
        meters.m.updateLevelMeters (zeros);

    EXPECT_NEAR (meters.m.getCorrelation(), 0.0, 1e-6);
    EXPECT_EQ (meters.m.getPeakLevel().left, 0.0);
}

TEST (GrooveMeasurementsTest, CorrelationOfInPhaseAndOppositeSignals)
{
    for (auto sign : { 1.0, -1.0 })
    {
        Meters meters;
        double phase = 0.0;

        for (int b = 0; b < (int) (0.5 * rate / 32); ++b)
        {
            StereoBlock block;
            block.count = 32;

            for (int i = 0; i < 32; ++i, phase += 0.05)
                block.frames[i] = { 0.5 * std::sin (phase), sign * 0.5 * std::sin (phase) };

            meters.m.updateLevelMeters (block);
        }

        EXPECT_NEAR (meters.m.getCorrelation(), sign, 1e-6);
        const auto midSide = meters.m.getMidSideLevel();
        // Equal channels must show up as mid (left field) and opposite ones as side (right field),
        // with the other field practically empty.
        EXPECT_GT (sign > 0 ? midSide.left : midSide.right, 0.3);
        EXPECT_LT (sign > 0 ? midSide.right : midSide.left, 1e-9);
    }
}

TEST (GrooveMeasurementsTest, MatchingCutAndPlaybackReadLittleDistortionAndNoiseReadsMore)
{
    Meters clean, noisy;
    double phase = 0.0;
    std::uint32_t noise = 1;

    for (int b = 0; b < (int) (1.0 * rate / 32); ++b)
    {
        StereoBlock excursion;
        excursion.count = 32;
        double a[32], bWall[32], zero[32] {}, an[32], bn[32];

        for (int i = 0; i < 32; ++i, phase += 2.0 * 3.141592653589793 * 1000.0 / rate)
        {
            const auto x = 1e-5 * std::sin (phase);
            excursion.frames[i] = { x, -x };
            a[i] = x;
            bWall[i] = -x;
            // A fixed seed and 32-bit wrap-around make the noise the same on each run. Scaled, n
            // lies within 1.5e-6 either way, 15 percent of the 1e-5 tone.
            noise = noise * 1664525u + 1013904223u;
            const auto n = 3e-6 * ((double) noise / 4294967296.0 - 0.5);
            an[i] = x + n;
            bn[i] = -x - n;
        }

        clean.m.measureDistortion (excursion, a, bWall, zero);
        noisy.m.measureDistortion (excursion, an, bn, zero);
    }

    EXPECT_TRUE (std::isfinite (clean.m.getDistortionRatio()));
    // Only the order of the two readings is checked, not an absolute distortion figure.
    EXPECT_GT (noisy.m.getDistortionRatio(), clean.m.getDistortionRatio());
}
