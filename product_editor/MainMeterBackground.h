#pragma once

#include "ui/LookAndFeelCustom.h"
#include "ui/ScalableComp.h"

/** The parent of the lathe page's meter block. It paints nothing itself, so the meters stand on the editor's
    background image; its nested recessed panel is sized, scaled and cached with it but is not its child (the
    owner may draw it behind the block). Clicks go to the meters, never to the block itself. Message thread. */
class MainMeterBackground : public ScalableComp
{
public:
    /** A recessed panel over its whole bounds, enabled while it and its parents are; cached as an image. */
    class Background : public ScalableComp
    {
    public:
        Background();
        ~Background() override;
        /** Stores the scale in its look too; relays out only when it changed. */
        void setScale (float s) override;
        void paint (juce::Graphics&) override;

    private:
        LookAndFeelCustom look;
    };

    MainMeterBackground();
    ~MainMeterBackground() override;

    /** The nested panel first, then its own scale. */
    void setScale (float s) override;
    void resized() override;

    Background& getBackground() noexcept { return background; }

private:
    Background background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMeterBackground)
};
