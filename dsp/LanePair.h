#pragma once

/** One stereo frame as a two-lane value: the left and the right sample, 16 bytes, 16-byte aligned.

    Arrays of LanePair are the interleaved stereo layout that the two-lane FFT and the stereo convolver
    work on (frame by frame, left then right). Plain data; any thread.
*/
struct alignas (16) LanePair
{
    double left;
    double right;
};

inline bool operator== (const LanePair& a, const LanePair& b) noexcept { return a.left == b.left && a.right == b.right; }
inline bool operator!= (const LanePair& a, const LanePair& b) noexcept { return ! (a == b); }
