/*
 * Turns meter readings, play position, markers and the coarse placement model into the flags,
 * indices, numbers and texts of a refresh tick. The free functions share no state; only MeterClock
 * and Overshoot carry something between calls, the last refresh stamps and the held maximum.
 * slotIndexAtTimeClamped() serves both slotAtTime() and trackMarkBands(), and the optional that
 * consumption() returns is the form consumptionText() and remainingTime() take. A model should
 * pass isUsableModel() before trackMarkBands() reads its slots.
 */
#include "product_editor/LatheRefreshRules.h"

#include "product/ProductParameters.h"

#include <cmath>
#include <limits>

namespace latherefresh
{
// Both stamps start at 0, so a first call at 5000 ms or later raises both flags. A stamp moves to
// nowMs, not by one interval, so a late tick is not followed by catch-up refreshes.
MeterClock::Flags MeterClock::advance (juce::uint32 nowMs) noexcept
{
    Flags f;
    if ((juce::uint32) (nowMs - lastTextRefreshMs) >= textIntervalMs)
    {
        f.refreshText = true;
        lastTextRefreshMs = nowMs;
    }
    if ((juce::uint32) (nowMs - lastMaxRestartMs) >= maximaIntervalMs)
    {
        f.restartMaxima = true;
        lastMaxRestartMs = nowMs;
    }
    return f;
}

// The sign tells the side: negative before the marker, positive after it. With markers at 10 and
// 20, t = 15 gives 5 and t = 16 gives -4. The value for an empty set lies outside the window of
// markerCountdown().
double nearestMarkerOffset (const MarkerSet& markers, double t) noexcept
{
    if (markers.isEmpty())
        return 1000000.0;
    double best = markers[0];
    for (double m : markers)
        if (std::abs (t - m) < std::abs (t - best)) // strictly nearer: the earlier of a tie stays
            best = m;
    return t - best;
}

bool isPlaybackPickupType (int type) noexcept
{
    return type >= 2 && type <= 4;
}

double gainToDbFloored (double gain) noexcept
{
    return 20.0 * std::log10 (gain >= 1e-6 ? gain : 1e-6);
}

Countdown markerCountdown (int pickupType, bool playing, double offset)
{
    // The window test is negated so that a NaN offset also returns the empty countdown.
    if (pickupType != 0 || ! playing || ! (offset > -7.0 && offset < 1.0))
        return {};
    // Fractions are dropped, so -6.5 reads 6 and everything between -1 and 1 reads 0; the section
    // text therefore starts in the last second before the marker.
    const auto n = std::floor (std::abs (offset));
    if (n == 0.0)
        return { "Marker Section", 1.0f };
    return { juce::String::formatted ("Marker in %.0f sec", n), 0.5f };
}

std::vector<int> requestedItems (const RequestState& s)
{
    std::vector<int> items { 0 };
    if (s.sync)
        items.insert (items.end(), { 1, 2 });
    else
        items.insert (items.end(), { 21, 22, 25, 24 });
    items.insert (items.end(), { 8, 7, 9, 10, 11, 15, 16, 12, 13, 14, 17, 18, 19 });
    if (s.excursionHPActive && s.hpType == 1)
        items.push_back (26);
    if (s.ellipticalHPActive && s.ellipticalHPType == 1)
        items.push_back (27);
    if (s.velocityLPDynamic)
        items.push_back (28);
    if (s.excursionActive)
        items.insert (items.end(), { 31, 32 });
    if (s.widthActive)
        items.insert (items.end(), { 33, 34 });
    if (s.velocityActive)
        items.insert (items.end(), { 29, 30 });
    items.push_back (20);
    if (s.latheActive)
        items.push_back (4);
    items.push_back (5);
    if (s.reaperRegions)
        items.push_back (6);
    return items;
}

int slotIndexAtTimeClamped (double seconds) noexcept
{
    // floor keeps times just before 0 negative: -0.001 s gives -1, where a plain cast would give
    // slot 0. The limits come before the cast because converting an out-of-range double to int is
    // undefined.
    const double slot = std::floor (seconds * 195.0);
    if (! (slot >= (double) std::numeric_limits<int>::min()))
        return slot > 0 ? std::numeric_limits<int>::max() : -1;
    return slot >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) slot;
}

SlotPosition slotAtTime (double t, int slotCount, double sideLength) noexcept
{
    SlotPosition p { slotIndexAtTimeClamped (t), false };
    // With 1950 slots and a side of 10 s, t = 10 computes slot 1950 and becomes 1949 with the pin
    // down; t = 10.1 also becomes 1949, but lifted.
    if (p.slot >= slotCount)
    {
        p.slot = slotCount - 1;
        p.lifted = t != sideLength;
    }
    if (p.slot < 0)
    {
        p.slot = 0;
        p.lifted = true;
    }
    return p;
}

