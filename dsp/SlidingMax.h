#pragma once

#include "dsp/SlidingExtremeTree.h"

/** Maximum of the last n pushed values.
    setLength (n, fill) allocates (prepare step); fill, push (returns the replaced value) and current()
    (the maximum) are allocation-free (audio thread). */
class SlidingMax : public SlidingExtremeTree<SlidingMaxTraits>
{
};
