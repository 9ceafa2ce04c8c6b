// The editor's writes of the global settings, a user preset and the product file on a disk that fills up: each
// is refused with the editor's failure banner, and the files it would have replaced stay byte for byte, so the
// next start reads the user's presets back instead of setting a cut file aside as unreadable.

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
        productFile
    };

    const char* nameOf (Door d)
    {
        return d == Door::globalSettings ? "global settings" : d == Door::userPreset ? "user preset" : "product file";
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
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (nameOf (row.door)) + (row.nearlyFull ? ", nearly full disk" : ", full disk"));
        const auto folder = settingsFolder();
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        writeUsersFiles (folder);
        Processor p;
        auto e = makeEditor (p);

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

        const auto message = e->getBanner() != nullptr ? e->getBanner()->getText() : juce::String();
        EXPECT_EQ (testsupport::refusalVerdict (e->getBanner() != nullptr, message, before, testsupport::filesBelow (folder)),
                   testsupport::refusedNothingLost)
            << disk.describe();
        e.reset();
    }
    settingsFolder().deleteRecursively();
}
