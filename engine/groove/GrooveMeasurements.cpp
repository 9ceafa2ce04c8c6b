#include "engine/groove/GrooveMeasurements.h"

#include "dsp/AnalogSection.h"
#include "dsp/BiquadDesign.h"
#include "dsp/RiaaDesign.h"
#include "engine/groove/AWeighting.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double halfPi = 1.5707963267948966;
    constexpr double riaaCornerHz = 2122.065907891938; // 1 / (2 pi 75 us)

    double floored (double x) noexcept
    {
        if (std::abs (x) < GrooveMeasurements::meterFloor || ! std::isfinite (x))
            return std::signbit (x) && std::isfinite (x) ? -GrooveMeasurements::meterFloor : GrooveMeasurements::meterFloor;

        return x;
    }

    inline double coilCurrent (double metresPerSecond) noexcept
    {
        const auto k = 100.0 * metresPerSecond; // cm/s
        return (k * 0.082 - k * k * 5.863e-5) * halfPi;
    }

    /** coilCurrent of |v| for both lanes, clamped to 100 unless the breaker acts: the same operations per
        lane (std::min (d, 100) is _mm_min_pd (100, d)). */
    inline StereoFrame driveCurrentPair (StereoFrame v, bool clampAt100) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const __m128d speed = _mm_andnot_pd (_mm_set1_pd (-0.0), _mm_load_pd (&v.left));
        const __m128d k = _mm_mul_pd (_mm_set1_pd (100.0), speed);
        auto d = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (k, _mm_set1_pd (0.082)), _mm_mul_pd (_mm_mul_pd (k, k), _mm_set1_pd (5.863e-5))),
                             _mm_set1_pd (halfPi));

        if (clampAt100)
            d = _mm_min_pd (_mm_set1_pd (100.0), d);

        StereoFrame result;
        _mm_store_pd (&result.left, d);
        return result;
#else
        StereoFrame d { coilCurrent (std::abs (v.left)), coilCurrent (std::abs (v.right)) };
        return clampAt100 ? StereoFrame { std::min (d.left, 100.0), std::min (d.right, 100.0) } : d;
#endif
    }

    Biquad normalisedAt1k (const AnalogSection& section, double sampleRate) noexcept
    {
        auto b = section.bilinear (riaaCornerHz / sampleRate);
        const auto g = std::abs (b.responseAt (1000.0 / sampleRate));

        if (g > 0.0 && std::isfinite (g))
        {
            b.b0 /= g;
            b.b1 /= g;
            b.b2 /= g;
        }

        return b;
    }
}

double GrooveMeasurements::driveCurrentFromVelocity (double metresPerSecond) noexcept
{
    return coilCurrent (metresPerSecond);
}

void GrooveMeasurements::prepare (double rate)
{
    sampleRate = rate;
    const auto R = rate;

    // level meters
    const auto window = (std::uint32_t) std::ceil (0.4 * R);

    if (squareSums.getLength() != window)
        squareSums.setLength (window, {});

    if (productSum.getLength() != window)
        productSum.setLength (window, 0.0);

    midSideSmoother.copyCoefficients (designOnePoleLowPass (349.0239980085424 / R));
    midSideHold.copyCoefficients (designOnePoleLowPass (0.5305164769729844 / R));
    digitalPeak.setHoldTime (R);

    auto vu = designOnePoleLowPassBySettleTime (0.3, R);
    vu.b0 *= halfPi;
    vu.b1 *= halfPi;
    vuFollower.copyCoefficients (vu);
    meterBallisticsPair (ppmFollower, R);

    // drive and thermal
    velocitySquareFilter.copyCoefficients (designLowPassBiquad (105.6527 / R, 0.5));
    rmsRelease = designOnePoleLowPassForMovingAverage (3.0 * R).getCoefficients();
    driveFilter.copyCoefficients (designLowPassBiquad (2.1 / R, 1.1));
    temperature = ambientTemperature;
    heatingGain = 125.0;
    coolingRate = 1.0 / (0.4 * R);
    heatingRate = 1.0 / (2.0 * R);
    overCurrentSmoother.copyCoefficients (designOnePoleLowPassBySettleTime (overCurrentSeconds, R));

    // distortion
    cutWeighting = aweighting::designStereoCascade (R);
    playWeighting = aweighting::designStereoCascade (R);
    cutToAudio.copyCoefficients (normalisedAt1k (AnalogSection::make (2999.186483153939, 711.5953026306461, 1.0,
                                                                      42.4, 43.400000000000006, 1.0), R));
    designRiaaStereoBiquad (playToAudio, riaa::playback3Hz, R, 0.0);
    errorPowerFilter.copyCoefficients (designLowPassBiquad (13.7648 / R, 0.5));
    signalPowerFilter.copyCoefficients (designLowPassBiquad (13.7648 / R, 0.5));
    distortionSmoother.copyCoefficients (designOnePoleLowPassBySettleTime (0.3, R));
}

