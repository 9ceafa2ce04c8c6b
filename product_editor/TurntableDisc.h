#pragma once

#include "ui/ScalableComp.h"

#include <vector>

/** The disc on the turntable, seen at a grazing angle: its rim and face, the cut range drawn as grooved,
    the lacquer not yet reached by the cut, the track-mark bands (the one under the pin highlighted), the
    label with its turning star, and the pin mark at the play position. Every circle is the ellipse
    inscribed in `getRadiusBounds`; diameters are disc diameters in millimetres.

    Geometry follows the component's size; only the pin mark is sized by the UI scale. Each setter compares
    with the stored value and repaints only the area that changed. Not buffered. Takes no clicks.
    Message thread only. */
class TurntableDisc : public ScalableComp
{
public:
    TurntableDisc();

    void setDiscSizeRatio (float ratio);
    void setCutRange (float innerDiameter, float outerDiameter);
    /** Returns whether the change exceeded 0.005 (smaller changes are ignored unless the stored progress is
        exactly 0). */
    bool setCutProgress (float progress);
    void setRotationAngle (float degrees);
    void setMarkerPositions (const std::vector<float>& outerDiameters, const std::vector<float>& innerDiameters);
    /** Moves the pin mark to a diameter (kept unclamped; the mark stops at the ends of the cut range) and
        finds the band it lies in; force re-places the mark at an unchanged diameter. */
    void setPinRadius (float diameter, bool force);
    void setPinDown (float value);

    /** The area of a circle of the given diameter: `discArea` scaled by diameter / fullScaleDiameter about
        its centre, moved down by yShift pixels (up when negative). */
    juce::Rectangle<float> getRadiusBounds (float diameter, float yShift) const;

    /** Applies the scale as ScalableComp does, then re-places the pin mark and repaints everything. */
    void setScale (float s) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    float getDiscSizeRatio() const noexcept { return discSizeRatio; }
    float getCutInnerDiameter() const noexcept { return cutInnerDiameter; }
    float getCutOuterDiameter() const noexcept { return cutOuterDiameter; }
    float getCutProgress() const noexcept { return cutProgress; }
    /** The diameter the cut has reached, as stored by the last accepted progress. */
    float getCutPosition() const noexcept { return cutPosition; }
    float getRotationDegrees() const noexcept { return rotationDegrees; }
    float getPinDiameter() const noexcept { return pinDiameter; }
    bool isPinDown() const noexcept { return pinDown; }
    int getHighlightedBand() const noexcept { return highlightedBand; }
    juce::Point<float> getPinMark() const noexcept { return { pinMarkX, pinMarkY }; }
    juce::Rectangle<float> getDiscArea() const noexcept { return discArea; }
    juce::Rectangle<float> getLabelMarkArea() const noexcept { return labelMarkArea; }
    float getVerticalOffset() const noexcept { return verticalOffset; }
    /** The label's diameter for the current disc size. */
    float getLabelDiameter() const noexcept;

    /** The disc's textures (embedded artwork): the plain face's gradient, the cut grooves and the bright
        gradient of the uncut face and the label. */
    static constexpr const char* gradientTexture = "discConicalGradient_png";
    static constexpr const char* writtenTexture = "discWritten_png";
    static constexpr const char* brightGradientTexture = "discConicalGradientBright_png";

    static constexpr float fullScaleDiameter = 308.4f;
    static constexpr float labelDiameterSmall = 90.0f, labelDiameterLarge = 100.0f;
    /** Discs below this size ratio get the small label. */
    static constexpr float smallLabelBelowRatio = 0.6f;
    /** Progress changes up to this are ignored. */
    static constexpr float progressStep = 0.005f;

    // The pin mark is Palette::peach while the pin is down, Palette::pink while it is up; an over-full disc
    // (progress above 1) turns the label's ring Palette::pink.
    static constexpr juce::uint32 labelRingColour = 0xff444444, labelCentreColour = 0xffaaaaaa;
    static constexpr juce::uint32 overFullLabelCentreColour = 0xffaaaaaa;
    static constexpr juce::uint32 labelMarkColour = 0xff323232;
    static constexpr juce::uint32 bandShadeColour = 0xaa202020;

private:
    /** The diameter the cut reaches at a progress: the inner end for progress <= 0, else the outer end minus
        that share of the range, kept inside the range. */
    float cutPositionAt (float progress) const noexcept;
    float clampToCutRange (float diameter) const noexcept;
    /** The pin mark's repaint area for a mark at the given (clamped) diameter. */
    juce::Rectangle<float> pinMarkArea (float clampedDiameter) const;
    /** A band is drawn and highlighted only when 0 <= inner < outer, both finite; a missing inner reads 0. */
    bool bandAt (size_t index, float& outer, float& inner) const noexcept;
    int findHighlightedBand() const noexcept;
    void updateLabelMarkArea();

    void paintPinMark (juce::Graphics&) const;

    bool pinDown = false;
    std::vector<float> bandOuterDiameters, bandInnerDiameters;
    int highlightedBand = -1;
    float cutInnerDiameter = 120.65f;
    float cutOuterDiameter = 293.0f;
    float cutPosition = 0.0f;
    float pinMarkX = 0.0f, pinMarkY = 0.0f;
    juce::Rectangle<float> discArea;
    juce::Rectangle<float> labelMarkArea;
    float verticalOffset = 20.0f;
    float rotationDegrees = 0.0f;
    float discSizeRatio = 1.0f;
    float cutProgress = 0.0f;
    float pinDiameter = 293.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntableDisc)
};
