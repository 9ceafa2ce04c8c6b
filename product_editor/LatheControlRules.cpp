/*
 * Turns the lathe page's clicks and menu ids into plain values and keeps each disc type's diameter
 * limits in the settings. The menu builders add a choice to an id base, and the result functions
 * subtract the same base and check the parameter's range, so the two sides must change together.
 * The limits travel in a circle: storeDiscDiameters writes them under an element named after the
 * disc type, and applyDiscType reads them back through readStored. Nothing is kept here between
 * calls, as all state lives in the ParamStateManager passed in.
 */
#include "product_editor/LatheControlRules.h"

#include "disc/DiscFormat.h"
#include "framework/NumberText.h"
#include "product/ProductParameters.h"

#include <cmath>

namespace LatheControlRules
{
namespace
{
    using P = ProductParameters;

    // Keeps the begin and moves the end: { 10, 10.2 } becomes { 10, 11 }, and { 0, 3000 } becomes
    // { 0, 2100 }.
    Span heldToSideLength (Span s)
    {
        s.end = s.begin + juce::jlimit (shortestSide, longestSide, s.end - s.begin);
        return s;
    }

    std::vector<MenuItem> choiceItems (const ParamStateManager& state, int parameter, int base)
    {
        std::vector<MenuItem> items;
        const int current = state.getParameterInt (parameter);
        for (int v = state.getParameterMinInt (parameter); v <= state.getParameterMaxInt (parameter); ++v)
            items.push_back ({ base + v, state.getParameterTextForValue (parameter, v), v == current });
        return items;
    }

    // Guards the decoding of menu ids, so that an id beyond a menu's last choice falls through to
    // the next test instead of setting a value out of range.
    bool isChoice (const ParamStateManager& state, int parameter, int v)
    {
        return v >= state.getParameterMinInt (parameter) && v <= state.getParameterMaxInt (parameter);
    }

    /** The calibration menu's id offsets (floor (2 v)) of a parameter's range. */
    bool isCalibrationStep (const ParamStateManager& state, int parameter, int offset)
    {
        // Both ends use the same floor as calibrationItems, so ids and limits are rounded alike,
        // also below zero.
        return offset >= (int) std::floor (2.0 * state.getParameterMin (parameter))
            && offset <= (int) std::floor (2.0 * state.getParameterMax (parameter));
    }