void GrooveMeasurements::reset() noexcept
{
    previousExcursion = {};
    peakVelocity = {};
    velocitySquareFilter.reset();
    rmsVelocity = {};
    rmsReleaseX1 = {};
    driveFilter.reset();
    driveCurrent = {};

    squareSums.fill (StereoFrame::broadcast (meterFloor));
    productSum.fill (meterFloor);
    midSideSmoother.reset();
    midSideHold.reset();
    digitalPeak.reset();
    vuFollower.reset();
    ppmFollower.reset();

    cutWeighting.reset();
    playWeighting.reset();
    cutToAudio.reset();
    playToAudio.reset();
    errorPowerFilter.reset();
    signalPowerFilter.reset();
    distortionSmoother.reset();
}

void GrooveMeasurements::resetBreaker() noexcept
{
    tripped = false;
    overCurrentSmoother.reset();
    temperature = ambientTemperature;
    reset();
}

void GrooveMeasurements::updateLevelMeters (const StereoBlock& block) noexcept
{
    StereoBlock scaled;
    StereoBlock midSide;
    scaled.count = midSide.count = block.count;

    for (int i = 0; i < block.count; ++i)
    {
        const auto x = block.frames[i];
        const auto l = floored (x.left * meterGain);
        const auto r = floored (x.right * meterGain);
        squareSums.push ({ l * l, r * r });
        productSum.push (l * r);

        scaled.frames[i] = x * meterGain;
        midSide.frames[i] = { std::abs (x.left + x.right) * 0.5, std::abs (x.left - x.right) * 0.5 };
    }

    if (meterType == 0)
    {
        digitalPeak.processBlock (scaled);
    }
    else
    {
        ppmFollower.processBlock (scaled);

        for (int i = 0; i < scaled.count; ++i)
        {
            const auto x = scaled.frames[i];
            vuFollower.processFrame ({ std::abs (x.left) * vuGain, std::abs (x.right) * vuGain });
        }
    }

    midSideSmoother.processStereoBlock (midSide);
    midSideHold.peakFollowBlock (midSide);
}

double GrooveMeasurements::getCorrelation() const noexcept
{
    const auto squares = squareSums.getMean();
    return productSum.getMean() / std::sqrt (std::max (1e-20, squares.left * squares.right));
}

StereoFrame GrooveMeasurements::getPeakLevel() const noexcept
{
    return meterType == 1 ? ppmFollower.getEnvelope() : digitalPeak.getMean();
}

StereoFrame GrooveMeasurements::getRmsLevel() const noexcept
{
    if (meterType == 1)
        return vuFollower.y1;

    const auto m = squareSums.getMean();
    return { std::sqrt (std::max (0.0, m.left)), std::sqrt (std::max (0.0, m.right)) };
}

StereoFrame GrooveMeasurements::takePeakVelocity() noexcept
{
    const auto p = peakVelocity;
    peakVelocity = {};
    return p;
}

void GrooveMeasurements::resetDisplayMeters() noexcept
{
    peakVelocity = {};
    driveFilter.reset();
    driveCurrent = {};

    squareSums.fill (StereoFrame::broadcast (meterFloor));
    productSum.fill (meterFloor);
    midSideSmoother.reset();
    midSideHold.reset();
    digitalPeak.reset();
    vuFollower.reset();
    ppmFollower.reset();

    cutWeighting.reset();
    playWeighting.reset();
    cutToAudio.reset();
    playToAudio.reset();
    errorPowerFilter.reset();
    signalPowerFilter.reset();
    distortionSmoother.reset();
}

