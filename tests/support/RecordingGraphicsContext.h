#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace testsupport
{
    /** A graphics context that draws nothing and records every drawing operation, for exact tests of
        geometry, colours and text:

            RecordingGraphicsContext recorder;
            {
                juce::Graphics g (recorder);
                lookAndFeel.drawButtonBackground (g, button, {}, false, false);
            }
            for (auto& op : recorder.operations()) ...

        What is recorded, per Operation (all geometry in device coordinates, i.e. with the context's
        transform, origin moves included, already applied; `transform` holds that transform):
        - fillRect / fillPath: `path` (a rectangle path for fillRect), `bounds` (the path's bounds), and
          `roundedRect` / `ellipse` when the path is exactly one rounded rectangle
          (juce::Path::addRoundedRectangle, so every fillRoundedRectangle) or one ellipse (addEllipse,
          fillEllipse). The corner sizes are those JUCE built, i.e. after its clamp to half the width and
          half the height. Pie segments and other shapes stay paths: compare them with `samePath`.
        - maskFill: a fill through an image mask (juce::Graphics::drawImageAt with the brush, which is how
          juce::DropShadow draws a shadow): `image` is the mask, `bounds` its area. For a DropShadow of radius
          r and offset o drawn for path P, the area is
          (P.getBounds().getSmallestIntegerContainer() + o).expanded (r + 1), clipped as JUCE clips it.
        - drawImage: a plain image draw; `image`, `bounds`.
        - drawLine: the line's two ends as a path and bounds.
        - glyph: one glyph: `glyph` number, `font` (as the context holds it), `typefaceName` / `typefaceStyle`
          of the typeface that would render it (resolved through the default look-and-feel when the font
          carries none), `position` (the glyph's baseline origin). glyphRuns() groups consecutive glyphs.
        - beginLayer / endLayer: transparency layers, with the layer's opacity in `fill.opacity`.
        Every operation carries the `fill` in force (solid colour, or gradient with its points in device
        coordinates, and the fill's opacity from juce::Graphics::setOpacity) and the device `clip` bounds.

        Clipping is tracked as one bounding rectangle (excluded rectangles are ignored); that is enough for
        JUCE's visibility checks and for the mask areas above. Message thread only, like any context. */
    class RecordingGraphicsContext : public juce::LowLevelGraphicsContext
    {
    public:
        enum class Kind
        {
            fillRect,
            fillPath,
            maskFill,
            drawImage,
            drawLine,
            glyph,
            beginLayer,
            endLayer
        };

        struct Fill
        {
            bool isGradient = false;
            /** Solid fills: the colour painted. JUCE keeps a fill's opacity in this colour's alpha, so
                juce::Graphics::setOpacity after setColour replaces the colour's alpha. */
            juce::Colour colour;
            juce::ColourGradient gradient; ///< gradient fills; point1/point2 in device coordinates
            /** The fill's opacity (juce::FillType::getOpacity): a gradient's colours are multiplied by it;
                for a solid fill it is the colour's alpha. */
            float opacity = 1.0f;
        };

        struct RoundedRect
        {
            juce::Rectangle<float> area;
            float cornerWidth = 0, cornerHeight = 0;
        };

        struct Operation
        {
            Kind kind = Kind::fillRect;
            juce::Rectangle<float> bounds;
            juce::Path path;
            std::optional<RoundedRect> roundedRect;
            std::optional<juce::Rectangle<float>> ellipse;
            juce::Image image;
            Fill fill;
            juce::AffineTransform transform;
            juce::Rectangle<int> clip;

            int glyph = -1;
            juce::Font font;
            juce::String typefaceName, typefaceStyle;
            juce::Point<float> position;

            bool isFill() const { return kind == Kind::fillRect || kind == Kind::fillPath; }
        };

        /** Consecutive glyph operations with the same font and fill. */
        struct GlyphRun
        {
            juce::Font font;
            juce::String typefaceName, typefaceStyle;
            float height = 0;
            Fill fill;
            std::vector<int> glyphs;
            std::vector<juce::Point<float>> positions;
            size_t firstOperation = 0;

            /** The characters drawn: JUCE's Linux typefaces number their glyphs by character code. */
            juce::String text() const;
            /** True when the glyphs are those of text in this run's font (whitespace is never drawn). */
            bool showsText (const juce::String& text) const;
        };

        /** clip: the device area, (0, 0, 4096, 4096) unless given. */
        explicit RecordingGraphicsContext (juce::Rectangle<int> clip = { 0, 0, 4096, 4096 });

        const std::vector<Operation>& operations() const noexcept { return ops; }
        std::vector<const Operation*> operationsOfKind (Kind) const;
        /** fillRect and fillPath operations, in drawing order. */
        std::vector<const Operation*> fills() const;
        std::vector<GlyphRun> glyphRuns() const;
        void clear() { ops.clear(); }

        /** Element-by-element comparison of two paths, coordinates within tolerance. */
        static bool samePath (const juce::Path& a, const juce::Path& b, float tolerance = 1.0e-3f);
        static std::optional<RoundedRect> findRoundedRect (const juce::Path&);
        static std::optional<juce::Rectangle<float>> findEllipse (const juce::Path&);

        //==============================================================================
        bool isVectorDevice() const override { return false; }
        void setOrigin (juce::Point<int>) override;
        void addTransform (const juce::AffineTransform&) override;
        float getPhysicalPixelScaleFactor() override;
        bool clipToRectangle (const juce::Rectangle<int>&) override;
        bool clipToRectangleList (const juce::RectangleList<int>&) override;
        void excludeClipRectangle (const juce::Rectangle<int>&) override {}
        void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
        void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
        bool clipRegionIntersects (const juce::Rectangle<int>&) override;
        juce::Rectangle<int> getClipBounds() const override;
        bool isClipEmpty() const override;
        void saveState() override;
        void restoreState() override;
        void beginTransparencyLayer (float opacity) override;
        void endTransparencyLayer() override;
        void setFill (const juce::FillType&) override;
        void setOpacity (float) override;
        void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
        void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
        void fillRect (const juce::Rectangle<float>&) override;
        void fillRectList (const juce::RectangleList<float>&) override;
        void fillPath (const juce::Path&, const juce::AffineTransform&) override;
        void drawImage (const juce::Image&, const juce::AffineTransform&) override;
        void drawLine (const juce::Line<float>&) override;
        void setFont (const juce::Font&) override;
        const juce::Font& getFont() override;
        void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    private:
        struct State
        {
            juce::AffineTransform transform;
            juce::Rectangle<int> clip;
            juce::FillType fill;
            juce::Font font;
            juce::Image mask;
            juce::AffineTransform maskTransform;
        };

        State& state() { return stack.back(); }
        const State& state() const { return stack.back(); }
        juce::Rectangle<int> toDevice (juce::Rectangle<int>) const;
        Operation& record (Kind);
        void recordFill (const juce::Path& devicePath, Kind);

        std::vector<State> stack;
        std::vector<Operation> ops;
    };
}
