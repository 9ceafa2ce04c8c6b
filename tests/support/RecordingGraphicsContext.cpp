/*
 * Turns the drawing calls JUCE makes into a list of operations that tests can query. Transform,
 * clip, fill, font and mask live in a stack of states, and each drawing call copies what is in
 * force from the top state into a new operation, with its geometry converted to device
 * coordinates. Fills pass through one function that either notes a mask fill or tries to recognise
 * the path as a rounded rectangle or an ellipse. The query methods then filter that list or group
 * it into runs of glyphs. The pointers they return refer to the list itself, so recording more or
 * clearing it makes them invalid.
 */
#include "tests/support/RecordingGraphicsContext.h"

#include <cmath>

namespace testsupport
{
namespace
{
    struct Element
    {
        juce::Path::Iterator::PathElementType type;
        float x1, y1, x2, y2, x3, y3;
    };

    // Copies every element out, because the iterator overwrites its members on each next(), and
    // the shape finders need access by index.
    std::vector<Element> elementsOf (const juce::Path& path)
    {
        std::vector<Element> out;
        juce::Path::Iterator it (path);
        while (it.next())
            out.push_back ({ it.elementType, it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 });
        return out;
    }

    // The tolerance grows with the larger value but never drops below its base: 0.001 for values
    // up to 1, about 2 for values around 2000.
    bool near (float a, float b, float tolerance = 1.0e-3f)
    {
        return std::abs (a - b) <= tolerance * std::max (1.0f, std::max (std::abs (a), std::abs (b)));
    }

    using PET = juce::Path::Iterator::PathElementType;
}

RecordingGraphicsContext::RecordingGraphicsContext (juce::Rectangle<int> clip)
{
    // The bottom state has to exist from the start, as state() takes the back of the stack without
    // a check.
    State initial;
    initial.clip = clip;
    stack.push_back (initial);
}

//==============================================================================
std::vector<const RecordingGraphicsContext::Operation*> RecordingGraphicsContext::operationsOfKind (Kind kind) const
{
    std::vector<const Operation*> out;
    for (auto& op : ops)
        if (op.kind == kind)
            out.push_back (&op);
    return out;
}

std::vector<const RecordingGraphicsContext::Operation*> RecordingGraphicsContext::fills() const
{
    std::vector<const Operation*> out;
    for (auto& op : ops)
        if (op.isFill())
            out.push_back (&op);
    return out;
}

// Gradients are compared only when both fills have one, as a solid fill's gradient member means
// nothing.
static bool sameFill (const RecordingGraphicsContext::Fill& a, const RecordingGraphicsContext::Fill& b)
{
    return a.isGradient == b.isGradient && a.colour == b.colour && a.opacity == b.opacity
           && (! a.isGradient || a.gradient == b.gradient);
}

// Any other operation ends a run, even between glyphs of equal font and fill. For fill, glyph,
// glyph, fill, glyph the result is two runs, of 2 glyphs and 1 glyph, with firstOperation 1 and 4.
std::vector<RecordingGraphicsContext::GlyphRun> RecordingGraphicsContext::glyphRuns() const
{
    std::vector<GlyphRun> runs;
    bool continuing = false;

    for (size_t i = 0; i < ops.size(); ++i)
    {
        auto& op = ops[i];
        if (op.kind != Kind::glyph)
        {
            continuing = false;
            continue;
        }

        // The test of continuing must come first: it keeps runs.back() from being called while
        // runs is empty.
        if (! continuing || runs.back().font != op.font || ! sameFill (runs.back().fill, op.fill))
        {
            GlyphRun run;
            run.font = op.font;
            run.typefaceName = op.typefaceName;
            run.typefaceStyle = op.typefaceStyle;
            run.height = op.font.getHeight();
            run.fill = op.fill;
            run.firstOperation = i;
            runs.push_back (run);
        }
        runs.back().glyphs.push_back (op.glyph);
        runs.back().positions.push_back (op.position);
        continuing = true;
    }
    return runs;
}

juce::String RecordingGraphicsContext::GlyphRun::text() const
{
    juce::String out;
    for (auto g : glyphs)
        out += juce::String::charToString ((juce::juce_wchar) g);
    return out;
}

bool RecordingGraphicsContext::GlyphRun::showsText (const juce::String& text) const
{
    juce::Array<int> expected;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, expected, offsets);

