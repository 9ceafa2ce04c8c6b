#pragma once

#include "editor/AbstractOverlay.h"

/** An overlay shown as the content of a VEKDialog: a light grey box with a top shadow under the dialog's
    title bar. Its title (the component's title) is what the dialog shows; the overlay does not draw it.
    The base of the preset, rename, share and settings overlays, which set their own sizes and place their
    children from the layout values below. Message thread only. */
class WindowOverlay : public AbstractOverlay
{
public:
    explicit WindowOverlay (const juce::String& title);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The base's setScale, then the button and symbol looks take the scale. Concrete overlays call it and
        then set their size, also when the scale did not change. */
    void setScale (float newScale) override;

    /** The background: one light box over the whole area with a shadow along the top edge. */
    virtual void paintBox (juce::Graphics& g);

protected:
    /** Recomputes the layout values from the scale; every concrete overlay's resized calls it first. */
    void computeLayout();

    int boxWidth = 0, boxHeight = 0, pad = 0, margin = 0;
    juce::Rectangle<int> frameArea, contentArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowOverlay)
};
