// Snap lists as stored in the product configuration file, which the user may edit by hand.
// Whatever the text, parsing ends, yields a bounded list of finite values and snapping stays in 0..1.
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    auto parameter = fuzzparameters::makeParameter (data[0] & 0x0f);
    fuzzparameters::setImperial (*parameter, (data[0] & 0x10) != 0);
    parameter->parseSnapList (fuzzsupport::toString (data + 1, size - 1));

    const auto& snaps = parameter->getSnapValues();
    fuzzsupport::check (snaps.size() <= (size_t) Parameter::maxSnapPoints + 2, "the snap list stays bounded");
    for (auto v : snaps)
        fuzzsupport::check (std::isfinite (v), "snap values are finite");

    for (float n : { 0.0f, 0.25f, 0.5f, 0.999f, 1.0f })
    {
        const float snapped = parameter->nearestSnapNormalised (n);
        fuzzsupport::check (snapped >= 0.0f && snapped <= 1.0f, "a snapped position stays in 0..1");
        const int index = parameter->snapIndexForNormalised (n);
        fuzzsupport::check (snaps.empty() || (index >= 0 && (size_t) index < snaps.size()), "the snap index is in the list");
    }
    return 0;
}
