// Shows the parameter system at work: a few parameters of different kinds set from texts, their value
// texts with units, and a distance shown in metric and imperial units.
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/DistanceParameter.h"
#include "framework/FrameworkInfo.h"
#include "framework/FrequencyParameter.h"
#include "framework/ParamList.h"
#include "framework/TimeParameter.h"

#include <iomanip>
#include <iostream>

// The widths apply to one field each, but left alignment, fixed notation and the precision stay
// set on std::cout, so the lines main prints later inherit them.
static void show (const Parameter& p)
{
    std::cout << "  " << std::left << std::setw (14) << p.getName() << std::setw (12) << p.getTextWithUnit()
              << " normalised " << std::fixed << std::setprecision (3) << p.getNormalisedValue()
              << "  processing " << std::setprecision (6) << p.getProcessingValue() << "\n";
}

// Prints defaults, then text edits, then unit conversions. A refused text is only reported; the
// exit status is 0 either way.
int main()
{
    std::cout << FrameworkInfo::productName << " " << FrameworkInfo::productVersion << " by " << FrameworkInfo::makerName << "\n\n";

    // The slot numbers given here are the ones the edits and the groove depth lookup below use, so
    // reordering the parameters means changing those too.
    ParamList params (6);
    params.setParameter (0, std::make_unique<DecibelParameter> ("InputTrim", "Input trim", "dB", -24.0, 24.0, 0.0));
    params.setParameter (1, std::make_unique<FrequencyParameter> ("HighPass", "High-pass", 10.0, 200.0, 10.0, 1, "Off|"));
    params.setParameter (2, std::make_unique<TimeParameter> ("Release", "Release", 0.1, 5000.0, 100.0));
    params.setParameter (3, std::make_unique<DiscreteParameter> ("Quality", "Quality", "", 0, 2, 1, "Eco|Precise|Insane"));
    params.setParameter (4, std::make_unique<BooleanParameter> ("MasterBypass", "Bypass", "", false, "Off|On"));
    params.setParameter (5, std::make_unique<DistanceParameter> ("GrooveDepth", "Groove depth", millimetres, 0.0, 0.2, 0.05, 3));
    params.buildDefaultSnapLists();

    std::cout << "Defaults:\n";
    for (int i = 0; i < params.getCount(); ++i)
        show (params.getParameter (i));

    // The first six edits go through the slots in order; the last two return to slots 0 and 2 with
    // words that are not numbers, to show what a refusal looks like.
    const std::pair<int, const char*> edits[] = { { 0, "-6" }, { 1, "0,08k" }, { 2, "1.5 sec" }, { 3, "insane" },
                                                  { 4, "on" }, { 5, "0.0031i" }, { 0, "loud" }, { 2, "nan" } };
    std::cout << "\nSet by text:\n";
    for (auto [index, text] : edits)
    {
        auto& p = params.getParameter (index);
        // show runs after either outcome, so for a refused text it prints the value still in
        // place.
        const bool ok = p.setValueFromText (text);
        std::cout << "  " << p.getName() << " <- \"" << text << "\"" << (ok ? "" : "  (not read: value kept)") << "\n";
        show (p);
    }

    auto& depth = params.getParameter (5);
    std::cout << "\nMetric and imperial:\n";
    // The list hands out plain Parameter references, while the unit switch belongs to the distance
    // type. Were slot 5 another kind, this part would be skipped without a message.
    if (auto* distance = dynamic_cast<BaseDistanceParameter*> (&depth))
    {
        for (bool imperial : { false, true })
        {
            // Changes the parameter itself, so it is left in imperial after the loop.
            distance->setImperial (imperial);
            std::cout << "  " << (imperial ? "imperial" : "metric  ") << "  text " << std::setw (10) << depth.getText()
                      << " with unit " << depth.normalisedToTextWithUnit (depth.getNormalisedValue())
                      << "  processing " << depth.getProcessingValue() << " mm\n";
        }
    }
    // The distance is passed in metres, 0.00012 m being 120 um; the fourth argument switches to
    // imperial.
    std::cout << "  a groove of 120 um: " << formatDistance (0.00012, micrometres, 0, false, true) << " = "
              << formatDistance (0.00012, micrometres, 0, true, true) << "\n";
    // The value is in Celsius in both calls; in Fahrenheit it is 45 * 1.8 + 32 = 113.
    std::cout << "  a cutter at 45 C:   " << formatUnitValue (45.0, degreesCelsius, 1, false, true) << " = "
              << formatUnitValue (45.0, degreesCelsius, 1, true, true) << "\n";
    return 0;
}
