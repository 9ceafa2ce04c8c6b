// The settings dialog: values in, messages and settings out, the status texts, the remembered page, and
// the local-data page's boxes and choosers (all injected: nothing is shown or launched).

#include "editor/SettingsOverlay.h"
#include "framework/OutsideXml.h"
#include "tests/editor/EditorTestKit.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Runs the overlay against a temporary folder, a fixed clock and recorded services. Boxes and
    // choosers answer inside the call that opens them, so a whole chain of questions is over once
    // the click has been delivered.
    struct SettingsTest : editortest::StateTest
    {
        juce::TemporaryFile appData;
        juce::StringArray opened, boxes;
        juce::Array<int> answers; // button choices for the next boxes, in order (default 1)
        int chooserCalls = 0;
        juce::File chosen;
        // Time stands still unless a test changes it, so the age of a stored search is exactly
        // what the test subtracted.
        juce::int64 now = 1'000'000'000'000;
        // The overlay gets only a raw pointer to this. Each make() replaces it, so an earlier
        // overlay must be gone, or no longer used, by then.
        std::unique_ptr<UpdateCheck> updates;

        void SetUp() override
        {
            editortest::StateTest::SetUp();
            appData.getFile().createDirectory();
            // The remembered page outlives an overlay, so without this a test would open on the
            // page an earlier one left.
            SettingsOverlay::lastPage() = 0;
        }
        void TearDown() override
        {
            // Released before the base class tears down, since it was built on *state.
            updates.reset();
            appData.getFile().deleteRecursively();
            editortest::StateTest::TearDown();
        }

        // Builds an overlay on the fixture's state and services. Format 2 is the one the about
        // text shows as VST3 64bit.
        std::unique_ptr<SettingsOverlay> make (int format = 2)
        {
            updates = std::make_unique<UpdateCheck> (*state, [this] { return now; });
            SettingsOverlay::Services s;
            s.opener = [this] (const juce::String& t) { opened.add (t); return true; };
            s.showBox = [this] (const SettingsOverlay::Box& b, std::function<void (int)> then)
            {
                boxes.add (b.title + ": " + b.message);
                // The answer is taken from the list before then() runs, because then() may open
                // the next box at once. With { 1, 0 } the first box gets 1 and the box opened from
                // its callback gets 0.
                const int answer = answers.isEmpty() ? 1 : answers.removeAndReturn (0);
                then (answer);
            };
            s.chooseFile = [this] (const juce::String&, const juce::File&, const juce::String&, bool, std::function<void (const juce::File&)> then)
            {
                // Counted so that a test can tell a refusal before the chooser from one after it.
                // The same chosen file serves export as the target and import as the source.
                ++chooserCalls;
                then (chosen);
            };
            s.clock = [this] { return now; };
            s.appDataFolder = appData.getFile();
            s.logonName = "tester";
            return std::make_unique<SettingsOverlay> ("SETTINGS", format, *state, updates.get(), s);
        }
        // The overlay is given only the parent folder and adds this name itself, so the two must
        // agree.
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
    // One overlay goes through the rows in order, and the order matters: the row with mode 7
    // expects the linear button still lit from the row before.
    for (auto& c : cases)
    {
        // The arguments after the scale are the latency in samples and the sample rate; they only
        // feed the info text.
        o->setValues (c.mode, 120, c.increment, true, c.scale, 0, 44100.0, true);
        EXPECT_EQ (o->velocityButton.getToggleState(), c.velocity) << c.mode;
        EXPECT_EQ (o->linearButton.getToggleState(), c.linear) << c.mode;
        // The picture is lit when the increment flag is off and the check box when it is on, so
        // these two columns are always opposite.
        EXPECT_EQ (o->mousePicture.getToggleState(), c.picture);
        EXPECT_EQ (o->invertButton.getToggleState(), c.invert);
        EXPECT_EQ (o->scale100Button.getToggleState(), c.s100);
        EXPECT_EQ (o->scale125Button.getToggleState(), c.s125);
        EXPECT_EQ (o->scale150Button.getToggleState(), c.s150);
        // A scale without a button of its own, such as 1.3, lights none of the three, and the
        // choice then falls back to 1.0.
        EXPECT_EQ (o->getScaleChoice(), c.s125 ? 1.25f : c.s150 ? 1.5f : 1.0f);
    }
    EXPECT_EQ (o->getSensitivity(), 120);
    EXPECT_TRUE (o->isCheckForUpdatesOn());
    EXPECT_TRUE (o->isHighestQualityOn());

    // The AAX flags are not arguments of setValues: it picks them up from the stored settings.
    // Only one of them is stored here, so the other button stays off.
    state->setSetting ("on_load", "AAX_useLegacyPluginID", "1");
    o->setValues (0, 100, false, false, 1.0f, 0, 44100.0, false);
    EXPECT_TRUE (o->legacyIdButton.getToggleState());
    EXPECT_FALSE (o->oldStepModeButton.getToggleState());
}

