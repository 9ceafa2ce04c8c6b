/*
 * Designs and runs three filters side by side on copies of one input. The mid band is a low-pass
 * and a high-pass multiplied into a single biquad, so it shares its corners with the neighbouring
 * bands.
 */
#include "engine/limiters/ThreeBandSplit.h"

#include "dsp/BiquadDesign.h"

#include "engine/limiters/LimiterTiming.h"

Biquad ThreeBandSplit::designMidBand (double sampleRate) noexcept
{
    const auto lowPass = LimiterTiming::lowPassOrPassThrough (highCornerHz / sampleRate);
    const auto highPass = designOnePoleHighPass (lowCornerHz / sampleRate).getCoefficients();

    // Product of the two first-order sections (feedback coefficients stored negated).
    Biquad mid;
    // midGain scales the feed-forward terms only; the poles stay those of the two sections.
    mid.b0 = midGain * lowPass.b0 * highPass.b0;
    mid.b1 = midGain * (lowPass.b0 * highPass.b1 + lowPass.b1 * highPass.b0);
    mid.b2 = midGain * lowPass.b1 * highPass.b1;
    // With feedback terms 0.9 and 0.5, (1 - 0.9z)(1 - 0.5z) = 1 - 1.4z + 0.45z^2, where z is one
    // sample of delay, so A1 = 1.4 and A2 = -0.45.
    mid.A1 = lowPass.A1 + highPass.A1;
    mid.A2 = -lowPass.A1 * highPass.A1;
    return mid;
}

void ThreeBandSplit::prepare (double sampleRate) noexcept
{
    LimiterTiming::setCoefficients (lowBand, LimiterTiming::lowPassOrPassThrough (lowCornerHz / sampleRate));
    highBand.copyCoefficients (designOnePoleHighPass (highCornerHz / sampleRate));
    midBand.copyCoefficients (designMidBand (sampleRate));
}

void ThreeBandSplit::reset() noexcept
{
    lowBand.x1 = lowBand.y1 = StereoFrame {};
    highBand.x1 = highBand.y1 = StereoFrame {};
    midBand.reset (false);
}

void ThreeBandSplit::process (const StereoBlock& in, StereoBlock& low, StereoBlock& mid, StereoBlock& high) noexcept
{
    low.copyFrom (in);
    mid.copyFrom (in);
    high.copyFrom (in);
    // The filters work in place, each on its own copy.
    lowBand.processStereoBlock (low);
    midBand.processStereoBlock (mid);
    highBand.processStereoBlock (high);
}
