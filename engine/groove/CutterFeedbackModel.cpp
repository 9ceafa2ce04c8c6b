/*
 * Turns stereo monitor blocks into the cutter head's feedback signal, in place. prepare has to run
 * first, since it designs the filters and the drive values that process reads. process runs the
 * optional breaker limiter on the stereo block as a whole, then takes each channel through its own
 * filter chain with its own tolerances. Filter states carry over from block to block until reset.
 */
#include "engine/groove/CutterFeedbackModel.h"

#include "dsp/AnalogCascade.h"
#include "dsp/AnalogSection.h"
#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"
#include "dsp/RiaaDesign.h"
#include "dsp/ToleranceRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double tn = 75e-6;                         // 75 us: the unit of s in the RIAA sections
    constexpr double riaaCornerHz = 2122.065907891938;   // 1 / (2 pi 75 us)
    constexpr double thirtyDecibels = 31.622776601683793;

    // Scales only the numerator, so the poles and the shape of the response stay. A zero or
    // non-finite gain leaves the section as designed.
    void scaleToUnityAt1k (Biquad& b, double rate) noexcept
    {
        const auto g = std::abs (b.responseAt (1000.0 / rate));

        if (g > 0.0 && std::isfinite (g))
        {
            b.b0 /= g;
            b.b1 /= g;
            b.b2 /= g;
        }
    }

    // bilinear one-pole low-pass at its own corner: b0 = b1 = 1 / (1 + k), A1 = (k - 1) / (k + 1)
    OnePole lowPassAt (double hz, double rate) noexcept
    {
        return designOnePoleLowPass (hz / rate);
    }
}

// Follows tanh closely for small y, with slope 1 at zero, but is not bounded by 1: for large y it
// tends to y / 28, and y = 12.59 (22 dB) already gives about 1.026.
double CutterFeedbackModel::saturate (double y) noexcept
{
    const auto y2 = y * y;
    const auto y4 = y2 * y2;
    const auto y6 = y4 * y2;
    return y * (y6 + 378.0 * y4 + 17325.0 * y2 + 135135.0) / (28.0 * y6 + 3150.0 * y4 + 62370.0 * y2 + 135135.0);
}

void CutterFeedbackModel::prepare (double rate, std::int32_t seed)
{
    const auto base = (std::uint64_t) (std::int64_t) seed;
    // One stream serves both channels and the drive values below, so adding, removing or moving a
    // draw changes what the later ones get for the same seed.
    ToleranceRandom y (base + 8, 0.01);

    for (int c = 0; c < 2; ++c)
    {
        designRiaaBiquad (recordEmphasis[c], riaa::recordingToleranced, rate, 0.01, base + 9 + (std::uint64_t) c);

        ToleranceRandom x (base + 13 + (std::uint64_t) c, 0.01);
        const auto t1 = x.vary (0.00318);
        const auto t3 = x.vary (7.5e-05);
        const auto t2 = x.vary (0.000318);
        // (1 + s t2) / ((1 + s t1)(1 + s t3)) with s in units of 1 / tn. Without tolerances the
        // coefficients are t2 / tn = 4.24, t1 t3 / tn^2 = 42.4 and (t1 + t3) / tn = 43.4.
        playbackDeEmphasis[c] = AnalogSection::make (0.0, t2 / tn, 1.0, t1 * t3 / (tn * tn), (t1 + t3) / tn, 1.0)
                                    .bilinear (riaaCornerHz / rate);
        scaleToUnityAt1k (playbackDeEmphasis[c], rate);

        const auto fa = y.vary (3.3);
        const auto fb = y.vary (2.2);
        const auto wa = 2.0 * pi * fa;
        const auto wb = 2.0 * pi * fb;
        const auto fc = y.vary (23000.0);
        const auto wc = 2.0 * pi * fc;

        AnalogCascade head;
        // Two high-pass sections near 2 to 3 Hz, then a Butterworth low-pass near 23 kHz.
        head.add (AnalogSection::make (1.0, 0.0, 0.0, 1.0, wb, wb * wb));
        head.add (AnalogSection::make (1.0, 0.0, 0.0, 1.0, wa + wb, wa * wb));
        head.add (AnalogSection::make (0.0, 0.0, wc * wc, 1.0, std::sqrt (2.0) * wc, wc * wc));

        for (int i = 0; i < head.size(); ++i)
            head[i] = head[i].scaled (1.0 / wc); // s in units of wc

        headResponse[c].setSectionCount (3);
        // The ratio has to use the same toleranced fc that normalised the sections above, or all
        // corners shift.
        headResponse[c].setFromAnalog (head, fc / rate);

        ultrasonicSplit[c] = designOnePoleHighPass (y.vary (20000.0) / rate);
        coilHighPass[c] = designOnePoleHighPass (y.vary (1000.0) / rate);
    }

    driveGain = decibelsToGain (10.0 + 3.0 * y.nextUniform());
    drivePoint = decibelsToGain (22.0 + 3.0 * y.nextUniform());
    // Subtracted in process so that a zero input gives zero output despite the bias; it depends on
    // drivePoint and must be set after it.
    driveOffset = saturate (drivePoint);

    // low-pass at 1 / (2 pi 3180 us) times a zero at 1 / (2 pi 318 us), each bilinear at its own corner;
    // the low-pass zero at z = -1 and the zero section's pole there cancel, so they are left out
    const auto lowPass = lowPassAt (50.04872424273438, rate);
    // The cap keeps the tangent's argument below pi / 2. The finished shape runs from -1 dB at DC
    // to about -21 dB at the top, as the two corners lie a factor of ten apart.
    const auto k2 = 1.0 / std::tan (pi * std::min (500.48724242734386 / rate, 0.4999));
    const auto gain = decibelsToGain (-1.0);
    breakerLowShape = {};
    breakerLowShape.b0 = lowPass.b0 * (1.0 + k2) * gain;
    breakerLowShape.b1 = lowPass.b0 * (1.0 - k2) * gain;
    breakerLowShape.b2 = 0.0;
    breakerLowShape.A1 = lowPass.A1;
    breakerLowShape.A2 = 0.0;

    envelopeFollower = {};
    envelopeFollower.copyCoefficients (lowPassAt (39.78873577297383, rate));
    breakerBoost = {};
    breakerBoost.copyCoefficients (designLowShelfBiquad (1400.0 / rate, 0.5, decibelsToGain (30.0)));
    breakerCut = {};
    breakerCut.copyCoefficients (designLowShelfBiquad (1400.0 / rate, 0.5, decibelsToGain (-30.0)));
}