TEST_F (SettingsTest, ControlsSendTheirMessagesAndWriteTheirSettings)
{
    auto o = make();
    // Mode 0 starts with velocity lit, so the first row really changes the mode and the second
    // changes it back.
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
        // The whole list is compared, so a second message from one click would fail as well as a
        // missing one.
        EXPECT_EQ (host.take(), c.expected) << c.button->getButtonText();
        // The picture and the check box always show the one setting in opposite senses.
        EXPECT_NE (o->mousePicture.getToggleState(), o->invertButton.getToggleState());
    }
    EXPECT_EQ (o->updateStatus.getText(), "Searching...");

    // The synchronous notification runs the listener inside setValue. The overlay stores the rate
    // itself, besides sending the message, as the read below shows.
    o->frameRateSlider.setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (host.take(), juce::StringArray ("changeSettings_framerate"));
    juce::String fps;
    state->getSetting ("refreshRate", "fps", fps);
    EXPECT_EQ (fps, "60");
    o->sensitivitySlider.setValue (150.0, juce::sendNotificationSync);
    EXPECT_EQ (host.take(), juce::StringArray ("changeSettings_mouseSensitivity"));

    // The web buttons open their pages through the opener; the support mail names the product.
    o->updateStatusText ("enables both update buttons");
    // The order of this list fixes the order in opened: the support button is third, hence index 2
    // below. The clicks are only queued here and take effect in pump().
    for (auto* b : { &o->manualButton, &o->bugButton, &o->supportButton, &o->downloadButton, &o->webButton })
        b->triggerClick();
    editortest::pump();
    ASSERT_EQ (opened.size(), 5);
    EXPECT_EQ (opened[2], "mailto:support@quorvanelabs.example?subject=Technical%20support%20for%20VEK%20Sulcato%20ZAN");
    for (auto& t : opened)
        EXPECT_TRUE (t.startsWith ("https://") || t.startsWith ("mailto:")) << t;
    EXPECT_FALSE (o->tutorialButton.isVisible()); // no address yet

    // setValues found no stored flag, so the button was off and this click turns it on. The
    // overlay writes the flag itself and tells the user in a box.
    o->oldStepModeButton.triggerClick();
    editortest::pump();
    juce::String flag;
    state->getSetting ("on_load", "AAX_stepped_force_old_behavior", flag);
    EXPECT_EQ (flag, "1");
    EXPECT_EQ (boxes.strings.getLast(), "Flag updated: Old step mode is now active. Please reload the affected session.");
}

TEST_F (SettingsTest, StoredFrameRatesAreLimited)
{
    // Rates are held between 5 and 100: 250 becomes 100 and 2 becomes 5. Text that is no number
    // gives 25, not the lower limit that a plain 0 would be raised to.
    for (auto [stored, shown] : { std::pair<const char*, int> { "250", 100 }, { "2", 5 }, { "30", 30 }, { "abc", 25 } })
    {
        state->setSetting ("refreshRate", "fps", stored);
        EXPECT_EQ (make()->getFrameRate(), shown) << stored;
    }
}

