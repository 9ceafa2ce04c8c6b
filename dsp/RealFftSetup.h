#pragma once

/** The immutable plan of one real FFT size: the radix factors and the twiddle table.

    Made by RealFft::create or StereoRealFft::create (BasicRealFft) and owned by the holder that created it; read-only
    afterwards, so any number of transforms (on any thread, each with its own work buffer) may share it.
*/
struct RealFftSetup
{
    /** Transform length in real elements. */
    int N = 0;

    /** N / 2: the number of complex bins held. */
    int half = 0;

    /** [0] = N, [1] = the number of radix factors nf, [2] .. [nf + 1] = the factors in the order the backward
        passes apply them. */
    int factors[15] = {};

    /** The 64-byte aligned twiddle table (N doubles for the mono form, N lane pairs for the stereo form). */
    void* data = nullptr;

    /** For the one-channel vector forms (null for the stereo ones): copies of data in which every run of 2
        ([0]) or 4 ([1]) twiddles that one vector group of butterflies reads holds its real parts, then its
        imaginary parts, in the group's lane order, so the group loads them without shuffling. */
    void* grouped[2] = {};
};
