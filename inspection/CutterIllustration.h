#pragma once

#include "ui/ScalableComp.h"

#include <cmath>

/** A cross-section of a 45/45 cutting head above the lacquer: two amplifier boxes, two drive coils, two drive
    arms, the stylus and the lacquer. The stylus and the arms follow the groove width and excursion at the
    play head, and each repaint stamps the (slightly enlarged) stylus tip into a trace image, so the lacquer
    shows the outline of everything the tip has cut until a click in the lower half, a layout or a scale
    change clears it. Message thread only. */
class CutterIllustration : public ScalableComp
{
public:
    /** Pixels per metre of width or excursion at scale 1 (1 um = 0.14 px). */
    static constexpr double pixelsPerMetre = 140000.0;

    CutterIllustration();
    ~CutterIllustration() override;

    /** Groove width and signed excursion in metres. When either differs from the stored value, stores both
        and repaints the moving area only. Non-finite values read as 0. */
    void setWidthAndExcursion (double width, double excursion);
    double getGrooveWidth() const noexcept { return grooveWidth; }
    double getExcursion() const noexcept { return excursion; }

    /** The accumulated cut (invalid before the first layout). */
    const juce::Image& getTrace() const noexcept { return trace; }
    /** Where paint draws the trace, in component coordinates. */
    juce::Rectangle<float> getTraceArea() const noexcept;
    /** The area a width or excursion change repaints. */
    juce::Rectangle<int> getMovingArea() const noexcept;

    /** The six shapes in their own units; paint fits each into its target rectangle. */
    static const juce::Path& sideCapsuleShape();
    static const juce::Path& leftArmShape();
    static const juce::Path& rightArmShape();
    static const juce::Path& lacquerShape();
    static const juce::Path& coilShape();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr juce::uint32 bodyColour = 0xffbbbbbb;
    static constexpr juce::uint32 lacquerColour = 0xff444444;
    static constexpr juce::uint32 coilColour = 0xffffffff;
    static constexpr juce::uint32 textColour = 0xffb0b0b0;
    static constexpr juce::uint32 holderColour = 0xffc0c0c0;
    static constexpr juce::uint32 traceColour = 0xff292929;
    static constexpr juce::uint32 tipColour = 0xffeeeeee;

private:
    int nearest (float v) const noexcept { return (int) std::floor (v * scale + 0.5f); }

    double grooveWidth = 0.0;
    double excursion = 0.0;
    juce::Image trace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CutterIllustration)
};
