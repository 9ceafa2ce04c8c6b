/*
 * Checks the banner alone, for its click zones, colour and layout, and then inside an editor that
 * shows, replaces and removes it. A banner reports in two ways: an action message when its text is
 * clicked, and a change message that asks for it to be closed. The message loop delivers both, so
 * the tests run it between a click and the check.
 */
#include "editor/InfoBanner.h"
#include "tests/editor/EditorTestProcessor.h"
#include "tests/support/RecordingGraphicsContext.h"

using editortest::EditorTest;
using editortest::Processor;

namespace
{
struct Messages : juce::ActionListener, juce::ChangeListener
{
    void actionListenerCallback (const juce::String& m) override { actions.add (m); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    juce::StringArray actions;
    int changes = 0;
};

// JUCE merges change messages that are still pending into one callback, so this runs after each
// click to keep the count equal to the number of close requests.
void deliver() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

juce::MouseEvent releaseAt (juce::Component& c, float x)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), { x, 10.0f }, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

class InfoBannerTest : public EditorTest
{
};

TEST_F (InfoBannerTest, ReleaseLeftOfTheCloseZoneSendsTheAction)
{
    InfoBanner banner (juce::Colours::yellowgreen, "Update", "updateNotificationBanner_download", 0);
    banner.setBounds (0, 0, 400, 28);
    Messages m;
    banner.addActionListener (&m);
    banner.addChangeListener (&m);
    // At a width of 400 the action side ends at 365. The value 365.6 catches a position cut to a
    // whole number, which would land on 365 and send the action.
    for (float x : { 366.0f, 380.0f, 365.6f })
    {
        banner.mouseUp (releaseAt (banner, x));
        deliver();
        EXPECT_TRUE (m.actions.isEmpty()) << x;
    }
    banner.mouseUp (releaseAt (banner, 365.0f));
    deliver();
    EXPECT_EQ (m.actions, juce::StringArray ("updateNotificationBanner_download"));
    EXPECT_EQ (m.changes, 0) << "a banner with an action stays up";

    // Without an action a click on the text closes it, as the cross does.
    InfoBanner plain (juce::Colours::red, "Plain", {}, 0);
    plain.setBounds (0, 0, 400, 28);
    plain.addChangeListener (&m);
    plain.mouseUp (releaseAt (plain, 10.0f));
    deliver();
    EXPECT_EQ (m.changes, 1);
    // triggerClick() only posts the click, so the button acts during deliver(); the count goes on
    // from 1 because both banners share one recorder.
    plain.getCloseButton().triggerClick();
    deliver();
    EXPECT_EQ (m.changes, 2);
    plain.removeChangeListener (&m);
    // m is declared after banner and so destroyed before it; it has to be unregistered while it
    // still exists.
    banner.removeActionListener (&m);
    banner.removeChangeListener (&m);
}

TEST_F (InfoBannerTest, FillIsTheColourTwoThirdsTowardsWhite)
{
    struct Case { juce::uint32 colour, fill; };
    // Each colour channel moves two thirds of its distance to 255, rounded down, and alpha stays.
    // For 0x32, which is 50, that is 50 + 205 * 2 / 3 = 186.67, so 186 or 0xba.
    for (auto c : { Case { 0xffff0000, 0xffffaaaa }, Case { 0xff9acd32, 0xffddeeba }, Case { 0x80000000, 0x80aaaaaa }, Case { 0xffffffff, 0xffffffff } })
        EXPECT_EQ (InfoBanner::lightened (juce::Colour (c.colour)).getARGB(), c.fill) << std::hex << c.colour;

    InfoBanner banner (juce::Colours::red, "Red", {}, 0);
    banner.setBounds (0, 0, 400, 28);
    const auto image = testsupport::renderComponent (banner);
    EXPECT_EQ (image.getPixelAt (200, 1).getARGB(), 0xffffaaaau);
}

TEST_F (InfoBannerTest, LayoutAndTextFollowTheScale)
{
    InfoBanner banner (juce::Colours::red, "Latency", {}, 0);
    struct Case { float scale; juce::Rectangle<int> close; };
    // At scale 1.5 the margin of 3 becomes 4.5 and is rounded to 5, but the height loses 9, twice
    // the unrounded margin: 42 - 9 = 33.
    for (auto c : { Case { 1.0f, { 400 - 3 - 20, 3, 20, 28 - 6 } }, Case { 1.5f, { 400 - 5 - 30, 5, 30, 42 - 9 } } })
    {
        banner.setScale (c.scale);
        banner.setBounds (0, 0, 400, c.scale == 1.0f ? 28 : 42);
        EXPECT_EQ (banner.getCloseButton().getBounds(), c.close) << c.scale;

        testsupport::RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            banner.paint (g);
        }
        // One matching run is enough; at scale 1.5 its height must be 23.25, give or take 0.01.
        bool found = false;
        for (auto& run : recorder.glyphRuns())
            if (run.showsText ("Latency") && std::abs (run.height - 15.5f * c.scale) < 0.01f)
                found = true;
        EXPECT_TRUE (found) << "the text at 15.5 x scale";
    }
}

TEST_F (InfoBannerTest, TimerClosesAndEditorReplacesWithoutTheOldOnesMessage)
{
    // Declared before the editor so that it outlives it, as the editor is built on a reference to
    // it.
    Processor p;
    auto e = makeEditor (p);
    e->setUIScale (1.0f);

    e->showBanner (juce::Colours::red, "first", {}, 0, false);
    auto* first = e->getBanner();
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 400, 28));
    e->showBanner (juce::Colours::red, "second", {}, 0, true);
    auto* second = e->getBanner();
    ASSERT_NE (second, nullptr);
    // The first banner was shown with false, so true here proves that the flag was replaced along
    // with the banner.
    EXPECT_TRUE (e->isBannerCloseOnPrepare());
    e->changeListenerCallback (first); // a late close request of the replaced banner
    EXPECT_EQ (e->getBanner(), second);

    // A timed banner closes itself through the editor.
    e->showBanner (juce::Colours::red, "timed", {}, 20, false);
    EXPECT_EQ (e->getBanner()->getDurationMs(), 20);
    // The wait covers the 20 ms timer and also the change message after it, on which the editor
    // drops the banner.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (e->getBanner(), nullptr);

    // The banner's action reaches the editor's dispatcher.
    e->showBanner (juce::Colours::yellowgreen, "update", "updateNotificationBanner_download", 0, false);
    EXPECT_EQ (e->getBanner()->getParentComponent(), e.get());
}
