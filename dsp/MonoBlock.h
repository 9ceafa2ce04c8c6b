#pragma once

/** The unit of mono audio passed between engine stages: up to 32 doubles and a count.

    There is room for 33 samples; stages never put more than maxFrames in. Nothing here allocates.
    Operations work in place over the first `count` samples. Audio thread (or the block's owner).
*/
struct MonoBlock
{
    static constexpr int maxFrames = 32;
    static constexpr int capacity = 33;

    alignas (16) double samples[capacity] {};
    int count = 0; ///< number of valid samples, 0 to maxFrames

    double* data() noexcept { return samples; }
    const double* data() const noexcept { return samples; }

    /** this += other (over this block's count). */
    void add (const MonoBlock& other) noexcept;

    /** this *= gain (linear). */
    void multiply (double gain) noexcept;

    /** out = this - other; out's count becomes this block's count. */
    void difference (const MonoBlock& other, MonoBlock& out) const noexcept;

    /** Sets the first `count` samples to zero. */
    void clear() noexcept;

    /** Copies other's count and valid samples. */
    void copyFrom (const MonoBlock& other) noexcept;
};
