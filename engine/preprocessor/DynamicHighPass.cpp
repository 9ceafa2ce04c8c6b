/*
 * Lifts the lows of the mid by up to 3 dB while the groove excursion lies below its recent held
 * peak, and takes the lift away as the excursion nears that peak. A filtered, weighted copy of the
 * stereo signal drives the detector, while the mid waits in a look-ahead delay so the gain can
 * move before the peak arrives. prepare must precede reset, which needs the gain smoother's
 * coefficients, and setCorrectionFrequency sets the filter that shapes the lift.
 */
#include "engine/preprocessor/DynamicHighPass.h"

#include "dsp/BiquadDesign.h"

#include "dsp/AnalogSection.h"
#include "dsp/LevelConversion.h"
#include "engine/ExcursionShaping.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double ln10Over20 = 0.11512925464970229; // ln (10) x 0.05

    OnePole::Coefficients onePoleAt (double f) noexcept
    {
        return f >= 0.0 && f < 0.5 ? designOnePoleLowPass (f).getCoefficients() : OnePole::Coefficients {};
    }

    // Attack and release share one x1 and y1, so changing coefficients between samples carries on
    // from the last output.
    double stepWith (double x, double& x1, double& y1, const OnePole::Coefficients& c) noexcept
    {
        const double y = c.b0 * x + c.b1 * x1 + c.A1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
}

DynamicHighPass::DynamicHighPass()
{
    prepare (44100.0);
    reset();
}

int DynamicHighPass::lookaheadFor (double sampleRate) noexcept
{
    // Rounds to the nearest frame: 221 at 44100 Hz, 240 at 48000 Hz.
    return (int) std::floor (sampleRate * 0.005 + 0.5);
}

void DynamicHighPass::prepare (double sampleRate)
{
    rate = sampleRate;
    excursionFilter.copyCoefficients (ExcursionShaping::designShaper (sampleRate));
    dcFilter.copyCoefficients (designHighPassBiquad (10.0 / sampleRate, 0.7071067811865476));

    lookahead = (int) std::floor (sampleRate * lookaheadSeconds + 0.5);
    // Window and mid delay have the same length, so a peak enters the detector while its own frame
    // of the mid is still waiting.
    peakWindow.setLength ((std::uint32_t) lookahead, 0.0);
    lookaheadDelay.setDelay (0.0, 0.0, (std::uint32_t) lookahead, 0.0);

    // The cut-off falls as the look-ahead grows, so the smoothing time follows it; 221 frames at
    // 44100 Hz give about 96 Hz.
    peakSmoother.copyCoefficients (designBesselLowPassBiquad (std::sqrt (3.0) * 0.2777777777777778 / lookahead));
    updateDecayStep();

    fastFollower.copyCoefficients (designOnePoleLowPass (3.183098861837907 / sampleRate));
    levelAttack = onePoleAt (3.183098861837907 / sampleRate);
    levelRelease = onePoleAt (0.7957747154594768 / sampleRate);
    gainSmoother.copyCoefficients (designBesselLowPassBiquad (159.15494309189532 / sampleRate));
    displayAttack = onePoleAt (318.30988618379064 / sampleRate);
    displayRelease = onePoleAt (0.2652582384864922 / sampleRate);
}

void DynamicHighPass::setCalibration (double s, double g, double gw) noexcept
{
    // The level is read relative to the scale; a zero scale would divide by zero, so keep the last one.
    if (s > 0.0 && std::isfinite (s))
        excursionScale = s;
    // These gains weight only the detector's copy, not the mid that is heard.
    midGain = g;
    sideGain = gw;
}

void DynamicHighPass::setSpeed (double newRpm) noexcept
{
    rpm = newRpm;
    updateDecayStep();
}

void DynamicHighPass::updateDecayStep() noexcept
{
    // The bracket is half a revolution in frames, 39690 at 33 1/3 rpm and 44100 Hz, over which the
    // held peak falls by 0.001 / decayDivisor. rpm must be positive.
    decayStep = 0.001 / decayDivisor / (60.0 / rpm * rate * 0.5);
}