TEST_F (SettingsTest, UpdateStatusTexts)
{
    auto o = make();
    // A text that is not empty is taken as the error of a failed search. Both buttons stay usable,
    // so the user can search again or download by hand.
    o->updateStatusText ("http error status: 404");
    EXPECT_EQ (o->updateStatus.getText(), "Can't check update, http error status: 404\n");
    EXPECT_TRUE (o->checkNowButton.isEnabled() && o->downloadButton.isEnabled());

    // Never searched (the version bookkeeping stored the built-in version, no time).
    o->updateStatusText ({});
    EXPECT_EQ (o->updateStatus.getText(), "Haven't searched for updates yet");
    EXPECT_FALSE (o->downloadButton.isEnabled());

    struct Case
    {
        // Milliseconds since the search. Hours are cut to whole ones (90 minutes read as 1 hour),
        // while 1600 ms read as 2 seconds. Days are the largest unit, so 45 days are not turned
        // into months. The LL is needed there: 45 * 86400000 is 3,888,000,000, more than a 32-bit
        // int holds.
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
        // The time is stored as decimal text in milliseconds, on the same scale as the injected
        // clock.
        state->setSetting ("last_update_check", "time", juce::String (now - c.ago));
        o->updateStatusText ({});
        EXPECT_EQ (o->updateStatus.getText(), c.expected);
    }

    // The loader's answer is handed in directly, so no network is involved. 1.0.6 is newer than
    // the built-in 1.0.5, and the update text then wins over the search time still stored from the
    // last row.
    updates->urlFinished (&updates->getLoader(), "1.0.6");
    // The marker is refreshed by a call of its own; the status text below is a separate step.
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
    // 512 samples at 48000 Hz last 512 / 48000 s = 10.667 ms, printed with three decimals.
    o->setValues (0, 100, false, false, 1.0f, 512, 48000.0, false);
    EXPECT_EQ (o->processingInfo.getText(), "Plugin Latency: 512 samples (10.667 ms)\n\nI/O Sample-Rate: 48000 Hz");
    // The build date changes with each build, so only the text around it is compared.
    EXPECT_TRUE (o->aboutText.getText().startsWith ("Version: 1.0.5\nBuild date: "));
    EXPECT_TRUE (o->aboutText.getText().contains ("\nFormat:  VST3 64bit\n\nVEK Sulcato ZAN"));
    EXPECT_FALSE (o->tabs[SettingsOverlay::aaxPage].isVisible()); // AAX hosts only
}

