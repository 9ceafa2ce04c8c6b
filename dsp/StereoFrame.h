#pragma once

#include <algorithm>

/** One stereo frame handled as a two-lane value (left lane, right lane).

    Arithmetic works lane by lane, so left and right are computed together. 16 bytes, 16-byte aligned,
    so an array of frames is the interleaved sample layout L0 R0 L1 R1 ... Any thread.
*/
struct alignas (16) StereoFrame
{
    double left = 0.0;
    double right = 0.0;

    constexpr StereoFrame() noexcept = default;
    constexpr StereoFrame (double l, double r) noexcept : left (l), right (r) {}

    /** Both lanes set to the same value. */
    static constexpr StereoFrame broadcast (double v) noexcept { return { v, v }; }

    /** The two lanes exchanged. */
    constexpr StereoFrame swapped() const noexcept { return { right, left }; }

    /** The left lane copied into both lanes. */
    constexpr StereoFrame leftToBoth() const noexcept { return { left, left }; }

    /** The right lane copied into both lanes. */
    constexpr StereoFrame rightToBoth() const noexcept { return { right, right }; }

    constexpr StereoFrame operator+ (StereoFrame o) const noexcept { return { left + o.left, right + o.right }; }
    constexpr StereoFrame operator- (StereoFrame o) const noexcept { return { left - o.left, right - o.right }; }
    constexpr StereoFrame operator* (StereoFrame o) const noexcept { return { left * o.left, right * o.right }; }
    constexpr StereoFrame operator/ (StereoFrame o) const noexcept { return { left / o.left, right / o.right }; }
    constexpr StereoFrame operator* (double g) const noexcept { return { left * g, right * g }; }
    constexpr StereoFrame operator-() const noexcept { return { -left, -right }; }

    StereoFrame& operator+= (StereoFrame o) noexcept { left += o.left; right += o.right; return *this; }
    StereoFrame& operator-= (StereoFrame o) noexcept { left -= o.left; right -= o.right; return *this; }
    StereoFrame& operator*= (StereoFrame o) noexcept { left *= o.left; right *= o.right; return *this; }
    StereoFrame& operator*= (double g) noexcept { left *= g; right *= g; return *this; }

    constexpr bool operator== (StereoFrame o) const noexcept { return left == o.left && right == o.right; }
    constexpr bool operator!= (StereoFrame o) const noexcept { return ! (*this == o); }

    /** Lane-wise minimum and maximum. */
    static StereoFrame min (StereoFrame a, StereoFrame b) noexcept { return { std::min (a.left, b.left), std::min (a.right, b.right) }; }
    static StereoFrame max (StereoFrame a, StereoFrame b) noexcept { return { std::max (a.left, b.left), std::max (a.right, b.right) }; }
};

inline constexpr StereoFrame operator* (double g, StereoFrame f) noexcept { return f * g; }

static_assert (sizeof (StereoFrame) == 2 * sizeof (double), "frames must pack as interleaved doubles");
