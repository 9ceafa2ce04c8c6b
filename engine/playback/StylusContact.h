#pragma once

#include "dsp/StereoFrame.h"
#include "dsp/StereoThirdOrder.h"

#include <cstdint>

/** The contact of the stylus with both groove walls as a speed-dependent filter: the finite contact
    area smooths wavelengths that are short against it, so the loss grows as the groove moves slower
    (smaller radius, lower speed). Hifi and Club use a shelving section, Midfi a third-order low-pass.

    Outputs zero until its first design. Designed at configuration time (no allocation) and re-designed
    lazily when the radius moves by 0.0001 m or more. Audio thread.
*/
class StylusContact
{
public:
    StylusContact();

    /** Pickup type (2, 3 or 4), model rate in Hz and speed in rpm; then designs the section. */
    void configure (int32_t pickupType, double rate, double rpm) noexcept;

    /** Re-designs for the stored radius, type, rate and speed. */
    void design() noexcept;

    /** The wall pair (A, B) in metres through the section; re-designs first when the radius (metres)
        moved by 0.0001 m or more. */
    StereoFrame process (StereoFrame walls, double radius) noexcept;

    /** process for n wall pairs in place, each with its radius. */
    void processBlock (StereoFrame* walls, const double* radius, int n) noexcept;

    void reset() noexcept { section.reset(); }

    const StereoThirdOrder& getSection() const noexcept { return section; }

private:
    StereoThirdOrder section;
    double radius = 0.1;
    double sampleRate = 44100.0;
    double rpm = 33.333333333333336;
    int32_t type = 3;
};
