#pragma once

#include "disc/MarkerSet.h"
#include "framework/ParamStateManager.h"

#include <optional>
#include <vector>

/** What the lathe page's controls and popup menus do, as rules apart from the editor's components: the
    side span set at the host's playhead and the track marks that follow it, the monitor choices, the items
    and results of the Quality, pitch-meter and level-meter menus, the stored diameter limits of each disc
    type and the land that a base pitch gives. Message thread. */
namespace LatheControlRules
{
    //==============================================================================
    // Side start and end ("< Set", "Set >").
    struct Span
    {
        double begin = 0.0, end = 0.0;
    };

    inline constexpr double shortestSide = 1.0;    ///< seconds
    inline constexpr double longestSide = 2100.0;  ///< seconds
    inline constexpr double unknownEndLength = 1200.0;

    /** The span after "< Set" at host time t with the current begin and end (both -1 while unknown): the
        end stays when t lies before it, else the length is kept; the length is then held to 1 .. 2100 s by
        moving the end. */
    Span sideStartAt (double t, double begin, double end);
    /** The same for "Set >": the begin stays when it lies before t (an unknown begin reads as 0), else it
        moves to keep the length, never below 0. */
    Span sideEndAt (double t, double begin, double end);
    /** The marks after the begin moved by shift: every mark m with 0 <= m - shift <= length, as m - shift,
        so that each keeps its place in the song. */
    MarkerSet marksFollowingBegin (const MarkerSet& marks, double shift, double length);

    //==============================================================================
    /** "PickupType" choice of monitor button 0..4 (A to E): the lathe's input and feedback, then the
        pickups Hifi, Midfi, Club. */
    int monitorChoice (int button) noexcept;

    //==============================================================================
    // Popup menus.
    struct MenuItem
    {
        int id;
        juce::String text;
        bool ticked;
    };

    /** A parameter to set from a menu result: plain value, and whether the breaker is reset afterwards. */
    struct MenuAction
    {
        int parameter;
        double value;
        bool resetBreaker = false;
    };

    enum MenuIds : int
    {
        qualityBase = 1,          ///< + Quality choice
        safetyFilter = 10,
        circuitBreakerBase = 20,  ///< + breaker choice
        pitchMeterBase = 100001,  ///< + LatheMeterPitchType choice
        levelMeterBase = 200000,  ///< + 1 + LatheLevelMeterType choice
        ppmCalibrationBase = 200100,
        vuCalibrationBase = 200200
    };

    /** The Quality menu: Quality choices, then (as a submenu) the circuit-breaker choices, then the safety
        filter. */
    std::vector<MenuItem> qualityItems (const ParamStateManager&);
    std::vector<MenuItem> circuitBreakerItems (const ParamStateManager&);
    MenuItem safetyFilterItem (const ParamStateManager&);
    std::optional<MenuAction> qualityMenuResult (int result, const ParamStateManager&);

    std::vector<MenuItem> pitchMeterItems (const ParamStateManager&);
    std::vector<MenuItem> levelMeterTypeItems (const ParamStateManager&);
    /** One item per 0.5 dB of a calibration parameter (51 PPM or 52 VU): id base + floor (2 v), text
        "%+.1f dB", ticked at the current value. */
    std::vector<MenuItem> calibrationItems (const ParamStateManager&, int parameter, int base);
    /** The pitch-meter and level-meter results; ids outside the items' ranges give nothing. */
    std::optional<MenuAction> meterMenuResult (int id, const ParamStateManager&);

    //==============================================================================
    // Disc types and their stored diameter limits ("discDiameters_7" ... in the product settings).
    juce::String discDiametersElement (const ParamStateManager&, int type);
    /** The stored lower (upper) limit of a disc type in mm, when it is a finite number inside the range of
        DiscDiameterMinMM (DiscDiameterMaxMM); else the disc-format table's value of the type. */
    double readStoredDiscDiameterMin (ParamStateManager&, int type);
    double readStoredDiscDiameterMax (ParamStateManager&, int type);
    /** Writes the current limits for the current disc type, each "%.1f"; false when the file refused. */
    bool storeDiscDiameters (ParamStateManager&);
    /** Chooses a disc type: DiscDiameterType and both limits (the type's stored ones) set under the state
        lock, and both limits' defaults moved to the table's values of the type. */
    void applyDiscType (ParamStateManager&, int type);

    //==============================================================================
    /** LandUM (um) for a base pitch in lines per mm: 1000 / pitch - the initial groove width, not below the
        land's minimum. */
    double landForBasePitch (double linesPerMm, double initialWidthUm, double landMinimumUm) noexcept;
}
