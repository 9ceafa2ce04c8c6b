/*
 * Turns the editor's state into a flat, ordered list of tip regions. The build function makes one
 * Builder, adds the toolbar pair and passes the Builder to one of two page functions, whose
 * branches on the state flags choose which tables of ids and sides to append. Each rectangle comes
 * from the caller's callback at the moment its id is added, and nothing is kept between calls.
 * allIds runs the same build over all flag combinations with a callback that returns empty
 * rectangles, so its ids come from the same tables.
 */
#include "product_editor/ProductHelpRegions.h"

namespace
{
    // These go unchanged into Region::tipSide as plain ints, so the numbers must stay in step with
    // the numbering documented there.
    enum : int
    {
        below = 0,
        left = 1,
        above = 2,
        right = 3
    };

    struct Item
    {
        const char* id;
        int side;
    };

    // The order of the add calls, and of the items in each, becomes the search order. Moving a row
    // can therefore change which tip wins where areas overlap.
    class Builder
    {
    public:
        // Only a reference to the callback is kept, so it must outlive the Builder. In build it
        // does, because the Builder is a local of that call.
        explicit Builder (const ProductHelpRegions::AreaOf& a) : areaOf (a) {}

        void add (std::initializer_list<Item> items)
        {
            // An item is appended even if its area comes back empty, so the ids in the result
            // depend on the state alone. allIds relies on this.
            for (auto& item : items)
                regions.push_back ({ areaOf (item.id), item.id, item.side });
        }

        std::vector<ProductHelpRegions::Region> regions;

    private:
        const ProductHelpRegions::AreaOf& areaOf;
    };

    // The rows of the current mode go in first and the controls common to both modes follow, so a
    // mode's own region wins where the two overlap.
    void addInspectionPage (Builder& b, const ProductHelpRegions::State& s)
    {
        if (s.microscopeMode)
            b.add ({ { "wireframeButton", left }, { "meshQualityCombo", left }, { "lightAngleSlider", left }, { "lightIllustration", left },
                     { "cutterIllustration", below }, { "waveformGroove", below }, { "microscopeInfoArea", below }, { "microscopeView", left } });
        else
            b.add ({ { "coarseModelRefreshButton", below }, { "excursionButton", left }, { "widthButton", left }, { "velocityButton", left },
                     { "landButton", left }, { "projectNameInput", below }, { "viewReportButton", below }, { "exportReportButton", below },
                     { "waveformCoarse", below }, { "discStatsInfoArea", below }, { "discStatsView", left }, { "discSideButton", below } });

        b.add ({ { "waveformZoomSlider", above }, { "markerCombo", left }, { "viewZoomAButton", above }, { "viewZoomBButton", above },
                 { "viewZoomCButton", above }, { "viewAngleAButton", above }, { "viewAngleBButton", above }, { "viewAngleCButton", above },
                 { "viewZoomSlider", left }, { "jumpToPrevGrooveButton", above }, { "jumpToNextGrooveButton", above },
                 { "jumpToStartButton", above }, { "jumpToEndButton", above }, { "playheadReadCoarseButton", above },
                 { "playheadWriteCoarseButton", above }, { "playheadReadGrooveButton", above }, { "playheadWriteGrooveButton", above },
                 { "camAngleSlider", left }, { "microscopeCloseButton", below } });
    }

