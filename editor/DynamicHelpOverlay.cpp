/*
 * Runs help mode as a polling state machine: each timer tick reads focus, mouse and click counters
 * through `env`, finds the region under the mouse and decides whether the tip waits, opens,
 * switches or hides. Opening goes through `lookupHelpText`, which fills the tip's text and
 * measures it, then `placeTipWindow`, which asks the tip for its bounds and converts them to
 * screen coordinates when the tip is a desktop window. `computeBounds` leaves `displayOffset`
 * behind for `paint`, which uses it to keep the pointer aimed at the region. `hovered` and `shown`
 * are indices into `regions`, with -1 for none.
 */
#include "editor/DynamicHelpOverlay.h"

#include "ui/EmbeddedFonts.h"

//==============================================================================
DynamicHelpTip::DynamicHelpTip()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    editor.setLookAndFeel (&bubbleLookAndFeel);
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (false);
    editor.setInterceptsMouseClicks (false, false);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    // Added hidden: `lookupHelpText` makes the editor visible once it has text and a size.
    addChildComponent (editor);
}

// Detaches the look-and-feel while both members are still alive, since a component must not keep
// using one that is being destroyed.
DynamicHelpTip::~DynamicHelpTip() { editor.setLookAndFeel (nullptr); }

// Judges by the region's top-left corner within the top-level window. In a window 1000 wide, a
// corner left of 180 gives `tipLeft` and one right of 820 gives `tipRight`; between them the upper
// half gives `tipAbove` and the lower half `tipBelow`.
int DynamicHelpTip::preferredSide() const
{
    const auto* top = owner != nullptr ? owner->getTopLevelComponent() : nullptr;
    if (top == nullptr)
        return tipBelow;
    const auto corner = top->getLocalPoint (owner, region.getPosition());
    const int w = top->getWidth(), h = top->getHeight();
    if (corner.x < (int) (0.18 * w) || corner.x > (int) (0.82 * w))
        return corner.x < w / 2 ? tipLeft : tipRight;
    return corner.y < h / 2 ? tipAbove : tipBelow;
}