void GrooveMeasurements::measureCutterDrive (const StereoBlock& excursion, StereoBlock& velocities,
                                             StereoBlock& rmsVelocities, bool display) noexcept
{
    velocities.count = rmsVelocities.count = excursion.count;
    const auto driveCut = tripped && breakerAction;

    for (int i = 0; i < excursion.count; ++i)
    {
        const auto x = excursion.frames[i];
        const auto v = (x - previousExcursion) * sampleRate;
        previousExcursion = x;
        const StereoFrame speed { std::abs (v.left), std::abs (v.right) };
        velocities.frames[i] = v;

        if (display)
            peakVelocity = StereoFrame::max (peakVelocity, speed);

        const auto meanSquare = velocitySquareFilter.processFrame (v * v);
        const StereoFrame r { std::sqrt (std::max (0.0, meanSquare.left)), std::sqrt (std::max (0.0, meanSquare.right)) };

        // held RMS: jumps up at once, falls through the release one-pole
        const auto follow = [this] (double in, double& x1, double& y1)
        {
            if (in > y1)
                y1 = in;
            else
                y1 = rmsRelease.b0 * in + rmsRelease.b1 * x1 + rmsRelease.A1 * y1;

            x1 = in;
        };

        follow (r.left, rmsReleaseX1.left, rmsVelocity.left);
        follow (r.right, rmsReleaseX1.right, rmsVelocity.right);
        rmsVelocities.frames[i] = rmsVelocity;

        if (display)
        {
            const StereoFrame drive = driveCut ? StereoFrame {}
                                               : StereoFrame { coilCurrent (speed.left),
                                                               coilCurrent (speed.right) };
            driveCurrent = driveFilter.processFrame (drive);
        }
    }
}

void GrooveMeasurements::updateThermalAndBreaker (const StereoBlock& rmsVelocities, const StereoBlock& velocities) noexcept
{
    const auto n = std::min (rmsVelocities.count, velocities.count);

    for (int i = 0; i < n; ++i)
    {
        const auto d = driveCurrentPair (velocities.frames[i], ! breakerAction);
        const auto dL = d.left, dR = d.right;

        const auto heat = std::max (0.0, heatingGain * (dL * dL + dR * dR) * 0.5 - temperature);
        temperature += (ambientTemperature - temperature) * coolingRate + heat * heatingRate;

        if (! breakerAction)
            temperature = std::min (temperature, 1000.0);

        if (! std::isfinite (temperature))
            temperature = breakerAction ? tripTemperature * 2.0 : 1000.0; // runaway input: hot, never NaN

        if (breakerIndication)
        {
            const auto rms = rmsVelocities.frames[i];
            const auto o = coilCurrent (std::max (rms.left, rms.right));
            const auto y = overCurrentSmoother.processSample (o > overCurrentLimit ? 1.0 : 0.0);

            if (y > 0.99 || temperature > tripTemperature)
                tripped = true;
        }
    }
}

void GrooveMeasurements::measureDistortion (const StereoBlock& excursion, const double* wallA, const double* wallB,
                                            const double* negHalfWidth) noexcept
{
    const auto inverseScale = excursionScale != 0.0 ? 1.0 / excursionScale : 0.0;

    for (int i = 0; i < excursion.count; ++i)
    {
        const auto cut = cutWeighting.processFrame (excursion.frames[i]);
        const auto played = playWeighting.processFrame ({ wallA[i] - negHalfWidth[i], wallB[i] + negHalfWidth[i] });

        const auto cutAudio = cutToAudio.processFrame (cut) * inverseScale;
        const auto playAudio = playToAudio.processFrame (played) * inverseScale;
        const auto error = playAudio - cutAudio;

        const auto errorPower = errorPowerFilter.processFrame (error * error);
        const auto signalPower = signalPowerFilter.processFrame (playAudio * playAudio);

        const auto ratio = 0.5 * (errorPower.left / std::max (signalPower.left, powerFloor)
                                  + errorPower.right / std::max (signalPower.right, powerFloor));
        distortionSmoother.processSample (ratio);
    }
}
