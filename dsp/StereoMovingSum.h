#pragma once

#include "dsp/MovingSum.h"

/** MovingSum lane by lane over stereo frames (BasicMovingSum in MovingSum.h); each lane gets the bits a mono
    MovingSum gives it. Unlike the mono form, setLength with an unchanged length and a fill pair with either
    lane non-zero refills the window. */
using StereoMovingSum = BasicMovingSum<StereoFrame, UnchangedLengthFill::applied>;