juce::Rectangle<int> DynamicHelpTip::computeBounds()
{
    // The editor's width plus 9 on each side, capped at `maxWidth`, but never under 180 (all
    // scaled).
    const int w = juce::jmax (juce::jmin (editor.getWidth() + 2 * px (9), px ((float) maxWidth)), px (180));
    const int h = px (20) + editor.getHeight() + 3 * px (9);
    // The editor's position counts from the component's corner, 14 outside the bubble, so it sits
    // 9 in and 38 down within the bubble. At scale 1 an editor 100 high gives h = 20 + 100 + 27 =
    // 147: the text runs from 38 to 138 and leaves 9 below.
    editor.setTopLeftPosition (px (14) + px (9), px (14) + px (20) + px (18));
    displayOffset = {};

    int s = side == tipAutomatic ? preferredSide() : side;
    const int g = px (14), rx = region.getX(), ry = region.getY(), rw = region.getWidth(), rh = region.getHeight();
    // Top-left corner of the bubble for a side, leaving the gap `g` in which the pointer is drawn.
    // At scale 1, a region at y 200 and a tip 147 high give 200 - 14 - 147 + 1 = 40 for
    // `tipAbove`. `tipCentredBelow` measures from the region's centre instead of its bottom edge.
    auto place = [&] (int sd) -> juce::Point<int>
    {
        switch (sd)
        {
            case tipLeft: return { rx - g - w, ry + rh / 2 - h / 2 };
            case tipAbove: return { rx + rw / 2 - w / 2, ry - g - h + 1 };
            case tipRight: return { rx + rw + g, ry + rh / 2 - h / 2 };
            case tipCentredBelow: return { rx + rw / 2 - w / 2, ry + rh / 2 + g };
            default: return { rx + rw / 2 - w / 2, ry + rh + g };
        }
    };
    juce::Rectangle<int> b (place (s), place (s) + juce::Point<int> (w, h));

    auto areas = displayAreas != nullptr ? displayAreas() : juce::Array<juce::Rectangle<int>>();
    if (displayAreas == nullptr)
        for (auto& d : juce::Desktop::getInstance().getDisplays().displays)
            areas.add (d.totalArea);

    const auto toScreen = [this] (juce::Rectangle<int> a) { return owner != nullptr ? owner->localAreaToGlobal (a) : a; };
    juce::RectangleList<int> all;
    for (auto& a : areas)
        all.add (a);
    const auto onScreen = toScreen (b);
    // Tests against the union of the displays, so a tip spanning two adjoining ones stays where it
    // is.
    if (! all.containsRectangle (onScreen))
    {
        int dx = 0, dy = 0;
        // The display the tip reaches into; a tip wholly outside every display goes by its region's one.
        const auto regionCentre = toScreen (region).getCentre();
        int chosen = -1;
        for (int i = 0; i < areas.size() && chosen < 0; ++i)
            if (areas.getReference (i).intersects (onScreen))
                chosen = i;
        for (int i = 0; i < areas.size() && chosen < 0; ++i)
            if (areas.getReference (i).contains (regionCentre))
                chosen = i;
        if (chosen >= 0)
        {
            const auto d = areas[chosen];
            // Smallest shift that brings the tip back: on a display ending at 1080, a tip from
            // 1000 to 1147 gets dy = -67. The top edge is tested first, so it wins when the tip is
            // taller than the display; the left edge wins likewise for dx.
            dy = onScreen.getY() < d.getY() ? d.getY() - onScreen.getY()
                 : onScreen.getBottom() > d.getBottom() ? d.getBottom() - onScreen.getBottom() : 0;
            dx = onScreen.getX() < d.getX() ? d.getX() - onScreen.getX()
                 : onScreen.getRight() > d.getRight() ? d.getRight() - onScreen.getRight() : 0;
        }
        bool switched = false;
        if (dx != 0)
        {
            // Sliding a side tip horizontally would push it over its own region, so it changes
            // sides instead.
            if (s == tipLeft || s == tipRight)
            {
                // The other side of the region, still centred on it (moved by dy to stay on the display).
                s = s == tipLeft ? tipRight : tipLeft;
                b.setPosition (place (s) + juce::Point<int> (0, dy));
                displayOffset.y = dy;
                switched = true;
            }
            else
            {
                b.translate (dx, 0);
                displayOffset.x = dx;
            }
        }
        // Skipped after a change of sides, because dy is already part of that position. Tips above
        // or below swap vertically here and keep dx; side tips only slide.
        if (dy != 0 && ! switched)
        {
            if (s == tipBelow || s == tipCentredBelow || s == tipAbove)
            {
                s = s == tipAbove ? tipBelow : tipAbove;
                b.setPosition (place (s) + juce::Point<int> (dx, 0));
                displayOffset.x = dx;
            }
            else
            {
                b.translate (0, dy);
                displayOffset.y = dy;
            }
        }
    }
    placedSide = s;
    return b;
}

void DynamicHelpTip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float s = scale;
    juce::Path bubble;
    // The inset of 14 leaves room around the bubble for the pointer and the shadow copies.
    bubble.addRoundedRectangle (14.0f, 14.0f, (float) juce::jmax (0, w - 28), (float) juce::jmax (0, h - 28), (float) px (4));

    // The pointer faces the region (compared on the screen, where both live).
    const auto regionOnScreen = owner != nullptr ? owner->localAreaToGlobal (region) : region;
    const auto tipOnScreen = getScreenBounds();
    const float half = (float) px (8) / 2.0f;
    if (regionOnScreen.getCentreX() >= tipOnScreen.getX() && regionOnScreen.getCentreX() < tipOnScreen.getRight())
    {
        // Subtracting the offset cancels the shift made for the display: a tip moved 40 to the
        // right draws its pointer 40 left of its middle, still over the region's centre.
        const float cx = (float) (w / 2 - displayOffset.x);
        if (regionOnScreen.getCentreY() < tipOnScreen.getCentreY())
            bubble.addTriangle (cx - half, 14.0f, cx + half, 14.0f, cx, 0.0f);
        else
            bubble.addTriangle (cx - half, (float) (h - 14), cx, (float) h, cx + half, (float) (h - 14));
    }
    else
    {
        const float cy = (float) (h / 2 - displayOffset.y);
        if (regionOnScreen.getCentreX() < tipOnScreen.getCentreX())
            bubble.addTriangle (14.0f, cy + half, 0.0f, cy, 14.0f, cy - half);
        else
            bubble.addTriangle ((float) (w - 14), cy - half, (float) w, cy, (float) (w - 14), cy + half);
    }

    // Shadow offsets that grow with the scale. At scale 1, a = -1, b = 1 and c = 2, so the darker
    // copies move one pixel up, left and right, and the lighter ones down and diagonally. The
    // white fill must come last, so that only their rims show.
    const float a = std::floor (0.5f - s), b = std::floor (s + 0.5f), c = std::floor (2.0f * s + 0.5f);
    const juce::Point<float> dark[] = { { 0.0f, a }, { a, 0.0f }, { b, 0.0f } };
    const juce::Point<float> light[] = { { 0.0f, b }, { b, b }, { c, c } };
    g.setColour (juce::Colour (0x30000000));
    for (auto& o : dark)
        g.fillPath (bubble, juce::AffineTransform::translation (o));
    g.setColour (juce::Colour (0x15000000));
    for (auto& o : light)
        g.fillPath (bubble, juce::AffineTransform::translation (o));
    g.setColour (juce::Colours::white);
    g.fillPath (bubble);

    g.setColour (juce::Colours::black);
    g.setFont (EmbeddedFonts::getBoldFont ((float) px (16)));
    g.drawText (title, px (24), px (22), w - 2 * px (23), px (20), juce::Justification::centredLeft, true);
}