    // Walks characters and glyph numbers in step, taking one glyph per character, and drops
    // whitespace because it is never recorded. For "a b" the font gives three numbers, of which
    // the first and third are compared with the run.
    std::vector<int> visible;
    auto t = text.getCharPointer();
    for (int i = 0; i < expected.size() && ! t.isEmpty(); ++i, ++t)
        if (! juce::CharacterFunctions::isWhitespace (*t))
            visible.push_back (expected[i]);
    return visible == glyphs;
}

//==============================================================================
bool RecordingGraphicsContext::samePath (const juce::Path& a, const juce::Path& b, float tolerance)
{
    auto ea = elementsOf (a);
    auto eb = elementsOf (b);
    if (ea.size() != eb.size())
        return false;

    for (size_t i = 0; i < ea.size(); ++i)
    {
        auto& p = ea[i];
        auto& q = eb[i];
        if (p.type != q.type)
            return false;
        // Compares only the coordinates the element type uses: 6 for a cubic, 4 for a quadratic,
        // none for a close, 2 for a start or line. The others carry no meaning. The tolerance here
        // is absolute, unlike in near().
        const int coords = p.type == PET::cubicTo ? 6 : p.type == PET::quadraticTo ? 4 : p.type == PET::closePath ? 0 : 2;
        const float pv[] = { p.x1, p.y1, p.x2, p.y2, p.x3, p.y3 };
        const float qv[] = { q.x1, q.y1, q.x2, q.y2, q.x3, q.y3 };
        for (int c = 0; c < coords; ++c)
            if (std::abs (pv[c] - qv[c]) > tolerance)
                return false;
    }
    return true;
}

std::optional<RecordingGraphicsContext::RoundedRect> RecordingGraphicsContext::findRoundedRect (const juce::Path& path)
{
    // juce::Path::addRoundedRectangle with all four corners curved: a start on the left edge, then per
    // corner a cubic followed by a line, the last cubic back to the start, and a close.
    auto e = elementsOf (path);
    if (e.size() != 9 || e[0].type != PET::startNewSubPath || e[8].type != PET::closePath)
        return {};
    for (size_t i = 1; i < 8; ++i)
        if (e[i].type != (i % 2 == 1 ? PET::cubicTo : PET::lineTo))
            return {};

    // The corners follow from the end points. For area (10, 20, 100, 50) with corners of 8 the
    // path starts at (10, 28) and the first cubic ends at (18, 20), so x is 10, y is 20 and both
    // corner sizes are 8; the later cubics give x2 110 and y2 70.
    const float x = e[0].x1;
    const float y = e[1].y3;
    const float csx = e[1].x3 - x;
    const float csy = e[0].y1 - y;
    const float x2 = e[3].x3;
    const float y2 = e[5].y3;

    // The remaining end points must agree with those values, which rules out rotated, skewed or
    // mirrored shapes and unequal corners. Control points are not looked at. The small negative
    // limit lets rounding pass for square corners.
    const bool consistent = near (e[2].x1, x2 - csx) && near (e[2].y1, y) && near (e[3].y3, y + csy)
                            && near (e[4].x1, x2) && near (e[4].y1, y2 - csy) && near (e[5].x3, x2 - csx)
                            && near (e[6].x1, x + csx) && near (e[6].y1, y2) && near (e[7].x3, x) && near (e[7].y3, y2 - csy)
                            && csx >= -1.0e-4f && csy >= -1.0e-4f;
    if (! consistent)
        return {};

    RoundedRect r;
    r.area = { x, y, x2 - x, y2 - y };
    r.cornerWidth = csx;
    r.cornerHeight = csy;
    return r;
}