    void addLathePage (Builder& b, const ProductHelpRegions::State& s)
    {
        // The two panels exclude each other here: with both flags set, only the model
        // configuration rows are added. The panel's own id closes its table, so a control lying
        // inside the panel is found first and the panel's tip serves the space between the
        // controls.
        if (s.modelConfigShowing)
            b.add ({ { "basePitchSlider", right }, { "initialGrooveWidthSlider", right }, { "landSlider", right }, { "previewOffsetSlider", right },
                     { "dynamicLandControlSlider", right }, { "fixedPitchSlider", right }, { "modelConfigPanel", right } });
        else if (s.latheCalibrationShowing)
            b.add ({ { "minimalGrooveWidthSlider", right }, { "markPitchSlider", right }, { "markLengthSlider", right },
                     { "calibrationdBFSfor0dBSlider", right }, { "calibrationCmSecfor0dBSlider", right }, { "previewOffsetSliders", right },
                     { "previewLookaheadRSlider", right }, { "discDiameterMinSlider", right }, { "discDiameterMaxSlider", right },
                     { "latheCalibrationPanel", right } });

        // A separate test, not part of the chain above, so these rows can join either of the other
        // panels' rows and are then searched after them.
        if (s.defectsShowing)
            b.add ({ { "trackingAngle", right }, { "wear", right }, { "dust", right }, { "dustCrackle", right }, { "dustClick", right },
                     { "noise", right }, { "riaaDecoder", right }, { "defectsPanel", right } });

        if (s.consumptionCaptionVisible)
            b.add ({ { "discConsumptionLabel", below } });
        // The capacity time lies inside the capacity caption's region and would never be found there: its id
        // covers the capacity distance label instead, which has no region of its own.
        if (s.capacityCaptionVisible)
            b.add ({ { "discCapacityLabel", below }, { "discCapacityValueLabel", below } });

        b.add ({ { "previewBufferLabel", below }, { "bypassButton", right }, { "modelProgressBar", below }, { "discDiameterCombo", below },
                 { "discRPMCombo", below }, { "discSideButton", below }, { "addDiscSideButton", right }, { "deleteDiscSideButton", right },
                 { "dawSyncButton", above }, { "manualSyncButton", above }, { "microscopeButton", below }, { "coarseModelButton", below } });

        // discTimeSetupActive counts only under host sync. Without it the flag is ignored and the
        // fixed position rows are added. discPositionDiameterLabel stands in two branches that
        // cannot both run, so one build gives it at most once.
        if (s.hostSync)
        {
            b.add ({ { "playheadProgressBar", below } });
            if (s.discTimeSetupActive)
                b.add ({ { "discTimeConfirm", below }, { "discStart", below }, { "discEnd", below }, { "positionLabel", below } });
            else
                b.add ({ { "editMarkerButton", below }, { "addMarkerButton", below }, { "discPositionLabel", below },
                         { "discPositionDiameterLabel", below }, { "discDurationDiameterLabel", below }, { "discDurationLabel", below },
                         { "discTimeSetup", below } });
        }
        else
            b.add ({ { "fixedPositionSlider", below }, { "discPositionDiameterLabel", below } });

        b.add ({ { "preprocessorActiveButton", above }, { "ellipticalHPFActiveButton", above }, { "ellipticalHPFreqSlider", left },
                 { "ellipticalSlopeCombo", left }, { "ellipticalDynamicButton", left }, { "modelConfigButton", below },
                 { "latheCalibrationButton", below }, { "widthActiveButton", above }, { "widthLimitSlider", left },
                 { "widthAttackSlider", left }, { "widthReleaseSlider", left }, { "excursionHPFActiveButton", above },
                 { "excursionHPFreqSlider", left }, { "excursionSlopeCombo", left }, { "excursionActiveButton", above },
                 { "excursionDynamicButton", left }, { "excursionLimitSlider", left }, { "excursionAttackSlider", left },
                 { "excursionReleaseSlider", left }, { "velocityLPFActiveButton", above }, { "velocityLPFreqSlider", left },
                 { "velocitySlopeCombo", left }, { "velocityActiveButton", above }, { "velocityDynamicButton", left },
                 { "velocityLimitSlider", left }, { "velocityAttackSlider", left }, { "velocityReleaseSlider", left },
                 { "grMeterExcursion", right }, { "grMeterWidth", right }, { "grMeterVelocity", right }, { "latheActiveButton", below },
                 { "inputTrimSlider", above }, { "latheGainSlider", right }, { "latheStereoSlider", right }, { "latheStereoMeter", right } });

        b.add ({ { "latheMeterPitch", right }, { "latheMeterWidth", right }, { "latheMeterVelocity", right }, { "outputOverLED", above },
                 { "latheMeterBoxTemp", above }, { "latheMeterBoxCurrentL", above }, { "latheMeterBoxCurrentR", above },
                 { "latheMeterBoxTHD", above }, { "latheMeterBoxSNR", above }, { "latheOutputMeter", right } });

        // The turntable comes last on this page, so any earlier region overlapping it takes the
        // mouse first.
        b.add ({ { "pickupDeltaButton", right }, { "defectsActiveButton", right }, { "defectsEditButton", right }, { "monitorAButton", right },
                 { "monitorBButton", right }, { "monitorCButton", right }, { "monitorDButton", right }, { "monitorEButton", right },
                 { "resetButton", above }, { "limiterDelta", right }, { "autoGainButton", below }, { "turntable", above } });
    }
}

std::vector<ProductHelpRegions::Region> ProductHelpRegions::build (const State& state, const AreaOf& areaOf)
{
    Builder b (areaOf);
    b.add ({ { "qualityButton", below }, { "metricImperialButton", below } });
    if (state.inspectionShowing)
        addInspectionPage (b, state);
    else
        addLathePage (b, state);
    // The vector is a member of b, not a local itself, so a plain return would copy it. The move
    // is harmless because b ends here.
    return std::move (b.regions);
}

juce::StringArray ProductHelpRegions::allIds()
{
    juce::StringArray ids;
    const AreaOf none = [] (const juce::String&) { return juce::Rectangle<int>(); };
    // One bit for each of the nine flags in State, so 512 combinations. For example, bits = 129
    // (128 + 1) sets hostSync and inspectionShowing alone. A new flag needs its own bit and a
    // larger bound, or ids that appear only for its non-default value will be missed.
    for (int bits = 0; bits < 1 << 9; ++bits)
    {
        // Some flags default to true, so each one is assigned from its bit instead of only being
        // switched on.
        State s;
        s.inspectionShowing = (bits & 1) != 0;
        s.microscopeMode = (bits & 2) != 0;
        s.modelConfigShowing = (bits & 4) != 0;
        s.latheCalibrationShowing = (bits & 8) != 0;
        s.defectsShowing = (bits & 16) != 0;
        s.consumptionCaptionVisible = (bits & 32) != 0;
        s.capacityCaptionVisible = (bits & 64) != 0;
        s.hostSync = (bits & 128) != 0;
        s.discTimeSetupActive = (bits & 256) != 0;
        // Many states share rows, hence the duplicate test. The first pass (bits = 0) is the lathe
        // page without host sync, so the list starts with the toolbar pair and then
        // previewBufferLabel.
        for (auto& r : build (s, none))
            ids.addIfNotAlreadyThere (r.id);
    }
    return ids;
}
