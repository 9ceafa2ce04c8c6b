#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class ParamStateManager;

/** The track markers of one disc side: marker times in seconds, ascending, without duplicates.
    Non-finite times are never taken. Plain data: copies share the times (a side may hold millions) until
    one of them changes. */
class MarkerSet
{
public:
    MarkerSet() = default;
    MarkerSet (std::initializer_list<double> times);

    /** Adds t in order; a time already present or a non-finite one changes nothing. */
    void insert (double t);
    void remove (double t);
    void clear() noexcept { times.reset(); }

    size_t size() const noexcept { return get().size(); }
    bool isEmpty() const noexcept { return get().empty(); }
    double operator[] (size_t i) const noexcept { return get()[i]; }
    std::vector<double>::const_iterator begin() const noexcept { return get().begin(); }
    std::vector<double>::const_iterator end() const noexcept { return get().end(); }

    bool operator== (const MarkerSet& other) const noexcept { return times == other.times || get() == other.get(); }
    bool operator!= (const MarkerSet& other) const noexcept { return ! (*this == other); }

private:
    friend MarkerSet parseMarkersText (std::string_view text);

    const std::vector<double>& get() const noexcept;
    /** The times of this set alone, copied first if another set shares them. */
    std::vector<double>& own();

    std::shared_ptr<const std::vector<double>> times; // none for no markers
};

/** True when the sizes differ or any pair of times taken in order differs. */
bool markerSetsDiffer (const MarkerSet& a, const MarkerSet& b) noexcept;

/** The stored form of every marker (formatTimeText), ascending, separated by one blank; "" for none. */
juce::String markersText (const MarkerSet& markers);

/** markersText's bytes, without making it. */
size_t markersTextBytes (const MarkerSet& markers) noexcept;

/** markersText given to `take` a piece at a time, with no string of its own (a state's markers run to
    millions). */
void writeMarkersText (const MarkerSet& markers, const std::function<void (const char* text, size_t bytes)>& take);

/** The markers of a markers text: every blank-separated token read as a time text. */
MarkerSet parseMarkersText (const juce::String& text);
/** The same of UTF-8 where it lies, with no string of its own. */
MarkerSet parseMarkersText (std::string_view text);
inline MarkerSet parseMarkersText (const char* text) { return parseMarkersText (std::string_view (text)); }

/** Whether parseMarkersText (text) gives exactly these markers, to the bit: told in one pass over the text with
    nothing made, so that a text read again keeps the markers it was written from (and what shares their times). */
bool isMarkersTextOf (std::string_view text, const MarkerSet& markers);

/** Sets the "markers" property to the markers text, recorded for undo. */
void storeMarkersProperty (const MarkerSet& markers, ParamStateManager& stateManager);

/** The markers of the "markers" property. */
MarkerSet parseMarkersProperty (const ParamStateManager& stateManager);
