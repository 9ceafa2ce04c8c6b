#pragma once

#include "disc/MarkerSet.h"
#include "product_editor/MarkerPanelRow.h"

#include <memory>
#include <vector>

/** The marker panel's list: one `MarkerPanelRow` per marker of its `MarkerSet`, numbered from 1, and a
    spare empty row below them. Edits change the list's own set and are reported through
    `Listener::markersChanged`; the rows follow only when the owner pushes the markers back and the list is
    rebuilt. Draws nothing itself. Message thread only. */
class MarkerPanelListContent : public ScalableComp, private MarkerPanelRow::Listener
{
public:
    /** Implemented by the product editor; callbacks run last added first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The list's set changed (`MarkerPanel::getMarkers`): store and send it. */
        virtual void markersChanged() {}
        /** A marker's number (from 1) was pressed: move the host's play head there. */
        virtual void markerSelected (int /*markerNumber*/) {}
    };

    MarkerPanelListContent();
    ~MarkerPanelListContent() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Replaces the set; the rows change with the next `rebuild`. */
    void setMarkers (const MarkerSet& markers);
    const MarkerSet& getMarkers() const noexcept { return markers; }

    /** Adds a marker at t, moved later by the marker length while that time is taken; no limit to the side
        length. */
    void addMarker (double seconds);

    /** Replaces every row (typed text is lost, nothing is committed), sizes the list (230 s wide, a row
        height per marker) and lays the rows out. */
    void rebuild();

    /** Store the side length or the marker length in the list and in every row; `rebuild` follows. */
    void setLength (double seconds);
    void setMarkerLength (double seconds);
    double getLength() const noexcept { return length; }
    double getMarkerLength() const noexcept { return markerLength; }
    void setPlayPosition (double seconds);

    /** Row height x number of markers. */
    int getContentHeight() const noexcept { return rowHeight * (int) markers.size(); }
    int getRowHeight() const noexcept { return rowHeight; }
    int getNumRows() const noexcept { return (int) rows.size(); }
    MarkerPanelRow& getRow (int index) { return *rows[(size_t) index]; }
    /** True for a row's index label: only those select markers when pressed. */
    bool isIndexLabel (const juce::Component* component) const noexcept;

    /** Tells the listeners that marker n (from 1) was pressed. */
    void selectMarker (int markerNumber);

    /** Relays the scale to every row (and its look) before laying out. */
    void setScale (float s) override;
    void resized() override;

    /** The list is wider than the panel's viewport; rows give up this much for the scroll bar once the
        list is taller than the panel's visible height. */
    static constexpr float listWidth = 230.0f, visibleHeight = 255.0f, scrollBarRoom = 10.0f, rowHeightAtScale1 = 30.0f;

private:
    void markerTimeChanged (double oldTime, double newTime) override;
    void deleteButtonClicked (MarkerPanelRow& row) override;
    void notifyMarkersChanged();
    void layOutRows();
    void removeRows();

    MarkerSet markers;
    int rowHeight = 30;
    double markerLength = 2.0;
    double length = 0.0;
    juce::Array<Listener*> listeners;
    std::vector<std::unique_ptr<MarkerPanelRow>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerPanelListContent)
};
