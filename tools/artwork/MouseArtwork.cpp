// "mouseoutline.path": the computer mouse MouseToggleButton draws between its two words, as an outline
// (stroked shapes filled in one colour), in juce::Path's stream format.
#include "tools/artwork/Artwork.h"

namespace
{
    juce::Path makeMouseOutline()
    {
        // A mouse 60 wide and 100 high: a body rounder at the top, the two buttons' seams and the wheel.
        juce::Path body;
        body.startNewSubPath (0.0f, 34.0f);
        body.quadraticTo (0.0f, 0.0f, 30.0f, 0.0f);
        body.quadraticTo (60.0f, 0.0f, 60.0f, 34.0f);
        body.lineTo (60.0f, 74.0f);
        body.quadraticTo (60.0f, 100.0f, 30.0f, 100.0f);
        body.quadraticTo (0.0f, 100.0f, 0.0f, 74.0f);
        body.closeSubPath();

        juce::Path seams;
        seams.startNewSubPath (30.0f, 0.0f);
        seams.lineTo (30.0f, 12.0f);
        seams.startNewSubPath (30.0f, 30.0f);
        seams.lineTo (30.0f, 40.0f);
        seams.startNewSubPath (1.0f, 40.0f);
        seams.lineTo (59.0f, 40.0f);

        juce::Path wheel;
        wheel.addRoundedRectangle (26.0f, 12.0f, 8.0f, 18.0f, 4.0f);

        const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path outline;
        for (const auto* part : { &body, &seams, &wheel })
        {
            juce::Path stroked;
            stroke.createStrokedPath (stroked, *part);
            outline.addPath (stroked);
        }
        return outline;
    }

    const artwork::Registration mouse ("mouse", [] (artwork::Collection& out) { out.addPath ("mouseoutline.path", makeMouseOutline()); });
}
