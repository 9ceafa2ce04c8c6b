/*
 * Turns a plain left press into a step to the next mode and leaves other presses to
 * MeterBackground.
 */
#include "product_editor/CyclingModePanel.h"

#include "product_editor/ScaledPixels.h"

namespace
{
    constexpr float stripHeight = 24.0f;
}

void CyclingModePanel::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown() || event.mods.isAltDown())
    {
        MeterBackground::mouseDown (event);
        return;
    }
    pressed = true;
    if (event.position.y < (float) scaledPx (stripHeight, scale))
    {
        notifyModeChanged();
        return;
    }
    const int count = countModes();
    // With three modes, index 2 wraps to 0; the count test avoids a modulo by zero.
    selectAndNotify (count > 0 ? (selectedIndex + 1) % count : 0);
}
