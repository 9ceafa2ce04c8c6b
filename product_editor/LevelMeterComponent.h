#pragma once

#include "product_editor/MeterBase.h"

/** The lathe page's four-column output level meter. The outer columns show the first pair (channels 0 and 1,
    left and right; the editor feeds RMS), the inner columns the second pair (channels 4 and 5; peak), each
    with a dim bar up to the value, a line at the value and a line at its held maximum (channels 2, 3, 6 and
    7, fed by the owner). Range -36..6 dB until set; insets 0.

    Columns stand left to right at x 0, outer + 1, + inner + 1, + inner + 1 (1 px gaps, the left inset not
    applied), outer = `secondWidth` x s and inner = `firstWidth` x s unless `setOuterUsesFirstWidth`; each is
    drawn R(width) wide. update() repaints only the band between a column's old and new bar top (at least
    2 s high) and the old and new places of each held line; nothing when nothing moved. Values outside the
    range or not finite are limited before any pixel arithmetic.

    A right-button press reaches the listeners (last added first). Message thread only. */
class LevelMeterComponent : public MeterBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void levelMeterClicked (LevelMeterComponent* meter, const juce::MouseEvent& event) = 0;
    };

    LevelMeterComponent();
    ~LevelMeterComponent() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Column widths in unscaled pixels (4 and 12 until set); from the next layout or update on. */
    void setColumnWidths (int first, int second);
    /** Outer columns take the first width, inner ones the second. */
    void setOuterUsesFirstWidth();

    /** Left x and drawn width of column 0..3 at the current scale. */
    float getColumnX (int column) const noexcept;
    int getColumnWidth (int column) const noexcept;

    void update() override;
    void paint (juce::Graphics&) override;
    /** The content area and a whole repaint (no update). */
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Colour innerColour { 0x00000000 }, outerColour { 0x00000000 };
    /** Kept for the owner; not drawn. */
    juce::Colour innerWarningColour { 0x00000000 }, outerWarningColour { 0x00000000 };
    juce::Colour backgroundColour { 0x00000000 };

private:
    struct Column
    {
        int value, held;
        bool outer;
    };
    static const Column columns[4];

    /** The top of a column's bar: the value limited to the range, then to the content area. */
    float barTop (float value) const noexcept;
    /** The 2 s line at a value cut to the content area; empty below or far above the range. */
    juce::Rectangle<float> lineAt (float x, float width, float value) const noexcept;

    int firstWidth = 4, secondWidth = 12;
    bool outerUsesFirstWidth = false;
    juce::Rectangle<float> drawnBands[8]; // per column: its bar top (0..3), its held line (4..7)
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};