TEST_F (SettingsTest, ANewOverlayOpensOnTheLastPage)
{
    {
        // The inner scope destroys this overlay before the second make() replaces the UpdateCheck
        // it points to. What carries over is the remembered page alone.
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

    // The export asks for a target only once global.conf exists. A bare root element is enough for
    // it.
    dataFolder().getChildFile ("global.conf").replaceWithText ("<QuorvaneLabs/>");
    chosen = appData.getFile().getChildFile ("out.zip");
    o->exportButton.triggerClick();
    editortest::pump();
    EXPECT_EQ (chooserCalls, 1);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_TRUE (boxes.strings.getLast().startsWith ("Local data export complete"));

    // chosen still names the zip written just above, so the import reads back the program's own
    // export.
    o->importButton.triggerClick();
    editortest::pump();
    EXPECT_TRUE (boxes.strings.getLast().contains (o->getLocalData().getBackupFolder().getFullPathName()));
    EXPECT_FALSE (boxes.strings.getLast().contains ("revert"));

    // Deleting needs both confirmations.
    for (auto answersGiven : { juce::Array<int> { 0 }, juce::Array<int> { 1, 0 } })
    {
        // { 0 } declines at the first box, { 1, 0 } accepts the first and declines the second. The
        // folder must survive both.
        answers = answersGiven;
        o->deleteButton.triggerClick();
        editortest::pump();
        EXPECT_TRUE (dataFolder().exists());
    }
    EXPECT_TRUE (boxes.strings.getLast().startsWith ("Confirm deletion of local data"));
    // Declining adds no further box, so the last entry is the second confirmation and the one
    // before it the first, which names the logon name given in make().
    EXPECT_TRUE (boxes[boxes.size() - 2].contains ("\"tester\".\n\nDo you really want to proceed?"));
    answers = { 1, 1 };
    o->deleteButton.triggerClick();
    editortest::pump();
    EXPECT_FALSE (dataFolder().exists());
    EXPECT_EQ (boxes.strings.getLast(), "Local data deleted: Local data has been deleted.");

    // The data folder has just been deleted, yet the opener is still handed its path.
    o->revealButton.triggerClick();
    editortest::pump();
    EXPECT_EQ (opened.strings.getLast(), dataFolder().getFullPathName());
}

TEST_F (SettingsTest, WithoutAnInjectedOpenerTargetsOpenWithoutAShell)
{
    // A stand-in for xdg-open, first on PATH, writes down the arguments it got, one per line.
    const auto bin = appData.getFile().getChildFile ("bin"), work = appData.getFile().getChildFile ("work");
    ASSERT_TRUE (bin.createDirectory() && work.createDirectory());
    const auto record = bin.getChildFile ("arguments.txt");
    // The script writes to a .part file and renames it at the end, so the polling loop below never
    // sees a half-written record. The brackets around each argument show where one ends and the
    // next begins.
    ASSERT_TRUE (bin.getChildFile ("xdg-open").replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '"
                                                               + record.getFullPathName() + ".part'\nmv '" + record.getFullPathName()
                                                               + ".part' '" + record.getFullPathName() + "'\n",
                                                               false, false, "\n"));
    ASSERT_TRUE (bin.getChildFile ("xdg-open").setExecutePermission (true));
    struct Environment // PATH and the working folder, put back however the test ends
    {
        // Copied into a String at once, because the pointer from getenv may no longer hold the old
        // value after setenv.
        const juce::String path = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        const juce::File folder = juce::File::getCurrentWorkingDirectory();
        // Runs on a failed ASSERT too, which leaves the test early; otherwise later tests would
        // inherit the changed PATH and a working folder that gets deleted.
        ~Environment()
        {
            folder.setAsCurrentWorkingDirectory();
            setenv ("PATH", path.toRawUTF8(), 1);
        }
    } environment;
    // The old PATH stays behind the new folder, because the script itself still has to find mv.
    setenv ("PATH", (bin.getFullPathName() + ":" + environment.path).toRawUTF8(), 1);
    work.setAsCurrentWorkingDirectory(); // where a shell would leave what the folder name asks for

    // A folder name that a shell would read as a command.
    const auto odd = appData.getFile().getChildFile ("it's a \"$(id>pwned)\" `id>pwned` folder");
    // Run by a shell, either substitution in this name would create a file called pwned in the
    // working folder, which is what the last check looks for.
    ASSERT_TRUE (odd.createDirectory());
    // opener is left unset so that the overlay uses its own way of launching. The box and chooser
    // are set to do nothing, so no window can appear.
    SettingsOverlay::Services s;
    s.showBox = [] (const SettingsOverlay::Box&, std::function<void (int)>) {};
    s.chooseFile = [] (const juce::String&, const juce::File&, const juce::String&, bool, std::function<void (const juce::File&)>) {};
    s.clock = [this] { return now; };
    s.appDataFolder = odd;
    {
        SettingsOverlay o ("SETTINGS", 2, *state, nullptr, s);
        // Called directly instead of through triggerClick, so the message loop need not run.
        o.buttonClicked (&o.revealButton);
        // The launched program runs on its own, so the test polls for its record, for at most 800
        // * 10 ms = 8 s.
        for (int i = 0; i < 800 && ! record.existsAsFile(); ++i)
            juce::Thread::sleep (10);

        // One bracketed line means one argument. Split at its spaces, the path would give several
        // lines; unquoted by a shell, it would lose characters.
        EXPECT_EQ (record.loadFileAsString(), "[" + o.getLocalData().getDataFolder().getFullPathName() + "]\n")
            << "the folder is the one argument, as it stands";
    }
    EXPECT_FALSE (work.getChildFile ("pwned").exists()) << "nothing in the name ran";
}

