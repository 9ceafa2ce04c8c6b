#pragma once

#include "dsp/StereoFrame.h"
#include "dsp/RealFftSetup.h"

/** Two independent real FFTs in one pass: every element is a lane pair (left, right), and each lane gives
    exactly what RealFft gives for that channel alone, bit for bit. Unscaled, internal (FFTPACK) spectrum order
    only; see RealFft for the layout.

    Life cycle as RealFft: setSize allocates; transforms with a work buffer do not, so the audio thread may call
    them. Arrays are N lane pairs (AlignedStereoBuffer).
*/
class StereoRealFft
{
public:
    static constexpr int forward = 0;
    static constexpr int backward = 1;

    StereoRealFft() = default;
    ~StereoRealFft();

    StereoRealFft (const StereoRealFft&) = delete;
    StereoRealFft& operator= (const StereoRealFft&) = delete;

    /** As RealFft::setSize: n is kept even when the setup is null. Allocates. */
    void setSize (int n);
    void release();

    /** A new setup for n (twiddles stored in both lanes), or null for an unsupported n. Allocates. */
    static RealFftSetup* create (int n);
    static void destroy (RealFftSetup* setup) noexcept;

    const RealFftSetup* getSetup() const noexcept { return setup; }
    int getSize() const noexcept { return size; }

    /** direction 0 = forward, 1 = backward; the spectrum is in internal order. work may be null (a temporary
        is allocated); in may equal out. Requires a valid setup. */
    void transform (const StereoFrame* in, StereoFrame* out, StereoFrame* work, int direction) const;

    /** ab += a x b x scale per lane, on spectra in internal order. */
    void convolveAccumulate (const StereoFrame* a, const StereoFrame* b, StereoFrame* ab, StereoFrame scale) const noexcept;

private:
    RealFftSetup* setup = nullptr;
    int size = 0;
};
