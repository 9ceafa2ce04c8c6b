#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

/** Where every child of the product editor sits, as a function of the UI scale and the few pieces of editor
    state the layout reads (side buttons shown, disc-time setup mode, window size). Kept apart from the editor
    so that the numbers can be checked without building one.

    Every design constant is scaled on its own (scaledPx) and positions are sums of scaled terms, so R(18) +
    R(104) - R(10) is not R(112): at 1.25 the two differ by a pixel, and the design was fitted to the sums.

    Each placement is in the coordinates of the component that parents it: the editor (toolbar buttons, the
    pages), the lathe page (its origin the top-left corner below the toolbar), the meter block
    (`mainMeterBackground`) or a call-out panel. Controls inside a call-out row are named "<row>.<part>"
    (caption, slider, toggle, combo, dash; the preview offsets lateral and vertical). `markerPanelAnchor` is a
    point (zero size): the marker panel sizes itself from there. Message thread or any, no state beyond the
    maps. */
class ProductEditorLayout
{
public:
    enum class Frame { editor, lathePage, meterBlock, modelConfigPanel, latheCalibrationPanel, defectsPanel };
    enum class TextBoxPosition { above, below, none };

    struct Placement
    {
        Frame frame = Frame::lathePage;
        juce::Rectangle<int> bounds;
    };

    struct TextBox
    {
        TextBoxPosition position = TextBoxPosition::none;
        int width = 0, height = 0;
    };

    struct Inputs
    {
        float scale = 1.0f;
        int toolbarHeight = 28;
        int width = 1096, height = 692;
        /** The processor's side count; the page has two side buttons, so at most two are laid out. */
        int sideCount = 0;
        bool discTimeSetupActive = false;
    };

    /** 1.25 and 1.5 exactly stay; anything else (1.1, 0, NaN) is 1.0. */
    static float snapScale (float requested) noexcept;
    /** 28, 35 or 42 for the three scales. */
    static int toolbarHeightFor (float snappedScale) noexcept;
    /** 1096 x 692, 1370 x 865 or 1644 x 1038. */
    static juce::Point<int> windowSizeFor (float snappedScale) noexcept;
    /** The settings' text of a scale: "1.00", "1.25", "1.50". */
    static juce::String scaleSettingText (float snappedScale);
    /** Inputs for a window of the scale's own size. */
    static Inputs inputsFor (float scale, int sideCount, bool discTimeSetupActive) noexcept;
    static int sideButtonsShown (int sideCount) noexcept { return juce::jlimit (0, 2, sideCount); }

    /** The whole layout: placements, text boxes and insets. */
    void compute (const Inputs&);
    /** Only the side buttons and the add and delete buttons beside them (discSideButton0/1, one per shown
        side; a button beyond the count is removed from the map). */
    void computeSideButtons (const Inputs&);
    /** Only the time row (needs nothing else laid out first). */
    void computeTimeRow (const Inputs&);

    /** Null when the name is not laid out. */
    const Placement* find (const juce::String& name) const;
    /** The bounds of a placement, empty when it is not laid out. */
    juce::Rectangle<int> operator[] (const juce::String& name) const;

    std::map<juce::String, Placement> placements;
    std::map<juce::String, TextBox> textBoxes;
    /** ScalableView insets (left, top, right, bottom) of the gain-reduction meters and scales and the output
        level meter and scale. */
    std::map<juce::String, juce::BorderSize<int>> insets;

    /** The names of the call-out rows in their panels, top to bottom. */
    static const juce::StringArray& cutConfigurationRows();
    static const juce::StringArray& calibrationRows();
    static const juce::StringArray& defectsRows();

private:
    void put (Frame, const juce::String& name, int x, int y, int w, int h);
};
