#pragma once

#include "dsp/StereoFrame.h"

#include <type_traits>

/** What the filters and buffers written once for every lane count need of their lane type: `double`
    (one channel) or `StereoFrame` (left and right computed together as one two-lane value). Arithmetic
    is lane by lane, so a two-lane computation gives each channel exactly the bits of the one-lane one. */
template <typename Lane>
inline constexpr bool isStereoLane = std::is_same_v<Lane, StereoFrame>;

/** Every lane set to v. */
template <typename Lane>
constexpr Lane broadcastLane (double v) noexcept
{
    if constexpr (isStereoLane<Lane>)
        return StereoFrame::broadcast (v);
    else
        return v;
}

/** Per lane: x where it exceeds held, otherwise otherwise (a peak follower's step). */
constexpr double pickWhereGreater (double x, double held, double otherwise) noexcept
{
    return x > held ? x : otherwise;
}

constexpr StereoFrame pickWhereGreater (StereoFrame x, StereoFrame held, StereoFrame otherwise) noexcept
{
    return { pickWhereGreater (x.left, held.left, otherwise.left), pickWhereGreater (x.right, held.right, otherwise.right) };
}
