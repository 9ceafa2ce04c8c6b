#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the product's panels: a component that carries the UI scale (1.0, 1.25 or 1.5), so an owner can
    push a new scale down a tree of components. Subclasses lay out in resized() and draw in paint() with pixel
    sizes multiplied by `scale`.

    `needsLayout` is set whenever a layout is due (resized, a scale change); a subclass that defers work to
    its next paint or refresh clears it when done. Message thread only. */
class ScalableComp : public juce::Component
{
public:
    ScalableComp() = default;
    ~ScalableComp() override = default;

    /** Stores the scale, sets needsLayout and lays out again when s differs from the current scale or force
        is set (an owner that rebuilt its children forces a layout at the same scale). */
    virtual void applyScale (float s, bool force);

    /** As applyScale without force: a repeated scale lays nothing out. A subclass that owns look-and-feels or
        scalable children overrides it to pass the scale on first, then calls this. */
    virtual void setScale (float s);

    float getScale() const noexcept { return scale; }
    bool isLayoutNeeded() const noexcept { return needsLayout; }

    void paint (juce::Graphics&) override {}
    void resized() override { needsLayout = true; }

protected:
    float scale = 1.0f;
    bool needsLayout = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableComp)
};
