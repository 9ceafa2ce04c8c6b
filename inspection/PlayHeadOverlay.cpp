/*
 * Maps a play-head time to a line on screen, maps mouse positions back to times, and tells
 * listeners of moves through posted messages. The setters and the mouse handlers change the
 * position, length or view and then call updateLine, which recomputes the rectangle that paint
 * draws. previousLine remembers the area to clear.
 */
#include "inspection/PlayHeadOverlay.h"

#include "ui/Palette.h"

namespace
{
    constexpr float lineWidth = 3.0f, borderInset = 0.8f;
    const juce::Colour borderColour (0x30000000);
}

PlayHeadOverlay::PlayHeadOverlay()
    : alive (std::make_shared<PlayHeadOverlay*> (this))
{
}

PlayHeadOverlay::~PlayHeadOverlay()
{
    listeners.clear();
    *alive = nullptr;
}

// Null and repeated listeners are ignored. The list does not own them, so a listener must be
// removed before it dies.
void PlayHeadOverlay::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

bool PlayHeadOverlay::isDrawable() const noexcept
{
    return length > 0.0 && getWidth() > 0;
}

juce::Rectangle<float> PlayHeadOverlay::computeLine() const
{
    if (! isDrawable())
        return {};
    // With length 100, zoom 2, view start 10, width 401 and scale 1, time 35 gives 25 / 100 * 2 *
    // 400 - 1 = 199. The - 1 centres the three-pixel line on its time.
    const double x = (position - viewStart) / length * zoom * ((double) getWidth() - (double) scale) - 1.0;
    return { (float) x, 0.0f, lineWidth, (float) getHeight() };
}

void PlayHeadOverlay::updateLine()
{
    // Nothing to draw without a length or a width: no division by zero, no repaint.
    if (! isDrawable())
        return;
    line = computeLine();
    repaint (previousLine.getSmallestIntegerContainer());
    repaint (line.getSmallestIntegerContainer());
    previousLine = line;
}

void PlayHeadOverlay::setPosition (double time, bool notify, int code)
{
    position = time < 0.0 ? 0.0 : juce::jmin (time, length);
    updateLine();
    if (notify)
        postNotification (code);
}

void PlayHeadOverlay::postNotification (int code)
{
    std::weak_ptr<PlayHeadOverlay*> weak = alive;
    ++pendingNotifications;
    juce::MessageManager::callAsync ([weak, code]
    {
        auto strong = weak.lock();
        if (strong == nullptr || *strong == nullptr)
            return;
        auto* self = *strong;
        // Counted down before the listeners run, so they do not see this notification as pending.
        --self->pendingNotifications;
        for (int i = self->listeners.size(); --i >= 0;)
        {
            // The callback may delete the overlay; strong keeps the shared pointer alive so that
            // the next line can see the null. It may also remove listeners, so i is cut to the new
            // size before the next step down.
            self->listeners.getUnchecked (i)->playHeadMoved (self->position, code);
            if (*strong == nullptr)
                return;
            i = juce::jmin (i, self->listeners.size());
        }
    });
}

void PlayHeadOverlay::setLength (double newLength)
{
    if (newLength == length)
        return;
    length = newLength;
    updateLine();
}

void PlayHeadOverlay::setView (double newZoom, double newViewStart)
{
    zoom = newZoom;
    viewStart = newViewStart;
    updateLine();
    // The view change affects the whole width, and updateLine returns without repainting when
    // there is no line.
    repaint();
}

void PlayHeadOverlay::setScale (float s)
{
    // Marks the whole old area as the previous line, so the next updateLine also clears what was
    // drawn at the old scale.
    previousLine = getLocalBounds().toFloat();
    ScalableComp::setScale (s);
}

void PlayHeadOverlay::resized()
{
    ScalableComp::resized();
    line = computeLine();
}

void PlayHeadOverlay::paint (juce::Graphics& g)
{
    if (length <= 0.0)
        return;
    g.setColour (borderColour);
    g.fillRect (line.toNearestInt());
    // At x = 199 the border covers pixels 199 to 201, and the core, 1.4 wide from 199.8, rounds to
    // pixel 200.
    const juce::Rectangle<float> core (line.getX() + borderInset, line.getY(), juce::jmax (line.getWidth() - 2.0f * borderInset, 0.0f),
                                       juce::jmax (line.getHeight(), 0.0f));
    g.setColour (Palette::peach);
    g.fillRect (core.toNearestInt());
}

void PlayHeadOverlay::moveToMouse (const juce::MouseEvent& e, int code)
{
    if (getWidth() <= 0 || zoom <= 0.0)
        return;
    // A drag can leave the component, so t may fall outside the recording and is clamped below.
    const double t = (double) e.x / (double) getWidth() * length / zoom + viewStart;
    position = juce::jlimit (0.0, juce::jmax (0.0, length), t);
    updateLine();
    postNotification (code);
}

void PlayHeadOverlay::mouseDown (const juce::MouseEvent& e) { moveToMouse (e, 1); }
void PlayHeadOverlay::mouseDrag (const juce::MouseEvent& e) { moveToMouse (e, 2); }

void PlayHeadOverlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheelTarget != nullptr)
        wheelTarget->mouseWheelMove (e.getEventRelativeTo (wheelTarget), wheel);
}
