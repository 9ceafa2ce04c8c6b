#pragma once

#include "ui/LookAndFeelCustomSymbol.h"
#include "ui/LookAndFeelLargeLabel.h"
#include "ui/ScalableComp.h"

/** A call-out panel of the lathe page (cut configuration, lathe calibration, playback defects): a dark framed
    box with an icon glyph and a title in its top-left corner and a close button (a cross glyph) in its
    top-right corner. The owner adds the settings' controls as further children and sets the bounds.

    The panel opens from a toggle button on the page, `openerButton`, which the owner assigns. The close
    button hides the panel and switches the opener off without a notification, so the opener's listeners
    hear nothing of it. Hidden at construction. Presses on the panel's background go nowhere.

    Layout at scale s, W the width, every term R(n x s): icon (15, 12, 30, 20), title (38, 12, W / 2, 20),
    close button (W - 40, 9, 32, 34). Message thread only. */
class ModelConfigPanel : public ScalableComp, public juce::Button::Listener
{
public:
    ModelConfigPanel();
    ~ModelConfigPanel() override;

    /** The icon label's text: one character of the icon font (U+F0AD wrench, U+F1DE sliders, ...). */
    void setIcon (const juce::String& glyph);
    void setTitle (const juce::String& title);

    /** Always writes the scale into both looks; relays out only when it changed. */
    void setScale (float s) override;

    /** The frame the call-out panels and the marker panel share: a rounded box inset by R(4 s) with a soft
        shadow, filled 0xff343434 and outlined 0xff3d3d3d, both a little raised. */
    static void drawFrame (juce::Graphics&, int width, int height, float scale);

    juce::Label& getIconLabel() noexcept { return iconLabel; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The toggle button that opens this panel; not owned, null until the owner assigns it. */
    juce::Button* openerButton = nullptr;

private:
    LookAndFeelLargeLabel largeLabelLook;
    LookAndFeelCustomSymbol symbolLook;
    juce::Label titleLabel, iconLabel;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelConfigPanel)
};
