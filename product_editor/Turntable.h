#pragma once

#include "product_editor/TurntableBackground.h"
#include "product_editor/TurntableDisc.h"
#include "product_editor/TurntablePin.h"

/** The "Disc Illustration" of the lathe page: the active disc on a turntable platter, seen at a grazing
    angle. A passive view: it owns no timer, reads nothing and takes no clicks (they fall through to the
    editor beneath). The product editor pushes values in through the setters below on its refresh tick;
    each repaints only what changed. Children, back to front: platter, disc, spindle.

    Feeding it (all diameters in millimetres, that is twice a groove radius; from the active side's
    CoarsePlacementModel):
    - setDiscSizeRatio: 0.5833333 for a 7-inch, 0.8333333 for a 10-inch and 1.0 for a 12-inch disc;
    - setCutRange: twice the model's inner and outer groove radius;
    - setCutProgress: (outer radius - radius reached) / (outer radius - inner radius);
    - setMarkerPositions: per track marker, the diameters at the marker's start (outer) and end (inner);
    - setPinRadius: twice the groove radius at the play position; setPinDown: non-zero while the play
      position lies inside the modelled side;
    - setRotationAngle: -360 x the fractional part of the revolutions elapsed at the play position.

    Message thread only. */
class Turntable : public ScalableComp
{
public:
    Turntable();
    ~Turntable() override;

    void setDiscSizeRatio (float ratio) { disc.setDiscSizeRatio (ratio); }
    void setCutRange (float innerDiameter, float outerDiameter) { disc.setCutRange (innerDiameter, outerDiameter); }
    /** Returns whether the change exceeded 0.005. */
    bool setCutProgress (float progress) { return disc.setCutProgress (progress); }
    void setRotationAngle (float degrees) { disc.setRotationAngle (degrees); }
    void setMarkerPositions (const std::vector<float>& outerDiameters, const std::vector<float>& innerDiameters)
    {
        disc.setMarkerPositions (outerDiameters, innerDiameters);
    }
    void setPinRadius (float diameter) { disc.setPinRadius (diameter, false); }
    void setPinDown (float value) { disc.setPinDown (value); }

    /** Lays out at a new scale, then passes the scale to the platter, the disc and the spindle. */
    void setScale (float s) override;

    void resized() override;

    TurntableDisc& getDisc() noexcept { return disc; }
    const TurntableDisc& getDisc() const noexcept { return disc; }

private:
    TurntableBackground background;
    TurntableDisc disc;
    TurntablePin pin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Turntable)
};
