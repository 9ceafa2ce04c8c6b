#pragma once

#include <utility>

/** Lead-in before a side's begin time during which the play head already selects it, in seconds: the
    side's settings are in place (and its groove placed) before its first sample arrives. */
constexpr double sideLeadInSeconds = 2.0;

/** The first side (lowest index) with begin - 2 s <= seconds <= end, or -1 when none holds the play
    head. spanOf (index) gives a side's (begin, end) in seconds. Allocates nothing: audio thread. */
template <typename SpanOf>
int findSideUnderPlayhead (int sideCount, double seconds, SpanOf&& spanOf) noexcept
{
    for (int i = 0; i < sideCount; ++i)
    {
        const std::pair<double, double> span = spanOf (i);
        if (span.first - sideLeadInSeconds <= seconds && seconds <= span.second)
            return i;
    }
    return -1;
}
