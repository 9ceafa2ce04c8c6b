// The toolkit's parts every instance of the plug-in holds (the toolkit and, on Linux, the plug-in's message thread),
// in a process that loads the plug-in with no toolkit of its own, as a host does.
#include "plugin/ToolkitParts.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "tests/support/TestSupport.h"

#include <future>
#include <thread>
#include <unistd.h>

#if JUCE_LINUX || JUCE_BSD
// A host forks while its last instance of the plug-in goes, stopping the plug-in's message thread under the lock of
// the holder through which JUCE's wrappers share that thread. The child finds the lock free (held, it would spin for
// ever as the child's wrapper makes an instance) and makes and destroys instances with no message thread of their
// own: the thread that forked stays the message thread there (a new one would take its place and read the parent's
// message queue and display connection).
TEST (PluginToolkitParts, AChildForkedAsTheLastInstanceStopsThePluginsMessageThreadStartsNoneOfItsOwn)
{
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "the toolkit runs in the test's process";
    auto parts = holdToolkitParts();

    // Told as the message thread is asked to stop, which then waits for the fork.
    struct Stopping : juce::Thread::Listener
    {
        void exitSignalSent() override
        {
            asked.set_value();
            forked.wait();
        }

        std::promise<void> asked;
        std::shared_future<void> forked;
    } stopping;
    std::promise<void> forked;
    stopping.forked = forked.get_future().share();
    std::promise<pid_t> messageThreadTask;
    juce::MessageManager::callAsync ([&] {
        juce::Thread::getCurrentThread()->addListener (&stopping);
        messageThreadTask.set_value (gettid());
    });
    const auto messageThread = juce::File ("/proc/self/task").getChildFile (juce::String (messageThreadTask.get_future().get()));

    std::thread last ([&] { parts.reset(); });
    stopping.asked.get_future().wait();
    // Its thread ends meanwhile; the fork comes after its last instruction (a sanitizer's allocator, which a thread's
    // end takes, is not held across a fork). JUCE's threads are detached and the stopping thread waits here, so
    // nothing tells of that end but the thread's task leaving /proc.
    while (messageThread.exists())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const pid_t child = fork();
    if (child == 0)
    {
        // The framework, which every instance is made of, has the thread that forked take the message thread's place.
        if (! QuorvaneLabsAudioProcessor::isToolkitInherited())
            _exit (3);
        auto own = holdToolkitParts();
        const bool stillTheMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        own.reset();
        _exit (stillTheMessageThread ? 0 : 2);
    }
    const int exitCode = testsupport::exitOfChild (child, std::chrono::seconds (30));
    forked.set_value();
    last.join();
    EXPECT_EQ (exitCode, 0) << "-1: the child hung; 2: it started a message thread of its own; 3: its toolkit is not its parent's";
}
#endif