//==============================================================================
// The local-data doors on a full disk and with files the plug-ins cannot read.

namespace
{
    juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }

    /** A settings document the plug-ins read, padded with an element of their own to size bytes or so. */
    juce::String settingsDocument (const juce::String& marker, int size = 0)
    {
        // size counts only the padding, so the document is a little longer than that. The marker
        // tells afterwards which copy of a file is in place.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneLabs marker=\"" + marker + "\"><notes>" + repeated ("n", size)
               + "</notes></QuorvaneLabs>\r\n";
    }

    /** A package as the export writes it: (path, text) entries, stored. */
    void writePackage (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of each stream. The stream keeps its own copy of the bytes
        // (the true), since the MemoryBlock is gone at the end of the statement. Level 0 stores
        // without compressing, so the padding really takes up its room on the small disks.
        for (const auto& [name, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true), 0, name,
                              juce::Time::getCurrentTime());
        juce::MemoryOutputStream out;
        // A failed ASSERT leaves only this helper, not the test that called it, and it compiles
        // only because the helper returns void.
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    /** A FIFO that notices being opened to read: a thread waits to write into it, which only a reader lets
        happen. release() opens it itself (without waiting) if nobody else did, and tells whether anybody did. */
    struct FifoBait
    {
        explicit FifoBait (const juce::File& f) : fifo (f)
        {
            EXPECT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
            // Started in the body rather than the initialiser list: the thread uses the two flags,
            // which are declared after writer and so are initialised later.
            writer = std::thread ([this] {
                // Opening a FIFO to write blocks until somebody opens it to read, so getting past
                // this line is the signal.
                const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY);
                if (fd < 0)
                    return;
                // A wake-up caused by release() must not count as a reader, so only one that comes
                // before it sets opened.
                if (! releasing)
                    opened = true;
                ::write (fd, "bait", 4);
                ::close (fd);
            });
        }
        bool release()
        {
            // Has to be set before the open below; otherwise the writer could wake up and take
            // release() for the reader it was waiting for.
            releasing = true;
            // With O_NONBLOCK, opening the read end returns at once even if no writer is there, as
            // when somebody has already taken the bait.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
            // Joined before the descriptor is closed: a write into a FIFO without a reader raises
            // SIGPIPE, which would end the test program.
            writer.join();
            if (fd >= 0)
                ::close (fd);
            return opened;
        }
        juce::File fifo;
        std::thread writer;
        std::atomic<bool> releasing { false }, opened { false };
    };
}

