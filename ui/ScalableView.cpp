/*
 * Derives the content rectangle and range span whenever the insets, size or limits behind them
 * change.
 */
#include "ui/ScalableView.h"

ScalableView::ScalableView()
{
    setInterceptsMouseClicks (false, false);
}

void ScalableView::setInsets (float left, float top, float right, float bottom)
{
    insetLeft = left;
    insetTop = top;
    insetRight = right;
    insetBottom = bottom;
    // Insets leave the bounds unchanged, so JUCE would not call this itself.
    resized();
}

void ScalableView::setRange (float lower, float upper)
{
    rangeLower = lower;
    rangeUpper = upper;
    rangeSpan = upper - lower;
    repaint();
}

void ScalableView::resized()
{
    ScalableComp::resized();
    // A 200 x 100 view with insets of 10 gives (10, 10, 180, 80).
    contentArea = { insetLeft, insetTop, (float) getWidth() - insetLeft - insetRight, (float) getHeight() - insetTop - insetBottom };
}
