#pragma once

#include "editor/AbstractOverlay.h"
#include "editor/HelpSources.h"
#include "ui/LfBubbleTextEditor.h"

#include <functional>

/** Where a help tip opens relative to its region. */
enum TipSide
{
    tipAutomatic = -1,
    tipBelow = 0,
    tipLeft = 1,
    tipAbove = 2,
    tipRight = 3,
    tipCentredBelow = 4
};

/** A rectangle of the editor (editor coordinates) that shows the help entry `helpId` in help mode. */
struct HelpRegion
{
    juce::Rectangle<int> area;
    juce::String helpId;
    int side = tipBelow;
};

/** The speech bubble of help mode: a bold title and a wrapped description, pointing at its region. It
    lives in a borderless desktop window of its own so that it may reach beyond the plug-in window, is not
    opaque and takes no clicks. Its bounds are the bubble's area grown by 14.5 x scale on every side; the
    owner (the help overlay) converts between overlay and screen coordinates. Message thread only. */
class DynamicHelpTip : public juce::Component
{
public:
    DynamicHelpTip();
    ~DynamicHelpTip() override;

    void paint (juce::Graphics&) override;

    /** The bubble's area in owner coordinates, placed on the side facing the region and moved into the
        displays when it would leave them (a left or right tip then opens on the other side, a tip above or
        below on the other side vertically). Resets and then sets the display offset. */
    juce::Rectangle<int> computeBounds();
    /** The side a tip with side -1 takes: towards the nearer outer edge of the plug-in window. */
    int preferredSide() const;

    juce::TextEditor& getEditor() { return editor; }
    juce::String title;
    int side = tipAutomatic;
    juce::Rectangle<int> region;
    int maxWidth = 300;
    juce::Component* owner = nullptr;
    float scale = 1.0f;
    juce::Point<int> displayOffset;
    /** The side the last computeBounds placed the bubble on. */
    int placedSide = tipBelow;

    /** The displays' areas in screen coordinates (null: the desktop's displays). */
    std::function<juce::Array<juce::Rectangle<int>>()> displayAreas;

    int px (float n) const { return (int) std::floor (n * scale + 0.5f); }

private:
    LfBubbleTextEditor bubbleLookAndFeel;
    juce::TextEditor editor;
};

/** Help mode: laid over the whole editor without taking clicks, it watches the mouse every 100 ms and,
    when the mouse rests on a registered region, shows that region's entry in a DynamicHelpTip.
    Message thread only. */
class DynamicHelpOverlay : public AbstractOverlay, private juce::Timer
{
public:
    /** What the overlay reads from the machine, replaceable for tests. */
    struct Environment
    {
        std::function<bool()> hasFocus;                   // the plug-in window has the keyboard focus
        std::function<juce::Point<int>()> mousePosition;  // in overlay coordinates
        std::function<bool()> mouseButtonDown;
        std::function<int()> clickCounter, wheelCounter;
        std::function<juce::Array<juce::Rectangle<int>>()> displayAreas;
        /** Shows the "Help.json Error" box (asynchronous, guarded against the overlay going). */
        std::function<void (juce::Component* owner, const juce::String& title, const juce::String& message)> showError;
        juce::File userFile = HelpSources::userFile();
        /** False: the tip stays an ordinary child-less component (no desktop window). */
        bool tipOnDesktop = true;
    };

    DynamicHelpOverlay();
    explicit DynamicHelpOverlay (Environment environment);
    ~DynamicHelpOverlay() override;

    void addHelpRegion (juce::Rectangle<int> area, const juce::String& helpId, int side);
    void clearHelpRegions() { regions.clearQuick(); }
    const juce::Array<HelpRegion>& getRegions() const { return regions; }
    /** The first region whose area holds the point (left and top edges in, right and bottom out); -1. */
    int findRegionAt (juce::Point<int> point) const;

    /** Looks up the hovered region's id and shows the tip. */
    void lookupHelpText();

    void setScale (float newScale) override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    /** One watch step (the 100 ms timer runs it). */
    void tick();

    DynamicHelpTip& getTip() { return tip; }
    HelpSources& getSources() { return sources; }
    int getHoveredIndex() const { return hovered; }
    int getShownIndex() const { return shown; }

private:
    void timerCallback() override { tick(); }
    void hideTip();
    void placeTipWindow();

    Environment env;
    HelpSources sources;
    DynamicHelpTip tip;
    juce::Array<HelpRegion> regions;
    int hovered = -1, shown = -1, hoverDelay = 5, idle = 0;
    juce::Point<int> lastMouse { -1, -1 };
    int lastClicks = 0, lastWheels = 0;
};
