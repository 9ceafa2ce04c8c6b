/*
 * Maps the width limit and the fixed pitch between normalised and plain values, against a range
 * worked out from an initial groove width. rangeFor is the one source of that range: both
 * conversions and applyLiveRange go through it. The side functions decode the side's own groove
 * width first and then convert; for other indexes they use the live parameter's mapping. Since the
 * width is read back from the side on each call, it must be stored before the values that depend
 * on it.
 */
#include "product/GrooveFollowingRanges.h"

#include "framework/ParamList.h"
#include "framework/Parameter.h"
#include "disc/DiscSide.h"
#include "product/ProductParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
    using P = ProductParameters;

    bool isLogarithmic (int index) { return index == P::WidthLimit; }
}

bool GrooveFollowingRanges::followsGrooveWidth (int index)
{
    return index == P::WidthLimit || index == P::FixedPitchR_mm;
}

// Any index but WidthLimit gets the pitch range, so callers check followsGrooveWidth first. A
// width of 75 um gives 76 to 150 um for the limit and 1 to 13.33 lines per mm (1000 / 75) for the
// pitch.
std::pair<double, double> GrooveFollowingRanges::rangeFor (int index, double initialWidthUm)
{
    const bool known = std::isfinite (initialWidthUm) && initialWidthUm > 0.0;
    if (index == P::WidthLimit)
        return { known ? initialWidthUm + 1.0 : 1.0, widthLimitMaximumUm };
    return { fixedPitchMinimum, known ? 1000.0 / initialWidthUm : fixedPitchMaximumWithoutWidth };
}

// The same arithmetic as the live parameters' own mappings (linear, and logarithmic for the width limit),
// so a side's value reads the same whether it is live or not.
double GrooveFollowingRanges::toPlain (int index, float normalised, double initialWidthUm)
{
    const auto [minimum, maximum] = rangeFor (index, initialWidthUm);
    // Written as a negation so that NaN also ends at the minimum.
    if (! (normalised > 0.0f))
        return minimum;
    if (normalised >= 1.0f)
        return maximum;
    if (isLogarithmic (index))
    {
        // Halfway is the geometric mean: 0.5 with a 75 um groove gives sqrt (76 * 150), about
        // 106.8 um.
        const double logMinimum = std::log (minimum), logMaximum = std::log (maximum);
        return std::exp (logMinimum + (logMaximum - logMinimum) * (double) normalised);
    }
    return minimum + (maximum - minimum) * (double) normalised;
}

float GrooveFollowingRanges::toNormalised (int index, double plain, double initialWidthUm)
{
    const auto [minimum, maximum] = rangeFor (index, initialWidthUm);
    if (std::isnan (plain))
        plain = minimum;
    const double x = std::min (maximum, std::max (minimum, plain));
    // Equal ends, as a 149 um groove gives for the width limit, would divide by zero below.
    if (maximum == minimum)
        return 0.0f;
    if (isLogarithmic (index))
    {
        const double logMinimum = std::log (minimum), logMaximum = std::log (maximum);
        return (float) ((std::log (x) - logMinimum) / (logMaximum - logMinimum));
    }
    return (float) ((x - minimum) / (maximum - minimum));
}

bool GrooveFollowingRanges::applyLiveRange (Parameter& parameter, int index, double initialWidthUm)
{
    if (! followsGrooveWidth (index))
        return false;
    const auto [minimum, maximum] = rangeFor (index, initialWidthUm);
    if (minimum == parameter.getMinimum() && maximum == parameter.getMaximum())
        return false;
    parameter.setRangeKeepingValue (minimum, maximum);
    return true;
}

double GrooveFollowingRanges::sideInitialWidthUm (const DiscSide& side, const ParamList& parameters)
{
    // The initial width does not follow itself, so it can be decoded before anything else of the
    // side is known.
    const auto& width = parameters.getParameter (P::InitialGrooveWidthUM);
    return width.roundValue (width.normalisedToValue (side.getValue (P::InitialGrooveWidthUM)));
}

double GrooveFollowingRanges::sidePlainValue (const DiscSide& side, const ParamList& parameters, int index)
{
    if (followsGrooveWidth (index))
        return toPlain (index, side.getValue (index), sideInitialWidthUm (side, parameters));
    return parameters.getParameter (index).normalisedToValue (side.getValue (index));
}

float GrooveFollowingRanges::sideNormalisedValue (const DiscSide& side, const ParamList& parameters, int index, double plain)
{
    if (followsGrooveWidth (index))
        return toNormalised (index, plain, sideInitialWidthUm (side, parameters));
    return parameters.getParameter (index).valueToNormalised (plain);
}

void GrooveFollowingRanges::initSideFromDefault (DiscSide& side, const ParamList& parameters, int index)
{
    if (index < 0 || index >= parameters.getCount())
        return;
    side.setValue (index, sideNormalisedValue (side, parameters, index, parameters.getParameter (index).getDefault()));
}