std::optional<juce::Rectangle<float>> RecordingGraphicsContext::findEllipse (const juce::Path& path)
{
    // juce::Path::addEllipse: a start at the top, four cubics through right, bottom, left and back, a close.
    auto e = elementsOf (path);
    if (e.size() != 6 || e[0].type != PET::startNewSubPath || e[5].type != PET::closePath)
        return {};
    for (size_t i = 1; i < 5; ++i)
        if (e[i].type != PET::cubicTo)
            return {};

    // The four extremes come from the start and the first three cubics. An ellipse in (0, 0, 40,
    // 20) starts at (20, 0) and goes through (40, 10), (20, 20) and (0, 10). The check below also
    // wants the centre halfway between opposite extremes.
    const float cx = e[0].x1, top = e[0].y1;
    const float right = e[1].x3, cy = e[1].y3;
    const float bottom = e[2].y3, left = e[3].x3;
    if (! (near (e[2].x3, cx) && near (e[3].y3, cy) && near (e[4].x3, cx) && near (e[4].y3, top)
           && near ((left + right) * 0.5f, cx) && near ((top + bottom) * 0.5f, cy)))
        return {};

    return juce::Rectangle<float> (left, top, right - left, bottom - top);
}

//==============================================================================
void RecordingGraphicsContext::setOrigin (juce::Point<int> origin)
{
    // The new offset applies before the existing transform, so it is scaled with it: under a scale
    // of 2, an origin of (10, 5) moves the drawing by (20, 10) device pixels.
    state().transform = juce::AffineTransform::translation ((float) origin.x, (float) origin.y).followedBy (state().transform);
}

void RecordingGraphicsContext::addTransform (const juce::AffineTransform& t)
{
    state().transform = t.followedBy (state().transform);
}

float RecordingGraphicsContext::getPhysicalPixelScaleFactor()
{
    // The root of the area scale, a mean for uneven scaling: factors 2 and 8 give 4. The absolute
    // value keeps mirrored transforms from producing a negative root.
    return std::sqrt (std::abs (state().transform.getDeterminant()));
}

juce::Rectangle<int> RecordingGraphicsContext::toDevice (juce::Rectangle<int> r) const
{
    // Rounds outwards so that partly covered pixels count: at scale 1.5, x from 1 to 4 becomes 1.5
    // to 6 and then 1 to 6.
    return r.toFloat().transformedBy (state().transform).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    // The clip is kept in device coordinates and can only shrink; restoreState is the way back to
    // a larger one.
    state().clip = state().clip.getIntersection (toDevice (r));
    return ! state().clip.isEmpty();
}

bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // Gaps between the rectangles count as inside the clip.
    return clipToRectangle (list.getBounds());
}

void RecordingGraphicsContext::clipToPath (const juce::Path& path, const juce::AffineTransform& t)
{
    auto area = path.getBoundsTransformed (t.followedBy (state().transform)).getSmallestIntegerContainer();
    state().clip = state().clip.getIntersection (area);
}

void RecordingGraphicsContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
{
    // The mask belongs to the state: fills are recorded as mask fills until restoreState brings
    // back a state without it. A second mask replaces the first, while the clip keeps narrowing by
    // both.
    state().mask = image;
    state().maskTransform = t.followedBy (state().transform);
    auto area = image.getBounds().toFloat().transformedBy (state().maskTransform).getSmallestIntegerContainer();
    state().clip = state().clip.getIntersection (area);
}

