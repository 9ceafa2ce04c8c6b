/*
 * Turns a corner and a slope index into stereo high-pass sections, either from fixed analog
 * coefficients or from Chebyshev prototypes built once in the constructor. design uses the rate
 * stored by prepare, so a rate change takes effect only at the next design.
 */
#include "engine/preprocessor/ExcursionHighPass.h"

#include "dsp/AnalogPrototypes.h"

#include "dsp/AnalogSection.h"

ExcursionHighPass::ExcursionHighPass()
{
    chebyshevPrototypes[0] = designChebyshev2HighPassPrototype (2, 60.0);
    chebyshevPrototypes[1] = designChebyshev2HighPassPrototype (4, 60.0);
    chebyshevPrototypes[2] = designChebyshev2HighPassPrototype (6, 60.0);

    // Reserve room for the largest design so that later designs never allocate.
    cascade.setSectionCount (maxSections);
    cascade.setSectionCount (1);
}

void ExcursionHighPass::design (double f, int slopeIndex) noexcept
{
    AnalogSection hzCopy;

    switch (slopeIndex)
    {
        case 0:
            cascade.setSectionCount (1);
            // The gain at the corner is 1 / 1.368 = 0.731, about -2.7 dB.
            AnalogSection::make (1.0, 0.0, 0.0, 1.0, 1.3679890560875514, 1.0).toStereoBiquad (f, rate, cascade[0], hzCopy);
            break;

        case 1:
            cascade.setSectionCount (2);
            AnalogSection::make (0.0, 1.0, 0.0, 0.0, 1.0, 1.0).toStereoBiquad (f, rate, cascade[0], hzCopy);
            AnalogSection::make (1.0, 0.0, 0.0, 1.0, 0.9794319294809012, 1.0).toStereoBiquad (f, rate, cascade[1], hzCopy);
            break;

        case 2:
        case 3:
        case 4:
        {
            // Slope 3 takes prototype 1, whose four second-order sections give order 8.
            const auto& prototype = chebyshevPrototypes[(size_t) (slopeIndex - 2)];
            const int count = prototype.size();
            cascade.setSectionCount (count);
            for (int i = 0; i < count; ++i)
                prototype[i].toStereoBiquad (f, rate, cascade[i], hzCopy);
            break;
        }

        default:
            break;
    }
}
