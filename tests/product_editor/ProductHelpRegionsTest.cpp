// The product editor's help regions over every page, mode and call-out, and the embedded help texts they name.
#include "product_editor/ProductHelpRegions.h"

#include "editor/HelpSources.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using ProductHelpRegions::State;

    // Builds with empty bounds for each control, so what is listed depends on the state alone. The
    // order is kept, since it decides which tip wins.
    std::vector<juce::String> ids (const State& s)
    {
        std::vector<juce::String> out;
        for (auto& r : ProductHelpRegions::build (s, [] (const juce::String&) { return juce::Rectangle<int>(); }))
            out.push_back (r.id);
        return out;
    }

    // Gives the index of the first match or -1, so the tests can check presence, absence and
    // adjacency through one call.
    int positionOf (const std::vector<juce::String>& list, const char* id)
    {
        const auto it = std::find (list.begin(), list.end(), juce::String (id));
        return it == list.end() ? -1 : (int) (it - list.begin());
    }

    // Takes the property names of the "help" object in the embedded JSON. If the text does not
    // parse or lacks that object, the set is empty and the count in the first test fails.
    std::set<juce::String> embeddedHelpIds()
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource ("help_json", size);
        const auto json = juce::JSON::parse (juce::String::fromUTF8 (data, size));
        std::set<juce::String> out;
        if (auto* help = json.getProperty ("help", {}).getDynamicObject())
            for (auto& p : help->getProperties())
                out.insert (p.name.toString());
        return out;
    }
}

TEST (ProductHelpRegions, TheRegionsOfEveryStateAreExactlyTheHelpTextsPlusTheDefectsPanel)
{
    // Compared as sets: order and repeated ids don't matter here, only that no region lacks a text
    // and no text lacks a region.
    const auto regionIds = ProductHelpRegions::allIds();
    std::set<juce::String> registered (regionIds.begin(), regionIds.end());
    auto texts = embeddedHelpIds();
    // A fixed count, so adding or removing a help text means changing this number as well.
    EXPECT_EQ (texts.size(), 149u);
    EXPECT_EQ (texts.count ("defectsPanel"), 0u) << "over the defects panel the controls' tips are the only ones";
    texts.insert ("defectsPanel");
    EXPECT_EQ (registered, texts);

    HelpSources sources;
    sources.loadEmbedded();
    // Walks a fresh set, because texts now also contains defectsPanel, which has no help text to
    // look up.
    for (auto& id : embeddedHelpIds())
    {
        SCOPED_TRACE (id.toStdString());
        const auto entry = sources.lookup (id);
        EXPECT_TRUE (entry.title.isNotEmpty());
        EXPECT_TRUE (entry.description.isNotEmpty());
        EXPECT_FALSE (entry.title.startsWith ("Error") || entry.description.startsWith ("Error"));
        // Holds in both directions: these two panels must carry the blind title, and no other
        // entry may.
        EXPECT_EQ (entry.title == "*BLIND*", id == "modelConfigPanel" || id == "latheCalibrationPanel");
    }
    const auto reset = sources.lookup ("resetButton").description;
    EXPECT_TRUE (reset.contains ("measured levels") && reset.contains ("cannot be undone")) << reset;
}

