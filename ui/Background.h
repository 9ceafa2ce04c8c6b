#pragma once

#include "ui/ScalableComp.h"

/** The editor's backdrop: one bitmap per UI scale, drawn at its own size and centred, from one of two sets.
    Over the first set it draws the header: the maker's logo mark, the title line and the subtitle line.

    | set | scale 1.25 | scale 1.5 | any other scale |
    |---|---|---|---|
    | first  | "background125_png"  | "background150_png"  | "background100_png"  |
    | second | "background2125_png" | "background2150_png" | "background2100_png" |

    The bitmap is chosen by exact comparison of the scale with 1.25 and 1.5. The component paints into a
    cached image, so bitmap and header are composed once per size and state. Message thread only. */
class Background : public ScalableComp
{
public:
    Background();
    ~Background() override;

    /** Chooses the second set (no header) instead of the first; repaints when it changed. */
    void setShowSecondBackground (bool shouldShow);
    bool isShowingSecondBackground() const noexcept { return showSecondBackground; }

    /** The resource name of the bitmap for a scale and set, as in the table above. */
    static const char* getResourceName (float scale, bool secondSet);

    /** The header boxes at scale 1.0 (x, y, width, height); each outline is fitted into its box times the
        scale, keeping its proportions, centred. */
    static constexpr float logoBox[4] { 16.0f, 18.0f, 43.0f, 35.0f };
    static constexpr float titleBox[4] { 68.0f, 18.0f, 151.0f, 21.0f };
    static constexpr float subtitleBox[4] { 68.0f, 43.0f, 152.0f, 10.0f };
    static constexpr juce::uint32 logoColour = 0xfff0f0f0, titleColour = 0xfff0f0f0, subtitleColour = 0xff707070;

    void paint (juce::Graphics&) override;

private:
    bool showSecondBackground = false;
    const juce::Path logoMark, titleLine, subtitleLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Background)
};
