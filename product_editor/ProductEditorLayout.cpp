/*
 * Computes the geometry of the product editor as data: rectangles filed under component names,
 * each with the frame its coordinates belong to, plus slider text boxes and meter insets.
 * inputsFor() turns a requested scale into consistent inputs, and compute() empties the maps and
 * fills them again. Later placements read earlier ones back by name, so the order of the put()
 * calls is part of the layout. Design measures are converted to integers one by one and then
 * added, so folding two of them into one conversion can move an edge by a pixel.
 */
#include "product_editor/ProductEditorLayout.h"

#include "product_editor/ScaledPixels.h"

namespace
{
using Rect = juce::Rectangle<int>;

// Component names of one preprocessor strip. compute() uses them as map keys, so they have to
// match the names by which the placements are looked up. The prefix builds the attack and release
// names, as in "excursion" + "AttackSlider".
struct Strip
{
    const char* filter;
    const char* knob;
    const char* dynamic;
    const char* slope;
    const char* limiter;
    const char* grMeter;
    const char* threshold;
    const char* prefix;
};

const Strip strips[] = {
    { "excursionHPFActiveButton", "excursionHPFreqSlider", "excursionDynamicButton", "excursionSlopeCombo",
      "excursionActiveButton", "grMeterExcursion", "excursionLimitSlider", "excursion" },
    { "ellipticalHPFActiveButton", "ellipticalHPFreqSlider", "ellipticalDynamicButton", "ellipticalSlopeCombo",
      "widthActiveButton", "grMeterWidth", "widthLimitSlider", "width" },
    { "velocityLPFActiveButton", "velocityLPFreqSlider", "velocityDynamicButton", "velocitySlopeCombo",
      "velocityActiveButton", "grMeterVelocity", "velocityLimitSlider", "velocity" },
};
} // namespace

float ProductEditorLayout::snapScale (float requested) noexcept
{
    if (requested == 1.25f)
        return 1.25f;
    if (requested == 1.5f)
        return 1.5f;
    return 1.0f;
}

// Expects a value from snapScale(): an unsnapped 1.4 would get the 28 px of scale 1.0. The three
// heights are 28 times the scale.
int ProductEditorLayout::toolbarHeightFor (float snappedScale) noexcept
{
    return snappedScale == 1.25f ? 35 : (snappedScale == 1.5f ? 42 : 28);
}

// Toolbar plus the page below it, for a snapped scale: 1096 x 692 at 1.0, 1370 x 865 at 1.25 and
// 1644 x 1038 at 1.5.
juce::Point<int> ProductEditorLayout::windowSizeFor (float s) noexcept
{
    return { scaledPx (1096.0f, s), toolbarHeightFor (s) + scaledPx (664.0f, s) };
}

juce::String ProductEditorLayout::scaleSettingText (float snappedScale)
{
    return juce::String (snappedScale, 2);
}

ProductEditorLayout::Inputs ProductEditorLayout::inputsFor (float scale, int sideCount, bool setupActive) noexcept
{
    Inputs in;
    // Snapped first, because the toolbar height and window size below are derived from in.scale
    // and have to agree with the placements made at that scale.
    in.scale = snapScale (scale);
    in.toolbarHeight = toolbarHeightFor (in.scale);
    const auto size = windowSizeFor (in.scale);
    in.width = size.x;
    in.height = size.y;
    in.sideCount = sideCount;
    in.discTimeSetupActive = setupActive;
    return in;
}

// These names have to match the rows that compute() places in the modelConfigPanel frame. That
// code lists them by hand because the gaps between rows differ, so a new row needs an entry in
// both places.
const juce::StringArray& ProductEditorLayout::cutConfigurationRows()
{
    static const juce::StringArray rows { "fixedPitchSlider", "basePitchSlider", "landSlider", "initialGrooveWidthSlider",
                                          "previewOffsetSlider", "dynamicLandControlSlider" };
    return rows;
}

// compute() walks this list, so its order is the order on the panel. The panel's height is worked
// out separately: at scale 1.0 the nine rows end at 325 of 346 px, and a tenth would end at 356,
// outside the panel.
const juce::StringArray& ProductEditorLayout::calibrationRows()
{
    static const juce::StringArray rows { "calibrationdBFSfor0dBSlider", "calibrationCmSecfor0dBSlider", "minimalGrooveWidthSlider",
                                          "markPitchSlider", "markLengthSlider", "previewLookaheadRSlider", "previewOffsetSliders",
                                          "discDiameterMinSlider", "discDiameterMaxSlider" };
    return rows;
}

