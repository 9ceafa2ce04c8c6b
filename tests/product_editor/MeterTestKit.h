#pragma once

#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <vector>

/** Shared pieces of the product editor's drawing tests: recording a component's paint and the areas it asks
    to repaint. */
namespace metertest
{
    using testsupport::RecordingGraphicsContext;
    using Kind = RecordingGraphicsContext::Kind;
    using Op = RecordingGraphicsContext::Operation;

    /** Stands in for a component's image cache: JUCE hands it every repaint area of the component (and of its
        children, moved into the component's space) first. Install with install(), which the component owns. */
    struct RepaintRecorder : juce::CachedComponentImage
    {
        static RepaintRecorder& install (juce::Component& c)
        {
            c.setVisible (true);
            auto* recorder = new RepaintRecorder();
            c.setCachedComponentImage (recorder);
            recorder->areas.clear(); // installing repaints everything
            return *recorder;
        }

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back ({ 0, 0, 1 << 20, 1 << 20 });
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return false;
        }
        void releaseResources() override {}

        std::vector<juce::Rectangle<int>> areas;
    };

    /** Paints the component itself (not its children) into recorder, which is cleared first. */
    inline RecordingGraphicsContext& recordPaint (juce::Component& c, RecordingGraphicsContext& recorder)
    {
        recorder.clear();
        juce::Graphics g (recorder);
        c.paint (g);
        return recorder;
    }

    /** Solid fills of exactly this colour, in drawing order. */
    inline std::vector<const Op*> fillsOf (const RecordingGraphicsContext& recorder, juce::Colour colour)
    {
        std::vector<const Op*> result;
        for (auto* op : recorder.fills())
            if (! op->fill.isGradient && op->fill.colour == colour)
                result.push_back (op);
        return result;
    }

    inline bool nearRect (juce::Rectangle<float> a, juce::Rectangle<float> b, float tolerance = 1.0e-3f)
    {
        return std::abs (a.getX() - b.getX()) <= tolerance && std::abs (a.getY() - b.getY()) <= tolerance
               && std::abs (a.getWidth() - b.getWidth()) <= tolerance && std::abs (a.getHeight() - b.getHeight()) <= tolerance;
    }

    /** True when both colours are opaque-equal within tolerance per channel (blends round either way). */
    inline bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 1)
    {
        return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
               && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}
