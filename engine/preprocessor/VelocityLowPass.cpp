/*
 * Filters stereo blocks in place with an FFT convolver whose kernel is derived from the magnitude
 * of an analog low-pass, so the phase stays linear. The order is prepare for the rate, setCutoff,
 * design for the sections, then buildPhaseKernel to turn them into a kernel. In the dynamic form,
 * a velocity measured on the delayed input sets a per-sample weight that mixes this delayed input
 * with the filtered signal. The delay line runs in both forms and matches the convolver's latency,
 * so the two signals line up.
 */
#include "engine/preprocessor/VelocityLowPass.h"

#include "dsp/AnalogPrototypes.h"

#include "dsp/BiquadDesign.h"

#include "dsp/AnalogSection.h"
#include "dsp/RiaaDesign.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPiThousand = 6283.185307179586;
    constexpr double dryBelow = 0.1767766952966369;   // RMS of a 25 cm/s peak sine
    constexpr double wetAbove = 0.24748737341529167;  // RMS of a 35 cm/s peak sine
}

VelocityLowPass::VelocityLowPass()
{
    // The second argument counts second-order sections, so these prototypes have orders 2, 4, 8
    // and 12; design scales them to the cutoff instead of computing them again.
    designButterworthCascade (butterworthPrototypes[0], 1);
    designButterworthCascade (butterworthPrototypes[1], 2);
    designButterworthCascade (butterworthPrototypes[2], 4);
    designButterworthCascade (butterworthPrototypes[3], 6);
    // Room for the largest design, so that later designs never allocate (clear keeps the capacity).
    sections = makeUnitySections (maxSections);
    sections.clear();
    sections.add (AnalogSection::unity());
}

int VelocityLowPass::kernelLengthFor (double sampleRate)
{
    // At 44100 Hz, 88.2 + 0.5 is floored to 88, and the next FFT size is 96.
    return (int) nextFftSize ((std::uint32_t) std::floor (sampleRate * 0.002 + 0.5));
}

void VelocityLowPass::setCalibration (double s, double g, double gw) noexcept
{
    excursionScale = s;
    midGain = g;
    sideGain = gw;
}

double VelocityLowPass::dryWeightFor (double v) noexcept
{
    if (v <= dryBelow)
        return 1.0;
    if (v >= wetAbove)
        return 0.0;
    // Smoothstep between the limits, with zero slope at both ends: 30 cm/s peak is 0.2121 RMS, so
    // t = 0.5 and the weight is 1 - 2 * 0.25 = 0.5.
    const double t = (v - dryBelow) / (wetAbove - dryBelow);
    return 1.0 - (3.0 - 2.0 * t) * t * t;
}

void VelocityLowPass::prepare (double sampleRate)
{
    if (sampleRate == rate)
        return;

    rate = sampleRate;
    designer.prepare (sampleRate, kernelSeconds);
    N = designer.getLength();
    const int bins = designer.getBinCount();
    // Sized here so that buildPhaseKernel can fill it without allocating.
    response.assign ((size_t) bins, {});

    convolver.setBlockSize ((std::uint32_t) N, true);
    designRiaaStereoBiquad (riaa, 0, sampleRate, 0.0);
    detector.copyCoefficients (designLowPassBiquad (105.6527 / sampleRate, 0.5));
    // One block of N plus half the kernel: for N = 96 that is 96 + 48 = 144 samples.
    dryDelay.setDelay (0.0, 0.0, (std::uint32_t) (N + N / 2), StereoFrame {});
    displayCoefficients = designOnePoleLowPassBySettleTime (1.5, sampleRate).getCoefficients();
}

void VelocityLowPass::takeKernel (VelocityLowPass& designed) noexcept
{
    // Kernels made for another rate are ignored, and the current one stays in use.
    if (designed.rate == rate)
        convolver.swapKernel (designed.convolver);
}

