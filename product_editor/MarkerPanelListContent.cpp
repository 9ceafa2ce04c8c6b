/*
 * Holds the marker set and the rows that show it, and keeps the two apart on purpose. An edit in a
 * row comes back through markerTimeChanged or deleteButtonClicked, changes the set and notifies
 * the listeners, but leaves the rows alone. They catch up when setMarkers and then rebuild are
 * called, which replaces every row with a new one. Lengths and the play position go straight to
 * the existing rows.
 */
#include "product_editor/MarkerPanelListContent.h"

#include "product_editor/ScaledPixels.h"

#include <algorithm>

namespace
{
    // The comparison is exact, so times that differ by the smallest fraction count as different
    // markers.
    bool holds (const MarkerSet& markers, double t)
    {
        return std::find (markers.begin(), markers.end(), t) != markers.end();
    }

    /** The spare row below the markers: no field, no bin. */
    constexpr double spareRowTime = -1000.0;
}

MarkerPanelListContent::MarkerPanelListContent() = default;

MarkerPanelListContent::~MarkerPanelListContent()
{
    removeRows();
}

void MarkerPanelListContent::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void MarkerPanelListContent::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void MarkerPanelListContent::setMarkers (const MarkerSet& newMarkers)
{
    markers = newMarkers;
}

// With markers at 10 and 12 and a marker length of 2, adding at 10 tries 12 and then stores 14.
// When no later time can be reached, nothing is added and no listener is called.
void MarkerPanelListContent::addMarker (double seconds)
{
    // A marker length of 0 (or a time so large that adding it changes nothing) would never find a free time.
    while (holds (markers, seconds))
    {
        const double next = seconds + markerLength;
        if (! (next > seconds))
            return;
        seconds = next;
    }
    markers.insert (seconds);
    notifyMarkersChanged();
}

void MarkerPanelListContent::removeRows()
{
    // Detach every row before it goes: a field holding the focus loses it while its row is removed, and its
    // commit must not edit the set in the middle of a rebuild.
    for (auto& row : rows)
        row->removeListener (this);
    removeAllChildren();
    rows.clear();
}

void MarkerPanelListContent::rebuild()
{
    removeRows();

    int number = 1;
    const auto addRow = [this] (const juce::String& indexText, double t)
    {
        auto row = std::make_unique<MarkerPanelRow>();
        row->setIndexText (indexText);
        row->setTime (t);
        row->setMaximumTime (length);
        row->setMarkerLength (markerLength);
        row->addListener (this);
        row->setScale (scale);
        addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    };
    for (double t : markers)
        addRow (juce::String (number++), t);
    if (! markers.isEmpty())
        addRow ({}, spareRowTime);

    // The row height must be set before getContentHeight is read on the next line.
    rowHeight = scaledPx (rowHeightAtScale1, scale);
    setSize (scaledPx (listWidth, scale), getContentHeight());
    // setSize calls resized only when the size really changes, so new rows in a list of the same
    // size would otherwise get no bounds.
    layOutRows();
}

void MarkerPanelListContent::layOutRows()
{
    // At scale 1, eight rows of 30 make 240 and keep the full width of 230; nine make 270, more
    // than 255, and shrink to 220.
    const int width = scaledPx (visibleHeight, scale) < getHeight() ? getWidth() - scaledPx (scrollBarRoom, scale) : getWidth();
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, width, rowHeight);
}

void MarkerPanelListContent::resized()
{
    ScalableComp::resized();
    layOutRows();
}

void MarkerPanelListContent::setScale (float s)
{
    for (auto& row : rows)
        row->setScale (s);
    applyScale (s, false);
}

void MarkerPanelListContent::setLength (double seconds)
{
    length = seconds;
    for (auto& row : rows)
        row->setMaximumTime (seconds);
}

void MarkerPanelListContent::setMarkerLength (double seconds)
{
    markerLength = seconds;
    for (auto& row : rows)
        row->setMarkerLength (seconds);
}

void MarkerPanelListContent::setPlayPosition (double seconds)
{
    for (auto& row : rows)
        row->setPlayPosition (seconds);
}

bool MarkerPanelListContent::isIndexLabel (const juce::Component* component) const noexcept
{
    return std::any_of (rows.begin(), rows.end(), [component] (auto& row) { return component == &row->getIndexLabel(); });
}

// Counting down copes with a listener that removes itself during its call, and an index past the
// end yields a null pointer, which is skipped.
void MarkerPanelListContent::selectMarker (int markerNumber)
{
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->markerSelected (markerNumber);
}

void MarkerPanelListContent::notifyMarkersChanged()
{
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->markersChanged();
}

void MarkerPanelListContent::markerTimeChanged (double oldTime, double newTime)
{
    // Onto another marker's time: the two merge.
    markers.remove (oldTime);
    // With markers at 10 and 20, moving 10 to 20 leaves a single marker at 20.
    markers.insert (newTime);
    notifyMarkersChanged();
}

// The row's time identifies the marker. Do not use the row after notifying: an owner that pushes
// the markers back from the callback causes a rebuild, which destroys it.
void MarkerPanelListContent::deleteButtonClicked (MarkerPanelRow& row)
{
    markers.remove (row.getTime());
    notifyMarkersChanged();
}
