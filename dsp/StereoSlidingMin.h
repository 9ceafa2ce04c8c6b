#pragma once

#include "dsp/SlidingExtremeTree.h"

#include <cmath>

/** Lane-wise minimum of the last n pushed stereo frames.
    setLength allocates (prepare step); fill, push and current() are allocation-free (audio thread). */
class StereoSlidingMin : public SlidingExtremeTree<StereoSlidingMinTraits>
{
public:
    using SlidingExtremeTree<StereoSlidingMinTraits>::setLength;

    /** Window of ceil (seconds x rate) frames (at least 1), filled with fillPair; nothing when unchanged. */
    void setLength (double seconds, double rate, StereoFrame fillPair)
    {
        const auto product = seconds * rate;
        const auto n = std::isfinite (product) && product > 0.0 ? (std::uint32_t) std::ceil (product) : 0u;
        setLength (n, fillPair);
    }
};