//==============================================================================
DynamicHelpOverlay::DynamicHelpOverlay() : DynamicHelpOverlay (Environment {}) {}

DynamicHelpOverlay::DynamicHelpOverlay (Environment e) : env (std::move (e))
{
    // Each reader left empty gets a default from the running desktop. This must come before the
    // help file is loaded, which may already call `showError`. An empty `displayAreas` stays
    // empty, as the tip handles that itself.
    if (env.hasFocus == nullptr)
        env.hasFocus = [this] { auto* peer = getPeer(); return peer != nullptr && peer->isFocused(); };
    if (env.mousePosition == nullptr)
        env.mousePosition = [this] { return getLocalPoint (nullptr, juce::Desktop::getMousePosition()); };
    if (env.mouseButtonDown == nullptr)
        env.mouseButtonDown = [] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); };
    if (env.clickCounter == nullptr)
        env.clickCounter = [] { return juce::Desktop::getInstance().getMouseButtonClickCounter(); };
    if (env.wheelCounter == nullptr)
        env.wheelCounter = [] { return juce::Desktop::getInstance().getMouseWheelMoveCounter(); };
    if (env.showError == nullptr)
        env.showError = [] (juce::Component*, const juce::String& title, const juce::String& message)
        {
            // No parent: the box must not outlive a help overlay it would point at.
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, message, "Ok");
        };

    setInterceptsMouseClicks (false, false);
    sources.loadEmbedded();
    juce::String error;
    if (! sources.loadUserFile (env.userFile, error))
        env.showError (this, "Help.json Error", error);

    tip.owner = this;
    tip.displayAreas = env.displayAreas;
    if (env.tipOnDesktop)
    {
        tip.setAlwaysOnTop (true);
        tip.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                          | juce::ComponentPeer::windowIgnoresKeyPresses);
    }
    // Takes the current counts as the baseline, so clicks and wheel moves from before the overlay
    // existed do not count as presses.
    lastClicks = env.clickCounter();
    lastWheels = env.wheelCounter();
    startTimer (100);
}

DynamicHelpOverlay::~DynamicHelpOverlay()
{
    stopTimer();
    if (tip.isOnDesktop())
        tip.removeFromDesktop();
}

// Order matters where areas overlap: `findRegionAt` returns the region added first.
void DynamicHelpOverlay::addHelpRegion (juce::Rectangle<int> area, const juce::String& helpId, int side)
{
    regions.add ({ area, helpId, side });
}

int DynamicHelpOverlay::findRegionAt (juce::Point<int> point) const
{
    for (int i = 0; i < regions.size(); ++i)
        if (regions.getReference (i).area.contains (point))
            return i;
    return -1;
}

void DynamicHelpOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    tip.scale = newScale;
    tip.getEditor().applyFontToAllText (EmbeddedFonts::getRegularFont (std::floor (14.0f * newScale + 0.5f)));
    tip.repaint();
}

