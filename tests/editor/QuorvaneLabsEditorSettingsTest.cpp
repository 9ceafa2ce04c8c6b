// The editor base's help mode, settings dialog and the settings rows of its dispatcher.

#include "editor/QuorvaneLabsEditor.h"
#include "framework/SettingsFiles.h"
#include "tests/editor/EditorTestProcessor.h"
#include "tests/support/LoopbackHttpServer.h"

using editortest::EditorTest;
using editortest::Processor;

namespace
{
// Reads one stored setting as text. The result of getSetting is dropped, so a value it doesn't
// write comes back as an empty string.
juce::String setting (Processor& p, const char* element, const char* attribute)
{
    juce::String value;
    p.getStateManager().getSetting (element, attribute, value);
    return value;
}
} // namespace

TEST_F (EditorTest, HelpModeRegistersTheToolbarAndFollowsTheButton)
{
    Processor p;
    auto e = makeEditor (p);
    e->setSize (800, 400);
    EXPECT_TRUE (e->helpButton.isEnabled());
    e->helpButton.triggerClick();
    // triggerClick merely queues the click, so the message loop has to run before the overlay can
    // exist.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* help = dynamic_cast<DynamicHelpOverlay*> (e->getOverlay());
    ASSERT_NE (help, nullptr);
    juce::StringArray ids;
    for (auto& r : help->getRegions())
    {
        ids.add (r.helpId);
        EXPECT_EQ (r.side, tipBelow);
        EXPECT_FALSE (r.area.isEmpty()) << r.helpId;
    }
    // The order matters as well as the set: the checks below pick regions by index, 0 for undoRedo
    // and 3 for settings.
    EXPECT_EQ (ids, juce::StringArray ({ "undoRedo", "presetManagement", "abStates", "settings", "help" }));
    EXPECT_EQ (help->getRegions()[3].area, e->settingsButton.getBounds());
    EXPECT_TRUE (help->getRegions()[0].area.contains (e->redoButton.getBounds()));

    // Regions follow the layout on every tick, without piling up.
    e->setUIScale (1.25f);
    // Calling the tick by hand refreshes the regions without waiting for a timer. The list has to
    // be rebuilt, not extended: five entries again, not ten.
    e->timerTick();
    EXPECT_EQ (help->getRegions().size(), 5);
    EXPECT_EQ (help->getRegions()[3].area, e->settingsButton.getBounds());

    // The same button closes help mode again, also through a queued click.
    e->helpButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (e->getOverlay(), nullptr);
}

TEST_F (EditorTest, SettingsDialogIsFilledAndItsMessagesApply)
{
    Processor p;
    auto e = makeEditor (p);
    // Set before the dialog opens, because the test expects the sensitivity to be filled in from
    // the global settings at that time.
    p.getGlobalSettings().getParameter (1).setValue (140, true);
    e->settingsButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* s = dynamic_cast<SettingsOverlay*> (e->getDialogOverlay());
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->getTitle(), "SETTINGS");
    EXPECT_EQ (s->getSensitivity(), 140);
    EXPECT_TRUE (s->scale100Button.getToggleState());

    // These three clicks are queued and take effect in the dispatch loop below, after the direct
    // callbacks. The two toggles that follow change silently, so their messages have to be sent by
    // hand.
    s->linearButton.triggerClick();
    s->scale125Button.triggerClick();
    s->invertButton.triggerClick();
    s->autoCheckButton.setToggleState (true, juce::dontSendNotification);
    s->highestQualityButton.setToggleState (true, juce::dontSendNotification);
    for (auto* m : { "changeSettings_sliderMode", "changeSettings_checkForUpdate", "changeSettings_useHighestQualityRendering" })
        e->actionListenerCallback (m);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    auto& global = p.getGlobalSettings();
    EXPECT_EQ (global.getParameter (0).getValueAsInt(), 1);
    EXPECT_EQ (global.getParameter (3).getValueAsInt(), 1);
    EXPECT_EQ (global.getParameter (4).getValueAsInt(), 1);
    EXPECT_EQ (e->getUIScale(), 1.25f);
    // The slider mode is kept in two places, as global parameter 0 and as this text setting, and
    // both have to agree.
    EXPECT_EQ (setting (p, "sliderIncrement", "mode"), "1");
    EXPECT_EQ (setting (p, "rendering", "always_highest_quality"), "yes");
    EXPECT_TRUE (juce::File (global.getFilePath()).loadFileAsString().isNotEmpty());

    // Fetched again because messages have run and the UI scale has changed since; the earlier
    // pointer is not relied on to be still valid.
    s = dynamic_cast<SettingsOverlay*> (e->getDialogOverlay());
    ASSERT_NE (s, nullptr);
    s->highestQualityButton.setToggleState (false, juce::dontSendNotification);
    e->actionListenerCallback ("changeSettings_useHighestQualityRendering");
    // Switching off writes an explicit "no" and doesn't leave the earlier "yes" in place.
    EXPECT_EQ (setting (p, "rendering", "always_highest_quality"), "no");

    s->frameRateSlider.setValue (50.0, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (e->getFrameRate(), 50);

    // Without the settings dialog the rows do nothing.
    e->closeDialog();
    // Parameter 0 was 1 from the linear choice. Setting it to 0 first makes a wrongly applied
    // message visible, as it could turn the value back to 1.
    global.getParameter (0).setValue (0, true);
    e->actionListenerCallback ("changeSettings_sliderMode");
    EXPECT_EQ (global.getParameter (0).getValueAsInt(), 0);
}

