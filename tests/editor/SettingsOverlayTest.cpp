// The settings dialog: values in, messages and settings out, the status texts, the remembered page, and
// the local-data page's boxes and choosers (all injected: nothing is shown or launched).

#include "editor/SettingsOverlay.h"
#include "tests/editor/EditorTestKit.h"

namespace
{
    struct SettingsTest : editortest::StateTest
    {
        juce::TemporaryFile appData;
        juce::StringArray opened, boxes;
        juce::Array<int> answers; // button choices for the next boxes, in order (default 1)
        int chooserCalls = 0;
        juce::File chosen;
        juce::int64 now = 1'000'000'000'000;
        std::unique_ptr<UpdateCheck> updates;

        void SetUp() override
        {
            editortest::StateTest::SetUp();
            appData.getFile().createDirectory();
            SettingsOverlay::lastPage() = 0;
        }
        void TearDown() override
        {
            updates.reset();
            appData.getFile().deleteRecursively();
            editortest::StateTest::TearDown();
        }

        std::unique_ptr<SettingsOverlay> make (int format = 2)
        {
            updates = std::make_unique<UpdateCheck> (*state, [this] { return now; });
            SettingsOverlay::Services s;
            s.opener = [this] (const juce::String& t) { opened.add (t); return true; };
            s.showBox = [this] (const SettingsOverlay::Box& b, std::function<void (int)> then)
            {
                boxes.add (b.title + ": " + b.message);
                const int answer = answers.isEmpty() ? 1 : answers.removeAndReturn (0);
                then (answer);
            };
            s.chooseFile = [this] (const juce::String&, const juce::File&, const juce::String&, bool, std::function<void (const juce::File&)> then)
            {
                ++chooserCalls;
                then (chosen);
            };
            s.clock = [this] { return now; };
            s.appDataFolder = appData.getFile();
            s.logonName = "tester";
            return std::make_unique<SettingsOverlay> ("SETTINGS", format, *state, updates.get(), s);
        }
        juce::File dataFolder() const { return appData.getFile().getChildFile ("Quorvane Labs"); }
    };
}

TEST_F (SettingsTest, SetValuesFillsTheControls)
{
    auto o = make();
    struct Case
    {
        int mode;
        bool increment;
        float scale;
        bool velocity, linear, picture, invert, s100, s125, s150;
    } cases[] = {
        { 0, false, 1.0f, true, false, true, false, true, false, false },
        { 1, true, 1.25f, false, true, false, true, false, true, false },
        { 7, false, 1.5f, false, true, true, false, false, false, true }, // an unknown mode changes neither
        { 0, true, 1.3f, true, false, false, true, false, false, false },
    };
    for (auto& c : cases)
    {
        o->setValues (c.mode, 120, c.increment, true, c.scale, 0, 44100.0, true);
        EXPECT_EQ (o->velocityButton.getToggleState(), c.velocity) << c.mode;
        EXPECT_EQ (o->linearButton.getToggleState(), c.linear) << c.mode;
        EXPECT_EQ (o->mousePicture.getToggleState(), c.picture);
        EXPECT_EQ (o->invertButton.getToggleState(), c.invert);
        EXPECT_EQ (o->scale100Button.getToggleState(), c.s100);
        EXPECT_EQ (o->scale125Button.getToggleState(), c.s125);
        EXPECT_EQ (o->scale150Button.getToggleState(), c.s150);
        EXPECT_EQ (o->getScaleChoice(), c.s125 ? 1.25f : c.s150 ? 1.5f : 1.0f);
    }
    EXPECT_EQ (o->getSensitivity(), 120);
    EXPECT_TRUE (o->isCheckForUpdatesOn());
    EXPECT_TRUE (o->isHighestQualityOn());

    state->setSetting ("on_load", "AAX_useLegacyPluginID", "1");
    o->setValues (0, 100, false, false, 1.0f, 0, 44100.0, false);
    EXPECT_TRUE (o->legacyIdButton.getToggleState());
    EXPECT_FALSE (o->oldStepModeButton.getToggleState());
}

