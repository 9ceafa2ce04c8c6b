#pragma once

#include "dsp/SlidingExtremeTree.h"

/** Minimum of the last n pushed values (look-ahead limiting, groove spacing). See SlidingExtremeTree. */
using SlidingMin = SlidingExtremeTree<SlidingMinTraits>;
