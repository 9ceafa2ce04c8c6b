#pragma once

#include "dsp/AnalogCascade.h"
#include "dsp/AnalogFirstOrder.h"
#include "dsp/AnalogSection.h"

#include "dsp/StereoBiquadCascade.h"

/** Analog low-pass prototypes with their corner at s = j, built as cascades of second-order sections,
    and the operations that turn them into digital cascades. Design time only (allocates); any thread
    that owns the outputs. Section indexes k count from 1; order is the filter order. */

/** The second-order section equal to the product of two first-order sections. */
AnalogSection multiplyFirstOrder (const AnalogFirstOrder& a, const AnalogFirstOrder& b) noexcept;

/** count unity sections. */
AnalogCascade makeUnitySections (int count);

/** Butterworth section k of order n: 1 / (s^2 - 2 cos ((2k + n - 1) pi / 2n) s + 1). */
AnalogSection butterworthSection (int k, int order) noexcept;

/** Chebyshev type I section k of order n with passband ripple rippleDb (> 0), unity gain at DC, so the
    cascade swings between 0 and +ripple dB and is 0 dB at s = j. */
AnalogSection chebyshev1Section (int k, int order, double rippleDb) noexcept;

/** Chebyshev type II (inverse Chebyshev) section k of order n with stopband attenuation stopbandDb
    (> 3.0103), unity gain at DC, scaled so the cascade is -3.01 dB at s = j. */
AnalogSection chebyshev2Section (int k, int order, double stopbandDb) noexcept;

/** The frequency scale S of an order-n Chebyshev type II prototype: the full attenuation starts at s = jS. */
double chebyshev2StopbandScale (int order, double stopbandDb) noexcept;

/** out = the cascade of sectionCount sections (order 2 x sectionCount). */
void designButterworthCascade (AnalogCascade& out, int sectionCount);
void designChebyshev1Cascade (AnalogCascade& out, int sectionCount, double rippleDb);
void designChebyshev2Cascade (AnalogCascade& out, int sectionCount, double stopbandDb);

/** The Chebyshev type II cascade turned into a high-pass (s -> 1/s). */
AnalogCascade designChebyshev2HighPassPrototype (int sectionCount, double stopbandDb);

/** A copy with s -> s / omega. */
AnalogCascade scaleAnalogCascade (const AnalogCascade& cascade, double omega);

/** Gives stereoCascade the section count and coefficients of StereoBiquadCascade::fromAnalog (cascade,
    fc), keeping the states of existing sections, and sets analogHzCascade to the cascade in rad/s
    (scaled by 2 pi fc rate). */
void designStereoCascadeFromAnalog (const AnalogCascade& cascade, double fc, double rate,
                                    StereoBiquadCascade& stereoCascade, AnalogCascade& analogHzCascade);
