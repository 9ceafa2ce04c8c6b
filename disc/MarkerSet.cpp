#include "disc/MarkerSet.h"

#include "disc/TimeText.h"
#include "dsp/Prefault.h"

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
    /** parseTimeText of a token of digits, ':', '.' and signs only (every stored marker's), read straight from
        its bytes with the same fields and the same sums; false for any other token, which parseTimeText reads. */
    bool parsePlainTime (const char* p, const char* end, double& t) noexcept
    {
        for (const auto* c = p; c < end; ++c)
            if (! ((*c >= '0' && *c <= '9') || *c == ':' || *c == '.' || *c == '-' || *c == '+'))
                return false;

        const auto negative = p < end && *p == '-';
        if (negative)
            ++p;

        std::int64_t fields[4] = { 0, 0, 0, 0 };
        constexpr char separators[3] = { ':', ':', '.' };
        for (int i = 0; i < 4; ++i)
        {
            // One field: an optional sign, then at least one digit.
            auto sign = 1;
            if (p < end && (*p == '-' || *p == '+'))
                sign = *p++ == '-' ? -1 : 1;
            if (! (p < end && *p >= '0' && *p <= '9'))
                break;
            std::int64_t v = 0;
            for (; p < end && *p >= '0' && *p <= '9'; ++p)
                if (v < 1000000000000LL)
                    v = v * 10 + (*p - '0');
            fields[i] = sign * v;

            if (i < 3)
            {
                if (! (p < end && *p == separators[i]))
                    break;
                ++p;
            }
        }

        const auto value = (double) fields[0] * 3600.0 + (double) fields[1] * 60.0 + (double) fields[2]
                         + (double) fields[3] / 1000.0;
        t = negative ? -value : value;
        return true;
    }

    /** Gives `take` the finite time of every blank-separated token of a markers text in turn, each read as a
        time text; stops, returning false, as soon as `take` returns false. */
    template <typename Take>
    bool forEachTextTime (std::string_view text, Take&& take)
    {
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
            if (parsePlainTime (start, p, t))
            {
            }
            else if (length < sizeof (shortToken))
            {
                std::memcpy (shortToken, start, length);
                shortToken[length] = 0;
                t = parseTimeText (juce::CharPointer_UTF8 (shortToken));
            }
            else
            {
                t = parseTimeText (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (p)));
            }
            if (std::isfinite (t) && ! take (t))
                return false;
        }
        return true;
    }

    /** Sorts times that come as a few runs, each ascending or descending (a text written in order, reversed,
        or several such texts one after another), by merging the runs, a pass over them each time their
        number halves; any other order is sorted whole. */
    void sortTimes (double* first, double* last)
    {
        constexpr size_t mostRuns = 32;
        double* runs[mostRuns + 1];
        size_t count = 0;
        for (auto* run = first; run < last;)
        {
            if (count == mostRuns)
            {
                std::sort (first, last);
                return;
            }
            runs[count++] = run;
            auto* next = run + 1;
            if (next < last && *next < *run)
            {
                while (next < last && *next <= *(next - 1))
                    ++next;
                std::reverse (run, next);
            }
            else
            {
                while (next < last && *next >= *(next - 1))
                    ++next;
            }
            run = next;
        }
        runs[count] = last;

        for (size_t width = 1; width < count; width *= 2)
            for (size_t i = 0; i + width < count; i += 2 * width)
                std::inplace_merge (runs[i], runs[i + width], runs[std::min (i + 2 * width, count)]);
    }

    /** Whether t is among the first `count` of the ascending times, looked for outward from `near`, which
        becomes its place: the next time of a run in either order lies close to the last. */
    bool findNear (const std::vector<double>& times, size_t count, double t, size_t& near) noexcept
    {
        if (count == 0)
            return false;
        const auto at = std::min (near, count - 1);
        size_t low = 0, high = count; // the place lies in [low, high]
        size_t step = 1;
        if (times[at] < t)
        {
            low = at + 1;
            for (; at + step < count && times[at + step] < t; step *= 2)
                low = at + step + 1;
            high = std::min (count, at + step);
        }
        else
        {
            high = at;
            for (; step <= at && times[at - step] >= t; step *= 2)
                high = at - step;
            low = step <= at ? at - step + 1 : 0;
        }
        near = (size_t) (std::lower_bound (times.begin() + (std::ptrdiff_t) low, times.begin() + (std::ptrdiff_t) high, t) - times.begin());
        return near < count && times[near] == t;
    }

    /** Sorts the times after the first `ordered` (which ascend without repeats already) in among them,
        and drops the repeats. */
    void mergeTimes (std::vector<double>& times, size_t ordered)
    {
        // Markers come ascending from a save, and in any order from elsewhere (descending, say).
        const auto middle = times.begin() + (std::ptrdiff_t) ordered;
        sortTimes (times.data() + ordered, times.data() + times.size());
        std::inplace_merge (times.begin(), middle, times.end());
        times.erase (std::unique (times.begin(), times.end()), times.end());
    }
}

const std::vector<double>& MarkerSet::get() const noexcept
{
    static const std::vector<double> none;
    return times != nullptr ? *times : none;
}

