/*
 * Explicitly instantiates the minimum tree, compiling its non-template members even if uncalled.
 */
#include "dsp/SlidingMin.h"

template class SlidingExtremeTree<SlidingMinTraits>;