const juce::StringArray& ProductEditorLayout::defectsRows()
{
    static const juce::StringArray rows { "trackingAngle", "wear", "dust", "dustCrackle", "dustClick", "noise", "riaaDecoder" };
    return rows;
}

void ProductEditorLayout::put (Frame frame, const juce::String& name, int x, int y, int w, int h)
{
    placements[name] = { frame, { x, y, w, h } };
}

// Null means that the name has no placement. The pointer leads into the placements map, so it must
// not be kept across compute(), which clears the map.
const ProductEditorLayout::Placement* ProductEditorLayout::find (const juce::String& name) const
{
    const auto it = placements.find (name);
    return it == placements.end() ? nullptr : &it->second;
}

// A missing name gives an empty rectangle at 0, 0 and no error, so a misspelt name, or a read
// before its put(), silently shifts whatever is derived from it.
juce::Rectangle<int> ProductEditorLayout::operator[] (const juce::String& name) const
{
    const auto* p = find (name);
    return p != nullptr ? p->bounds : juce::Rectangle<int>();
}

// Lays the side buttons in a row and stacks the add and delete buttons just after the last one
// shown. At scale 1.0 with one button shown, it covers x 270 to 298 and the pair starts at 297:
// the step is 1 px less than the width, so neighbours overlap by that pixel.
void ProductEditorLayout::computeSideButtons (const Inputs& in)
{
    const float s = in.scale;
    const auto R = [s] (float v) { return scaledPx (v, s); };
    const int shown = sideButtonsShown (in.sideCount);

    // A button beyond the shown count is erased, not merely skipped, so that running this step
    // again with fewer sides leaves no stale placement.
    for (int i = 0; i < 2; ++i)
    {
        const auto name = "discSideButton" + juce::String (i);
        if (i < shown)
            put (Frame::lathePage, name, R (270) + i * R (27), R (14), R (28), R (48));
        else
            placements.erase (name);
    }
    const int x = R (270) + shown * R (27);
    put (Frame::lathePage, "addDiscSideButton", x, R (14), R (28), R (48) / 2 + R (2));
    put (Frame::lathePage, "deleteDiscSideButton", x, R (14) + R (42) / 2, R (28), R (48) / 2 + R (2));
}

// Places the bar first, at 18, 124 with 510 x 14 px at scale 1.0, then hangs most labels and
// buttons off the bar or off the two time labels.
void ProductEditorLayout::computeTimeRow (const Inputs& in)
{
    const float s = in.scale;
    const auto R = [s] (float v) { return scaledPx (v, s); };
    const auto P = Frame::lathePage;
    const int L = R (18);
    const int Y0 = R (79) + R (29) + R (16);

    put (P, "playheadProgressBar", L, Y0, R (510), R (14));
    const Rect bar = (*this)["playheadProgressBar"];
    // At scale 1.0 this covers y 48 to 126, so the pointer's tip reaches 2 px into the bar. The 10
    // px shift to the left is the offset that the tooltip adds back when it positions its box.
    put (P, "playheadTooltip", L - R (10), Y0 + R (-76), R (530), R (78));
    // The slider reaches 4 px past both ends of the bar and 3 px above and below it: 14, 121 with
    // 518 x 20 px at scale 1.0.
    put (P, "fixedPositionSlider", bar.getX() - R (4), bar.getY() - R (3), juce::jmax (0, bar.getWidth() + 2 * R (4)),
         juce::jmax (0, bar.getHeight() + 2 * R (3)));
    put (P, "fixedPositionLabel", L - R (4), Y0 + R (16), R (100), R (29));
    put (P, "discPositionTimeLabel", L - R (4), Y0 + R (16), R (100), R (29));
    put (P, "discPositionDiameterLabel", L, Y0 + R (36), R (120), R (29));
    // The left edge depends on the setup state: at scale 1.0 it is 432 while setup is active and
    // 382 otherwise. The controls placed from this label below move along with it.
    put (P, "discDurationLabel", bar.getRight() + R (4) - (in.discTimeSetupActive ? R (100) : R (150)), Y0 + R (16), R (100), R (29));
    put (P, "discDurationDiameterLabel", bar.getRight() - R (120), Y0 + R (36), R (120), R (29));
    const Rect duration = (*this)["discDurationLabel"];
    put (P, "discTimeSetup", duration.getRight(), duration.getY() + R (4), R (50), R (26));

    const Rect start = (*this)["discPositionTimeLabel"];
    // The start time shares the position time's rectangle, as the end time shares the duration's
    // below, so moving one label moves its partner.
    placements["discStartTimeLabel"] = { P, start };
    put (P, "discStartCaptionLabel", start.getX() + R (4), start.getY() + R (20), start.getWidth(), start.getHeight());
    put (P, "discStart", start.getRight() - R (4), start.getY() + R (4), R (50), R (26));
    const Rect end = duration;
    placements["discEndTimeLabel"] = { P, end };
    put (P, "discEndCaptionLabel", end.getX() + R (-4), end.getY() + R (20), end.getWidth(), end.getHeight());
    put (P, "discEnd", end.getX() - R (38), end.getY() + R (4), R (50), R (26));
    put (P, "discTimeConfirm", end.getX() - R (38), end.getY() + R (26), R (50), R (26));
    put (P, "positionLabel", R (210), end.getY(), R (100), R (29));
    const Rect position = (*this)["positionLabel"];
    put (P, "positionCaptionLabel", position.getX() + R (0), position.getY() + R (20), position.getWidth(), position.getHeight());
    put (P, "editMarkerButton", R (170), start.getY() + R (4), R (130), R (26));
    put (P, "addMarkerButton", R (128) + R (170), start.getY() + R (4), R (28), R (26));
    const Rect edit = (*this)["editMarkerButton"];
    put (P, "markerPanelAnchor", edit.getX() - R (2), edit.getBottom() - R (4), 0, 0);
    // juce's union skips empty rectangles, as a button of no size should contribute nothing
    const Rect notice = edit.getUnion ((*this)["addMarkerButton"]).translated (R (0), R (20));
    placements["markerNoticeLabel"] = { P, notice };
}