void DynamicHighPass::setCorrectionFrequency (double f) noexcept
{
    // A low shelf of +6 dB below f (poles and zeros of Q 0.3) minus 1: 1 at 0 Hz, 0 at half the rate.
    const auto shelf = AnalogSection::make (1.0, 4.714045207910317, 2.0, 1.0, 3.3333333333333335, 1.0).bilinear (f);
    // Subtracting 1 means subtracting the denominator from the numerator. The feedback terms are
    // stored negated, hence the plus signs on A1 and A2.
    correctionFilter.b0 = shelf.b0 - 1.0;
    correctionFilter.b1 = shelf.b1 + shelf.A1;
    correctionFilter.b2 = shelf.b2 + shelf.A2;
    correctionFilter.a0 = 1.0;
    correctionFilter.A1 = shelf.A1;
    correctionFilter.A2 = shelf.A2;
}

double DynamicHighPass::levelDb (double excursion) const noexcept
{
    const double relative = excursion / excursionScale;
    return relative < floorLevel ? floorDb : gainToDecibels (relative);
}

void DynamicHighPass::process (const StereoBlock& stereo, MonoBlock& mid) noexcept
{
    StereoBlock x;
    x.copyFrom (stereo);
    excursionFilter.processStereoBlock (x);
    dcFilter.processStereoBlock (x);
    x.applyMidSideGain (midGain, sideGain);

    lookaheadDelay.process (mid.samples, mid.samples, mid.count);

    for (int i = 0; i < mid.count; ++i)
    {
        // levelDb divides this scale out again, but the held peak falls by a fixed step in scaled
        // units, so the scale still sets how fast it falls in dB.
        const StereoFrame e = x.frames[i] * excursionScale;

        // Excursion toward the outside of the groove on either wall.
        peakWindow.push (std::max (e.right, -e.left));
        const double a = peakSmoother.processSample (peakWindow.current());
        const double current = levelDb (a);

        double held;
        if (a > heldPeak)
        {
            heldPeak = a;
            held = current;
        }
        else
        {
            // The fall is linear in excursion, not in dB, and stops at zero.
            heldPeak = std::max (0.0, heldPeak - decayStep);
            held = levelDb (heldPeak);
        }

        // A rise is taken at once, and setting x1 as well as y1 makes the following release start
        // cleanly from that level.
        const double fast = current > fastFollower.y1 ? (fastFollower.x1 = fastFollower.y1 = current)
                                                      : fastFollower.processSample (current);
        const double level = stepWith (current, levelX1, levelY1, current > levelY1 ? levelAttack : levelRelease);

        // The louder follower counts, so the boost opens only once both have dropped. Held -10 dB
        // against -11.5 dB gives u = 0.5 and 1.5 dB; a gap of 3 dB or more gives the full 3 dB.
        double u = (held - std::max (level, fast)) / 3.0;
        u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : (3.0 - 2.0 * u) * u * u);
        const double boostDb = 3.0 * u;

        stepWith (boostDb, displayX1, displayY1, boostDb >= displayY1 ? displayAttack : displayRelease);

        const double q = gainSmoother.processSample (std::exp (boostDb * ln10Over20));
        // Runs even when q is 1, so its state is current when the boost opens. Its gain is 1 at 0
        // Hz, so the deepest lows end up multiplied by q.
        const double low = correctionFilter.processSample (mid.samples[i]);
        mid.samples[i] += (q - 1.0) * low;
    }
}

void DynamicHighPass::delayMid (MonoBlock& mid) noexcept
{
    lookaheadDelay.process (mid.samples, mid.samples, mid.count);
}

void DynamicHighPass::reset() noexcept
{
    excursionFilter.reset (false);
    dcFilter.reset (false);
    lookaheadDelay.reset (0.0);
    peakWindow.fill (0.0);
    peakSmoother.reset();
    heldPeak = 0.0;
    // Starting at the floor means silence; 0 would stand for an excursion equal to the full scale.
    fastFollower.x1 = fastFollower.y1 = floorDb;
    levelX1 = levelY1 = floorDb;

    // Rests the smoother on unity gain. From zero, q - 1 would start at -1 and cut the lows until
    // it settled.
    gainSmoother.x1 = gainSmoother.x2 = 1.0;
    const double denominator = 1.0 - gainSmoother.A1 - gainSmoother.A2;
    if (denominator != 0.0)
        gainSmoother.y1 = gainSmoother.y2 = (gainSmoother.b0 + gainSmoother.b1 + gainSmoother.b2) / denominator;
    else
        gainSmoother.x1 = gainSmoother.x2 = gainSmoother.y1 = gainSmoother.y2 = 0.0;

    displayX1 = displayY1 = 0.0;
    correctionFilter.reset();
}
