// The refresh path: timer thread -> posted message -> registry -> timerTick, and editors that go away while
// refreshes are in flight or from inside their own tick.
#include "tests/editor/EditorTestProcessor.h"

using editortest::EditorTest;
using editortest::Processor;

namespace
{
// Every CountingEditor counts into this one number, so each test sets it to 0 before its first
// refresh. With two editors open it holds their sum.
std::atomic<int> ticks { 0 };

struct CountingEditor : QuorvaneLabsEditor
{
    // owner points at the unique_ptr that holds this very editor. It is passed only by the test
    // whose editor destroys itself; elsewhere it stays null and the tick just counts.
    CountingEditor (Processor& p, EditorServices s, std::unique_ptr<CountingEditor>* owner = nullptr)
        : QuorvaneLabsEditor (p, std::move (s)), self (owner)
    {
    }

    void onTimerTickExtra() override
    {
        ++ticks;
        // reset() deletes this object while its own method is still on the stack, so the count
        // comes first and nothing after this line may touch a member.
        if (self != nullptr && closeOnTick)
            self->reset(); // the host closes the window from inside the refresh
    }

    std::unique_ptr<CountingEditor>* self;
    bool closeOnTick = false;
};

EditorServices running()
{
    auto s = Processor::stoppedServices();
    s.runTimerThread = true;
    return s;
}

void runMessagesFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

class EditorRefresh : public EditorTest
{
};

TEST_F (EditorRefresh, AMessageForAnEditorThatLeftRunsNoTick)
{
    Processor p;
    auto editor = std::make_unique<CountingEditor> (p, Processor::stoppedServices());
    ticks = 0;
    // The counted pointer keeps the message alive after its callback, so done can still be read.
    // wait (0) polls without blocking.
    juce::ReferenceCountedObjectPtr<QuorvaneLabsEditor::TimerThreadMessage> live (
        new QuorvaneLabsEditor::TimerThreadMessage (editor.get(), editor->getSerial()));
    live->messageCallback();
    EXPECT_EQ (ticks, 1);
    EXPECT_TRUE (live->done.wait (0));

    // Same address, other serial: a message for an earlier editor never reaches a new one.
    juce::ReferenceCountedObjectPtr<QuorvaneLabsEditor::TimerThreadMessage> stale (
        new QuorvaneLabsEditor::TimerThreadMessage (editor.get(), editor->getSerial() + 1000));
    stale->messageCallback();
    EXPECT_EQ (ticks, 1);

    juce::ReferenceCountedObjectPtr<QuorvaneLabsEditor::TimerThreadMessage> late (
        new QuorvaneLabsEditor::TimerThreadMessage (editor.get(), editor->getSerial()));
    // late was made while the editor lived and now carries the address of a deleted one, so its
    // delivery must find that out without running a tick.
    editor.reset();
    late->messageCallback();
    EXPECT_EQ (ticks, 1);
    EXPECT_TRUE (late->done.wait (0)) << "the waiting thread is still released";
}

TEST_F (EditorRefresh, TheTimerThreadTicksAtTheFrameRateAndStopsWithTheEditor)
{
    auto p_ = std::make_unique<Processor>();
    p_->getStateManager().setSetting ("refreshRate", "fps", "100");
    ticks = 0;
    auto editor = std::make_unique<CountingEditor> (*p_, running());
    // The wait is capped at 200 rounds of 10 ms, about 2 s, and ends at the third tick. At 100 fps
    // three ticks need only some 30 ms.
    for (int i = 0; i < 200 && ticks < 3; ++i)
        runMessagesFor (10);
    EXPECT_GE (ticks, 3);
    EXPECT_EQ (editor->getBusyCount(), 0);

    // Destroyed with refreshes posted and not yet delivered: they arrive afterwards and do nothing.
    juce::Thread::sleep (50);
    editor.reset();
    const int afterClose = ticks;
    runMessagesFor (100);
    EXPECT_EQ (ticks, afterClose);
    p_.reset();
}

TEST_F (EditorRefresh, AnEditorClosedFromItsOwnTickNeitherWaitsNorCrashes)
{
    Processor p;
    p.getStateManager().setSetting ("refreshRate", "fps", "100");
    for (bool threadRuns : { false, true })
    {
        ticks = 0;
        std::unique_ptr<CountingEditor> editor;
        // The owner is declared empty on its own line first, because its address is an argument of
        // the editor it will hold.
        editor = std::make_unique<CountingEditor> (p, threadRuns ? running() : Processor::stoppedServices(), &editor);
        // Setting this after construction is early enough even with the thread running: ticks are
        // delivered by the message loop, which has not run yet.
        editor->closeOnTick = true;
        if (threadRuns)
        {
            for (int i = 0; i < 200 && editor != nullptr; ++i)
                runMessagesFor (10);
        }
        else
        {
            juce::ReferenceCountedObjectPtr<QuorvaneLabsEditor::TimerThreadMessage> message (
                new QuorvaneLabsEditor::TimerThreadMessage (editor.get(), editor->getSerial()));
            message->messageCallback();
            EXPECT_TRUE (message->done.wait (0));
        }
        EXPECT_EQ (editor, nullptr) << threadRuns;
        EXPECT_EQ (ticks, 1);
        // Gives refreshes that were posted before the editor went a chance to arrive; the count
        // must stay at 1.
        runMessagesFor (50);
        EXPECT_EQ (ticks, 1);
    }
}

TEST_F (EditorRefresh, EditorsOnSeveralProcessorsTickIndependently)
{
    Processor p1, p2;
    for (auto* p : { &p1, &p2 })
        p->getStateManager().setSetting ("refreshRate", "fps", "100");
    ticks = 0;
    auto a = std::make_unique<CountingEditor> (p1, running());
    auto b = std::make_unique<CountingEditor> (p2, running());
    for (int i = 0; i < 200 && ticks < 6; ++i)
        runMessagesFor (10);
    EXPECT_GE (ticks, 6);
    a.reset();
    // Lets messages left over from the closed editor drain before the baseline is read, so that
    // growth after it comes from b alone.
    runMessagesFor (30);
    const int withOne = ticks;
    runMessagesFor (100);
    EXPECT_GT (ticks, withOne) << "the other editor keeps ticking";
    b.reset();
}
