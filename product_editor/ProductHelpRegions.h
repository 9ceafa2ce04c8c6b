#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** The help regions of the product editor's pages, in the order the help overlay searches them (the first
    region holding the mouse wins): the two toolbar-level product buttons, then either the inspection page's
    controls for its mode or the lathe page's, with an open call-out panel's controls before the page's so
    its tips win over the controls it covers. Which regions exist depends on the page, the mode, the open
    call-out, the visible disc captions, host sync and the disc-time setup; where each lies is the editor's
    business, asked through AreaOf. Message thread. */
namespace ProductHelpRegions
{
    struct State
    {
        bool inspectionShowing = false;
        bool microscopeMode = true; ///< the inspection page's mode; false: disc statistics
        bool modelConfigShowing = false;
        bool latheCalibrationShowing = false;
        bool defectsShowing = false;
        bool consumptionCaptionVisible = true;
        bool capacityCaptionVisible = true;
        bool hostSync = true;
        bool discTimeSetupActive = false;
    };

    struct Region
    {
        juce::Rectangle<int> area;
        juce::String id;
        int tipSide; ///< 0 below, 1 left, 2 above, 3 right
    };

    /** The area of a help id in editor coordinates, for the page the state shows. */
    using AreaOf = std::function<juce::Rectangle<int> (const juce::String& id)>;

    std::vector<Region> build (const State& state, const AreaOf& areaOf);

    /** Every id build can give over all states (each once), in first-seen order. */
    juce::StringArray allIds();
}
