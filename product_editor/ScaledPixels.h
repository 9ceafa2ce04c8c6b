#pragma once

#include <cmath>

/** The one rounding of the product editor's layouts: a size or offset given in pixels at UI scale 1.0 becomes
    floor (v x scale + 0.5) at the current scale. Each term is scaled on its own and sums are formed afterwards,
    so layouts add these rather than scaling a sum. */
inline int scaledPx (float unscaled, float scale)
{
    return (int) std::floor (unscaled * scale + 0.5f);
}
