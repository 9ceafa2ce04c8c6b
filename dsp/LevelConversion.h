#pragma once

#include <cmath>

/** Decibels to linear gain: exp(dB * ln(10) / 20). Any thread. */
inline double decibelsToGain (double decibels) noexcept
{
    return std::exp (decibels * (2.302585092994046 / 20.0));
}

/** Linear gain to decibels: ln(gain) * 20 / ln(10); gain 0 gives -inf. Any thread. */
inline double gainToDecibels (double gain) noexcept
{
    return std::log (gain) * (20.0 / 2.302585092994046);
}