std::vector<double>& MarkerSet::own()
{
    if (times == nullptr || times.use_count() > 1)
        times = std::make_shared<std::vector<double>> (get());
    // Held by this set alone, made here as a vector that may change.
    return const_cast<std::vector<double>&> (*times);
}

void MarkerSet::insert (double t)
{
    if (! std::isfinite (t))
        return;

    const auto& current = get();
    const auto it = std::lower_bound (current.begin(), current.end(), t);

    if (it == current.end() || *it != t)
    {
        const auto at = it - current.begin();
        auto& mine = own();
        mine.insert (mine.begin() + at, t);
    }
}

void MarkerSet::remove (double t)
{
    const auto& current = get();
    const auto it = std::lower_bound (current.begin(), current.end(), t);

    if (it != current.end() && *it == t)
    {
        const auto at = it - current.begin();
        auto& mine = own();
        mine.erase (mine.begin() + at);
    }
}

bool markerSetsDiffer (const MarkerSet& a, const MarkerSet& b) noexcept
{
    return a != b;
}

// A state may carry millions of markers (in any order): the texts are read and written in one pass, with
// no text of their own for each marker, and the times sorted once.
juce::String markersText (const MarkerSet& markers)
{
    // Written straight into the string's own memory of its size, its pages mapped in one go.
    const auto bytes = markersTextBytes (markers);
    juce::String text;
    if (bytes == 0)
        return text;
    text.preallocateBytes (bytes);
    auto* out = text.getCharPointer().getAddress();
    prefaultPages (out, bytes + 1, true);
    writeMarkersText (markers, [&out] (const char* piece, size_t pieceBytes) {
        std::memcpy (out, piece, pieceBytes);
        out += pieceBytes;
    });
    *out = 0;
    return text;
}

size_t markersTextBytes (const MarkerSet& markers) noexcept
{
    size_t bytes = markers.isEmpty() ? 0 : markers.size() - 1;
    for (auto t : markers)
        bytes += timeTextBytes (t);
    return bytes;
}

void writeMarkersText (const MarkerSet& markers, const std::function<void (const char*, size_t)>& take)
{
    // A piece of a few thousand markers at a time.
    char piece[64 * 1024];
    size_t used = 0;
    bool first = true;
    for (auto t : markers)
    {
        if (used + maxTimeTextBytes + 1 > sizeof (piece))
        {
            take (piece, used);
            used = 0;
        }
        if (! first)
            piece[used++] = ' ';
        first = false;
        used += writeTimeText (t, piece + used);
    }
    if (used > 0)
        take (piece, used);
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
    prefaultPages (times.data(), times.capacity() * sizeof (double), true);
    size_t ordered = 0; // the first times, which ascend without repeats
    size_t near = 0; // where the last time looked for among them lies
    int tailDirection = 0; // of the times after them: 1 ascending, -1 descending, 0 not known yet
    bool tailIsOneRun = true;

    forEachTextTime (text, [&] (double t) {
        if (ordered == times.size() && (ordered == 0 || t > times.back()))
        {
            // Ascending, as a save writes them.
            times.push_back (t);
            ++ordered;
            return true;
        }
        // A time held already goes at once: a text of the same markers several times over is kept once.
        if (findNear (times, ordered, t, near))
            return true;

        const auto last = times.size() > ordered ? times.back() : t;
        auto direction = t > last ? 1 : (t < last ? -1 : 0);
        if (direction != 0 && tailDirection != 0 && direction != tailDirection)
        {
            // The times after the ordered ones ended a run: a long one joins them now, so that the next
            // runs of the same times find theirs there.
            if (tailIsOneRun && times.size() - ordered >= 4096)
            {
                mergeTimes (times, ordered);
                ordered = times.size();
                tailDirection = direction = 0;
                if (findNear (times, ordered, t, near))
                    return true;
                if (t > times.back())
                {
                    times.push_back (t);
                    ++ordered;
                    return true;
                }
            }
            else
            {
                tailIsOneRun = false;
            }
        }
        if (times.size() == ordered)
            tailIsOneRun = true;
        if (direction != 0)
            tailDirection = direction;
        times.push_back (t);

        // Repeats go then, so a text of one time over and over holds one.
        if (times.size() >= ordered + room)
        {
            mergeTimes (times, ordered);
            ordered = times.size();
            tailDirection = 0;
        }
        return true;
    });

    mergeTimes (times, ordered);
    MarkerSet markers;
    if (! times.empty())
        markers.times = std::make_shared<std::vector<double>> (std::move (times));
    return markers;
}

bool isMarkersTextOf (std::string_view text, const MarkerSet& markers)
{
    // The parse keeps times that come ascending without repeats as they come: these markers, to the bit, when
    // they come in their order, and nothing else.
    auto next = markers.begin();
    return forEachTextTime (text, [&] (double t) {
               if (next == markers.end() || std::memcmp (&*next, &t, sizeof (t)) != 0)
                   return false;
               ++next;
               return true;
           })
        && next == markers.end();
}

void storeMarkersProperty (const MarkerSet& markers, ParamStateManager& stateManager)
{
    stateManager.setProperties ({ { "markers", markersText (markers) } }, true);
}

MarkerSet parseMarkersProperty (const ParamStateManager& stateManager)
{
    return parseMarkersText (stateManager.getProperty ("markers"));
}