TEST (ProductHelpRegions, AnOpenCallOutsRegionsComeBeforeThePageSoItsTipsWin)
{
    State s;
    s.modelConfigShowing = true;
    s.latheCalibrationShowing = true; // only one call-out's regions, the cut configuration's
    s.defectsShowing = true;
    const auto list = ids (s);
    // Eight cut configuration controls and their panel come first, then seven defect controls and
    // theirs: 9 + 8 = 17. A panel has to follow its own controls, as it would otherwise hide their
    // tips when the first match wins.
    const std::vector<juce::String> head (list.begin(), list.begin() + 17);
    EXPECT_EQ (head, (std::vector<juce::String> { "qualityButton", "metricImperialButton", "basePitchSlider", "initialGrooveWidthSlider",
                                                  "landSlider", "previewOffsetSlider", "dynamicLandControlSlider", "fixedPitchSlider",
                                                  "modelConfigPanel", "trackingAngle", "wear", "dust", "dustCrackle", "dustClick", "noise",
                                                  "riaaDecoder", "defectsPanel" }));
    EXPECT_EQ (positionOf (list, "latheCalibrationPanel"), -1);

    // First match wins: a knob of the call-out over a page control shows the knob's tip.
    const juce::Rectangle<int> knob (500, 300, 60, 60), panel (480, 200, 300, 400), pageControl (490, 290, 100, 100);
    // Three overlapping areas; other ids get an empty rectangle, which contains no point and so
    // never matches.
    const auto regions = ProductHelpRegions::build (s, [&] (const juce::String& id) {
        if (id == "landSlider")
            return knob;
        if (id == "modelConfigPanel")
            return panel;
        if (id == "excursionLimitSlider")
            return pageControl;
        return juce::Rectangle<int>();
    });
    // Returns the first region in list order that contains the point, or an empty id when none
    // does.
    const auto at = [&] (juce::Point<int> p) {
        for (auto& r : regions)
            if (r.area.contains (p))
                return r.id;
        return juce::String();
    };
    // All three areas contain (520, 320), and the knob wins by coming first. (495, 380) lies left
    // of the knob and falls to the panel; (485, 195) is above the panel's top edge at 200 and left
    // of the page control.
    EXPECT_EQ (at ({ 520, 320 }), "landSlider");
    EXPECT_EQ (at ({ 495, 380 }), "modelConfigPanel") << "the panel's blind region hides the control under it";
    EXPECT_EQ (at ({ 485, 195 }), "");
}

TEST (ProductHelpRegions, RegionsFollowTheDiscTimeModeHostSyncCaptionsAndThePageMode)
{
    State follow, setup, manual, noCaptions, microscope, statistics;
    setup.discTimeSetupActive = true;
    manual.hostSync = false;
    noCaptions.consumptionCaptionVisible = noCaptions.capacityCaptionVisible = false;
    microscope.inspectionShowing = statistics.inspectionShowing = true;
    // The microscope state leaves this flag at its default, which must be true for the checks on
    // mic to hold.
    statistics.microscopeMode = false;

    const auto f = ids (follow), su = ids (setup), m = ids (manual), nc = ids (noCaptions), mic = ids (microscope), st = ids (statistics);
    // Follow and setup exclude each other: these ids belong to follow mode and the next list to
    // setup, each checked for presence in one and absence in the other.
    for (auto* id : { "editMarkerButton", "addMarkerButton", "discPositionLabel", "discDurationLabel", "discTimeSetup" })
    {
        EXPECT_GE (positionOf (f, id), 0) << id;
        EXPECT_EQ (positionOf (su, id), -1) << id;
    }
    for (auto* id : { "discTimeConfirm", "discStart", "discEnd", "positionLabel" })
    {
        EXPECT_GE (positionOf (su, id), 0) << id;
        EXPECT_EQ (positionOf (f, id), -1) << id;
    }
    EXPECT_EQ (positionOf (m, "playheadProgressBar"), -1);
    EXPECT_GE (positionOf (m, "fixedPositionSlider"), 0);
    EXPECT_GE (positionOf (m, "discPositionDiameterLabel"), 0);
    EXPECT_EQ (positionOf (nc, "discCapacityLabel"), -1);
    EXPECT_EQ (positionOf (nc, "discCapacityValueLabel"), -1);
    EXPECT_EQ (positionOf (f, "discCapacityValueLabel"), positionOf (f, "discCapacityLabel") + 1);

    EXPECT_GE (positionOf (mic, "microscopeView"), 0);
    EXPECT_EQ (positionOf (mic, "discStatsView"), -1);
    EXPECT_GE (positionOf (st, "discStatsView"), 0);
    EXPECT_EQ (positionOf (st, "bypassButton"), -1) << "the lathe page's regions are gone while the page covers it";
    EXPECT_EQ (mic.back(), "microscopeCloseButton");
    EXPECT_EQ (f.back(), "turntable");

    // Tip sides: the bypass tip to the right, filter knobs to the left, section switches above.
    for (auto& r : ProductHelpRegions::build (follow, [] (const juce::String&) { return juce::Rectangle<int>(); }))
    {
        if (r.id == "bypassButton")
        {
            EXPECT_EQ (r.tipSide, 3);
        }
        if (r.id == "ellipticalHPFreqSlider" || r.id == "excursionHPFreqSlider" || r.id == "velocityLPFreqSlider")
        {
            EXPECT_EQ (r.tipSide, 1) << r.id;
        }
        if (r.id == "widthActiveButton" || r.id == "excursionActiveButton" || r.id == "preprocessorActiveButton")
        {
            EXPECT_EQ (r.tipSide, 2) << r.id;
        }
    }
}
