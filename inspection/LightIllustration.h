#pragma once

#include "inspection/LightColourMenuItem.h"
#include "ui/LookAndFeelList.h"
#include "ui/ScalableButton.h"

#include <array>

/** The microscope's two lights drawn as coloured dots on a half-circle, opened apart by the light angle, with
    a bug glyph at the centre where the lit groove lies. A click (the page calls showColourMenu) offers three
    light-colour presets; a choice, a dismissed menu included, selects a preset and broadcasts a change, on
    which the page hands the preset's colours to the microscope and stores the index.

    Owners write `scale` (ScalableButton) and repaint. Message thread only; change messages arrive
    asynchronously. */
class LightIllustration : public ScalableButton, public juce::ChangeBroadcaster
{
public:
    struct Preset
    {
        const char* name;
        juce::uint32 colourA; ///< left light
        juce::uint32 colourB; ///< right light
    };

    static constexpr int numPresets = 3;
    static constexpr float initialLightAngle = -2.0f;

    /** The preset at index, clamped into 0 .. numPresets - 1. */
    static const Preset& getPreset (int index) noexcept;
    static int clampIndex (int index) noexcept;

    LightIllustration();
    ~LightIllustration() override;

    /** Clamps index into range, stores it and repaints; with notify, sends a change message. */
    void setColourIndex (int index, bool notify);
    int getColourIndex() const noexcept { return colourIndex; }
    /** The left and right light colours of the selected preset. */
    juce::Colour getColourA() const noexcept;
    juce::Colour getColourB() const noexcept;

    /** Half the opening angle between the lights, degrees; repaints when it changed. Non-finite angles are
        ignored. */
    void setLightAngle (float degrees);
    float getLightAngle() const noexcept { return lightAngle; }

    /** Shows the preset menu asynchronously at this component, drawn at this button's scale; its result goes
        to handleMenuResult. */
    void showColourMenu();
    /** The menu's result: item id 1..3, or 0 when dismissed. Selects preset result - 1 (clamped, so a
        dismissal selects preset 0), repaints and sends a change message. */
    void handleMenuResult (int result);
    /** The menu as showColourMenu builds it (for the page's tests and the gallery). */
    juce::PopupMenu createColourMenu();

    LightColourMenuItem& getMenuItem (int index) { return menuItems[(size_t) clampIndex (index)]; }
    LookAndFeelList& getMenuLookAndFeel() noexcept { return menuLook; }

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    static constexpr juce::uint32 arcColour = 0xff404040;
    static constexpr juce::uint32 glyphColour = 0xffa0a0a0;
    static constexpr juce::uint32 menuBackgroundColour = 0xff444444;
    static constexpr juce::uint32 menuHighlightColour = 0xff666666;
    static constexpr int bugGlyph = 0xf188;

private:
    std::array<LightColourMenuItem, numPresets> menuItems;
    float lightAngle = initialLightAngle;
    int colourIndex = 0;
    LookAndFeelList menuLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightIllustration)
};
