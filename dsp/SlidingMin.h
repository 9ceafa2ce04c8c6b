#pragma once

#include "dsp/SlidingExtremeTree.h"

/** Minimum of the last n pushed values (look-ahead limiting, groove spacing).
    setLength (n, fill) allocates (prepare step); fill, push (returns the replaced value) and current()
    (the minimum) are allocation-free (audio thread). */
class SlidingMin : public SlidingExtremeTree<SlidingMinTraits>
{
};
