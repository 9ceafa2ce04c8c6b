#pragma once

#include <utility>

struct DiscSide;
class ParamList;
class Parameter;

/** The width limit's and the fixed pitch's ranges follow the initial groove width: the width limit allows at
    least 1 um of growth, and a fixed pitch (lines per mm) cannot be finer than the groove is wide.

    A disc side keeps the normalised values of these two parameters relative to the range its OWN initial
    groove width gives, so the plain values of a side never depend on which side is live. These functions
    turn such a value into a plain value and back without touching the live parameters.

    Threads: any thread, never allocates (applyLiveRange writes the live parameter's range, which other
    threads may read meanwhile). */
class GrooveFollowingRanges
{
public:
    /** The fixed ends of the two ranges (micrometres, lines per millimetre). */
    static constexpr double widthLimitMaximumUm = 150.0;
    static constexpr double fixedPitchMinimum = 1.0;
    /** The fixed pitch's maximum when no groove width is known (a width of 0 or less). */
    static constexpr double fixedPitchMaximumWithoutWidth = 20.0;

    /** True for the parameters whose range follows the initial groove width (WidthLimit, FixedPitchR_mm). */
    static bool followsGrooveWidth (int index);

    /** The (minimum, maximum) of parameter index for an initial groove width in micrometres. */
    static std::pair<double, double> rangeFor (int index, double initialWidthUm);

    /** Plain value of a normalised position (0..1) of parameter index within the range of initialWidthUm. */
    static double toPlain (int index, float normalised, double initialWidthUm);

    /** Normalised position (0..1) of a plain value of parameter index within the range of initialWidthUm;
        the value is clamped into that range. */
    static float toNormalised (int index, double plain, double initialWidthUm);

    /** Sets the live parameter's range (index WidthLimit or FixedPitchR_mm) to that of initialWidthUm,
        keeping its plain value; does nothing when the range is already that one. True when it changed.
        Any thread (the audio thread's parameter intake too): the range fields are atomics. */
    static bool applyLiveRange (Parameter& parameter, int index, double initialWidthUm);

    /** The side's initial groove width in micrometres, rounded as the processing uses it. */
    static double sideInitialWidthUm (const DiscSide& side, const ParamList& parameters);

    /** Plain value (not rounded) of the side's normalised value of parameter index: the two parameters that
        follow the groove width against the side's own width, every other against its parameter's range. */
    static double sidePlainValue (const DiscSide& side, const ParamList& parameters, int index);

    /** Normalised value that the side stores for a plain value of parameter index (the inverse of
        sidePlainValue; the side's initial groove width must already be set). */
    static float sideNormalisedValue (const DiscSide& side, const ParamList& parameters, int index, double plain);

    /** Sets the side's value of parameter index to the parameter's default, stored as sideNormalisedValue
        stores it (set the side's initial groove width first); an index outside the list is ignored. */
    static void initSideFromDefault (DiscSide& side, const ParamList& parameters, int index);
};
