#pragma once

#include "framework/MeasureUnit.h"

/** The secondary base of the distance kinds: whether the value is shown and read in imperial units, and
    which MeasureUnit kind it is. The plain value always stays metric. */
class BaseDistanceParameter
{
public:
    explicit BaseDistanceParameter (int kind) : unitKind (kind) {}
    virtual ~BaseDistanceParameter() = default;

    /** Switches the display system. Here it only stores the flag; the distance kinds also mark the value
        changed when the processing value is re-rounded. Message thread. */
    virtual void setImperial (bool shouldBeImperial) { imperial = shouldBeImperial; }

    bool isImperial() const { return imperial; }
    int getUnitKind() const { return unitKind; }

protected:
    bool imperial = false;
    int unitKind = 0;
};
