// The state manager's lock order (instance, settings, presets file) under two threads.
#include "framework/ParamStateManager.h"
#include "tests/framework/StateFilesFixture.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>

using namespace statefiles;

// Each thread drives its own manager, but both are built on the same confName, so they meet at the
// shared file. A deadlock shows up as a join that never returns, not as a failed expectation.
TEST_F (StateFiles, TwoThreadsRespectingTheLockOrderFinish)
{
    // Each thread works its own instance through every lock: instance, settings, presets file.
    ParamStateManager first (makeProduct(), confName), second (makeProduct(), confName);
    std::atomic<int> done { 0 };
    const auto work = [&done] (ParamStateManager& state, int seed)
    {
        juce::String value;
        for (int i = 0; i < 25; ++i)
        {
            state.setParameterNormalised (i % 3, (float) ((i * 7 + seed) % 10) / 10.0f);
            state.setSetting ("stress" + juce::String (seed), "i", juce::String (i));
            // Reads the section the other thread writes. It may not exist yet, so the result is
            // left unchecked.
            state.getSetting ("stress" + juce::String (1 - seed), "i", value);
            // Saves on passes 0, 5, 10, 15 and 20, into slot 8 or 9 by seed.
            if (i % 5 == 0)
                state.saveUserPreset (8 + seed, "T" + juce::String (seed));
            state.refreshFromConfigurationFile();
            state.undo();
        }
        ++done;
    };
    std::thread a (work, std::ref (first), 0), b (work, std::ref (second), 1);
    a.join();
    b.join();
    EXPECT_EQ (done.load(), 2);

    // Parsed only after both joins; 24 in both sections means neither thread's last write was lost
    // to the other's.
    auto root = juce::XmlDocument::parse (confFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("stress0")->getStringAttribute ("i"), "24");
    EXPECT_EQ (root->getChildByName ("stress1")->getStringAttribute ("i"), "24");
}
