/*
 * Shows the play position and, in loop mode, a loop with two draggable handles, and turns presses
 * and drags into seeks or new loop bounds. The bounds are held in seconds; updateColumns derives
 * their pixel columns, which painting and hit tests use, so it must run after a change of length,
 * bounds or width. A press either grabs a handle or starts a seek, and the drag follows that
 * choice until release, when listeners hear of a moved handle. updatePlayHead repaints only around
 * the play head.
 */
#include "inspection/LoopTransportView.h"

#include "ui/EmbeddedFonts.h"

#include <cmath>

namespace
{
    /** Handle geometry in pixels: a hot zone and outline 30-31 wide and 24 high, a filled part 15 wide. */
    constexpr int handleHeight = 24, handleOutline = 3, handleFill = 15, handleTextBox = 30;
    constexpr float handleTextHeight = 18.0f;
    /** Presses this close to the top (or, in loop mode, the bottom) reset the loop. */
    constexpr int resetZone = 20;
    constexpr juce::uint32 handleShadow = 0x66000000;
    /** The caret glyphs of the icon font, pointing left and right. */
    constexpr juce::juce_wchar caretLeft = 0xf0d9, caretRight = 0xf0da;
}

LoopTransportView::LoopTransportView (BetterAudioTransportSource* source) : transportSource (source)
{
    setInterceptsMouseClicks (true, false);
    startTimerHz (30);
}

LoopTransportView::~LoopTransportView()
{
    stopTimer();
}

void LoopTransportView::setTotalLength (double seconds, juce::int64 samples)
{
    // A length that is not finite or is negative becomes 0, which the conversions below read as no
    // length.
    totalLength = std::isfinite (seconds) ? juce::jmax (0.0, seconds) : 0.0;
    totalSamples = juce::jmax ((juce::int64) 0, samples);
    updateColumns();
    repaint();
}

void LoopTransportView::setLoopMode (bool shouldLoop)
{
    if (loopMode == shouldLoop)
        return;
    loopMode = shouldLoop;
    // Ends a handle drag in progress, so the following mouseUp tells listeners nothing.
    dragged = Handle::none;
    repaint();
}

void LoopTransportView::setLoopStart (double seconds)
{
    if (! std::isfinite (seconds) || seconds == loopStart)
        return;
    // The value is stored as given; keeping the minimum distance to the end is up to the callers
    // in this class, mouseDrag and resetLoopToPlayPosition.
    loopStart = seconds;
    updateColumns();
    repaint();
}

void LoopTransportView::setLoopEnd (double seconds)
{
    if (! std::isfinite (seconds) || seconds == loopEnd)
        return;
    loopEnd = seconds;
    updateColumns();
    repaint();
}

juce::int64 LoopTransportView::getLoopStartSample() const noexcept
{
    // A start of 2.5 s in 10 s and 441000 samples gives 110250.
    return totalLength > 0.0 ? (juce::int64) (loopStart / totalLength * (double) totalSamples) : 0;
}

juce::int64 LoopTransportView::getLoopEndSample() const noexcept
{
    // Tested before the length, so an end of exactly 0 gives -1 even when no length is set.
    if (loopEnd == 0.0)
        return -1;
    return totalLength > 0.0 ? (juce::int64) (loopEnd / totalLength * (double) totalSamples) : 0;
}

void LoopTransportView::setViewRange (double viewStartSeconds, double zoomFactor)
{
    // timeAt divides by the zoom, so zero and negative values are refused.
    if (! std::isfinite (viewStartSeconds) || ! std::isfinite (zoomFactor) || zoomFactor <= 0.0)
        return;
    viewStart = viewStartSeconds;
    zoom = zoomFactor;
    repaint();
}

void LoopTransportView::setPlayHeadColour (juce::Colour colour, bool exact)
{
    playHeadColour = colour;
    exactPlayHeadColour = exact;
    repaint();
}

void LoopTransportView::setBlink (bool enabled, double periodSeconds)
{
    blinkEnabled = enabled;
    if (std::isfinite (periodSeconds) && periodSeconds > 0.0)
        blinkPeriod = periodSeconds;
    playHeadVisible = true;
}

void LoopTransportView::resetLoopToPlayPosition()
{
    // The start moves first because the new end is measured against it. A loop from 2 to 8 s with
    // the play position at 5 s becomes 0 to 5 s, provided minimumLoopSeconds is below that.
    if (loopStart != 0.0)
        setLoopStart (juce::jmin (loopEnd - minimumLoopSeconds, 0.0));
    const double position = transportSource != nullptr ? transportSource->getCurrentPosition() : 0.0;
    setLoopEnd (juce::jmax (loopStart + minimumLoopSeconds, position));
}

