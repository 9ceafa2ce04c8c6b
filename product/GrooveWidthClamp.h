#pragma once

#include <algorithm>

/** Half-width growth (metres) that the width limiter allows and that the side planner assumes as its
    vertical clamp: one formula for both, so a side's placement is the same whether its values arrived
    through the parameters, a side switch or a restored project. Widths in micrometres.

    m = max (1 um, (limit - initial) / 2); with a fixed pitch at most half the initial width; otherwise,
    when m would leave less than the minimal width, (limit - minimal) / 4. Any thread. */
inline double grooveWidthClampMetres (double initialWidthUm, double widthLimitUm, double minimalWidthUm, bool fixedPitch) noexcept
{
    const double halfInitial = initialWidthUm * 0.5e-6;
    const double halfLimit = widthLimitUm * 0.5e-6;
    double limit = std::max (1e-6, halfLimit - halfInitial);
    if (fixedPitch)
        return std::min (halfInitial, limit);

    const double halfMinimal = minimalWidthUm * 0.5e-6;
    if (limit > halfInitial - halfMinimal)
        limit = (halfLimit - halfMinimal) * 0.5;
    return limit;
}
