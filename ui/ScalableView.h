#pragma once

#include "ui/ScalableComp.h"

/** A scalable panel that draws inside an inset content area over a value range: the base of the product's
    meters and meter scales. It takes no mouse clicks, nor do its children, so clicks reach whatever lies
    beneath.

    The range is `rangeLower` .. `rangeUpper` (-40 .. 0 until set) with `rangeSpan` = upper - lower kept
    with it; the meters map their values through it. Message thread only. */
class ScalableView : public ScalableComp
{
public:
    ScalableView();

    /** Stores the insets in pixels and lays out again. */
    void setInsets (float left, float top, float right, float bottom);

    /** Stores the value range (and its span) and repaints. A zero span is the caller's to avoid. */
    void setRange (float lower, float upper);

    float getRangeLower() const noexcept { return rangeLower; }
    float getRangeUpper() const noexcept { return rangeUpper; }
    float getRangeSpan() const noexcept { return rangeSpan; }
    /** (left, top, width - left - right, height - top - bottom) since the last layout; empty before. */
    juce::Rectangle<float> getContentArea() const noexcept { return contentArea; }

    void resized() override;

protected:
    float insetLeft = 0.0f, insetTop = 0.0f, insetRight = 0.0f, insetBottom = 0.0f;
    float rangeLower = -40.0f, rangeUpper = 0.0f, rangeSpan = rangeUpper - rangeLower;
    juce::Rectangle<float> contentArea;
};