void DynamicHelpOverlay::resized()
{
    // Unscaled width, which `px` and `lookupHelpText` scale later: an overlay 500 wide gives 208,
    // while wide ones stop at 360.
    tip.maxWidth = juce::jmin ((int) (getWidth() / 2.4), 360);
    repaint();
    hovered = shown = -1;
}

void DynamicHelpOverlay::hideTip() { tip.setVisible (false); }

void DynamicHelpOverlay::placeTipWindow()
{
    // Adds the margin that `paint` draws the pointer and shadow in: 14 pixels at scale 1, 29 at
    // scale 2.
    const auto grow = (int) (scale * 14.5f);
    auto area = tip.computeBounds().expanded (grow);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    tip.setBounds (tip.isOnDesktop() ? localAreaToGlobal (area) : area);
}

void DynamicHelpOverlay::lookupHelpText()
{
    // The index may be -1, or past the end once the regions were cleared.
    if (! juce::isPositiveAndBelow (hovered, regions.size()))
        return;
    const auto& region = regions.getReference (hovered);
    const auto entry = sources.lookup (region.helpId);
    if (entry.title.isEmpty())
        return;

    tip.side = region.side;
    tip.region = region.area;
    tip.title = entry.title;
    auto& editor = tip.getEditor();
    editor.setText (entry.description, true);
    editor.applyFontToAllText (EmbeddedFonts::getRegularFont (std::floor (14.0f * scale + 0.5f)));
    // The width has to be set first, because the wrapped text's height depends on it; the second
    // call then fits the height to the text. With `maxWidth` 360 at scale 1 the editor is 342
    // wide, and the 18 of padding brings the bubble back to 360.
    editor.setSize ((int) ((tip.maxWidth - 18 + 0.5) * scale), (int) (200.5 * scale));
    editor.setSize (editor.getWidth(), editor.getTextHeight() + 2);
    editor.setScrollbarsShown (false);
    placeTipWindow();
    // Such an entry is fully transparent yet counts as visible, so `tick` treats it like any other
    // open tip.
    tip.setAlpha (entry.title == "*BLIND*" ? 0.0f : 1.0f);
    tip.setVisible (true);
    editor.setVisible (true);
    tip.repaint();
}

void DynamicHelpOverlay::tick()
{
    if (! env.hasFocus())
    {
        // `lastMouse` is kept, so when the focus returns a mouse that has not moved opens nothing.
        hideTip();
        hovered = shown = -1;
        hoverDelay = 0;
        return;
    }

    const int clicks = env.clickCounter(), wheels = env.wheelCounter();
    const bool pressed = clicks != lastClicks || wheels != lastWheels;
    lastClicks = clicks;
    lastWheels = wheels;

    const auto mouse = env.mousePosition();
    // Placed anew on every tick, so the tip follows the plug-in window when that is moved.
    if (tip.isVisible())
        placeTipWindow();
    // `shown` keeps its value, so the tip does not reopen on the same region until the mouse has
    // left it.
    if (pressed)
        hideTip();

    if (mouse != lastMouse)
    {
        lastMouse = mouse;
        const int n = findRegionAt (mouse);
        if (n != hovered)
        {
            // A region entered with a button held down is not taken as hovered, so dragging across
            // the editor opens no tips; a later move with the button up tries again.
            if (n != -1 && ! env.mouseButtonDown())
            {
                hovered = n;
                if (shown != -1)
                {
                    // Moving between regions while a tip shows switches it at once.
                    shown = n;
                    lookupHelpText();
                }
                else
                    hoverDelay = 0;
            }
            else
            {
                hideTip();
                hovered = shown = -1;
            }
        }
    }

    if (hovered != -1 && hovered != shown)
    {
        if (! tip.isVisible())
        {
            // After a longer pause the tip opens on the seventh tick over a region: six ticks
            // raise `hoverDelay` from 0 to 6, and the next finds it above 5. `idle` counts ticks
            // without a tip or a pending region, so reaching another region within two ticks of
            // leaving one opens its tip at once.
            if (hoverDelay > 5 || idle < 3)
            {
                hoverDelay = idle = 0;
                shown = hovered;
                lookupHelpText();
            }
            else
                ++hoverDelay;
        }
    }
    else if (! tip.isVisible())
        ++idle;
}