TEST_F (SettingsTest, ImportOnAFullDiskOrOfFilesThePluginsCannotReadIsRefusedAndLosesNothing)
{
    // The package lies outside the app data folder, so it is neither squeezed by the small disk
    // nor part of the comparison before and after.
    const auto packages = testsupport::makeTemporaryFolder ("packages");
    const auto package = packages.getChildFile ("package.zip");
    // The 40,000 characters of padding are far more than the 4096 bytes left in the nearly full
    // row, so the package cannot be unpacked there.
    const std::vector<std::pair<juce::String, juce::String>> large { { "global.conf", settingsDocument ("new") },
                                                                      { "VEK Sulcato ZAN.conf", settingsDocument ("new", 40000) } };
    const std::vector<std::pair<juce::String, juce::String>> small { { "global.conf", settingsDocument ("new") } };

    struct Row
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> package;
        juce::int64 room; // -1: the disk is not filled
        bool dataIsMountPoint;
        const char* title;
        juce::String said = {}; // in the box too
    };
    // A settings document using more distinct names than the plug-ins read.
    const auto manyNames = "<QuorvaneLabs>" + testsupport::elementsWithDistinctAttributeNames (OutsideXml::maxDistinctNames)
                           + "</QuorvaneLabs>";
    // The early rows fail while the package is checked, the later ones while files are written or
    // moved. small[0] is a readable global.conf, so only the second file is at fault where it is
    // used. In the row with two halves, each file alone stays within the element limit, but the
    // two halves plus two root elements go past it.
    const Row rows[] {
        // JUCE's parser recurses once per level: installed, this would crash every later start.
        { "global.conf nested 40,000 deep",
          { { "global.conf", "<QuorvaneLabs>" + repeated ("<a>", 40000) + repeated ("</a>", 40000) + "</QuorvaneLabs>" } },
          -1, false, "Invalid local data package" },
        // JUCE's parser pools every name: 700,000 of them were read for 72 s on the message thread.
        { "global.conf with more distinct names than the plug-ins read", { { "global.conf", manyNames } }, -1, false,
          "Invalid local data package",
          "The package's global.conf (it uses more than " + juce::String (OutsideXml::maxDistinctNames)
              + " distinct names of elements and attributes) can't be read by the plugins" },
        // Read one after the other, the settings files of a package are held together to what one may hold.
        { "settings files that together hold more elements than one may",
          { { "global.conf", "<QuorvaneLabs>" + repeated ("<a/>", OutsideXml::settingsFile.elements / 2) + "</QuorvaneLabs>" },
            { "VEK Sulcato ZAN.conf", "<QuorvaneLabs>" + repeated ("<a/>", OutsideXml::settingsFile.elements / 2) + "</QuorvaneLabs>" } },
          -1, false, "Invalid local data package",
          "The package's settings files (their XML together holds more than " + juce::String (OutsideXml::settingsFile.elements)
              + " elements) can't be read by the plugins" },
        { "help file nested too deep", { small[0], { "VEK Sulcato ZAN_help.json", repeated ("[", 100) + repeated ("]", 100) } }, -1, false,
          "Invalid local data package" },
        { "product file that does not parse", { small[0], { "VEK Sulcato ZAN.conf", "<QuorvaneLabs><presets>" } }, -1, false,
          "Invalid local data package" },
        { "full disk", large, 0, false, "Opening file failed" },
        { "nearly full disk", large, 4096, false, "Opening file failed" },
        { "room for the package, not for the backup", small, 32 * 1024, false, "Local data import failed" },
        { "data folder is a mount point", small, -1, true, "Local data import failed" },
    };

    auto o = make();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        writePackage (package, row.package);
        // Set up before the data files are written, so that they land on the limited disk. It is
        // made anew for each row.
        testsupport::FullDisk disk (appData.getFile());
        ASSERT_TRUE (dataFolder().createDirectory().wasOk());
        // Declared after disk and therefore destroyed before it, so the inner mount goes before
        // the one that contains it.
        std::unique_ptr<testsupport::FullDisk> mountedData;
        if (row.dataIsMountPoint)
        {
            mountedData = std::make_unique<testsupport::FullDisk> (dataFolder());
            // Where nothing can be mounted, the rename that a mount point refuses fails by the test hook.
            o->getLocalData().failStep = [&mountedData] (const juce::String& step) { return ! mountedData->isMounted() && step == "data aside"; };
        }
        dataFolder().getChildFile ("global.conf").replaceWithText (settingsDocument ("old"));
        // 96 KB, so that a copy of it cannot fit into the 32 KB of the backup row, while the small
        // package of a few hundred bytes does.
        dataFolder().getChildFile ("VEK Sulcato ZAN.conf").replaceWithText (settingsDocument ("old presets", 96 * 1024));
        const auto backup = o->getLocalData().getBackupFolder();
        // create() also makes the missing backup folder, which the two writes after it need.
        backup.getChildFile ("global.conf").create();
        backup.getChildFile ("global.conf").replaceWithText (settingsDocument ("older"));
        // A file the data folder does not have: if the old backup were replaced or merged before
        // the import had succeeded, the comparison would show it.
        backup.getChildFile ("only in the backup.txt").replaceWithText ("kept");

        // Taken over the whole app data folder, so data, backup and stray temporary files are
        // compared together.
        const auto before = testsupport::filesBelow (appData.getFile());
        if (row.room >= 0)
            disk.fill (row.room);
        chosen = package;
        boxes.clear();
        o->importButton.triggerClick();
        editortest::pump();
        // Exactly one box, so a refusal is neither silent nor said twice. An ASSERT, because the
        // lines below read boxes[0].
        ASSERT_EQ (boxes.size(), 1);
        EXPECT_TRUE (boxes[0].startsWith (row.title)) << boxes[0];
        EXPECT_TRUE (boxes[0].contains (row.said)) << boxes[0];
        EXPECT_EQ (testsupport::refusalVerdict (! boxes[0].startsWith ("Local data import complete"), boxes[0], before,
                                                testsupport::filesBelow (appData.getFile())),
                   testsupport::refusedNothingLost)
            << disk.describe() << ": " << boxes[0];
        // The hook refers to mountedData, which ends with this row, while the overlay lives on
        // into the next.
        o->getLocalData().failStep = nullptr;
    }
}

