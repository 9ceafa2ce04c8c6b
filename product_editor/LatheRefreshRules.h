#pragma once

#include "disc/CoarsePlacementModel.h"
#include "disc/MarkerSet.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/** The arithmetic of the lathe page's refresh tick, apart from the widgets it feeds, so that each rule reads
    as a table. Every function is pure; readings that arrive non-finite or out of range give a defined result
    ("..." texts, a floored dB, slot 0) rather than infinite rectangles or undefined conversions. */
namespace latherefresh
{
/** Meter texts refresh at most every 100 ms; the held output maxima restart every 5000 ms. Differences are
    unsigned 32-bit, so both stay right when the millisecond counter wraps. */
struct MeterClock
{
    static constexpr juce::uint32 textIntervalMs = 100, maximaIntervalMs = 5000;

    struct Flags
    {
        bool refreshText = false, restartMaxima = false;
    };

    Flags advance (juce::uint32 nowMs) noexcept;

    juce::uint32 lastTextRefreshMs = 0, lastMaxRestartMs = 0;
};

/** t minus the marker nearest to t; the earlier of two equally near markers wins; 1000000 without markers. */
double nearestMarkerOffset (const MarkerSet& markers, double t) noexcept;

/** Hifi, Club and Midfi (2, 3, 4) play the cut back. */
bool isPlaybackPickupType (int type) noexcept;

/** 20 log10 of a linear gain floored at 1e-6 (NaN reads as the floor): -120 dB at most below unity, never
    infinite. */
double gainToDbFloored (double gain) noexcept;

/** The countdown beside the side duration while the lathe monitor plays: "Marker Section" (alpha 1) inside a
    marker's first second, "Marker in n sec" (alpha 0.5) in the 7 s before it, else empty. */
struct Countdown
{
    juce::String text;
    float alpha = 1.0f;
};
Countdown markerCountdown (int pickupType, bool playing, double offset);

/** What the request list depends on. Types: 1 is Dynamic for the two high-passes; the low-pass reads as
    velocityLPDynamic. */
struct RequestState
{
    bool sync = false;
    bool excursionHPActive = false;
    int hpType = 0;
    bool ellipticalHPActive = false;
    int ellipticalHPType = 0;
    bool velocityLPDynamic = false;
    bool excursionActive = false, widthActive = false, velocityActive = false;
    bool latheActive = false;
    bool reaperRegions = false;
};
/** The items requested for the next tick, in request order. */
std::vector<int> requestedItems (const RequestState&);

/** The slot the play position stands on and whether the pin is lifted: past the model's last slot the last
    slot, lifted unless t is the side's end exactly; before the start slot 0, lifted. slotCount > 0. */
struct SlotPosition
{
    int slot = 0;
    bool lifted = false;
};
SlotPosition slotAtTime (double sideRelativeTime, int slotCount, double sideLength) noexcept;
/** floor (195 t) limited to the int range (a NaN reads as -1). */
int slotIndexAtTimeClamped (double seconds) noexcept;

/** The share of the disc's cut range the model uses, (r_o - r_e) / (r_o - r_i); none when not finite (equal
    radii). */
std::optional<double> consumption (double outerRadius, double innerRadius, double endRadius) noexcept;
/** "12.3 %" or "..." without a consumption. */
juce::String consumptionText (std::optional<double> f);
/** The time left on the side, len / f - len; none while nothing is cut yet (f <= 0) or when not finite. */
std::optional<double> remainingTime (double sideLength, std::optional<double> f) noexcept;

/** The model-derived steps run only for a computed model with slots (an uncomputed one has zeroed slots and
    no end radius). */
bool isUsableModel (const CoarsePlacementModel*) noexcept;

/** Track-mark bands in mm diameters: per marker m (ascending), the slots at m and at m + markLength; a band
    only when both lie inside the model (0 <= slot < count). */
struct MarkBands
{
    std::vector<float> outer, inner;
};
MarkBands trackMarkBands (const CoarsePlacementModel&, const MarkerSet& markers, double markLengthSeconds);

/** Copies the model's 120 segment states into `states` (grown to 120 with zeros first); true when any entry
    changed. */
bool copySegmentStates (const CoarsePlacementModel&, std::vector<int>& states);

/** Project-length rules: the end label is white for 1 < len <= 2100; the time setup is forced for len <= 1 or
    len >= 2100; confirm and the coarse-model button are live for 1 < len < 2100. */
bool endLengthAcceptable (double len) noexcept;
bool setupForced (double len) noexcept;
bool lengthWorkable (double len) noexcept;

/** The pitch meter's text value for p metres per revolution: Distance in µm or mil; Lines in grooves per mm
    (1000, which reads "...", for no pitch) or hundreds of lines per inch. */
double pitchTextValue (double metresPerRevolution, int pitchType, bool imperial);

/** The overshoot LED: lit while the reading or its maximum since the editor opened is above -1 dBFS; red
    (index 1) for a current overshoot, amber (3) for a past one, with the reduction that would have avoided it. */
struct Overshoot
{
    struct Led
    {
        float brightness = 0.0f;
        int colourIndex = 1;
        juce::String tooltip;
    };
    /** reading: the larger channel's linear peak (floored at the level floor, 0.001). */
    Led update (double left, double right);
    double held = -60.0;
};

/** The inspect button: "Inspect last 12.3 s" (seconds rounded down to tenths) or "..." for none. */
juce::String inspectButtonText (double seconds);
/** "Preview Buffer\n57 %"; the label hides for exactly 1. */
juce::String previewBufferText (double fill);
/** The stereo slider's ring end: min (1.5, b / max (a, 1e-6)) / 1.5. */
double stereoRingEnd (double a, double b) noexcept;
} // namespace latherefresh
