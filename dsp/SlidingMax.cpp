/*
 * Explicitly instantiates the maximum tree, compiling its non-template members even if uncalled.
 */
#include "dsp/SlidingMax.h"

template class SlidingExtremeTree<SlidingMaxTraits>;
