/*
 * Builds the A-weighting filter in two steps: designAnalog gives the normalised sections, which
 * designStereoCascade transforms at that same prewarping frequency.
 */
#include "engine/groove/AWeighting.h"

namespace aweighting
{
    AnalogCascade designAnalog()
    {
        AnalogCascade cascade;
        cascade.add (AnalogSection::make (1.0, 2.0, 1.0, 1.0, 258.8, 16744.36));
        // Sum and product of two poles: 676.7 + 4646 = 5322.7 and 676.7 x 4646 = 3143948.2.
        cascade.add (AnalogSection::make (1.0, 2.0, 1.0, 1.0, 5322.7, 3143948.2));
        cascade.add (AnalogSection::make (0.0, 0.0, 7.39705e9, 1.0, 153310.0, 5875989025.0));

        // s -> s x 76655.6: scaling by the time constant multiplies the s^2 terms by 76655.6^2
        for (int i = 0; i < cascade.size(); ++i)
            cascade[i] = cascade[i].scaled (prewarpTimeConstant);

        return cascade;
    }

    StereoBiquadCascade designStereoCascade (double sampleRate)
    {
        return StereoBiquadCascade::fromAnalog (designAnalog(), prewarpHz / sampleRate);
    }
}
