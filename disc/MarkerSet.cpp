#include "disc/MarkerSet.h"

#include "disc/TimeText.h"

#include "framework/ParamStateManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

MarkerSet::MarkerSet (std::initializer_list<double> initialTimes)
{
    for (auto t : initialTimes)
        insert (t);
}

namespace
{
    /** Sorts the times after the first `ordered` (which ascend without repeats already) in among them,
        and drops the repeats. */
    void mergeTimes (std::vector<double>& times, size_t ordered)
    {
        // Markers come ascending from a save, and in any order from elsewhere (descending, say).
        const auto middle = times.begin() + (std::ptrdiff_t) ordered;
        if (std::is_sorted (middle, times.end(), std::greater<double>()))
            std::reverse (middle, times.end());
        else if (! std::is_sorted (middle, times.end()))
            std::sort (middle, times.end());
        std::inplace_merge (times.begin(), middle, times.end());
        times.erase (std::unique (times.begin(), times.end()), times.end());
    }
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

// A state may carry millions of markers (in any order): the texts are read and written in one pass, with
// no text of their own for each marker, and the times sorted once.
juce::String markersText (const MarkerSet& markers)
{
    juce::MemoryOutputStream text (markers.size() * 12);
    char time[maxTimeTextBytes];

    for (auto t : markers)
    {
        if (text.getDataSize() > 0)
            text.writeByte (' ');
        text.write (time, writeTimeText (t, time));
    }

    return text.toUTF8();
}

MarkerSet parseMarkersText (const juce::String& text)
{
    return parseMarkersText (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

MarkerSet parseMarkersText (std::string_view text)
{
    // Room for the markers of a text in the stored form (twelve bytes a marker), so that they are not moved
    // as they come; a text of shorter ones (repeated, perhaps) is sorted whenever that room is full again.
    const auto room = text.size() / 12 + 1024;
    std::vector<double> times;
    times.reserve (room);
    size_t ordered = 0; // the first times, which ascend without repeats
    char shortToken[64];

    const auto* const end = text.data() + text.size();
    for (auto* p = text.data(); p < end;)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }

        // A blank is one byte in UTF-8 and never part of another character.
        const auto* start = p;
        while (p < end && *p != ' ')
            ++p;

        const auto length = (size_t) (p - start);
        double t = 0.0;
        if (length < sizeof (shortToken))
        {
            std::memcpy (shortToken, start, length);
            shortToken[length] = 0;
            t = parseTimeText (juce::CharPointer_UTF8 (shortToken));
        }
        else
        {
            t = parseTimeText (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p)));
        }
        if (std::isfinite (t))
            times.push_back (t);

        // Repeats go then, so a text of one time over and over holds one.
        if (times.size() >= ordered + room)
        {
            mergeTimes (times, ordered);
            ordered = times.size();
        }
    }

    mergeTimes (times, ordered);
    MarkerSet markers;
    markers.times = std::move (times);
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