std::optional<double> consumption (double ro, double ri, double re) noexcept
{
    const double f = (ro - re) / (ro - ri);
    if (! std::isfinite (f))
        return std::nullopt;
    return f;
}

juce::String consumptionText (std::optional<double> f)
{
    if (! f.has_value())
        return "...";
    return juce::String::formatted ("%.1f %%", 100.0 * *f);
}

std::optional<double> remainingTime (double len, std::optional<double> f) noexcept
{
    if (! f.has_value() || ! (*f > 0.0))
        return std::nullopt;
    // At 600 s and a share of 0.25 the full range would hold 2400 s, so 1800 s remain; a share
    // above 1 gives a negative time.
    const double r = len / *f - len;
    if (! std::isfinite (r))
        return std::nullopt;
    return r;
}

bool isUsableModel (const CoarsePlacementModel* model) noexcept
{
    // Null is ruled out before any access, and a count of 0 or less before the cast, which would
    // turn a negative count into a huge size.
    return model != nullptr && model->isComputed() && model->slotCount > 0 && (size_t) model->slotCount <= model->slots.size();
}

MarkBands trackMarkBands (const CoarsePlacementModel& model, const MarkerSet& markers, double markLength)
{
    MarkBands bands;
    const auto count = model.slotCount;
    for (double m : markers)
    {
        const int a = slotIndexAtTimeClamped (m), b = slotIndexAtTimeClamped (m + markLength);
        if (a >= 0 && b >= 0 && a < count && b < count)
        {
            // The factor 2000 turns a radius in metres into a diameter in millimetres, 0.1 into
            // 200. Both lists grow together, so equal indices belong to one band.
            bands.outer.push_back ((float) (2000.0 * model.slot (a).radius));
            bands.inner.push_back ((float) (2000.0 * model.slot (b).radius));
        }
    }
    return bands;
}

bool copySegmentStates (const CoarsePlacementModel& model, std::vector<int>& states)
{
    bool changed = false;
    if (states.size() < (size_t) CoarsePlacementModel::numSegments)
    {
        states.resize ((size_t) CoarsePlacementModel::numSegments, 0);
        changed = true;
    }
    for (size_t i = 0; i < (size_t) CoarsePlacementModel::numSegments; ++i)
    {
        if (states[i] != model.segmentState[i])
        {
            states[i] = model.segmentState[i];
            changed = true;
        }
    }
    return changed;
}

bool endLengthAcceptable (double len) noexcept { return len > 1.0 && len <= 2100.0; }
bool setupForced (double len) noexcept { return len <= 1.0 || len >= 2100.0; }
bool lengthWorkable (double len) noexcept { return len > 1.0 && len < 2100.0; }

double pitchTextValue (double p, int pitchType, bool imperial)
{
    if (pitchType != 0)
        return imperial ? metresToMils (p) : p * 1e6;
    if (p == 0.0)
        return 1000.0;
    // For p = 0.0001 the metric branch gives 10 and the imperial one 1 / 0.003937 / 100, about
    // 2.54.
    return imperial ? (1.0 / metresToInches (p)) / 100.0 : 1.0 / (1000.0 * p);
}

Overshoot::Led Overshoot::update (double left, double right)
{
    const double o = juce::jmax (gainToDbFloored (juce::jmax (left, 0.001)), gainToDbFloored (juce::jmax (right, 0.001)));
    // The maximum only rises here, so after one reading of 1.0 (0 dB) a later 0.5 (about -6 dB)
    // leaves the LED lit in amber, still with the 1.0 dB tip.
    held = juce::jmax (held, o);
    Led led;
    const auto tip = "Reduce plugin input signal level by " + juce::String (held + 1.0, 1) + " dB to prevent plugin output overshoots";
    led.brightness = (o > -1.0 || held > -1.0) ? 1.0f : 0.0f;
    if (o > -1.0)
    {
        led.colourIndex = 1;
        led.tooltip = tip;
    }
    else if (held > -1.0)
    {
        led.colourIndex = 3;
        led.tooltip = tip;
    }
    return led;
}

juce::String inspectButtonText (double s)
{
    if (s == 0.0 || ! std::isfinite (s))
        return "...";
    // Rounded down first, since the format alone would turn 12.39 into 12.4.
    return juce::String::formatted ("Inspect last %.1f s", std::floor (10.0 * s) / 10.0);
}

juce::String previewBufferText (double fill)
{
    return "Preview Buffer\n" + juce::String::formatted ("%.0f %%", fill * 100.0);
}

double stereoRingEnd (double a, double b) noexcept
{
    return juce::jmin (1.5, b / juce::jmax (a, 1e-6)) / 1.5;
}
} // namespace latherefresh
