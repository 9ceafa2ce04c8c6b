/*
 * Maps integer steps to text and back, with the choices as a list indexed from minimum: choice i
 * stands for minimum + i. valueToText and textToValue both rely on that offset, so moving minimum
 * changes the value each choice stands for.
 */
#include "framework/DiscreteParameter.h"

#include "framework/NumberText.h"

#include <cmath>

DiscreteParameter::DiscreteParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& unitArgument,
                                      int minimumArgument, int maximumArgument, int defaultArgument, const juce::String& choices,
                                      juce::uint32 typeFlagsArgument)
    : Parameter (idArgument, nameArgument, unitArgument, minimumArgument, maximumArgument, defaultArgument, 0, choices, typeFlagsArgument)
{
    typeName = "DiscreteParameter";
    textAtMinimum = textAtMaximum = textAtCentre = {};
}

// A fractional range rounds down: 0 to 2.5 gives floor (3.5) = 3 steps.
int DiscreteParameter::getNumSteps() const { return (int) std::floor (maximum - minimum + 1.0); }
void DiscreteParameter::setRange (double newMinimum, double newMaximum) { Parameter::setRange (newMinimum, newMaximum); }
double DiscreteParameter::getProcessingValue() const { return getValue(); }

juce::String DiscreteParameter::valueToText (double x) const
{
    if (! specialTextList.isEmpty())
    {
        // Rounds halves up: with minimum 1, x = 2.5 gives index 2, the third choice.
        const double i = std::floor (x - minimum + 0.5);
        if (i >= 0.0 && i < (double) specialTextList.size())
            return specialTextList[(int) i];
        return {};
    }
    auto special = specialTextFor (x);
    if (special.isNotEmpty())
        return special;
    return NumberText::rounded (x);
}

bool DiscreteParameter::textToValue (const juce::String& text, double& x) const
{
    // On failure x holds the current value, not what the caller passed in.
    x = getValue();
    bool ok = false;
    double number = 0.0;
    if (NumberText::read (text, number))
    {
        x = number;
        ok = true;
    }
    else if (textAtMinimum.isNotEmpty() && text.equalsIgnoreCase (textAtMinimum))
    {
        x = minimum;
        ok = true;
    }
    else if (textAtMaximum.isNotEmpty() && text.equalsIgnoreCase (textAtMaximum))
    {
        x = maximum;
        ok = true;
    }

    // Runs even after a number was read: with minimum 0 and choices "4|8", the text "8" ends as 1.
    // Without a break, the last of duplicate choices wins.
    for (int i = 0; i < specialTextList.size(); ++i)
    {
        if (specialTextList[i].equalsIgnoreCase (text))
        {
            x = minimum + i;
            ok = true;
        }
    }
    return ok;
}