void ProductEditorLayout::compute (const Inputs& in)
{
    // Starting from empty maps keeps entries of a former scale or side count from surviving.
    placements.clear();
    textBoxes.clear();
    insets.clear();

    const float s = in.scale;
    const auto R = [s] (float v) { return scaledPx (v, s); };
    const auto E = Frame::editor;
    const auto P = Frame::lathePage;
    const auto MB = Frame::meterBlock;
    const int W = in.width, T = in.toolbarHeight, H = in.height;

    for (auto* page : { "editorBackground", "lathePage", "inspectionPage" })
        put (E, page, 0, T, W, juce::jmax (0, H - T));
    // Placed early because the lathe buttons, the meter block and the monitor column are derived
    // from its edges. At scale 1.0 it spans x 617 to 995.
    put (P, "mainMeterBackground", R (617), R (256), R (378), R (436));
    const Rect M = (*this)["mainMeterBackground"];

    put (E, "qualityButton", R (845), R (3), R (80), R (21));
    put (E, "metricImperialButton", (*this)["qualityButton"].getRight() + R (1), R (3), R (80), R (21));
    put (E, "autoGainButton", (*this)["qualityButton"].getX() - R (110), R (3), R (100), R (21));
    put (E, "resetButton", (*this)["autoGainButton"].getX() - R (49), R (3), R (48), R (21));

    computeSideButtons (in);

    put (P, "playheadCaptionLabel", R (18), R (79), R (140), R (29));
    put (P, "dawSyncButton", R (18) + R (104) - R (10), R (79) + R (0), R (50), R (34));
    put (P, "manualSyncButton", R (49) + R (18) + R (104) - R (10), R (79) + R (0), R (60), R (34));

    computeTimeRow (in);

    // disc type, disc information, navigation
    const Rect bar = (*this)["playheadProgressBar"];
    put (P, "discTypeCaptionLabel", R (296) + R (28), R (79), R (104), R (29));
    put (P, "discDiameterCombo", bar.getRight() - R (116), R (79) + R (0), R (46), R (29));
    put (P, "discRPMCombo", bar.getRight() - R (68), R (79) + R (0), R (64), R (29));
    put (P, "remainTimeCaptionLabel", R (558), R (14) - R (6), R (110), R (29));
    put (P, "discCapacityLabel", R (558), R (29) + R (14) - R (15), R (110), R (29));
    put (P, "discSpanLabel", R (558), R (29) + R (14) + R (4), R (110), R (29));
    put (P, "usageCaptionLabel", R (660), R (14) - R (6), R (90), R (29));
    put (P, "discConsumptionLabel", R (660), R (29) + R (14) - R (15), R (90), R (29));
    put (P, "turntable", R (586), R (90), R (449), R (101));
    put (P, "microscopeButton", W - R (293), R (14), R (152), R (48));
    put (P, "coarseModelButton", (*this)["microscopeButton"].getRight(), R (14), R (128), R (48));
    const Rect coarse = (*this)["coarseModelButton"];
    put (P, "modelProgressBar", coarse.getX() + R (4), coarse.getBottom(), coarse.getWidth() - R (8), R (2));
    put (P, "previewBufferLabel", R (503), R (616), R (100), R (40));

    // preprocessor strips
    put (P, "preprocessorActiveButton", R (15), R (218), 2 * R (11) + R (4) + 3 * R (144), R (34));
    // Tops of the stages of a strip, each built on the one before: filter knob, limiter button,
    // reduction meter with threshold, attack and release. At scale 1.0 they are 299, 436, 479 and
    // 599.
    const int Y1 = R (262) + R (10) + R (27);
    const int Y2 = Y1 + R (92) + R (25) + R (20);
    const int Y3 = Y2 + R (16) + R (27);
    const int Y4 = Y3 + R (22) + R (6) + R (92);
    int X = R (15);
    for (const auto& strip : strips)
    {
        const juce::String prefix (strip.prefix);
        put (P, strip.filter, X, R (262), R (144) + R (4), R (34));
        put (P, strip.knob, X + R (0) + R (8), Y1 + R (2), R (92), R (92));
        const Rect knob = (*this)[strip.knob];
        put (P, strip.dynamic, knob.getRight() + R (8), Y1 + R (4), R (74) - R (35), R (34));
        put (P, strip.slope, knob.getX() + R (8), Y1 + R (92), R (92) - R (16), R (25));
        put (P, strip.limiter, X, Y2, R (144) + R (4), R (34));
        put (P, strip.grMeter, X, Y3 - R (10), R (47), R (123));
        const Rect gr = (*this)[strip.grMeter];
        const juce::String grName (strip.grMeter);
        put (P, grName + "Meter", gr.getX() + R (26), gr.getY() + R (10), R (16), R (104));
        put (P, grName + "Scale", gr.getX() + R (-4), gr.getY() + R (10), R (26), R (104));
        put (P, strip.threshold, X + R (52), Y3 + R (8), R (92), R (92));
        put (P, prefix + "AttackLabel", X + R (10), Y4 - R (1), R (82), R (25));
        put (P, prefix + "AttackSlider", X + R (71), Y4, R (70), R (25));
        put (P, prefix + "ReleaseLabel", X + R (10), Y4 + R (2) + R (27) - R (1), R (76), R (25));
        put (P, prefix + "ReleaseSlider", X + R (71), Y4 + R (2) + R (27), R (70), R (25));
        // Meter and scale have the same top, height and insets, which keeps the two level with
        // each other; change them together.
        insets[grName + "Meter"] = juce::BorderSize<int> (R (5), 0, R (5), 0);
        insets[grName + "Scale"] = juce::BorderSize<int> (R (5), 0, R (5), 0);
        X += R (11) + R (144);
    }

    // lathe section
    const int Y5 = R (218) + R (25) + R (12) + R (29);
    // The three buttons form one closed strip by overlapping 1 px at each joint: 629 to 661, 660
    // to 959 and 958 to 990 at scale 1.0.
    put (P, "modelConfigButton", M.getX() + R (12), R (218), R (32), R (34));
    put (P, "latheActiveButton", (*this)["modelConfigButton"].getRight() - R (1), R (218), R (362) - R (63), R (34));
    put (P, "latheCalibrationButton", (*this)["latheActiveButton"].getRight() - R (1), R (218), R (32), R (34));
    put (P, "inputCaptionLabel", R (496) + R (5), Y5 - R (63), R (40), R (25));
    put (P, "inputTrimSlider", R (496) + R (29), Y5 - R (62), R (54), R (25));
    put (P, "outputOverLED", R (496) + R (81), Y5 - R (62), R (26), R (26));
    put (P, "discCutCaptionLabel", R (496), Y5 + R (24) - R (27) - R (4), R (110), R (27));
    put (P, "latheGainSlider", R (496), Y5 + R (24) + R (0), R (110), R (110));
    const Rect gain = (*this)["latheGainSlider"];
    put (P, "latheStereoSlider", gain.getX() + R (9), gain.getBottom() + R (16), R (92), R (92));
    put (P, "latheStereoMeter", gain.getX() - R (2), (*this)["latheStereoSlider"].getBottom() + R (8), R (6) + gain.getWidth(), R (50));

    // meter block, in the block's own coordinates
    const int MW = M.getWidth();
    const int outH = R (0) + 2 * R (10) + 3 * R (92) - R (4);
    put (MB, "outputLevelScale", MW - R (0) - R (100), R (0), R (36), outH);
    put (MB, "outputLevelMeter", MW + R (40) - R (0) - R (100), R (0), R (52), outH);
    insets["outputLevelScale"] = juce::BorderSize<int> (R (10), 0, R (10), 0);
    insets["outputLevelMeter"] = juce::BorderSize<int> (R (10), 0, R (8), 0);
    const int meterW = MW - (R (4) + R (68) + R (2) + R (18));
    put (MB, "latheMeterPitch", R (2), R (0), meterW, R (92));
    put (MB, "latheMeterWidth", R (2), R (0) + R (10) + (*this)["latheMeterPitch"].getHeight(), meterW, R (92));
    const Rect widthMeter = (*this)["latheMeterWidth"];
    put (MB, "latheMeterVelocity", R (2), widthMeter.getY() + R (10) + widthMeter.getHeight(), meterW, R (92));
    // At scale 1.0 this is (378 - 16 - 16) / 4 = 86, the integer division dropping the rest. The
    // columns then start at 14, 104, 194 and 284, and the last ends at 370, level with the output
    // meter's right edge.
    const int BW = (MW - 4 * R (4) - R (16)) / 4;
    const int B0 = widthMeter.getY() + R (10) + widthMeter.getHeight() + (*this)["latheMeterVelocity"].getHeight() + R (8);
    // Two half boxes and the gap add up to the tall temperature box: 45 + 4 + 45 = 94 px at scale
    // 1.0, so both end at y = 398.
    const int HH = (R (94) - R (4)) / 2;
    const int column2 = R (14) + R (4) + BW;
    const int column3 = column2 + R (4) + BW;
    const int column4 = column3 + R (4) + BW;
    const int lowerRow = B0 + R (4) + HH;
    put (MB, "latheMeterBoxTemp", R (14), B0, BW, R (94));
    put (MB, "latheMeterBoxCurrentL", column2, B0, BW, HH);
    put (MB, "latheMeterBoxCurrentR", column2, lowerRow, BW, HH);
    put (MB, "latheMeterBoxTHD", column3, B0, BW, HH);
    put (MB, "latheMeterBoxSNR", column3, lowerRow, BW, HH);
    put (MB, "ppmCutMeter", column4, B0, BW, HH);
    put (MB, "vuCutMeter", column4, lowerRow, BW, HH);

    // monitor column
    const int J = M.getRight() + R (12) + R (12);
    const int RP = R (2) + R (27);
    const int K0 = R (236) + R (27) - R (5);
    // The nine steps belong to the ten entries of the column array below. At scale 1.0 the last of
    // them covers y 519 to 553 and this row starts at 554, so a further entry needs a larger count
    // here.
    const int K1 = K0 + 9 * RP + R (27) + R (8);
    put (P, "monitorCaptionLabel", J - R (10), R (219), R (80), R (27));
    const char* column[] = { "bypassButton", "limitersCaptionLabel", "limiterDelta", "latheMonitorCaptionLabel", "monitorAButton",
                             "monitorBButton", "pickupMonitorCaptionLabel", "monitorCButton", "monitorDButton", "monitorEButton" };
    for (int k = 0; k < (int) std::size (column); ++k)
        put (P, column[k], J, K0 + k * RP, R (60), R (34));
    put (P, "pickupDeltaButton", J, K1, R (60), R (34));
    put (P, "defectsActiveButton", J, K1 + R (27) + R (8), R (60), R (34));
    put (P, "defectsEditButton", J, K1 + R (27) + R (8) + RP, R (60), R (34));

    // call-out panels
    const int AX = R (514), AY = R (218) + R (34);
    const int PW = R (100) + R (10) + 3 * R (10) + R (200);
    const int HL = 4 * R (27) + R (10) + 4 * R (4);
    put (P, "modelConfigPanel", AX - PW - R (30), AY - R (40), PW, 2 * HL + R (16));
    put (P, "latheCalibrationPanel", AX - PW - R (30), AY - R (40), PW, 10 * R (27) + R (16) + 2 * R (10) + 10 * R (4));
    // Placed by its right edge, x = 991 at scale 1.0, and hung directly under the lathe button.
    put (P, "defectsPanel", AX + R (477) - PW, (*this)["latheActiveButton"].getBottom(), PW, 2 * HL + 5 * R (10));

    // call-out rows
    const int CX = R (10), CW = R (200), SX = CW + 2 * CX, SW = R (100), RH = R (27), Q = R (50), S = R (27) + R (4), G = R (10);
    const int TX = R (3) + CX, TW = CW - R (3);
    // Files one row under the name plus ".toggle" or ".caption", and the name plus the control's
    // suffix. Toggle and caption are alternatives, so indentedCaption has no effect on a toggle
    // row.
    const auto rowOf = [&] (Frame f, const juce::String& name, int y, bool toggle, bool indentedCaption, const char* control = "slider")
    {
        if (toggle)
            put (f, name + ".toggle", TX, y, TW, RH);
        else
            put (f, name + ".caption", indentedCaption ? TX : CX, y, indentedCaption ? TW : CW, RH);
        put (f, name + "." + control, SX, y, SW, RH);
    };
    const auto C = Frame::modelConfigPanel;
    rowOf (C, "fixedPitchSlider", Q, true, false);
    rowOf (C, "basePitchSlider", Q + S + G, false, false);
    rowOf (C, "landSlider", Q + 2 * S + G, false, false);
    rowOf (C, "initialGrooveWidthSlider", Q + 3 * S + G, false, false);
    rowOf (C, "previewOffsetSlider", Q + 4 * S + 2 * G, false, false);
    rowOf (C, "dynamicLandControlSlider", Q + 5 * S + 3 * G, false, false);
    const auto K = Frame::latheCalibrationPanel;
    for (int k = 0; k < calibrationRows().size(); ++k)
    {
        const auto& name = calibrationRows()[k];
        const int y = Q + k * S;
        if (name == "previewOffsetSliders")
        {
            // Two half-width sliders stand in for the row's single control, at x 200 to 250 and
            // 260 to 310 at scale 1.0.
            put (K, name + ".caption", CX, y, CW, RH);
            put (K, name + ".lateral", CW, y, SW / 2, RH);
            put (K, name + ".vertical", CW + CX + SW / 2, y, SW / 2, RH);
        }
        else
        {
            rowOf (K, name, y, false, false);
        }
    }
    const auto D = Frame::defectsPanel;
    rowOf (D, "trackingAngle", Q, true, true);
    // The dash has the same bounds as trackingAngle.slider, so the two have to be moved together.
    put (D, "trackingAngle.dash", SX, Q, SW, RH);
    rowOf (D, "wear", Q + S + G, true, true);
    rowOf (D, "dust", Q + 2 * S + 2 * G, true, true);
    rowOf (D, "dustCrackle", Q + 3 * S + 2 * G, false, true);
    rowOf (D, "dustClick", Q + 4 * S + 2 * G, false, true);
    rowOf (D, "noise", Q + 5 * S + 3 * G, true, true);
    rowOf (D, "riaaDecoder", Q + 6 * S + 4 * G, false, true, "combo");

    // slider text boxes: set on every layout so that they follow the scale
    const auto boxes = [&] (TextBoxPosition position, int width, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            textBoxes[n] = { position, width, R (25) };
    };
    boxes (TextBoxPosition::above, R (100),
           { "dustCrackle.slider", "dustClick.slider", "noise.slider", "trackingAngle.slider", "landSlider.slider",
             "fixedPitchSlider.slider", "calibrationdBFSfor0dBSlider.slider", "calibrationCmSecfor0dBSlider.slider",
             "minimalGrooveWidthSlider.slider", "markPitchSlider.slider", "previewLookaheadRSlider.slider",
             "discDiameterMinSlider.slider", "discDiameterMaxSlider.slider", "previewOffsetSliders.lateral",
             "previewOffsetSliders.vertical" });
    boxes (TextBoxPosition::below, R (70),
           { "ellipticalHPFreqSlider", "excursionHPFreqSlider", "velocityLPFreqSlider", "latheStereoSlider",
             "basePitchSlider.slider", "initialGrooveWidthSlider.slider" });
    boxes (TextBoxPosition::above, R (60),
           { "inputTrimSlider", "excursionAttackSlider", "excursionReleaseSlider", "widthAttackSlider", "widthReleaseSlider",
             "velocityAttackSlider", "velocityReleaseSlider", "wear.slider", "dust.slider" });
    boxes (TextBoxPosition::below, R (80), { "widthLimitSlider", "excursionLimitSlider", "velocityLimitSlider", "latheGainSlider" });
    boxes (TextBoxPosition::none, R (70), { "fixedPositionSlider" });
}
