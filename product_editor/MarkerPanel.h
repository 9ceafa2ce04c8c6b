#pragma once

#include "product_editor/MarkerPanelListContent.h"

/** The track-marker panel that drops down below the lathe page's edit-markers button: a framed dark panel
    with the headers "Index" and "Position" over a scrolling `MarkerPanelListContent`. It edits only its
    own copy of the markers and reports `MarkerPanelListContent::Listener::markersChanged`; the owner stores
    and sends them and pushes them back (`setMarkers`), which rebuilds the rows.

    While it shows, a press anywhere outside it and outside the button strip above it (the edit-markers and
    add-marker buttons) hides it, as does a press on the add-marker button; a press on one of its rows'
    numbers selects that marker. The owner places it with `updateSize` (it sizes itself: 170 s wide, the
    header plus up to 255 s of rows) and gives it `LookAndFeelList`. Starts hidden. Message thread only. */
class MarkerPanel : public ScalableComp
{
public:
    MarkerPanel();
    ~MarkerPanel() override;

    void addListener (MarkerPanelListContent::Listener* listener);
    void removeListener (MarkerPanelListContent::Listener* listener);

    /** Replaces the list's markers, rebuilds it, scrolls to the top and resizes in place. */
    void setMarkers (const MarkerSet& markers);
    MarkerSet getMarkers() const { return list.getMarkers(); }
    void addMarker (double seconds) { list.addMarker (seconds); }
    /** When changed: the side length (or marker length) goes to the list and its rows, which are rebuilt. */
    void setLength (double seconds);
    void setMarkerLength (double seconds);
    void setPlayPosition (double seconds) { list.setPlayPosition (seconds); }

    /** Places the panel's top-left at (x, y) with the size its markers need. */
    void updateSize (int x, int y);

    /** Passes the scale to the list and its rows, resizes in place and rebuilds. */
    void setScale (float s) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Every press in the application reaches this (a desktop-wide mouse listener): see the class note. */
    void handlePress (const juce::MouseEvent&);

    MarkerPanelListContent& getList() noexcept { return list; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    static constexpr juce::uint32 shadowColour = 0x55000000, bodyColour = 0xff343434, edgeColour = 0xff3d3d3d;

private:
    /** Every press in the application while the panel exists (a desktop-wide mouse listener). */
    struct PressWatcher : juce::MouseListener
    {
        explicit PressWatcher (MarkerPanel& p) : panel (p) {}
        void mouseDown (const juce::MouseEvent& e) override { panel.handlePress (e); }
        MarkerPanel& panel;
    };

    MarkerPanelListContent list;
    juce::Viewport viewport;
    juce::Label indexHeader { {}, "Index" }, positionHeader { {}, "Position" };
    PressWatcher pressWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerPanel)
};
