#include "disc/MarkerSet.h"

#include "disc/TimeText.h"

#include "framework/ParamStateManager.h"

#include <algorithm>
#include <cmath>

MarkerSet::MarkerSet (std::initializer_list<double> initialTimes)
{
    for (auto t : initialTimes)
        insert (t);
}

void MarkerSet::insert (double t)
{
    if (! std::isfinite (t))
        return;

    const auto it = std::lower_bound (times.begin(), times.end(), t);

    if (it == times.end() || *it != t)
        times.insert (it, t);
}

void MarkerSet::remove (double t)
{
    const auto it = std::lower_bound (times.begin(), times.end(), t);

    if (it != times.end() && *it == t)
        times.erase (it);
}

bool markerSetsDiffer (const MarkerSet& a, const MarkerSet& b) noexcept
{
    return a != b;
}

juce::String markersText (const MarkerSet& markers)
{
    juce::StringArray texts;

    for (auto t : markers)
        texts.add (formatTimeText (t));

    return texts.joinIntoString (" ");
}

MarkerSet parseMarkersText (const juce::String& text)
{
    MarkerSet markers;
    juce::StringArray tokens;
    tokens.addTokens (text, " ", "");
    tokens.removeEmptyStrings();

    for (const auto& token : tokens)
        markers.insert (parseTimeText (token));

    return markers;
}

void storeMarkersProperty (const MarkerSet& markers, ParamStateManager& stateManager)
{
    stateManager.setProperties ({ { "markers", markersText (markers) } }, true);
}

MarkerSet parseMarkersProperty (const ParamStateManager& stateManager)
{
    return parseMarkersText (stateManager.getProperty ("markers"));
}