void CutterFeedbackModel::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        recordEmphasis[c].reset();
        playbackDeEmphasis[c].reset();
        headResponse[c].reset();
        ultrasonicSplit[c].reset();
        coilHighPass[c].reset();
    }

    breakerLowShape.reset();
    envelopeFollower.reset();
    breakerBoost.reset();
    breakerCut.reset();
}

void CutterFeedbackModel::clampToEnvelope (StereoBlock& block) noexcept
{
    StereoFrame envelope[StereoBlock::capacity];

    // Taken before the boost: low frequencies then reach the clamp 30 dB hotter and are limited
    // much sooner than high ones. The cut afterwards takes the boost back.
    for (int i = 0; i < block.count; ++i)
        envelope[i] = envelopeFollower.processFrame ({ std::abs (block.frames[i].left), std::abs (block.frames[i].right) });

    breakerBoost.processStereoBlock (block);

    const auto clampLane = [] (double x, double e)
    {
        // The floor avoids dividing by zero in silence. For example, e = 0.01 gives b = 0.316, so
        // x = 0.5 comes out as 0.316.
        const auto b = std::max (e * thirtyDecibels, 1e-6);
        return std::clamp (x / b, -1.0, 1.0) * b;
    };

    for (int i = 0; i < block.count; ++i)
        block.frames[i] = { clampLane (block.frames[i].left, envelope[i].left),
                            clampLane (block.frames[i].right, envelope[i].right) };

    breakerCut.processStereoBlock (block);
    breakerLowShape.processStereoBlock (block);
}

void CutterFeedbackModel::process (StereoBlock& block, bool breakerActing) noexcept
{
    if (breakerActing)
        clampToEnvelope (block);

    const auto n = block.count;
    double channel[StereoBlock::capacity];

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < n; ++i)
            channel[i] = c == 0 ? block.frames[i].left : block.frames[i].right;

        recordEmphasis[c].processBlock (channel, channel, n);

        for (int i = 0; i < n; ++i)
        {
            const auto x = channel[i];
            const auto h = ultrasonicSplit[c].processSample (x);
            const auto rest = x - h;
            // Biased soft saturation of the ultrasonic part alone; the part below the split
            // bypasses it in rest. The bias makes the curve asymmetric, and the coil high-pass
            // then removes the DC this produces.
            const auto v = (saturate (driveGain * h + drivePoint) - driveOffset) / driveGain;
            channel[i] = coilHighPass[c].processSample (v) + rest;
        }

        headResponse[c].processBlock (channel, channel, n);
        playbackDeEmphasis[c].processBlock (channel, channel, n);

        for (int i = 0; i < n; ++i)
            (c == 0 ? block.frames[i].left : block.frames[i].right) = channel[i];
    }
}