TEST_F (SettingsTest, ControlsSendTheirMessagesAndWriteTheirSettings)
{
    auto o = make();
    o->setValues (0, 100, false, false, 1.0f, 0, 48000.0, false);
    editortest::Host host (*o);
    struct Case
    {
        juce::Button* button;
        juce::StringArray expected;
    } cases[] = {
        { &o->linearButton, { "changeSettings_sliderMode" } },
        { &o->velocityButton, { "changeSettings_sliderMode" } },
        { &o->mousePicture, { "changeSettings_sliderIncrementMode" } },
        { &o->invertButton, { "changeSettings_sliderIncrementMode" } },
        { &o->scale125Button, { "changeSettings_scale" } },
        { &o->highestQualityButton, { "changeSettings_useHighestQualityRendering" } },
        { &o->autoCheckButton, { "changeSettings_checkForUpdate" } },
        { &o->checkNowButton, { "infoOverlay_checkForUpdate" } },
    };
    for (auto& c : cases)
    {
        c.button->triggerClick();
        EXPECT_EQ (host.take(), c.expected) << c.button->getButtonText();
        // The picture and the check box always show the one setting in opposite senses.
        EXPECT_NE (o->mousePicture.getToggleState(), o->invertButton.getToggleState());
    }
    EXPECT_EQ (o->updateStatus.getText(), "Searching...");

    o->frameRateSlider.setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (host.take(), juce::StringArray ("changeSettings_framerate"));
    juce::String fps;
    state->getSetting ("refreshRate", "fps", fps);
    EXPECT_EQ (fps, "60");
    o->sensitivitySlider.setValue (150.0, juce::sendNotificationSync);
    EXPECT_EQ (host.take(), juce::StringArray ("changeSettings_mouseSensitivity"));

    // The web buttons open their pages through the opener; the support mail names the product.
    o->updateStatusText ("enables both update buttons");
    for (auto* b : { &o->manualButton, &o->bugButton, &o->supportButton, &o->downloadButton, &o->webButton })
        b->triggerClick();
    editortest::pump();
    ASSERT_EQ (opened.size(), 5);
    EXPECT_EQ (opened[2], "mailto:support@quorvanelabs.example?subject=Technical%20support%20for%20VEK%20Sulcato%20ZAN");
    for (auto& t : opened)
        EXPECT_TRUE (t.startsWith ("https://") || t.startsWith ("mailto:")) << t;
    EXPECT_FALSE (o->tutorialButton.isVisible()); // no address yet

    o->oldStepModeButton.triggerClick();
    editortest::pump();
    juce::String flag;
    state->getSetting ("on_load", "AAX_stepped_force_old_behavior", flag);
    EXPECT_EQ (flag, "1");
    EXPECT_EQ (boxes.strings.getLast(), "Flag updated: Old step mode is now active. Please reload the affected session.");
}

TEST_F (SettingsTest, StoredFrameRatesAreLimited)
{
    for (auto [stored, shown] : { std::pair<const char*, int> { "250", 100 }, { "2", 5 }, { "30", 30 }, { "abc", 25 } })
    {
        state->setSetting ("refreshRate", "fps", stored);
        EXPECT_EQ (make()->getFrameRate(), shown) << stored;
    }
}

TEST_F (SettingsTest, UpdateStatusTexts)
{
    auto o = make();
    o->updateStatusText ("http error status: 404");
    EXPECT_EQ (o->updateStatus.getText(), "Can't check update, http error status: 404\n");
    EXPECT_TRUE (o->checkNowButton.isEnabled() && o->downloadButton.isEnabled());

    // Never searched (the version bookkeeping stored the built-in version, no time).
    o->updateStatusText ({});
    EXPECT_EQ (o->updateStatus.getText(), "Haven't searched for updates yet");
    EXPECT_FALSE (o->downloadButton.isEnabled());

    struct Case
    {
        juce::int64 ago;
        const char* expected;
    } cases[] = {
        { 90 * 60 * 1000, "Product is up to date.\nSearched for updates 1 hour(s) ago." },
        { 45LL * 86400000, "Product is up to date.\nSearched for updates 45 day(s) ago." },
        { 5 * 60 * 1000 + 10, "Product is up to date.\nSearched for updates 5 minute(s) ago." },
        { 1600, "Product is up to date.\nSearched for updates 2 second(s) ago." },
        { 0, "Product is up to date.\nSearched for updates just a moment ago." },
    };
    for (auto& c : cases)
    {
        state->setSetting ("last_update_check", "time", juce::String (now - c.ago));
        o->updateStatusText ({});
        EXPECT_EQ (o->updateStatus.getText(), c.expected);
    }

    updates->urlFinished (&updates->getLoader(), "1.0.6");
    o->refreshUpdateMarker();
    o->updateStatusText ({});
    EXPECT_EQ (o->updateStatus.getText(), "A product update is available!\nPlease download version 1.0.6");
    EXPECT_TRUE (o->downloadButton.isEnabled());
    EXPECT_TRUE (o->updateMarker.isVisible());
}

