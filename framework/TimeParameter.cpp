/*
 * Turns a time in milliseconds into rounded numbers and text, and reads typed text back into
 * milliseconds. Both text writers go through formatTime, and both readers through readTime; a flag
 * tells each helper whether units are in play. Special texts take precedence when writing, while
 * reading tries a number first.
 */
#include "framework/TimeParameter.h"

#include "framework/NumberText.h"

TimeParameter::TimeParameter (const juce::String& idArgument, const juce::String& nameArgument, double minimumArgument,
                              double maximumArgument, double defaultArgument, const juce::String& specialTexts)
    : Parameter (idArgument, nameArgument, "ms", minimumArgument, maximumArgument, defaultArgument, 2, specialTexts, sampleRateDependent)
{
    typeName = "TimeParameter";
}

double TimeParameter::getProcessingValue() const
{
    const double v = getValue();
    if (v < 1.0)
        return roundToDecimals (v, 2);
    if (v < 10.0)
        return roundToDecimals (v, 1);
    return roundToDecimals (v, 0);
}

juce::String TimeParameter::formatTime (double x, bool scaled) const
{
    auto special = specialTextFor (x);
    if (special.isNotEmpty())
        return special;
    // The unrounded value picks the decimals, so 9.96 still gets one and shows as "10.0", while 10
    // shows as "10".
    int d = x < 10.0 ? 1 : 0;
    if (x < 1.0)
        d = 2;
    if (! scaled)
        return NumberText::fixed (roundToDecimals (x, d), d);
    if (x > 500.0)
        return NumberText::fixed (roundToDecimals (x / 1000.0, 1), 1);
    if (d != 0)
        return NumberText::fixed (roundToDecimals (x, d), d);
    return NumberText::rounded (x);
}

juce::String TimeParameter::valueToText (double x) const { return formatTime (x, false); }

juce::String TimeParameter::valueToTextWithUnit (double x) const
{
    if (unit.isEmpty())
        return formatTime (x, false);
    if (specialTextFor (x).isNotEmpty())
        return formatTime (x, true);
    // The 500 here must match the limit in formatTime, or number and unit disagree: 1234 gives
    // "1.2" there and " sec" here.
    return formatTime (x, true) + (x <= 500.0 ? " ms" : " sec");
}

bool TimeParameter::readTime (const juce::String& text, double& x, bool withUnit) const
{
    // Text that cannot be read leaves the current value in x, along with the false result.
    x = getValue();
    double number = 0.0;
    if (NumberText::read (text, number))
    {
        juce::StringArray tokens;
        tokens.addTokens (text.trim(), " ", "\"");
        tokens.removeEmptyStrings();
        // A second word other than "s" or "sec" means milliseconds. A lone number is scaled only
        // with withUnit: in a range of 10 to 5000, "2" becomes 2000, but "20" stays 20. Nothing is
        // clamped here.
        if (tokens.size() >= 2)
            x = (tokens[1].equalsIgnoreCase ("s") || tokens[1].equalsIgnoreCase ("sec")) ? number * 1000.0 : number;
        else if (withUnit && minimum > number && minimum <= number * 1000.0 && number * 1000.0 <= maximum)
            x = number * 1000.0;
        else
            x = number;
        return true;
    }
    if (textAtMinimum.isNotEmpty() && text.equalsIgnoreCase (textAtMinimum))
    {
        x = minimum;
        return true;
    }
    if (textAtMaximum.isNotEmpty() && text.equalsIgnoreCase (textAtMaximum))
    {
        x = maximum;
        return true;
    }
    return false;
}

bool TimeParameter::textToValue (const juce::String& text, double& x) const { return readTime (text, x, false); }
bool TimeParameter::textWithUnitToValue (const juce::String& text, double& x) const { return readTime (text, x, true); }
