/*
 * Wraps the marker list in a scrolling, framed panel that works out its own height and decides
 * when to hide. Marker, length and scale changes pass through the panel to the list, which then
 * rebuilds its rows. Presses arrive by a second path: a listener on the whole desktop hands each
 * one to handlePress, which hides the panel or turns a press on a row number into a selection.
 * That listener is registered from construction to destruction, whether or not the panel is
 * visible.
 */
#include "product_editor/MarkerPanel.h"

#include "product_editor/ScaledPixels.h"
#include "ui/Palette.h"

namespace
{
    // Sizes at scale 1.0.
    constexpr float panelWidth = 170.0f, headerHeight = 38.0f, maximumListHeight = 255.0f;
    constexpr float margin = 4.0f, cornerSize = 3.0f, shadowRadius = 2.0f, bodyLift = 2.0f, edgeLift = 2.5f, edgeShift = 0.5f;
    constexpr float indexHeaderX = 10.0f, indexHeaderWidth = 55.0f, positionHeaderX = 60.0f, positionHeaderWidth = 100.0f;
    constexpr float headerY = 2.0f, headerLabelHeight = 24.0f, viewportInset = 2.0f, scrollBarThickness = 8.0f;
    // The buttons above the panel, relative to its top-left: the add-marker button, and the strip that
    // holds it and the edit-markers button.
    constexpr float addButtonX = 130.0f, addButtonWidth = 28.0f, addButtonHeight = 24.0f;
    // The strip ends where the add-marker button does: 130 + 28 = 158.
    constexpr float buttonStripWidth = 158.0f, buttonStripHeight = 30.0f;
}

MarkerPanel::MarkerPanel()
{
    for (auto* header : { &indexHeader, &positionHeader })
    {
        header->setColour (juce::Label::textColourId, Palette::grey);
        addAndMakeVisible (*header);
    }
    // The false keeps ownership here: the list is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    setVisible (false);
    juce::Desktop::getInstance().addGlobalMouseListener (&pressWatcher);
}

MarkerPanel::~MarkerPanel()
{
    // The desktop keeps a plain pointer to the watcher, so it has to be removed before the members
    // go.
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressWatcher);
}

void MarkerPanel::addListener (MarkerPanelListContent::Listener* listener)
{
    list.addListener (listener);
}

void MarkerPanel::removeListener (MarkerPanelListContent::Listener* listener)
{
    list.removeListener (listener);
}

// The size is worked out last because it depends on the number of markers just stored; the
// position stays as it was.
void MarkerPanel::setMarkers (const MarkerSet& markers)
{
    list.setMarkers (markers);
    list.rebuild();
    viewport.setViewPosition (0, 0);
    updateSize (getX(), getY());
}

void MarkerPanel::setLength (double seconds)
{
    // An unchanged length returns early, since a rebuild would throw away text being typed in a
    // row.
    if (seconds == list.getLength())
        return;
    list.setLength (seconds);
    list.rebuild();
}

void MarkerPanel::setMarkerLength (double seconds)
{
    if (seconds == list.getMarkerLength())
        return;
    list.setMarkerLength (seconds);
    list.rebuild();
}

// At scale 1 with 30-pixel rows, three markers need 90 + 38 = 128 pixels. Twelve would need 360,
// so the list part stops at 255, the panel is 293 high and the rest scrolls.
void MarkerPanel::updateSize (int x, int y)
{
    const auto n = [this] (float v) { return scaledPx (v, scale); };
    setBounds (x, y, n (panelWidth), juce::jmin (list.getContentHeight(), n (maximumListHeight)) + n (headerHeight));
}

void MarkerPanel::setScale (float s)
{
    applyScale (s, false);
    list.setScale (s);
    updateSize (getX(), getY());
    list.rebuild();
}

void MarkerPanel::resized()
{
    ScalableComp::resized();
    const auto n = [this] (float v) { return scaledPx (v, scale); };
    indexHeader.setBounds (n (indexHeaderX), n (headerY), n (indexHeaderWidth), n (headerLabelHeight));
    positionHeader.setBounds (n (positionHeaderX), n (headerY), n (positionHeaderWidth), n (headerLabelHeight));
    viewport.setScrollBarThickness (n (scrollBarThickness));
    const int inset = n (viewportInset);
    // At scale 1 the inset is 2, so a 170-pixel panel leaves the viewport 162 wide. The lower
    // limit of 0 covers a panel not yet given a size.
    viewport.setBounds (inset, n (headerLabelHeight) + inset, juce::jmax (0, getWidth() - 4 * inset),
                        juce::jmax (0, getHeight() - 6 * inset - n (headerLabelHeight)));
}

void MarkerPanel::paint (juce::Graphics& g)
{
    const float s = scale;
    const auto m = (float) scaledPx (margin, s);
    juce::Path frame;
    frame.addRoundedRectangle (m, m, (float) getWidth() - 2.0f * m, (float) getHeight() - 2.0f * m, cornerSize * s);

    juce::DropShadow (juce::Colour (shadowColour), scaledPx (shadowRadius, s), {}).drawForPath (g, frame);
    g.setColour (juce::Colour (bodyColour));
    // The body is drawn higher than the shadow's path, which leaves more of the shadow visible
    // along the bottom edge.
    g.fillPath (frame, juce::AffineTransform::translation (0.0f, -bodyLift * s));
    g.setColour (juce::Colour (edgeColour));
    g.strokePath (frame, juce::PathStrokeType (1.0f * s, juce::PathStrokeType::mitered),
                  juce::AffineTransform::translation (edgeShift, -edgeLift * s));
}

void MarkerPanel::handlePress (const juce::MouseEvent& e)
{
    // Presses elsewhere in the application concern the panel only while it is on screen.
    if (! isShowing())
        return;

    const auto n = [this] (float v) { return scaledPx (v, scale); };
    // The press may come from any component, so the tests below compare screen coordinates, not
    // local ones.
    const auto p = e.getScreenPosition();
    const auto topLeft = getScreenPosition();

    const juce::Rectangle<int> addButton (topLeft.x + n (addButtonX), topLeft.y - n (addButtonHeight), n (addButtonWidth), n (addButtonHeight));
    if (addButton.contains (p))
    {
        setVisible (false);
        return;
    }

    // The edit-markers button toggles the panel itself on its click.
    const juce::Rectangle<int> buttonStrip (topLeft.x, topLeft.y - n (buttonStripHeight), n (buttonStripWidth), n (buttonStripHeight));
    // The strip is excluded because hiding the panel on the press would make the button's click
    // show it again.
    if (! getScreenBounds().contains (p) && ! buttonStrip.contains (p))
        setVisible (false);

    // Only the rows' own numbers select markers: other labels of the editor read numbers too ("12.5 %").
    if (auto* label = dynamic_cast<juce::Label*> (e.originalComponent); label != nullptr && list.isIndexLabel (label))
    {
        // The spare row's empty text reads as 0, so pressing its label selects nothing.
        const int number = label->getText().getIntValue();
        if (number > 0)
            list.selectMarker (number);
    }
}
