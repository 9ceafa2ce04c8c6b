// The editor's writes of the global settings, a user preset and the product file on a disk that fills up: each
// is refused with the editor's failure banner or its message box, and the files it would have replaced stay
// byte for byte, so the next start reads the user's presets back instead of setting a cut file aside as
// unreadable. A file that is set aside is said, once, in the message box.

#include "editor/PresetOverlays.h"
#include "editor/SettingsOverlay.h"
#include "framework/SettingsFiles.h"
#include "tests/editor/EditorTestProcessor.h"
#include "tests/support/FullDisk.h"

using editortest::EditorTest;
using editortest::Processor;

namespace
{
    enum class Door
    {
        globalSettings,
        userPreset,
        productFile,
        uiScale // a product setting written without a banner of its own
    };

    const char* nameOf (Door d)
    {
        return d == Door::globalSettings ? "global settings"
               : d == Door::userPreset   ? "user preset"
               : d == Door::productFile  ? "product file"
                                         : "UI scale";
    }

    /** An editor whose message boxes are recorded (their texts), its timer stopped. */
    std::unique_ptr<QuorvaneLabsEditor> makeRecordingEditor (Processor& p, juce::StringArray& boxes)
    {
        auto services = Processor::stoppedServices();
        services.settings.showBox = [&boxes] (const SettingsOverlay::Box& box, std::function<void (int)>) { boxes.add (box.message); };
        return std::make_unique<QuorvaneLabsEditor> (p, services);
    }

    /** Ticks past the curtain, after which the editor says what happened to the settings files. */
    void tickPastTheCurtain (QuorvaneLabsEditor& e)
    {
        for (int i = 0; i < 5; ++i)
            e.timerTick();
    }

    /** Larger than a write buffer, so that a nearly full disk cuts the new file in its last write: global.conf
        also keeps another product's settings, the product file the user's presets. */
    void writeUsersFiles (const juce::File& folder)
    {
        const auto padding = juce::String::repeatedString ("n", 26000);
        folder.getChildFile ("global.conf")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneLabs><OtherProduct>" + padding
                              + "</OtherProduct></QuorvaneLabs>\r\n");
        folder.getChildFile ("VEK Sulcato ZAN.conf")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\" "
                              "Gain=\"3.0\" Mode=\"B\"/></presets><notes>"
                              + padding + "</notes></QuorvaneLabs>\r\n");
    }
}

TEST_F (EditorTest, SettingsPresetAndProductFileWritesOnAFullDiskAreRefusedAndLoseNothing)
{
    struct Row
    {
        Door door;
        bool nearlyFull; // room for all of the new file but its last few KB, else none at all
    };
    const Row rows[] {
        { Door::globalSettings, false }, { Door::globalSettings, true }, { Door::userPreset, false },
        { Door::userPreset, true },      { Door::productFile, false },   { Door::productFile, true },
        { Door::uiScale, false },        { Door::uiScale, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.door)) + (row.nearlyFull ? ", nearly full disk" : ", full disk"));
        const auto folder = settingsFolder();
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        writeUsersFiles (folder);
        Processor p;
        juce::StringArray boxes;
        auto e = makeRecordingEditor (p, boxes);
        tickPastTheCurtain (*e);

        const auto files = testsupport::filesBelow (folder);
        testsupport::FullDisk disk (folder);
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE (folder.getChildFile (path).replaceWithText (bytes)); // onto the mounted disk, if there is one
        const auto before = testsupport::filesBelow (folder);
        const auto written = folder.getChildFile (row.door == Door::globalSettings ? "global.conf" : "VEK Sulcato ZAN.conf").getSize();
        disk.fill (row.nearlyFull ? (written - 5000) / 4096 * 4096 : 0);

        if (row.door == Door::userPreset)
        {
            e->handleStateMenuResult (2, nullptr);
            auto* add = dynamic_cast<AddUserPresetOverlay*> (e->getDialogOverlay());
            ASSERT_NE (add, nullptr);
            add->presetName = "Full";
            e->actionListenerCallback ("addUserPresetOverlay_add");
        }
        else if (row.door == Door::uiScale)
        {
            e->setUIScale (e->getUIScale() == 1.0f ? 1.25f : 1.0f);
        }
        else
        {
            e->settingsButton.triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            auto* s = dynamic_cast<SettingsOverlay*> (e->getDialogOverlay());
            ASSERT_NE (s, nullptr);
            if (row.door == Door::globalSettings)
            {
                s->linearButton.setToggleState (true, juce::dontSendNotification);
                e->actionListenerCallback ("changeSettings_sliderMode");
            }
            else
            {
                s->mousePicture.setToggleState (! s->mousePicture.getToggleState(), juce::dontSendNotification);
                e->actionListenerCallback ("changeSettings_sliderIncrementMode");
            }
        }

        // The banner says the folder could not be written, the box why: said, not swallowed.
        e->timerTick();
        const auto banner = e->getBanner() != nullptr ? e->getBanner()->getText() : juce::String();
        EXPECT_EQ (testsupport::refusalVerdict (boxes.size() == 1, boxes.joinIntoString ("|"), before, testsupport::filesBelow (folder)),
                   testsupport::refusedNothingLost)
            << disk.describe();
        EXPECT_TRUE (boxes[0].startsWith ("The settings were not saved: cannot write " + folder.getFullPathName())) << boxes[0];
        EXPECT_EQ (banner.isNotEmpty(), row.door != Door::uiScale) << banner;
        e.reset();
    }
    settingsFolder().deleteRecursively();
}

TEST_F (EditorTest, AProductOrGlobalSettingsFileSetAsideIsSaidOnceInTheMessageBox)
{
    const auto folder = settingsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto conf = folder.getChildFile ("VEK Sulcato ZAN.conf"), global = folder.getChildFile ("global.conf");
    ASSERT_TRUE (conf.replaceWithText ("<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\""));
    ASSERT_TRUE (global.replaceWithText ("<!DOCTYPE QuorvaneLabs><QuorvaneLabs/>"));

    // The processor sets them aside as it starts, before any editor is open (the global settings were
    // ignored without a word).
    Processor p;
    const auto aside = conf.getSiblingFile ("VEK Sulcato ZAN.conf.unreadable"), globalAside = global.getSiblingFile ("global.conf.unreadable");
    ASSERT_TRUE (aside.existsAsFile());
    ASSERT_TRUE (globalAside.existsAsFile());

    juce::StringArray boxes, laterBoxes;
    auto first = makeRecordingEditor (p, boxes);
    first->timerTick();
    EXPECT_TRUE (boxes.isEmpty()) << "not behind the curtain";
    tickPastTheCurtain (*first);
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_EQ (boxes[0], "The settings file " + global.getFullPathName() + " declares a document type: it was set aside as "
                             + globalAside.getFullPathName() + " (with the presets and settings it holds) and a new one was started.\n\n"
                             + "The settings file " + conf.getFullPathName() + " is not well-formed XML: it was set aside as "
                             + aside.getFullPathName() + " (with the presets and settings it holds) and a new one was started.");

    tickPastTheCurtain (*first);
    Processor another;
    auto second = makeRecordingEditor (another, laterBoxes);
    tickPastTheCurtain (*second);
    EXPECT_EQ (boxes.size(), 1) << "said once";
    EXPECT_TRUE (laterBoxes.isEmpty()) << "by one editor";
    second.reset();
    first.reset();
    folder.deleteRecursively();
}