void LoopTransportView::resetLoopToPlayPosition (const juce::MouseEvent& e)
{
    if (e.y < resetZone || (loopMode && e.y >= getHeight() - resetZone))
        resetLoopToPlayPosition();
}

//==============================================================================
void LoopTransportView::updateColumns()
{
    const int w = getWidth();
    if (totalLength > 0.0)
    {
        // With a width of 400 and a length of 10 s, 2.5 s falls on column 100. Times outside the
        // length are held at the edges.
        loopEndX = juce::jlimit (0, w, juce::roundToInt (loopEnd / totalLength * w));
        loopStartX = juce::jlimit (0, w, juce::roundToInt (loopStart / totalLength * w));
    }
    else
    {
        loopEndX = w;
        loopStartX = 0;
    }
}

double LoopTransportView::timeAt (float x) const
{
    const int w = getWidth();
    if (w <= 0 || ! (totalLength > 0.0))
        return 0.0;
    // Loop mode shows the whole length; otherwise the view range applies. At width 400, length 10,
    // viewStart 2 and zoom 4, x = 200 is 2 + 0.5 / 4 * 10 = 3.25 s.
    const double t = loopMode ? x / (double) w * totalLength : viewStart + x / (double) w / zoom * totalLength;
    return juce::jlimit (0.0, totalLength, t);
}

float LoopTransportView::playHeadX() const
{
    // -1 stands for no play head; paint and updatePlayHead skip negative columns.
    if (! (totalLength > 0.0))
        return -1.0f;
    const double position = transportSource != nullptr ? transportSource->getCurrentPosition() : 0.0;
    if (loopMode)
        return (float) juce::roundToInt (loopStartX + (loopEndX - loopStartX) * position / totalLength);
    // The inverse of timeAt outside loop mode: 3.25 s in that example returns to x = 200.
    return (float) ((position - viewStart) / totalLength * zoom * getWidth());
}

juce::Rectangle<int> LoopTransportView::handleArea (Handle h) const
{
    if (h == Handle::start)
        return { loopStartX, 0, handleTextBox + 1, handleHeight };
    // The end handle's zone stops two pixels short of the loop's end line.
    if (h == Handle::end)
        return { loopEndX - handleTextBox - 1, getHeight() - handleHeight, handleTextBox, handleHeight };
    return {};
}

LoopTransportView::Handle LoopTransportView::handleAt (juce::Point<int> p) const
{
    if (! loopMode)
        return Handle::none;
    if (handleArea (Handle::start).contains (p))
        return Handle::start;
    if (handleArea (Handle::end).contains (p))
        return Handle::end;
    return Handle::none;
}

void LoopTransportView::setHover (Handle h)
{
    if (h == hovered)
        return;
    // Both the zone left and the zone entered are repainted, so hovered must still hold the old
    // handle here.
    for (auto old : { hovered, h })
        if (old != Handle::none)
            repaint (handleArea (old));
    hovered = h;
    setMouseCursor (h == Handle::start ? juce::MouseCursor::LeftEdgeResizeCursor
                    : h == Handle::end ? juce::MouseCursor::RightEdgeResizeCursor
                                       : juce::MouseCursor::NormalCursor);
}

void LoopTransportView::updatePlayHead()
{
    if (! isShowing() || transportSource == nullptr || ! (transportSource->getLengthInSeconds() > 0.0))
        return;

    // Kept to detect a blink, which needs a repaint even when the column is the same.
    const bool wasVisible = playHeadVisible;
    // The play head stays solid while a handle or the position is dragged.
    if (blinkEnabled && dragged == Handle::none && ! seekDragging)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastToggleMs >= blinkPeriod * 1000.0)
        {
            playHeadVisible = ! playHeadVisible;
            lastToggleMs = now;
        }
    }
    else
    {
        playHeadVisible = true;
    }

    const float x = playHeadX();
    if (x == lastPlayHeadX && playHeadVisible == wasVisible)
        return;
    const int h = getHeight();
    // The old strip is repainted to erase the line there, so lastPlayHeadX is updated only
    // afterwards.
    if (lastPlayHeadX >= 0.0f)
        repaint ((int) std::floor (lastPlayHeadX) - 2, 0, 4, h);
    if (x >= 0.0f)
        repaint ((int) std::floor (x) - 2, 0, 4, h);
    lastPlayHeadX = x;
}

