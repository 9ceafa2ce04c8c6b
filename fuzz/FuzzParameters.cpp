/*
 * Builds sample parameters for fuzz targets and checks what must hold after any input has been
 * applied to them. A selector byte picks the kind, setImperial switches the units where a kind has
 * them, and the range checks then read the parameter back without changing it.
 */
#include "fuzz/FuzzParameters.h"

#include "framework/BaseDistanceParameter.h"
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/DistanceParameter.h"
#include "framework/FrequencyParameter.h"
#include "framework/LogDistanceParameter.h"
#include "framework/LogParameter.h"
#include "framework/TimeParameter.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

namespace fuzzparameters
{
int numKinds()
{
    // Must equal the number of cases in makeParameter, default included: with a smaller count the
    // last kinds are never made, with a larger one the extra remainders all fall to default.
    return 12;
}

std::unique_ptr<Parameter> makeParameter (uint8_t selector)
{
    // Every byte gives a parameter: 200 leaves remainder 8 and makes "Excursion". Reordering the
    // cases changes what a stored fuzz input stands for.
    switch (selector % numKinds())
    {
        case 0: return std::make_unique<Parameter> ("Plain|P", "", "%", 0.0, 100.0, 50.0, 1, "Off|Centre|Full");
        case 1: return std::make_unique<Parameter> ("Inverted", "Inverted", "", -10.0, 10.0, 0.0, 2, "Brickwall|", Parameter::inverted);
        case 2: return std::make_unique<DiscreteParameter> ("Quality", "Quality", "", 0, 2, 1, "Eco|Precise|Insane");
        case 3: return std::make_unique<BooleanParameter> ("MasterBypass", "Bypass", "", false, "Off|On");
        case 4: return std::make_unique<DecibelParameter> ("InputTrim", "Input trim", "dB", -24.0, 24.0, 0.0, 1, "Off|");
        case 5: return std::make_unique<LogParameter> ("Ratio", "Ratio", "", 0.1, 10.0, 1.0, 2);
        case 6: return std::make_unique<FrequencyParameter> ("HighPass", "High-pass", 10.0, 20000.0, 20.0, 1, "Off|");
        case 7: return std::make_unique<TimeParameter> ("Release", "Release", 0.0, 5000.0, 50.0, "|Hold");
        case 8: return std::make_unique<DistanceParameter> ("Excursion", "Excursion", 2, 0.0, 200.0, 50.0, 0);
        case 9: return std::make_unique<LogDistanceParameter> ("Pitch", "Pitch", 3, 5.0, 40.0, 10.0, 1);
        case 10: return std::make_unique<DistanceParameter> ("Temperature", "Temperature", 5, -20.0, 120.0, 20.0, 1);
        // Reached by remainder 11 alone; a range that runs below zero, without special texts.
        default: return std::make_unique<DiscreteParameter> ("Steps", "Steps", "", -3, 3, 0);
    }
}

void setImperial (Parameter& parameter, bool imperial)
{
    // The cast gives null for kinds not derived from BaseDistanceParameter, which are left as they
    // are.
    if (auto* distance = dynamic_cast<BaseDistanceParameter*> (&parameter))
        distance->setImperial (imperial);
}

void checkValueInRange (const Parameter& parameter)
{
    const double v = parameter.getValue();
    // Tested ahead of the range so that a NaN is reported as such, not as a value out of range.
    fuzzsupport::check (std::isfinite (v), "the value is finite");
    fuzzsupport::check (v >= parameter.getMinimum() && v <= parameter.getMaximum(), "the value is inside the range");
    const float n = parameter.getNormalisedValue();
    fuzzsupport::check (n >= 0.0f && n <= 1.0f, "the normalised value is in 0..1");
    // Only finiteness is asked of the processing value, as a kind may round it, like
    // TimeParameter, and so move it off the stored value.
    fuzzsupport::check (std::isfinite (parameter.getProcessingValue()), "the processing value is finite");
}

void checkAllInRange (const ParamList& parameters)
{
    for (int i = 0; i < parameters.getCount(); ++i)
        checkValueInRange (parameters.getParameter (i));
}
}
