/*
 * Stacks three children over the same bounds and passes each new scale to itself first, then to
 * them.
 */
#include "product_editor/Turntable.h"

Turntable::Turntable()
{
    setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    addAndMakeVisible (disc);
    addAndMakeVisible (pin);
}

Turntable::~Turntable() = default;

void Turntable::setScale (float s)
{
    applyScale (s, false);
    background.setScale (s);
    disc.setScale (s);
    pin.setScale (s);
}

void Turntable::resized()
{
    ScalableComp::resized();
    // The casts give the list one pointer type, since the children's classes differ.
    for (auto* child : { static_cast<juce::Component*> (&background), static_cast<juce::Component*> (&disc), static_cast<juce::Component*> (&pin) })
        child->setBounds (getLocalBounds());
}