TEST_F (EditorTest, TheAutomaticCheckWaitsADayAfterASuccessfulOne)
{
    Processor p;
    juce::int64 now = 100 * 86400000LL;
    // The clock captures now by reference, so the test can move time on later. For that reason now
    // is declared before the editor and outlives it.
    auto e = makeEditor (p, nullptr, [&now] { return now; });
    // Times are in milliseconds. The stored check is one hour old, which is not due; adding
    // 86400000 makes it 25 hours old, which is.
    p.getStateManager().setSetting ("last_update_check", "time", juce::String (now - 3600000));
    EXPECT_FALSE (e->getUpdateCheck().isAutomaticCheckDue());
    now += 86400000LL;
    EXPECT_TRUE (e->getUpdateCheck().isAutomaticCheckDue());
    // The editor's construction forgot answers of other versions.
    EXPECT_EQ (setting (p, "current_version", "version"), "1.0.5");
}

TEST_F (EditorTest, EveryUpdateCheckOutcomeEndsTheSearchWithAStatus)
{
    using testsupport::LoopbackHttpServer;
    // Each case pairs a raw server answer with the exact status text expected, including its
    // trailing line break. The cut body announces 6 bytes but carries the 5 of "1.0.1", so even a
    // text that looks like a version has to be refused.
    struct Case
    {
        const char* name;
        std::string response;
        const char* status;
    } cases[] = {
        { "a login page", LoopbackHttpServer::reply (200, "<html><body><form>Sign in</form></body></html>"),
          "Can't check update, the answer is not a version\n" },
        { "1,000 digits", LoopbackHttpServer::reply (200, std::string (1000, '7')), "Can't check update, the answer is not a version\n" },
        { "Unknown", LoopbackHttpServer::reply (200, "Unknown"), "Can't check update, the server gave no version\n" },
        { "a cut body", LoopbackHttpServer::head (200, 6) + "1.0.1", "Can't check update, the answer was cut short\n" },
        { "an error page", LoopbackHttpServer::reply (503, "<html>busy</html>"), "Can't check update, http error status: 503\n" },
        { "an empty body", LoopbackHttpServer::reply (200, ""), "Can't check update, the server sent an empty answer\n" },
    };
    const juce::int64 lastCheck = 1'000'000;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Server, processor and editor are new for each case. The editor is declared last and so
        // destroyed first, while the server it talks to still exists.
        LoopbackHttpServer server ([&] (const juce::String&) { return c.response; });
        Processor p;
        auto services = Processor::stoppedServices();
        services.updateBaseUrl = server.base();
        services.allowLoopbackHttp = true;
        auto e = std::make_unique<QuorvaneLabsEditor> (p, services);
        // Written after the editor is constructed, since construction drops answers stored for
        // other versions. The two values act as markers that a failed check must leave untouched.
        p.getStateManager().setSetting ("last_update_check", "version", "1.0.6");
        p.getStateManager().setSetting ("last_update_check", "time", juce::String (lastCheck));

        e->openSettings();
        auto* s = dynamic_cast<SettingsOverlay*> (e->getDialogOverlay());
        ASSERT_NE (s, nullptr);
        s->buttonClicked (&s->checkNowButton);
        // The status has to change within the click itself, before any message runs; the loop
        // below depends on it, as it would otherwise end at once.
        EXPECT_EQ (s->updateStatus.getText(), "Searching...");
        // Waits in steps of 10 ms for up to 800 rounds, about 8 seconds, and leaves as soon as the
        // status changes. If it never does, the comparison below fails and the test doesn't hang.
        for (int i = 0; i < 800 && s->updateStatus.getText() == "Searching..."; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (s->updateStatus.getText(), c.status);
        EXPECT_TRUE (s->checkNowButton.isEnabled()) << "another try is offered";
        EXPECT_EQ (setting (p, "last_update_check", "version"), "1.0.6") << "refused with a message, nothing lost";
        // The time must stay as well, so a failed attempt doesn't count as a successful check and
        // put off the next automatic one.
        EXPECT_EQ (setting (p, "last_update_check", "time"), juce::String (lastCheck));
    }
}