TEST_F (SettingsTest, ExportOnAFullDiskIsRefusedAndNothingButRegularFilesIsEverOpened)
{
    // The target has a folder of its own, so only the writing runs out of room; the data being
    // exported stays readable.
    const auto exports = testsupport::makeTemporaryFolder ("exports");
    const auto target = exports.getChildFile ("export.zip");
    dataFolder().createDirectory();
    dataFolder().getChildFile ("global.conf").replaceWithText (settingsDocument ("data"));
    dataFolder().getChildFile ("VEK Sulcato ZAN.conf").replaceWithText (settingsDocument ("presets", 40000));
    auto o = make();

    struct Row
    {
        const char* name;
        juce::int64 room;
        bool targetIsFifo;
    };
    const Row rows[] { { "full disk", 0, false }, { "nearly full disk", 4096, false }, { "the target is a FIFO", -1, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        testsupport::FullDisk disk (exports);
        if (row.targetIsFifo)
        {
            // Opening this to write would block with no reader there, so the export has to see
            // that the target is no regular file before it opens it.
            ASSERT_EQ (::mkfifo (target.getFullPathName().toRawUTF8(), 0644), 0);
        }
        else
        {
            // An earlier export under the same name: it must still be there, unchanged, when the
            // new one fails.
            target.replaceWithText ("the previous export");
        }
        const auto before = testsupport::filesBelow (exports);
        if (row.room >= 0)
            disk.fill (row.room);
        chosen = target;
        boxes.clear();
        o->exportButton.triggerClick();
        editortest::pump();
        ASSERT_EQ (boxes.size(), 1);
        EXPECT_TRUE (boxes[0].startsWith ("Local data export failed")) << boxes[0];
        EXPECT_EQ (testsupport::refusalVerdict (! boxes[0].startsWith ("Local data export complete"), boxes[0], before, testsupport::filesBelow (exports)),
                   testsupport::refusedNothingLost)
            << disk.describe() << ": " << boxes[0];
        // mkfifo fails on a name that exists, so the target goes before the next row. After the
        // last row this also clears the FIFO out of the way of the export below, which still uses
        // chosen.
        target.deleteFile();
    }

    // What is no regular file in the data folder is left out of the package, and never opened: a FIFO would
    // keep the export waiting for a writer for ever.
    FifoBait bait (dataFolder().getChildFile ("fifo"));
    // The link is relative and leads to a real settings file, so following it would pack
    // global.conf a second time under another name.
    ASSERT_EQ (::symlink ("global.conf", dataFolder().getChildFile ("link.conf").getFullPathName().toRawUTF8()), 0);
    boxes.clear();
    o->exportButton.triggerClick();
    editortest::pump();
    // Comes before the ASSERT below, because release() also joins the waiting thread.
    EXPECT_FALSE (bait.release()) << "the export opened the FIFO";
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_TRUE (boxes[0].startsWith ("Local data export complete")) << boxes[0];
    juce::ZipFile zip (target);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // Sorted without regard to case, which puts global.conf before VEK; by character code the
    // capital V would come first. The full list is compared, so an entry for the FIFO or the link
    // would show.
    names.sort (true);
    EXPECT_EQ (names.joinIntoString (", "), "global.conf, VEK Sulcato ZAN.conf");
}
