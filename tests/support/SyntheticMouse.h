#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
    /** Builds mouse events as JUCE delivers them, for calling a component's mouse handlers directly:

        - `to` is the event component (the one whose handler runs), `from` the one the event arose on; an event
          a child passed up has from = the child, to = the parent. position is in `to`'s coordinates.
        - Every event gets a fresh time unless one is given (JUCE's own slider ignores a wheel event that
          repeats the previous one's time).

        No window or display is needed. Message thread. */
    struct SyntheticMouse
    {
        juce::MouseEvent event (juce::Component& to, juce::Point<float> position, juce::ModifierKeys mods = {},
                                juce::Component* from = nullptr, int clicks = 1, bool dragged = false)
        {
            time += juce::RelativeTime::milliseconds (10);
            if (clicks > 0 && ! dragged)
                downPosition = position;
            return { juce::Desktop::getInstance().getMainMouseSource(),
                     position,
                     mods,
                     juce::MouseInputSource::defaultPressure,
                     juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation,
                     juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY,
                     &to,
                     from != nullptr ? from : &to,
                     time,
                     downPosition,
                     time,
                     clicks,
                     dragged };
        }

        /** A press, drags through the points, and a release, at the last point, on one component. */
        void drag (juce::Component& c, std::initializer_list<juce::Point<float>> points, juce::ModifierKeys mods = {})
        {
            auto it = points.begin();
            const auto buttonMods = mods.isAnyMouseButtonDown() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
            c.mouseDown (event (c, *it, buttonMods));
            juce::Point<float> last = *it;
            for (++it; it != points.end(); ++it)
            {
                c.mouseDrag (event (c, *it, buttonMods, nullptr, 1, true));
                last = *it;
            }
            c.mouseUp (event (c, last, mods.withoutMouseButtons(), nullptr, 1, points.size() > 1));
        }

        static juce::MouseWheelDetails wheel (float deltaY, bool smooth = false, bool reversed = false)
        {
            juce::MouseWheelDetails w;
            w.deltaX = 0.0f;
            w.deltaY = deltaY;
            w.isReversed = reversed;
            w.isSmooth = smooth;
            w.isInertial = false;
            return w;
        }

        juce::Time time { juce::Time (2020, 0, 1, 0, 0) };
        juce::Point<float> downPosition;
    };
}
