#pragma once

#include "dsp/SlidingExtremeTree.h"

/** Maximum of the last n pushed values. See SlidingExtremeTree. */
using SlidingMax = SlidingExtremeTree<SlidingMaxTraits>;