bool RecordingGraphicsContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    return state().clip.intersects (toDevice (r));
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
{
    // Callers expect their own coordinates, so the device clip goes back through the inverse
    // transform, again rounded outwards.
    return state().clip.toFloat().transformedBy (state().transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::isClipEmpty() const
{
    return state().clip.isEmpty();
}

void RecordingGraphicsContext::saveState()
{
    stack.push_back (stack.back());
}

void RecordingGraphicsContext::restoreState()
{
    jassert (stack.size() > 1);
    // The bottom state is never popped, because the other methods need a top state.
    if (stack.size() > 1)
        stack.pop_back();
}

void RecordingGraphicsContext::beginTransparencyLayer (float opacity)
{
    // The layer's opacity replaces the fill's in this operation only, not in the state. Recording
    // comes before the save, and the end restores before it records, so both operations show the
    // state outside the layer.
    record (Kind::beginLayer).fill.opacity = opacity;
    saveState();
}

void RecordingGraphicsContext::endTransparencyLayer()
{
    restoreState();
    record (Kind::endLayer);
}

void RecordingGraphicsContext::setFill (const juce::FillType& fill)
{
    state().fill = fill;
}

void RecordingGraphicsContext::setOpacity (float opacity)
{
    state().fill.setOpacity (opacity);
}

//==============================================================================
RecordingGraphicsContext::Operation& RecordingGraphicsContext::record (Kind kind)
{
    Operation op;
    op.kind = kind;
    op.transform = state().transform;
    op.clip = state().clip;

    auto& fill = state().fill;
    op.fill.opacity = fill.getOpacity();
    op.fill.colour = fill.colour;
    if (fill.isGradient())
    {
        op.fill.isGradient = true;
        op.fill.gradient = *fill.gradient;
        // Gradient points pass through the fill's own transform first and then the context's. They
        // are changed in the operation's copy, so the fill in the state can be used again under
        // another transform.
        const auto t = fill.transform.followedBy (state().transform);
        op.fill.gradient.point1 = op.fill.gradient.point1.transformedBy (t);
        op.fill.gradient.point2 = op.fill.gradient.point2.transformedBy (t);
    }

    ops.push_back (std::move (op));
    // The reference holds only until the next record(), which may move the vector's storage, so
    // callers complete the operation before recording another.
    return ops.back();
}

void RecordingGraphicsContext::recordFill (const juce::Path& devicePath, Kind kind)
{
    // With a mask set, the shape of the fill is dropped and the bounds are the whole transformed
    // mask, not cut to the clip.
    if (state().mask.isValid())
    {
        auto& op = record (Kind::maskFill);
        op.image = state().mask;
        op.bounds = state().mask.getBounds().toFloat().transformedBy (state().maskTransform);
        return;
    }

    auto& op = record (kind);
    op.path = devicePath;
    op.bounds = devicePath.getBounds();
    // Both tests see the device path, so a shape drawn under a rotation usually stays a plain
    // path. A plain rectangle has too few elements for either.
    op.roundedRect = findRoundedRect (devicePath);
    op.ellipse = findEllipse (devicePath);
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<int>& r, bool)
{
    fillRect (r.toFloat());
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<float>& r)
{
    juce::Path p;
    p.addRectangle (r);
    p.applyTransform (state().transform);
    recordFill (p, Kind::fillRect);
}

void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& list)
{
    // Gives one operation per rectangle, and none for an empty list.
    for (auto& r : list)
        fillRect (r);
}

void RecordingGraphicsContext::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    juce::Path p (path);
    p.applyTransform (t.followedBy (state().transform));
    recordFill (p, Kind::fillPath);
}

void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    auto& op = record (Kind::drawImage);
    op.image = image;
    // op.transform already holds the context's transform from record(), so the image's own one
    // goes in front of it.
    op.bounds = image.getBounds().toFloat().transformedBy (t.followedBy (op.transform));
}

void RecordingGraphicsContext::drawLine (const juce::Line<float>& line)
{
    auto& op = record (Kind::drawLine);
    op.path.startNewSubPath (line.getStart());
    op.path.lineTo (line.getEnd());
    op.path.applyTransform (op.transform);
    op.bounds = op.path.getBounds();
}

void RecordingGraphicsContext::setFont (const juce::Font& font)
{
    state().font = font;
}

const juce::Font& RecordingGraphicsContext::getFont()
{
    return state().font;
}

void RecordingGraphicsContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    auto& op = record (Kind::glyph);
    op.glyph = glyphNumber;
    op.font = state().font;
    if (auto face = op.font.getTypefacePtr())
    {
        op.typefaceName = face->getName();
        op.typefaceStyle = face->getStyle();
    }
    // The glyph's origin is (0, 0) in its own space. With t moving by (12, 0) and the context by
    // (100, 50), the position is (112, 50).
    op.position = juce::Point<float>().transformedBy (t.followedBy (op.transform));
}
}
