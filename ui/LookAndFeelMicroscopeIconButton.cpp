#include "ui/LookAndFeelMicroscopeIconButton.h"

void LookAndFeelMicroscopeIconButton::drawIcon (juce::Graphics& g, juce::Rectangle<int> area)
{
    fillIcon (g, getIcon(), area);
}

const juce::Path& LookAndFeelMicroscopeIconButton::getIcon()
{
    static const juce::Path icon = []
    {
        juce::Path p;

        // The tube with its eyepiece and objective, leaning left, in x 128..288, y 0..352.
        juce::Path tube;
        tube.addRoundedRectangle (182.0f, 20.0f, 60.0f, 250.0f, 10.0f); // body
        tube.addRoundedRectangle (170.0f, 0.0f, 84.0f, 40.0f, 8.0f);    // eyepiece
        tube.addRectangle (192.0f, 270.0f, 40.0f, 50.0f);              // objective
        tube.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (-14.0f), 212.0f, 176.0f));
        p.addPath (tube);

        // The arm: a thick curve from behind the tube down to the foot, which spans the whole width.
        juce::Path arm;
        arm.startNewSubPath (262.0f, 150.0f);
        arm.cubicTo (400.0f, 170.0f, 450.0f, 320.0f, 330.0f, 452.0f);
        juce::PathStrokeType (56.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arm, arm);
        p.addPath (arm);
        p.addRoundedRectangle (0.0f, 448.0f, 512.0f, 64.0f, 16.0f);

        // The stage bar under the objective.
        p.addRoundedRectangle (96.0f, 384.0f, 224.0f, 32.0f, 6.0f);
        return p;
    }();
    return icon;
}