void VelocityLowPass::design() noexcept
{
    // The cutoff is a fraction of the rate, so this is in rad/s and needs prepare to have set the
    // rate: 0.1 at 44100 Hz is 4410 Hz, about 27709 rad/s.
    const double w = cutoff * rate * 2.0 * pi;

    auto useScaledPrototype = [this, w] (const AnalogCascade& prototype)
    {
        sections.clear();
        for (int i = 0; i < prototype.size(); ++i)
            sections.add (prototype[i].scaled (w));
    };

    switch (slope)
    {
        case 0:
            sections.clear();
            sections.add (AnalogSection::make (0.0, 0.0, 1.0, 0.0, 1.0 / w, 1.0));
            break;

        case 1: useScaledPrototype (butterworthPrototypes[0]); break;

        case 2:
            sections.clear();
            sections.add (AnalogSection::make (0.0, 0.0, 1.0, 0.0, 1.0 / w, 1.0));
            // Together with the first-order section this gives order 3: at w this one has
            // magnitude 1 and the other 0.7071, so the corner stays at -3 dB.
            sections.add (AnalogSection::make (0.0, 0.0, 1.0, 1.0 / (w * w), 1.0 / w, 1.0));
            break;

        case 3: useScaledPrototype (butterworthPrototypes[1]); break;
        case 4: useScaledPrototype (butterworthPrototypes[2]); break;
        case 5: useScaledPrototype (butterworthPrototypes[3]); break;

        default:
            break;
    }
}

void VelocityLowPass::buildPhaseKernel() noexcept
{
    if (N < 2)
        return;

    const int half = N / 2;
    sections.responseAtFrequencies (designer.getGrid(), response);

    double* s = designer.getSpectrum();
    s[0] = 1.0;
    // The packed spectrum holds the real Nyquist value in the slot beside DC; for N = 96 it is
    // response[48], and the loop fills s[2] to s[95].
    s[1] = std::abs (response[(size_t) half]);
    for (int k = 1; k < half; ++k)
    {
        s[2 * k] = std::abs (response[(size_t) k]);
        s[2 * k + 1] = 0.0;
    }

    convolver.setKernel (designer.makeKernel(), (std::uint32_t) N, 1.0);
}

void VelocityLowPass::process (StereoBlock& block) noexcept
{
    if (dynamic)
    {
        processDynamic (block);
        return;
    }

    // Keep the dry ring current so that a switch to the dynamic form continues without a jump.
    StereoBlock dry;
    dry.copyFrom (block);
    dryDelay.process (dry);
    convolver.processBlock (block);
}

void VelocityLowPass::processDynamic (StereoBlock& block) noexcept
{
    StereoBlock dry;
    // Copied first, because the convolver overwrites the block.
    dry.copyFrom (block);
    convolver.processBlock (block);
    dryDelay.process (dry);

    StereoBlock measured;
    measured.copyFrom (dry);
    riaa.processStereoBlock (measured);
    // Excursion times angular frequency at 1 kHz gives velocity in m/s; a scale of 0 gives v = 0
    // and so a fully dry output.
    measured.multiply (excursionScale * twoPiThousand);
    measured.applyMidSideGain (midGain, sideGain);

    for (int i = 0; i < block.count; ++i)
    {
        const StereoFrame squared = measured.frames[i] * measured.frames[i];
        const StereoFrame smoothed = detector.processFrame (squared);
        // The mean of both channels' smoothed squares; the clamp keeps a slightly negative filter
        // output from becoming NaN.
        const double v = std::sqrt (std::max (0.0, 0.5 * (smoothed.left + smoothed.right)));
        const double d = dryWeightFor (v);

        block.frames[i] = block.frames[i] * (1.0 - d) + dry.frames[i] * d;

        if (d < displayValue)
            displayValue = d;
        else
            displayValue = displayCoefficients.b0 * d + displayCoefficients.b1 * previousWeight + displayCoefficients.A1 * displayValue;

        // Stored on drops too, since the one-pole needs the preceding input when the weight rises
        // again.
        previousWeight = d;
    }
}

void VelocityLowPass::reset() noexcept
{
    convolver.clear();
    riaa.reset (false);
    detector.reset (false);
    dryDelay.reset (StereoFrame {});
    previousWeight = 0.0;
    displayValue = 0.0;
}