TEST_F (SettingsTest, InfoTextsNameLatencyRateAndFormat)
{
    auto o = make (2);
    o->setValues (0, 100, false, false, 1.0f, 0, 48000.0, false);
    EXPECT_EQ (o->processingInfo.getText(), "Plugin Latency: 0 samples (0.000 ms)\n\nI/O Sample-Rate: 48000 Hz");
    o->setValues (0, 100, false, false, 1.0f, 512, 48000.0, false);
    EXPECT_EQ (o->processingInfo.getText(), "Plugin Latency: 512 samples (10.667 ms)\n\nI/O Sample-Rate: 48000 Hz");
    EXPECT_TRUE (o->aboutText.getText().startsWith ("Version: 1.0.5\nBuild date: "));
    EXPECT_TRUE (o->aboutText.getText().contains ("\nFormat:  VST3 64bit\n\nVEK Sulcato ZAN"));
    EXPECT_FALSE (o->tabs[SettingsOverlay::aaxPage].isVisible()); // AAX hosts only
}

TEST_F (SettingsTest, ANewOverlayOpensOnTheLastPage)
{
    {
        auto first = make();
        first->tabs[SettingsOverlay::updatesPage].triggerClick();
        editortest::pump();
        EXPECT_EQ (first->viewport.getViewedComponent(), &first->getPage (SettingsOverlay::updatesPage));
    }
    auto second = make();
    EXPECT_EQ (second->viewport.getViewedComponent(), &second->getPage (SettingsOverlay::updatesPage));
    EXPECT_TRUE (second->tabs[SettingsOverlay::updatesPage].getToggleState());
    EXPECT_FALSE (second->tabs[0].getToggleState());
}

TEST_F (SettingsTest, LocalDataPageAsksAndReports)
{
    auto o = make();
    // No global.conf: a message and no chooser.
    o->exportButton.triggerClick();
    editortest::pump();
    EXPECT_EQ (chooserCalls, 0);
    EXPECT_EQ (boxes.strings.getLast(), "Can't find local data: Error: Invalid local data structure.");

    dataFolder().getChildFile ("global.conf").replaceWithText ("<QuorvaneLabs/>");
    chosen = appData.getFile().getChildFile ("out.zip");
    o->exportButton.triggerClick();
    editortest::pump();
    EXPECT_EQ (chooserCalls, 1);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_TRUE (boxes.strings.getLast().startsWith ("Local data export complete"));

    o->importButton.triggerClick();
    editortest::pump();
    EXPECT_TRUE (boxes.strings.getLast().contains (o->getLocalData().getBackupFolder().getFullPathName()));
    EXPECT_FALSE (boxes.strings.getLast().contains ("revert"));

    // Deleting needs both confirmations.
    for (auto answersGiven : { juce::Array<int> { 0 }, juce::Array<int> { 1, 0 } })
    {
        answers = answersGiven;
        o->deleteButton.triggerClick();
        editortest::pump();
        EXPECT_TRUE (dataFolder().exists());
    }
    EXPECT_TRUE (boxes.strings.getLast().startsWith ("Confirm deletion of local data"));
    EXPECT_TRUE (boxes[boxes.size() - 2].contains ("\"tester\".\n\nDo you really want to proceed?"));
    answers = { 1, 1 };
    o->deleteButton.triggerClick();
    editortest::pump();
    EXPECT_FALSE (dataFolder().exists());
    EXPECT_EQ (boxes.strings.getLast(), "Local data deleted: Local data has been deleted.");

    o->revealButton.triggerClick();
    editortest::pump();
    EXPECT_EQ (opened.strings.getLast(), dataFolder().getFullPathName());
}