    double readStored (ParamStateManager& state, int type, const char* attribute, int parameter, bool upper)
    {
        // The clamp keeps the table index within 0 to 2 for any type passed in.
        const auto& row = discFormatDiameters[(size_t) juce::jlimit (0, 2, type)];
        const double table = upper ? row.outer : row.inner;
        juce::String text;
        double stored = 0.0;
        // The text is parsed only when the setting was found. A NaN fails both comparisons, so it
        // falls back to the table like any value out of range.
        if (state.getSetting (discDiametersElement (state, type), attribute, text) && NumberText::read (text, stored)
            && stored >= state.getParameterMin (parameter) && stored <= state.getParameterMax (parameter))
            return stored;
        return table;
    }
}

// With a side of 100 to 400, t = 30 gives 30 to 400, while t = 500 lies past the end and keeps the
// 300 s length, giving 500 to 800.
Span sideStartAt (double t, double begin, double end)
{
    // A known begin with the end still at -1 lands here: begin 100 is given the end 1300.
    if (begin > end)
        end = begin + unknownEndLength;
    const double length = end - begin;
    return heldToSideLength ({ t, t < end ? end : t + length });
}

// With a side of 100 to 400, t = 250 gives 100 to 250, while t = 50 would need a begin of -250 and
// gives 0 to 50. The length limit moves the end here too, so a t more than 2100 s after the begin
// ends the side at begin + 2100.
Span sideEndAt (double t, double begin, double end)
{
    if (begin > end)
        end = begin + unknownEndLength;
    const double length = end - begin;
    // A begin not yet known (-1) is no place on the host's time line: the side then starts at 0.
    return heldToSideLength (begin < t ? Span { std::max (0.0, begin), t } : Span { std::max (0.0, t - length), t });
}

MarkerSet marksFollowingBegin (const MarkerSet& marks, double shift, double length)
{
    MarkerSet out;
    // With shift 10 and length 100, marks at 5, 10, 110 and 120 leave 0 and 100. Both borders are
    // kept, the others are dropped.
    for (const double m : marks)
        if (m - shift >= 0.0 && m - shift <= length)
            out.insert (m - shift);
    return out;
}

int monitorChoice (int button) noexcept
{
    // The last two entries are swapped against the button order: button 3 gives 4 and button 4
    // gives 3. Buttons out of range take the nearest one.
    static constexpr int choices[] = { 0, 1, 2, 4, 3 };
    return choices[juce::jlimit (0, 4, button)];
}

std::vector<MenuItem> qualityItems (const ParamStateManager& state) { return choiceItems (state, P::Quality, qualityBase); }

std::vector<MenuItem> circuitBreakerItems (const ParamStateManager& state)
{
    return choiceItems (state, P::CircuitBreaker, circuitBreakerBase);
}

MenuItem safetyFilterItem (const ParamStateManager& state)
{
    return { safetyFilter, state.getParameterName (P::SafetyBandwidth), state.getParameterBool (P::SafetyBandwidth) };
}

// The id 0 of a dismissed menu matches no branch and gives nothing. Quality is tested first, so
// its choices must stay below 9: a choice 9 would have id 10 and take the safety filter's place.
std::optional<MenuAction> qualityMenuResult (int result, const ParamStateManager& state)
{
    if (result >= qualityBase && isChoice (state, P::Quality, result - qualityBase))
        return MenuAction { P::Quality, (double) (result - qualityBase) };
    // The filter item is a toggle, so the action carries the opposite of the present state.
    if (result == safetyFilter)
        return MenuAction { P::SafetyBandwidth, state.getParameterBool (P::SafetyBandwidth) ? 0.0 : 1.0 };
    if (result >= circuitBreakerBase && isChoice (state, P::CircuitBreaker, result - circuitBreakerBase))
        return MenuAction { P::CircuitBreaker, (double) (result - circuitBreakerBase), true };
    return std::nullopt;
}

std::vector<MenuItem> pitchMeterItems (const ParamStateManager& state)
{
    return choiceItems (state, P::LatheMeterPitchType, pitchMeterBase);
}

std::vector<MenuItem> levelMeterTypeItems (const ParamStateManager& state)
{
    // The extra 1 keeps choice 0 off levelMeterBase itself, an id that meterMenuResult rejects.
    // The decoder takes it off again with e - 1.
    return choiceItems (state, P::LatheLevelMeterType, levelMeterBase + 1);
}

std::vector<MenuItem> calibrationItems (const ParamStateManager& state, int parameter, int base)
{
    std::vector<MenuItem> items;
    const double low = state.getParameterMin (parameter), high = state.getParameterMax (parameter);
    // Rounds to the nearest half dB, so a value between two steps still ticks one: 1.3 gives 3,
    // the item for 1.5 dB.
    const int current = (int) std::floor (2.0 * state.getParameterValue (parameter) + 0.5);
    // The small tolerance keeps the last step when rounding puts it a hair above the maximum.
    for (int k = 0; low + 0.5 * k <= high + 1e-9; ++k)
    {
        const double v = low + 0.5 * k;
        // Negative steps give ids below the base: -3.5 dB has offset -7, which is id 200093 for
        // the PPM base.
        const int offset = (int) std::floor (2.0 * v);
        items.push_back ({ base + offset, (v >= 0.0 ? "+" : "") + NumberText::fixed (v, 1) + " dB", offset == current });
    }
    return items;
}

std::optional<MenuAction> meterMenuResult (int id, const ParamStateManager& state)
{
    if (id >= pitchMeterBase && id < levelMeterBase && isChoice (state, P::LatheMeterPitchType, id - pitchMeterBase))
        return MenuAction { P::LatheMeterPitchType, (double) (id - pitchMeterBase) };
    if (id <= levelMeterBase || id > 299999)
        return std::nullopt;

    // The level meter types and both calibrations share one id space, and the first match wins, so
    // their ranges must not overlap. Id 200093 gives e = 93, then 93 - 100 = -7 and, if the PPM
    // range reaches that far, -3.5 dB.
    const int e = id - levelMeterBase;
    if (isChoice (state, P::LatheLevelMeterType, e - 1))
        return MenuAction { P::LatheLevelMeterType, (double) (e - 1) };
    if (isCalibrationStep (state, P::PPMMeterCalibration, e - (ppmCalibrationBase - levelMeterBase)))
        return MenuAction { P::PPMMeterCalibration, (e - (ppmCalibrationBase - levelMeterBase)) * 0.5 };
    if (isCalibrationStep (state, P::VUMeterCalibration, e - (vuCalibrationBase - levelMeterBase)))
        return MenuAction { P::VUMeterCalibration, (e - (vuCalibrationBase - levelMeterBase)) * 0.5 };
    return std::nullopt;
}

juce::String discDiametersElement (const ParamStateManager& state, int type)
{
    // The name is built from the choice's display text, so changing that text leaves limits stored
    // under the old name unread.
    return "discDiameters_" + state.getParameterTextForValue (P::DiscDiameterType, type);
}

double readStoredDiscDiameterMin (ParamStateManager& state, int type)
{
    return readStored (state, type, "discDiameterMin_mm", P::DiscDiameterMinMM, false);
}

double readStoredDiscDiameterMax (ParamStateManager& state, int type)
{
    return readStored (state, type, "discDiameterMax_mm", P::DiscDiameterMaxMM, true);
}

bool storeDiscDiameters (ParamStateManager& state)
{
    const auto element = discDiametersElement (state, state.getParameterInt (P::DiscDiameterType));
    // Both writes run before the results are combined, so a refused lower limit does not keep the
    // upper one from being tried.
    const bool lower = state.setSetting (element, "discDiameterMin_mm", NumberText::fixed (state.getParameterValue (P::DiscDiameterMinMM), 1));
    const bool upper = state.setSetting (element, "discDiameterMax_mm", NumberText::fixed (state.getParameterValue (P::DiscDiameterMaxMM), 1));
    return lower && upper;
}

void applyDiscType (ParamStateManager& state, int type)
{
    // The clamp also protects the table lookup further down, which uses type as an index without a
    // check of its own.
    type = juce::jlimit (state.getParameterMinInt (P::DiscDiameterType), state.getParameterMaxInt (P::DiscDiameterType), type);
    const double lower = readStoredDiscDiameterMin (state, type);
    const double upper = readStoredDiscDiameterMax (state, type);
    {
        // One lock spans all three writes, so a thread that takes the same lock cannot see the new
        // type with the old limits.
        const juce::ScopedLock sl (state.getLock());
        state.setParameterNormalised (P::DiscDiameterType, state.valueToNormalised (P::DiscDiameterType, type));
        state.setParameterNormalised (P::DiscDiameterMinMM, state.valueToNormalised (P::DiscDiameterMinMM, lower));
        state.setParameterNormalised (P::DiscDiameterMaxMM, state.valueToNormalised (P::DiscDiameterMaxMM, upper));
    }
    const auto& row = discFormatDiameters[(size_t) type];
    // The defaults come from the table even when stored limits were just applied, so value and
    // default may differ.
    for (auto [index, value] : { std::pair<int, double> { P::DiscDiameterMinMM, row.inner }, { P::DiscDiameterMaxMM, row.outer } })
    {
        auto& p = state.getParameter (index);
        p.setDefault (value);
        p.setLimitedRange (p.getMinimum(), p.getMaximum(), value, 1);
    }
}

double landForBasePitch (double linesPerMm, double initialWidthUm, double landMinimumUm) noexcept
{
    // Written as a negated comparison so that NaN is caught along with zero and negative pitches,
    // before the division.
    if (! (linesPerMm > 0.0))
        return landMinimumUm;
    // At 10 lines per mm a groove has 100 um; a width of 60 leaves 40 um of land, which a minimum
    // of 50 raises to 50.
    return std::max (landMinimumUm, 1000.0 / linesPerMm - initialWidthUm);
}
}
