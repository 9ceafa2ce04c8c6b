#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testsupport
{
    /** Records the areas a component is asked to repaint, its own and its children's, in its coordinates:

            juce::Component view;                 // visible: hidden components repaint nothing
            auto& repaints = RepaintRecorder::attach (view);
            view.child.setValue (3);
            EXPECT_EQ (repaints.areas, ...);

        It takes the component's cached-image slot (which JUCE tells of every repaint that reaches the
        component), so the component must not be buffered to an image itself and paints nothing while it is
        attached; `detach` gives the slot back. A whole-component repaint records the local bounds. No window
        is needed. Message thread only. */
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        /** Attaches a recorder, owned by the component, and returns it. */
        static RepaintRecorder& attach (juce::Component& component)
        {
            auto* recorder = new RepaintRecorder (component);
            component.setCachedComponentImage (recorder);
            return *recorder;
        }

        /** Removes (and deletes) the recorder attached to component. */
        static void detach (juce::Component& component) { component.setCachedComponentImage (nullptr); }

        void clear() { areas.clear(); }
        bool nothing() const { return areas.empty(); }

        /** Every area recorded, joined. */
        juce::Rectangle<int> unionOfAreas() const
        {
            juce::Rectangle<int> all;
            for (auto& a : areas)
                all = all.isEmpty() ? a : all.getUnion (a);
            return all;
        }

        std::vector<juce::Rectangle<int>> areas;

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back (owner.getLocalBounds());
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return true;
        }
        void releaseResources() override {}

    private:
        explicit RepaintRecorder (juce::Component& c) : owner (c) {}
        juce::Component& owner;
    };
}
