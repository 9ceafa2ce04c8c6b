// Texts typed by the user, pasted, or read from settings files and presets, handed to every parameter kind's
// text readers. Whatever the text, the parameter keeps a finite value inside its range.
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/DistanceParameter.h"
#include "framework/FrequencyParameter.h"
#include "framework/LogDistanceParameter.h"
#include "framework/LogParameter.h"
#include "framework/TimeParameter.h"
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    // The first byte picks the parameter kind, the display system and the reader; the rest is the text.
    const uint8_t selector = data[0];
    const auto text = fuzzsupport::toString (data + 1, size - 1);

    auto parameter = fuzzparameters::makeParameter (selector & 0x0f);
    fuzzparameters::setImperial (*parameter, (selector & 0x10) != 0);

    double x = 0.0;
    float n = 0.0f;
    switch ((selector >> 5) & 0x3)
    {
        case 0:
            if (parameter->textToValue (text, x))
                fuzzsupport::check (std::isfinite (x), "textToValue gives a finite number");
            break;
        case 1:
            if (parameter->textWithUnitToValue (text, x))
                fuzzsupport::check (std::isfinite (x), "textWithUnitToValue gives a finite number");
            break;
        case 2:
            parameter->textWithUnitToNormalised (text, n);
            fuzzsupport::check (n >= 0.0f && n <= 1.0f, "textWithUnitToNormalised stays in 0..1");
            break;
        default:
            parameter->textToNormalised (text, n);
            fuzzsupport::check (n >= 0.0f && n <= 1.0f, "textToNormalised stays in 0..1");
            break;
    }

    parameter->setValueFromText (text);
    fuzzparameters::checkValueInRange (*parameter);

    // What the parameter shows must read back.
    const auto shown = parameter->getText();
    fuzzsupport::check (parameter->textToValue (shown, x) || shown.isEmpty(), "the parameter's own text reads back");
    parameter->getTextWithUnit();
    return 0;
}