//==============================================================================
void LoopTransportView::resized()
{
    updateColumns();
}

void LoopTransportView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Colour loop (loopColour);

    if (loopMode)
    {
        g.setColour (loop);
        g.fillRect (loopStartX, 0, 1, h);
        // One column back, so the line is still inside when loopEndX equals the width.
        g.fillRect (loopEndX - 1, 0, 1, h);
    }

    const float x = playHeadX();
    if (playHeadVisible && x >= 0.0f && x < (float) w)
    {
        // Unless the colour is to be exact, it is brightened by a fifth, at most to 1, and made 60
        // % opaque (0x99 of 0xff).
        const auto colour = exactPlayHeadColour ? playHeadColour
                                                : playHeadColour.withBrightness (juce::jmin (1.0f, playHeadColour.getBrightness() * 1.2f))
                                                      .withAlpha ((juce::uint8) 0x99);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.3f, (float) h));
    }

    if (! loopMode)
        return;

    g.setColour (loop);
    g.fillRect (loopStartX, 0, handleFill, handleHeight);
    g.drawRect (loopStartX, 0, handleTextBox + 1, handleHeight, handleOutline);
    g.fillRect (loopEndX - handleFill - 1, h - handleHeight, handleFill, handleHeight);
    g.drawRect (loopEndX - handleTextBox - 1, h - handleHeight, handleTextBox, handleHeight, handleOutline);

    const auto carets = juce::String::charToString (caretLeft) + " " + juce::String::charToString (caretRight);
    g.setFont (juce::Font (getIconTypeface()).withHeight (handleTextHeight));
    for (auto handle : { Handle::start, Handle::end })
    {
        const juce::Rectangle<int> box = handle == Handle::start ? juce::Rectangle<int> (loopStartX, 0, handleTextBox, handleHeight)
                                                                 : juce::Rectangle<int> (loopEndX - handleTextBox, h - handleHeight, handleTextBox, handleHeight);
        g.setColour (juce::Colour (handleShadow));
        g.drawText (carets, box.translated (0, -1), juce::Justification::centred, false);
        const bool lit = hovered == handle || dragged == handle;
        g.setColour (lit ? juce::Colours::white : juce::Colour (handleTextColour));
        g.drawText (carets, box, juce::Justification::centred, false);
    }
}

//==============================================================================
void LoopTransportView::mouseDown (const juce::MouseEvent& e)
{
    const auto handle = handleAt (e.getPosition());
    if (handle != Handle::none)
    {
        dragged = handle;
        // Remembers where in the handle it was grabbed, so it does not jump to the pointer:
        // grabbed at 110 with the start on 100, a drag to 160 puts the start on 150.
        grabOffset = e.position.x - (float) (handle == Handle::start ? loopStartX : loopEndX);
        // Playback stops while the loop is moved; the play position stays where it was.
        if (transportSource != nullptr)
            transportSource->stop();
        repaint (handleArea (handle));
        return;
    }

    seekDragging = true;
    if (transportSource != nullptr)
        transportSource->setPosition (timeAt (e.position.x));
}

void LoopTransportView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged == Handle::none)
    {
        if (seekDragging && transportSource != nullptr)
            transportSource->setPosition (timeAt (e.position.x));
        return;
    }

    const int w = getWidth();
    const double t = (w > 0 && totalLength > 0.0) ? juce::jlimit (0.0, totalLength, (e.position.x - grabOffset) / (double) w * totalLength) : 0.0;
    // Each bound gives way to the minimum: with the end at 5 s, dragging the start to 6 s leaves
    // it minimumLoopSeconds before 5 s.
    if (dragged == Handle::start)
        setLoopStart (juce::jmin (loopEnd - minimumLoopSeconds, t));
    else
        setLoopEnd (juce::jmax (loopStart + minimumLoopSeconds, t));
}

void LoopTransportView::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the early return, since this release ends a seek as well.
    seekDragging = false;
    if (dragged == Handle::none)
        return;
    dragged = Handle::none;
    repaint();
    // Listeners get the start sample whichever handle was moved, and also after a press without a
    // drag.
    const auto startSample = getLoopStartSample();
    listeners.call ([startSample] (Listener& l) { l.loopStartChanged (startSample); });
}

void LoopTransportView::mouseMove (const juce::MouseEvent& e)
{
    setHover (handleAt (e.getPosition()));
}

void LoopTransportView::mouseExit (const juce::MouseEvent&)
{
    setHover (Handle::none);
}
