/*
 * Keeps a side's parameter values in a list that grows on demand and converts its time span and
 * markers to and from text. The text setters share the work: markers are parsed from UTF-8 in
 * place, times from a juce::String, and each overload passes on what the other handles. The two
 * static functions map choice values to physical ones.
 */
#include "disc/DiscSide.h"

#include "disc/TimeText.h"

float DiscSide::getValue (int index) const noexcept
{
    return index >= 0 && index < (int) values.size() ? values[(size_t) index] : 0.0f;
}

void DiscSide::setValue (int index, float normalisedValue)
{
    if (index < 0)
        return;

    // Writing index 5 into an empty list creates six values, the first five 0.
    if (index >= (int) values.size())
        values.resize ((size_t) index + 1, 0.0f);

    values[(size_t) index] = normalisedValue;
}

void DiscSide::initParameterFromDefault (int index, const ParamList& parameters)
{
    if (index < 0 || index >= parameters.getCount())
        return;

    const auto& parameter = parameters.getParameter (index);
    setValue (index, parameter.valueToNormalised (parameter.getDefault()));
}

std::map<juce::String, juce::String> DiscSide::getTimelineProperties() const
{
    return { { "project_begin_time_sec", formatTimeText (begin) },
             { "project_end_time_sec", formatTimeText (end) },
             { "markers", markersText (markers) } };
}

void DiscSide::setTimelineProperty (const juce::String& name, const juce::String& text)
{
    if (name == "project_begin_time_sec")
        begin = parseTimeText (text);
    else if (name == "project_end_time_sec")
        end = parseTimeText (text);
    else if (name == "markers")
        setTimelineProperty (name, std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// The overloads call each other, but not endlessly: this one forwards only names other than
// "markers", and the String one sends back only "markers".
void DiscSide::setTimelineProperty (const juce::String& name, std::string_view text)
{
    if (name == "markers")
    {
        // The active side takes its markers text back at every save and side switch: unchanged, it keeps the
        // times it holds, where a parse made a second block of them (megabytes) beside the first.
        if (! isMarkersTextOf (text, markers))
            markers = parseMarkersText (text);
    }
    else
        setTimelineProperty (name, juce::String::fromUTF8 (text.data(), (int) text.size()));
}

double DiscSide::rpmForSpeedChoice (int choice) noexcept
{
    static constexpr double rpms[] = { 33.333333333333336, 45.0, 16.666666666666668, 22.5, 78.0 };
    return rpms[juce::jlimit (0, 4, choice)];
}

double DiscSide::revolutionsForLookaheadValue (int value) noexcept
{
    const auto v = juce::jlimit (1, 16, value);
    // The division is in floating point: 8 gives 0.5.
    return v == 10 ? 0.6 : v / 16.0;
}
