/*
 * Instantiates the whole-sample delay template for mono double samples.
 */
#include "dsp/DelayLine.h"

template class BasicDelayLine<double>;
