/*
 * Stores a UI scale and reruns the layout when it changes or is forced.
 */
#include "ui/ScalableComp.h"

void ScalableComp::applyScale (float s, bool force)
{
    if (s == scale && ! force)
        return;
    scale = s;
    needsLayout = true;
    resized();
}

void ScalableComp::setScale (float s)
{
    applyScale (s, false);
}
