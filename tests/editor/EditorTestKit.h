#pragma once

// Shared helpers of the editor suite: a small state manager, an overlay host that records what an overlay
// sends, and the message pump.

#include "framework/ParamStateManager.h"
#include "tests/framework/StateFilesFixture.h"
#include "tests/support/GuiTestSupport.h"

namespace editortest
{
    /** Delivers pending change and action messages. */
    inline void pump (int ms = 15) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Records an overlay's messages in arrival order: actions as their text, a change as "<close>". */
    struct Host : juce::ChangeListener, juce::ActionListener
    {
        template <typename Overlay>
        explicit Host (Overlay& o) : changes (&o), actions (&o)
        {
            o.addChangeListener (this);
            o.addActionListener (this);
        }
        ~Host() override
        {
            changes->removeChangeListener (this);
            actions->removeActionListener (this);
        }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { received.add ("<close>"); }
        void actionListenerCallback (const juce::String& m) override { received.add (m); }
        juce::StringArray take()
        {
            pump();
            auto r = received;
            received.clear();
            return r;
        }
        juce::ChangeBroadcaster* changes;
        juce::ActionBroadcaster* actions;
        juce::StringArray received;
    };

    /** A GUI fixture with a fresh state manager (three parameters, 8 factory and 20 user slots) and no
        configuration file before or after each test. */
    struct StateTest : testsupport::GuiTest
    {
        void SetUp() override
        {
            statefiles::StateFiles::clean();
            state = std::make_unique<ParamStateManager> (statefiles::makeProduct(), statefiles::confName);
        }
        void TearDown() override
        {
            state.reset();
            statefiles::StateFiles::clean();
        }
        std::unique_ptr<ParamStateManager> state;
    };
}
