// The state manager's configuration file: settings, snap specifications, user presets shared between
// instances, corrupt files and restarts (the lock order under two threads: ParamStateManagerThreadsTest.cpp).
#include "framework/DiscreteParameter.h"
#include "framework/GlobalParamList.h"
#include "framework/OutsideXml.h"
#include "framework/ParamStateManager.h"
#include "framework/SettingsFiles.h"
#include "tests/framework/ReadFailures.h"
#include "tests/framework/StateFilesFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"

#include <functional>

#include <sys/stat.h>

using namespace statefiles;

TEST_F (StateFiles, SettingsAreCreatedOnFirstWriteAndSharedBetweenInstances)
{
    ParamStateManager first (makeProduct(), confName), second (makeProduct(), confName);
    juce::String value;
    EXPECT_FALSE (first.getSetting ("rendering", "always_highest_quality", value));
    EXPECT_TRUE (settingsFolder().isDirectory());
    EXPECT_FALSE (confFile().exists()) << "reading writes nothing";

    // Called for its effect: it uses up any change already pending, so the true expected further
    // down can only come from first's write.
    second.confChanged();
    ASSERT_TRUE (first.setSetting ("rendering", "always_highest_quality", "no"));
    auto root = juce::XmlDocument::parse (confFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "QuorvaneLabs");
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildByName ("rendering")->getStringAttribute ("always_highest_quality"), "no");

    EXPECT_TRUE (second.confChanged());
    EXPECT_FALSE (second.confChanged()) << "once per change";
    ASSERT_TRUE (second.setSetting ("rendering", "always_highest_quality", "no"));
    EXPECT_FALSE (second.confChanged()) << "the same value writes nothing";

    // The group is found in any letter case; "missing" does not exist, so the lookup goes on to
    // the third name.
    EXPECT_TRUE (second.getSettingWithFallback ("RENDERING", "missing", "always_highest_quality", value));
    EXPECT_EQ (value, "no");
}

TEST_F (StateFiles, EveryWriteKeepsWhatAnotherProcessWroteMeanwhile)
{
    ParamStateManager state (makeProduct(), confName);
    ASSERT_TRUE (state.setSetting ("ui", "ui_scale", "1.25"));
    // Another process adds an element behind our cached copy's back, within the same second.
    auto root = juce::XmlDocument::parse (confFile());
    root->createNewChildElement ("update")->setAttribute ("last_update_check", "123");
    ASSERT_TRUE (writeSettingsXml (*root, confFile()));

    // This write has to start from the file as it is now. Written from the copy held in memory, it
    // would drop the update element added above.
    ASSERT_TRUE (state.setSetting ("ui", "framerate", "25"));
    root = juce::XmlDocument::parse (confFile());
    EXPECT_EQ (root->getChildByName ("update")->getStringAttribute ("last_update_check"), "123");
    EXPECT_EQ (root->getChildByName ("ui")->getStringAttribute ("ui_scale"), "1.25");
    juce::String value;
    EXPECT_TRUE (state.getSetting ("update", "last_update_check", value));
}

TEST_F (StateFiles, TwoManagersSeeEachOthersPresetsWithoutLosingEither)
{
    ParamStateManager first (makeProduct(), confName), second (makeProduct(), confName);
    first.setParameterNormalised (0, 0.75f);
    ASSERT_TRUE (first.saveUserPreset (first.findFreeUserPresetNumber(), "First"));
    EXPECT_EQ (first.getParamManager().getCurrentPreset(), 8);

    // second has not been refreshed since first saved, yet it finds slot 8 taken: the search has
    // to go by what is saved, as an instance's own slots may be behind. Otherwise both would pick
    // 8 and one preset would be lost.
    EXPECT_EQ (second.findFreeUserPresetNumber(), 9);
    second.setParameterNormalised (1, 0.2f);
    ASSERT_TRUE (second.saveUserPreset (9, "Second"));
    // A setting written after the presets goes into the same file, so the checks below also show
    // that neither kind of write drops the other.
    ASSERT_TRUE (second.setSetting ("ui", "ui_scale", "1.5"));

    first.refreshFromConfigurationFile();
    second.refreshFromConfigurationFile();
    for (auto* state : { &first, &second })
    {
        EXPECT_EQ (state->getPresetName (8), "First");
        EXPECT_EQ (state->getPresetName (9), "Second");
        EXPECT_TRUE (state->getParamManager().getSlot (8).inUse);
        EXPECT_TRUE (state->getParamManager().getSlot (9).inUse);
    }
    first.selectPreset (9);
    EXPECT_FLOAT_EQ (first.getParameterNormalised (1), 0.2f);

    // Deleted by one, gone from the other's list at its next refresh; a factory preset is never deleted.
    EXPECT_TRUE (second.deleteCurrentUserPreset());
    EXPECT_NE (second.getParamManager().getCurrentPreset(), 9) << "the history's fallback is selected";
    second.selectPreset (0);
    EXPECT_FALSE (second.deleteCurrentUserPreset());
    // first sat on slot 9, so it moves away before the refresh that frees that slot.
    first.selectPreset (0);
    first.refreshFromConfigurationFile();
    EXPECT_FALSE (first.getParamManager().getSlot (9).inUse);
    EXPECT_TRUE (first.getParamManager().getSlot (8).inUse);
}

TEST_F (StateFiles, PresetsSurviveACorruptFileAndARestart)
{
    {
        ParamStateManager state (makeProduct(), confName);
        state.setParameterNormalised (0, 0.9f);
        ASSERT_TRUE (state.saveUserPreset (8, "Keeper"));
        state.setParameterNormalised (0, 0.1f);
        ASSERT_TRUE (state.saveDefaultPreset());
    }
    // Drops what the managers of this process share of the file, so the next one has to read the
    // disk as after a restart. The block above has ended first, so its manager no longer uses it.
    ParamStateManager::releaseSharedConfiguration();
    const auto saved = confFile().loadFileAsString();
    confFile().replaceWithText (saved.substring (0, saved.length() / 2)); // a crash halfway through a write

    {
        ParamStateManager state (makeProduct(), confName);
        EXPECT_FALSE (state.getParamManager().getSlot (8).inUse) << "nothing readable";
        // Loading leaves the damaged file where it is. The first write moves it aside, because a
        // new file has to take its place.
        ASSERT_TRUE (state.setSetting ("ui", "ui_scale", "1.0"));
        const auto aside = confFile().getSiblingFile (confName + ".unreadable");
        EXPECT_EQ (aside.loadFileAsString(), saved.substring (0, saved.length() / 2)) << "never overwritten";

        state.setParameterNormalised (1, 0.6f);
        ASSERT_TRUE (state.saveUserPreset (10, "After"));
    }
    ParamStateManager::releaseSharedConfiguration();

    ParamStateManager restarted (makeProduct(), confName);
    EXPECT_EQ (restarted.getPresetName (10), "After");
    restarted.selectPreset (10);
    EXPECT_FLOAT_EQ (restarted.getParameterNormalised (1), 0.6f);
    juce::String value;
    EXPECT_TRUE (restarted.getSetting ("ui", "ui_scale", value));
}

TEST_F (StateFiles, SavedDefaultAndUserPresetsComeBackAfterARestart)
{
    {
        ParamStateManager state (makeProduct(), confName);
        state.setParameterNormalised (0, 0.9f);
        ASSERT_TRUE (state.saveUserPreset (8, "Keeper"));
        // Keeper is the current preset after its save. Going back to slot 0 first puts the default
        // values back, so the 0.9 does not end up in the saved Default along with the 0.3.
        state.selectPreset (0);
        state.setParameterNormalised (2, 0.3f);
        ASSERT_TRUE (state.saveDefaultPreset());
    }
    ParamStateManager::releaseSharedConfiguration();

    ParamStateManager restarted (makeProduct(), confName);
    EXPECT_FLOAT_EQ (restarted.getParameterNormalised (2), 0.3f) << "a new instance starts with the saved Default";
    EXPECT_EQ (restarted.getPresetName (8), "Keeper");
    EXPECT_TRUE (restarted.getParamManager().hasNextPreset());
    restarted.selectPreset (8);
    EXPECT_FLOAT_EQ (restarted.getParameterNormalised (0), 0.9f);
    EXPECT_FALSE (restarted.isPresetModified());
}

TEST_F (StateFiles, FailedSavesAreReported)
{
    ParamStateManager state (makeProduct(), confName);
    settingsFolder().deleteRecursively();
    // A plain file in the folder's place makes the writes fail whatever rights the test runs with;
    // a read-only folder would not stop an administrator.
    settingsFolder().replaceWithText ("in the way");
    state.setParameterNormalised (0, 0.9f);
    EXPECT_FALSE (state.saveUserPreset (8, "Lost"));
    EXPECT_FALSE (state.getParamManager().getSlot (8).inUse);
    EXPECT_TRUE (state.isPresetModified());
    // The same holds for saving over the current preset: the change stays flagged, so nothing
    // tells the user it was kept.
    EXPECT_FALSE (state.saveCurrentPreset());
    EXPECT_TRUE (state.isPresetModified());
    EXPECT_FALSE (state.setSetting ("ui", "ui_scale", "1.5"));
    settingsFolder().deleteFile();
}

TEST_F (StateFiles, AFailedRewriteIsSaidOnceUntilItIsTaken)
{
    ParamStateManager state (makeProduct(), confName);
    ASSERT_TRUE (state.setSetting ("ui", "ui_scale", "1.0"));
    const auto saved = confFile().loadFileAsString();
    testsupport::FullDisk disk (settingsFolder());
    ASSERT_TRUE (confFile().replaceWithText (saved)); // onto the mounted disk, if there is one
    disk.fill (0);

    EXPECT_FALSE (state.setSetting ("ui", "ui_scale", "1.25"));
    // Two failures, one notice: one that is still waiting is not added again, so a run of failing
    // writes on a full disk cannot pile them up.
    EXPECT_FALSE (state.setSetting ("ui", "ui_scale", "1.5"));
    const auto said = takeSettingsNotices();
    ASSERT_EQ (said.size(), 1) << said.joinIntoString ("\n");
    // The system's own reason follows the colon and differs between machines, so just the start is
    // compared.
    EXPECT_TRUE (said[0].startsWith ("the settings were not saved: cannot write " + confFile().getFullPathName() + ": ")) << said[0];
    // The failed rewrite must not have shortened or emptied the file it was to replace.
    EXPECT_EQ (confFile().loadFileAsString(), saved);

    EXPECT_FALSE (state.setSetting ("ui", "ui_scale", "1.25"));
    // Taking the notices empties the list, so the next failure speaks up again with the same
    // words.
    EXPECT_EQ (takeSettingsNotices(), said) << "said again once the first was taken";
}

TEST_F (StateFiles, ASaveThatWouldPassTheReadLimitIsRefusedWithANoticeAndTheFileKept)
{
    // A product file just under the 16 MB read limit, 16.68 MB of long preset names, was rewritten at the next
    // setting to 26.7 MB (JUCE's writer writes a character outside ASCII as a reference, "&#233;" for the two
    // bytes of an e acute) and set aside as too large at the next read, its presets with it. One written on
    // one line grows by the declaration, line breaks and indentation the writer adds.
    const auto limit = (int) maxSettingsFileBytes;
    // Lists names and sizes, not contents: a failure message with the files themselves would be 16
    // MB long.
    const auto namesInSettingsFolder = [] {
        juce::StringArray names;
        for (const auto& [path, bytes] : testsupport::filesBelow (settingsFolder()))
            names.add (path + " (" + juce::String (bytes.getNumBytesAsUTF8()) + " bytes)");
        return names.joinIntoString (", ");
    };
    struct Row
    {
        const char* name;
        juce::String character; // the preset names are made of it
        int belowLimit;         // bytes the file is under the limit (one more when a character does not fit)
    };
    // Two ways to grow. An e acute takes two bytes in the file and six as a reference, so 1000
    // bytes of room are far too few. The plain row has 10 bytes left, less than the XML
    // declaration alone needs.
    const Row rows[] { { "names outside ASCII", juce::String::charToString ((juce::juce_wchar) 0xe9), 1000 },
                       { "one line", "x", 10 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        clean();
        // Twenty user presets sharing the bytes left under the limit, the first 1000 on, "Keeper", is short.
        const juce::String head = "<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Keeper\" Gain=\"9\"/>", tail = "</presets></QuorvaneLabs>";
        juce::StringArray presets;
        // Nineteen presets, 1001 to 1019, which together with Keeper take slots 8 to 27.
        for (int number = 1001; number < 1020; ++number)
            presets.add ("<preset _No_=\"" + juce::String (number) + "\" _Name_=\"\"/>");
        const auto skeleton = (int) (head + presets.joinIntoString ({}) + tail).getNumBytesAsUTF8();
        const auto characters = (limit - row.belowLimit - skeleton) / (int) row.character.getNumBytesAsUTF8();
        // The division leaves a remainder, which goes out one character at a time: the first
        // characters % 19 presets get one more than the others. With 40 characters the first two
        // would have 3 and the rest 2.
        for (int i = 0; i < presets.size(); ++i)
            presets.set (i, presets[i].replace ("_Name_=\"\"", "_Name_=\"" + juce::String::repeatedString (row.character, characters / presets.size()
                                                                                                             + (i < characters % presets.size() ? 1 : 0)) + "\""));
        const auto text = head + presets.joinIntoString ({}) + tail;
        const auto bytes = (int) text.getNumBytesAsUTF8();
        // A two-byte character can leave one byte unused, so the size may be one under the target
        // but no further.
        ASSERT_TRUE (bytes <= limit - row.belowLimit && bytes > limit - row.belowLimit - 2) << bytes;
        ASSERT_TRUE (settingsFolder().createDirectory());
        ASSERT_TRUE (confFile().replaceWithText (text, false, false, nullptr));
        const auto before = testsupport::filesBelow (settingsFolder());

        ParamStateManager state (makeProduct(), confName);
        ASSERT_EQ (state.getPresetName (8), "Keeper") << "read";
        ASSERT_TRUE (state.getParamManager().getSlot (27).inUse);
        EXPECT_FALSE (state.setSetting ("ui", "ui_scale", "1.5"));
        state.setParameterNormalised (0, 0.25f);
        EXPECT_FALSE (state.saveUserPreset (8, "Keeper"));
        EXPECT_TRUE (state.isPresetModified()) << "not saved";
        // The setting and the preset were both refused, but the same notice is not queued twice.
        EXPECT_EQ (takeSettingsNotices().joinIntoString ("\n"), "the settings were not saved: the settings file " + confFile().getFullPathName()
                                                                  + " would have grown to a file that is larger than 16 MB, which could not be "
                                                                    "read back; it was kept as it was");
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both 16 MB contents on a
        // mismatch.
        EXPECT_TRUE (testsupport::filesBelow (settingsFolder()) == before) << "kept as it was, nothing set aside: " << namesInSettingsFolder();

        ParamStateManager::releaseSharedConfiguration();
        ParamStateManager restarted (makeProduct(), confName);
        EXPECT_EQ (restarted.getPresetName (8), "Keeper");
        // Entry 18 of the list is number 1019 and so slot 27. The name is cut out of the element's
        // text, from behind the opening quote of the name to the last quote.
        EXPECT_TRUE (restarted.getPresetName (27) == presets[18].fromFirstOccurrenceOf ("_Name_=\"", false, false).upToLastOccurrenceOf ("\"", false, false))
            << "the last preset's long name";
        restarted.selectPreset (8);
        // The file's Gain of 9 comes back as 0.95; the 0.25 from the refused save would show here
        // if it had been written.
        EXPECT_FLOAT_EQ (restarted.getParameterNormalised (0), 0.95f) << "the saved values";
    }

    // The writer takes a document up to the limit exactly, as the reader does.
    clean();
    ASSERT_TRUE (settingsFolder().createDirectory());
    juce::XmlElement root (settingsRootTag);
    auto* ui = root.createNewChildElement ("ui");
    ui->setAttribute ("name", "");
    // Measures the document with an empty name first. Each x then adds one byte, so limit - empty
    // of them bring it to the limit exactly and one more passes it.
    const auto empty = (int) root.toString (settingsTextFormat()).getNumBytesAsUTF8();
    ui->setAttribute ("name", juce::String::repeatedString ("x", limit - empty));
    ASSERT_EQ ((int) root.toString (settingsTextFormat()).getNumBytesAsUTF8(), limit);
    EXPECT_TRUE (writeSettingsXml (root, confFile()));
    EXPECT_NE (readSettingsXml (confFile()), nullptr);
    const auto atTheLimit = testsupport::filesBelow (settingsFolder());
    ui->setAttribute ("name", juce::String::repeatedString ("x", limit - empty + 1));
    EXPECT_FALSE (writeSettingsXml (root, confFile()));
    EXPECT_TRUE (testsupport::filesBelow (settingsFolder()) == atTheLimit) << "kept as it was";
    EXPECT_EQ (takeSettingsNotices().size(), 1);
}

TEST_F (StateFiles, SettingsAddedToALargeFileAreNotReadAgainNorWrittenOutWhereTheFileCannotTakeThem)
{
    // An instance adds three settings as it starts (`sulcato-render --list-presets` too). Each read the file
    // again, and wrote all of it out to find it too large where it could not take them: for a product file of
    // 16 MB of long preset names, 3 s of processor time, every run. The file is read again only where it has
    // changed since it was read or written, and a document's size is counted before its text is made.
    const auto limit = (int) maxSettingsFileBytes;
    // Sixteen presets whose names, each holding a tab, share the bytes, written on one line: a rewrite adds the
    // declaration, line breaks and indentation.
    const auto fileOf = [] (int bytes) {
        const juce::String head = "<QuorvaneLabs><presets>", tail = "</presets></QuorvaneLabs>";
        juce::StringArray presets;
        for (int number = 1000; number < 1016; ++number)
            presets.add ("<preset _No_=\"" + juce::String (number) + "\" _Name_=\"&#9;\"/>");
        // Bytes left for the names once the rest, including the 16 tab references, is counted.
        // They are shared out evenly: names / 16 for each preset, and the first names % 16 get one
        // more.
        const auto names = bytes - (int) (head + presets.joinIntoString ({}) + tail).getNumBytesAsUTF8();
        for (int i = 0; i < presets.size(); ++i)
            presets.set (i, presets[i].replace ("&#9;", juce::String::repeatedString ("a", names / 16 + (i < names % 16 ? 1 : 0)) + "&#9;"));
        return head + presets.joinIntoString ({}) + tail;
    };
    struct Row
    {
        const char* name;
        int bytes;
        bool saved;
    };
    // 20 bytes of room cannot take the declaration and indentation a rewrite adds, so nothing is
    // saved. At 4 MB there is plenty, and the same settings go in.
    const Row rows[] { { "just under the limit", limit - 20, false }, { "of 4 MB", 4 << 20, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        clean();
        ASSERT_TRUE (settingsFolder().createDirectory());
        const auto text = fileOf (row.bytes);
        ASSERT_EQ ((int) text.getNumBytesAsUTF8(), row.bytes);
        ASSERT_TRUE (confFile().replaceWithText (text, false, false, nullptr));
        ParamStateManager state (makeProduct(), confName);
        // Each of the 16 names holds nearly a sixteenth of the file, so a length above a
        // seventeenth shows that the long name was not cut short.
        ASSERT_GT (state.getParamManager().getPresetName (8).length(), row.bytes / 17) << "read";

        // The process's count of bytes read so far, below zero where the system gives none; the
        // check that uses it is then left out.
        const auto readBefore = testsupport::inputCounted ("rchar:");
        int large = 0;
        {
            // Counts allocations of about 1 MB and up while the settings are added, leaving out
            // frees. Making the document's text or reading the file whole would need at least one
            // that large.
            ScopedLargeAllocationHook made (1 << 20, [&large] (std::size_t, bool isFree) { large += isFree ? 0 : 1; });
            for (const auto* key : { "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID", "other" })
                EXPECT_EQ (state.setSetting ("on_load", key, "0"), row.saved);
        }
        if (readBefore >= 0)
        {
            // Even the smaller file has 4 MB, so reading it again just once would pass this bound.
            EXPECT_LT (testsupport::inputCounted ("rchar:") - readBefore, 1 << 20) << "read again";
        }
        // Checked for the refused row alone: a write that goes through has to make its text, which
        // is a large allocation.
        if (! row.saved && ScopedLargeAllocationHook::isAvailable())
        {
            EXPECT_EQ (large, 0) << "its text made (or the file read) for each setting";
        }
        EXPECT_EQ (takeSettingsNotices().size(), row.saved ? 0 : 1);
        auto root = juce::XmlDocument::parse (confFile());
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getChildByName ("on_load") != nullptr, row.saved);
    }
}

TEST_F (StateFiles, SnapSettingsFallBackToTheDefaultSpecification)
{
    ParamStateManager state (makeProduct(), confName);
    // The form is start, end and step, here 0 to 100 in steps of 25.
    state.loadSnapSetting (1, ":0:100:25");
    EXPECT_EQ (state.getParameter (1).getSnapValues(), (std::vector<double> { 0, 25, 50, 75, 100 }));

    ASSERT_TRUE (state.setSetting ("snap", "Width", "10,20"));
    state.loadSnapSetting (1, ":0:100:25");
    // The user's list replaces the default one, and the ends of the range, 0 and 100, are added to
    // its two values.
    EXPECT_EQ (state.getParameter (1).getSnapValues(), (std::vector<double> { 0, 10, 20, 100 }));

    // 100 / 0.0000001 is a thousand million values. The specification is dropped whole and the
    // default used, rather than cut off at some count.
    ASSERT_TRUE (state.setSetting ("snap", "Width", ":0:100:0.0000001"));
    state.loadSnapSetting (1, ":0:100:25");
    EXPECT_EQ (state.getParameter (1).getSnapValues(), (std::vector<double> { 0, 25, 50, 75, 100 })) << "a user spec that never ends";
}

TEST_F (StateFiles, AccessorsAndSettersIgnoreBadIndexes)
{
    ParamStateManager state (makeProduct(), confName);
    // Empties the flags raised while the manager was set up, so the 0 below speaks for the two bad
    // indexes alone.
    state.takeFlags();
    // The product's parameters have the indexes 0 to 2, so 3 is the first one past them and -1 the
    // one before.
    state.setParameterNormalised (3, 0.5f);
    state.setParameterNormalised (-1, 0.5f);
    EXPECT_EQ (state.takeFlags(), 0u);
    EXPECT_EQ (state.getParameterName (99), "invalid");
    EXPECT_EQ (state.getNormalisedValue (-1), 0.0f);
    EXPECT_EQ (state.getPresetName (50), "N/A");
    EXPECT_TRUE (state.presetNameExists ("default"));

    // Setting the value it already has makes no undo step but still raises the parameter flag and
    // marks the preset as modified.
    state.setParameterNormalised (1, state.getParameterNormalised (1));
    EXPECT_EQ (state.getUndoCount(), 0) << "an unchanged value records nothing";
    EXPECT_EQ (state.takeFlags(), (juce::uint32) ParamStateManager::parameterSet);
    EXPECT_TRUE (state.isPresetModified());

    state.setSampleRate (48000.0);
    // A ramp takes a tenth of a second, 48000 * 0.1 = 4800 steps, so the new rate has reached the
    // smoothers.
    EXPECT_EQ (state.getSmoothers()[0].steps, 4800);
}

TEST_F (StateFiles, AppliedStateCodeIsOneUndoStep)
{
    ParamStateManager source (makeProduct(), confName), target (makeProduct(), confName);
    source.setParameterNormalised (0, 0.25f);
    source.setParameterNormalised (1, 0.75f);
    const auto code = source.getStateCode ({});
    ASSERT_TRUE (target.applyStateCode (code));
    EXPECT_FLOAT_EQ (target.getParameterNormalised (0), 0.25f);
    EXPECT_FLOAT_EQ (target.getParameterNormalised (1), 0.75f);
    EXPECT_EQ (target.getParameterDefault (0), 0.0) << "defaults stay";
    // Two parameters changed, one step recorded: a single undo takes back the whole code.
    EXPECT_EQ (target.getUndoCount(), 1);
    ASSERT_TRUE (target.undo());
    EXPECT_FLOAT_EQ (target.getParameterNormalised (0), 0.5f);
    EXPECT_FALSE (target.applyStateCode ("not a code"));
    EXPECT_EQ (target.getUndoCount(), 0);
}

TEST_F (StateFiles, TheSizeLimitIsOnTheFilesBytesHoweverLongItsTextDecodes)
{
    // A product file in Windows-1252 (an editor in a Western code page) of 6 MB, its preset names made of
    // "\x80" (the euro sign, three bytes of UTF-8 once decoded), was set aside as larger than 16 MB with its
    // presets; so was one of exactly 16 MiB. Text in UTF-16 grows by half once decoded.
    const auto limit = maxSettingsFileBytes;
    struct Row
    {
        const char* name;
        size_t bytes;     // the file's
        bool utf16;       // else Windows-1252
        juce::String why; // empty: read
    };
    // The limit is inclusive: exactly 16 MiB is read, one byte more is not. Decoded, the
    // Windows-1252 text of that size takes about 48 MB, as each euro sign becomes three bytes, so
    // a check after decoding would refuse it.
    const Row rows[] { { "6 MB of Windows-1252", (size_t) 6 << 20, false, {} },
                       { "16 MiB of Windows-1252", limit, false, {} },
                       { "16 MiB of UTF-16", limit, true, {} },
                       { "one byte more of Windows-1252", limit + 1, false, "is larger than 16 MB" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        clean();
        // "Keeper" and one preset whose name fills the file.
        const std::string head = "<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Keeper\" Gain=\"9\"/>"
                                 "<preset _No_=\"1001\" _Name_=\"",
                          tail = "\"/></presets></QuorvaneLabs>";
        const size_t unit = row.utf16 ? 2 : 1;
        // Works back from the file's size to a count of characters: the two bytes of the UTF-16
        // mark come off first, then the rest is divided by the bytes per character, and the markup
        // is subtracted.
        const size_t characters = (row.bytes - (row.utf16 ? 2 : 0)) / unit - head.size() - tail.size();
        // Widens the markup for UTF-16, low byte first: an ASCII letter is followed by a zero
        // byte. For Windows-1252 the text stays as it is.
        const auto ascii = [&] (const std::string& s) {
            std::string bytes;
            for (const auto c : s)
                bytes += row.utf16 ? std::string { c, '\0' } : std::string (1, c);
            return bytes;
        };
        std::string name;
        // The euro sign is 0x20AC, so in UTF-16 with the low byte first it is written as ac, 20;
        // in Windows-1252 it is the one byte 80.
        for (size_t i = 0; i < characters; ++i)
            name += row.utf16 ? std::string { '\xac', '\x20' } : std::string (1, '\x80');
        // ff fe is the byte order mark for UTF-16 with the low byte first, which tells the reader
        // how to decode the rest.
        const auto bytes = (row.utf16 ? std::string { '\xff', '\xfe' } : std::string()) + ascii (head) + name + ascii (tail);
        ASSERT_EQ (bytes.size(), row.bytes);
        ASSERT_TRUE (settingsFolder().createDirectory());
        ASSERT_TRUE (confFile().replaceWithData (bytes.data(), bytes.size()));

        juce::String why;
        const auto root = readSettingsXml (confFile(), &why);
        EXPECT_EQ (why, row.why.isEmpty() ? juce::String() : confFile().getFullPathName() + " " + row.why);
        ParamStateManager state (makeProduct(), confName);
        EXPECT_EQ (state.getPresetName (8) == "Keeper", row.why.isEmpty());
        if (row.why.isEmpty())
        {
            ASSERT_NE (root, nullptr);
            const auto euro = juce::String::charToString ((juce::juce_wchar) 0x20ac);
            EXPECT_TRUE (state.getPresetName (9) == juce::String::repeatedString (euro, (int) characters)) << "the long name, decoded";
            // A setting's rewrite reads it as the load did: nothing is set aside, the presets stay.
            state.setSetting ("ui", "ui_scale", "1.5");
            // The setting's own result is left unchecked: written out again, a euro sign becomes a
            // seven-byte reference, so 6 MB of them would grow to 42 MB, past the limit. What
            // counts is that a rewrite too large to save does not end in the file being set aside.
            EXPECT_FALSE (confFile().getSiblingFile (confName + ".unreadable").exists());
            EXPECT_FALSE (takeSettingsNotices().joinIntoString ("\n").contains ("set aside"));
            ParamStateManager::releaseSharedConfiguration();
            EXPECT_EQ (ParamStateManager (makeProduct(), confName).getPresetName (8), "Keeper") << "after a restart";
        }
    }
}

namespace
{
// What may lie at a settings file's path in place of a file the framework can read.
struct HostileFile
{
    const char* name;
    // Puts the bad file at the given path, which must be free: a pipe cannot be made over an
    // existing file.
    std::function<void (const juce::File&)> put;
    juce::String why;
    // Still there, as it was put (a load never rewrites it; a save moves it aside whole).
    std::function<bool (const juce::File&)> isIntact;
};

juce::String nestedSettings (int depth)
{
    // The root is a level itself, so depth 3 gives the root and two nested elements.
    return "<QuorvaneLabs>" + juce::String::repeatedString ("<a>", depth - 1) + juce::String::repeatedString ("</a>", depth - 1)
           + "</QuorvaneLabs>";
}

/** Settings whose elements use `names` distinct attribute names. */
juce::String settingsWithNames (int names)
{
    // Attribute names share one count with element names, so asking for as many as the limit
    // already goes over it: the root's name comes on top.
    return "<QuorvaneLabs>" + testsupport::elementsWithDistinctAttributeNames (names) + "</QuorvaneLabs>";
}

/** Settings holding `count` more of what the outside-XML guard counts (the root is an element too). */
juce::String settingsAdding (testsupport::XmlWork what, size_t count)
{
    return "<QuorvaneLabs>" + testsupport::xmlAdding (what, count) + "</QuorvaneLabs>";
}

/** For each size the guard counts, settings at the limit of a settings file, or one past it (over). */
std::vector<std::pair<juce::String, juce::String>> settingsAtTheWorkLimits (bool over)
{
    using testsupport::XmlWork;
    const auto& limits = OutsideXml::settingsFile;
    const size_t more = over ? 1 : 0;
    // One is taken off the elements because the root counts as one. The root has no attributes or
    // references, so the other rows use their limit as it is.
    return { { "elements", settingsAdding (XmlWork::elements, (size_t) limits.elements - 1 + more) },
             { "attributes", settingsAdding (XmlWork::attributes, (size_t) limits.attributes + more) },
             { "references", settingsAdding (XmlWork::references, (size_t) limits.references + more) },
             { "value copies", settingsAdding (XmlWork::valueCopies, limits.valueCopies + more) } };
}

HostileFile hostileText (const char* name, const juce::String& text, const juce::String& why)
{
    // The lambdas own copies of the text, as they outlive this call. A file is intact when its
    // whole text compares equal, so a shortened or rewritten one fails.
    return { name, [text] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText (text, false, false, nullptr)); }, why,
             [text] (const juce::File& f) { return f.loadFileAsString() == text; } };
}

std::vector<HostileFile> hostileFiles()
{
    const auto deep = "nests elements deeper than " + juce::String (OutsideXml::maxDepth) + " levels";
    const auto& limits = OutsideXml::settingsFile;
    // Used by position below: 0 elements, 1 attributes, 2 references, 3 value copies. A new row in
    // settingsAtTheWorkLimits therefore belongs at the end.
    const auto overLimits = settingsAtTheWorkLimits (true);
    const auto copiesTooMany = "holds references in attribute values that make the parser copy more than "
                               + juce::String ((juce::int64) (limits.valueCopies >> 20)) + " MB";
    return {
        hostileText ("30,000 levels", nestedSettings (30000), deep),
        hostileText ("40,000 levels", nestedSettings (40000), deep),
        hostileText ("one level over the limit", nestedSettings (OutsideXml::maxDepth + 1), deep),
        hostileText ("a distinct name over the limit", settingsWithNames (OutsideXml::maxDistinctNames),
                     "uses more than " + juce::String (OutsideXml::maxDistinctNames) + " distinct names of elements and attributes"),
        hostileText ("an entity that expands itself", "<!DOCTYPE QuorvaneLabs [<!ENTITY &xy \"ab&xy;\">]><QuorvaneLabs>&&xy;</QuorvaneLabs>",
                     "declares a document type"),
        // JUCE's parser copies an attribute value again at each reference: the render tool's preset list took 35 s.
        hostileText ("a preset name of 2 MB of \"&amp;\"",
                     "<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"" + juce::String::repeatedString ("&amp;", 400000)
                         + "\"/></presets></QuorvaneLabs>",
                     copiesTooMany),
        hostileText ("an element over the limit", overLimits[0].second, "holds more than " + juce::String (limits.elements) + " elements"),
        hostileText ("an attribute over the limit", overLimits[1].second, "holds more than " + juce::String (limits.attributes) + " attributes"),
        hostileText ("a reference over the limit", overLimits[2].second,
                     "holds more than " + juce::String (limits.references) + " entity and character references"),
        hostileText ("a byte of value copies over the limit", overLimits[3].second,
                     copiesTooMany),
        hostileText ("larger than the limit",
                     "<QuorvaneLabs><!--" + juce::String::repeatedString ("x", (int) maxSettingsFileBytes) + "--></QuorvaneLabs>",
                     "is larger than 16 MB"),
        { "a named pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); },
          "is a named pipe, not a regular file",
          [] (const juce::File& f) { struct stat s {}; return ::lstat (f.getFullPathName().toRawUTF8(), &s) == 0 && S_ISFIFO (s.st_mode); } },
        { "a link to /dev/zero", [] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); },
          "is a device, not a regular file",
          [] (const juce::File& f) { return f.isSymbolicLink() && f.getLinkedTarget() == juce::File ("/dev/zero"); } },
    };
}
}

TEST_F (StateFiles, HostileSettingsAndPresetFilesAreRefusedAndNothingIsLost)
{
    // Just under the limit still reads.
    ASSERT_TRUE (settingsFolder().createDirectory());
    // At the limit the file still reads, for the depth here and for the sizes in the loop.
    // Together with the rows one past it, this pins down where each limit lies.
    ASSERT_TRUE (confFile().replaceWithText (nestedSettings (OutsideXml::maxDepth)));
    EXPECT_NE (readSettingsXml (confFile()), nullptr);
    for (const auto& [what, text] : settingsAtTheWorkLimits (false))
    {
        ASSERT_TRUE (confFile().replaceWithText (text));
        juce::String why;
        EXPECT_NE (readSettingsXml (confFile(), &why), nullptr) << what << " at the limit: " << why;
    }

    for (const auto& c : hostileFiles())
    {
        SCOPED_TRACE (c.name);
        clean();

        // The global settings, a product setting and a user preset, saved.
        const juce::File global (settingsFilePath ("global.conf"));
        GlobalParamList globals (1);
        globals.setParameter (0, std::make_unique<DiscreteParameter> ("sliderMode", "", "", 0, 1, 0, "velocity|linear"));
        globals.setFileAndLoad ("global.conf");
        // linear is not the default, so a later load that fell back to defaults would show.
        globals.getParameter (0).setValueFromText ("linear");
        ASSERT_TRUE (globals.saveToFile());
        ParamStateManager state (makeProduct(), confName);
        ASSERT_TRUE (state.setSetting ("ui", "ui_scale", "1.25"));
        state.setParameterNormalised (0, 0.9f);
        ASSERT_TRUE (state.saveUserPreset (8, "Keeper"));

        for (const auto& file : { global, confFile() })
        {
            // Both good files are gone from the disk from here on, so the preset and the global
            // value found later can come only from memory.
            ASSERT_TRUE (file.deleteFile());
            c.put (file);
            juce::String why;
            // This has to return even for the pipe: opening one to read normally waits until
            // someone opens it for writing, so a plain open would hang the program.
            EXPECT_EQ (readSettingsXml (file, &why), nullptr);
            EXPECT_EQ (why, file.getFullPathName() + " " + c.why);
        }

        // Loads refuse it and change nothing; the global settings' load keeps it aside, whole, and writes
        // what the program holds, as the product's first setting does when the processor starts.
        globals.setFileAndLoad ("global.conf");
        EXPECT_EQ (globals.getParameter (0).getText(), "linear");
        state.refreshFromConfigurationFile();
        EXPECT_EQ (state.getPresetName (8), "Keeper");
        EXPECT_TRUE (state.getParamManager().getSlot (8).inUse);
        EXPECT_FLOAT_EQ (state.getParameterNormalised (0), 0.9f);
        // The two loads differ: the global list moves the bad file aside as it loads, while
        // refreshing the product's leaves it in place until something is saved.
        EXPECT_TRUE (c.isIntact (global.getSiblingFile ("global.conf.unreadable")));
        EXPECT_TRUE (c.isIntact (confFile()));

        // Saves keep it aside, whole, and write what the program holds.
        ASSERT_TRUE (globals.saveToFile());
        ASSERT_TRUE (state.setSetting ("ui", "ui_scale", "1.5"));
        ASSERT_TRUE (state.saveCurrentPreset());
        // Still the hostile file: the save after the load found a good file and did not move that
        // one over it.
        EXPECT_TRUE (c.isIntact (global.getSiblingFile ("global.conf.unreadable")));
        EXPECT_TRUE (c.isIntact (confFile().getSiblingFile (confName + ".unreadable")));
        // And said, once each: which file, where it is now, why.
        juce::StringArray expected;
        // One notice per file, in the order they were set aside: the global file at its load, the
        // product's at the first setting.
        for (const auto& file : { global, confFile() })
            expected.add ("the settings file " + file.getFullPathName() + " " + c.why + ": it was set aside as " + file.getFullPathName()
                          + ".unreadable (with the presets and settings it holds) and a new one was started");
        EXPECT_EQ (takeSettingsNotices(), expected);
        const auto fresh = readSettingsXml (confFile());
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ (fresh->getChildByName ("ui")->getStringAttribute ("ui_scale"), "1.5");
        EXPECT_EQ (fresh->getChildByName ("presets")->getChildByName ("preset")->getStringAttribute ("_Name_"), "Keeper");
        EXPECT_EQ (readSettingsXml (global)->getChildByName ("sliderMode")->getAllSubText(), "linear");
    }
}

namespace
{
struct ReadForNow : StateFiles, ::testing::WithParamInterface<readfailures::ReadFailure>
{
};

// One run of the test for each way a read can fail, with a name made by testName.
INSTANTIATE_TEST_SUITE_P (SystemReasons, ReadForNow, ::testing::ValuesIn (readfailures::readFailures()), readfailures::testName);
}

TEST_P (ReadForNow, AFileThatCannotBeReadIsLeftAsItWasAndNeverWrittenOverWithDefaults)
{
    // A read the system failed (the render tool at 5 descriptors) was taken for a damaged file: the global
    // settings and the product file were set aside and started afresh from defaults, presets and all.
    const juce::File global (settingsFilePath ("global.conf"));
    // Lists made here start at velocity and 100. The file is given linear and 150, and an edit
    // later uses 120, so each value tells where it came from.
    const auto makeGlobals = []
    {
        auto list = std::make_unique<GlobalParamList> (2);
        list->setParameter (0, std::make_unique<DiscreteParameter> ("sliderMode", "", "", 0, 1, 0, "velocity|linear"));
        list->setParameter (1, std::make_unique<DiscreteParameter> ("mouseSensitivity", "", "", 1, 200, 100, ""));
        return list;
    };
    const auto leftAsItWas = [] (const juce::File& file, const juce::String& why)
    {
        return "the settings file " + file.getFullPathName() + " " + why
               + ": it was left as it was, with the presets and settings it holds, which are used once it can be read; nothing is saved in"
                 " it until then";
    };
    const auto& reason = GetParam();
    {
        auto globals = makeGlobals();
        globals->setFileAndLoad ("global.conf");
        globals->getParameter (0).setValueFromText ("linear");
        globals->getParameter (1).setValueFromText ("150");
        ASSERT_TRUE (globals->saveToFile());
        ParamStateManager state (makeProduct(), confName);
        ASSERT_TRUE (state.setSetting ("ui", "ui_scale", "1.25"));
        state.setParameterNormalised (0, 0.9f);
        ASSERT_TRUE (state.saveUserPreset (8, "Keeper"));
    }
    ParamStateManager::releaseSharedConfiguration();
    const auto before = testsupport::filesBelow (settingsFolder());

    // Loads leave the files alone and the instances work from defaults; saves are refused.
    auto globals = makeGlobals(), other = makeGlobals();
    // Declared outside the block so that it outlives the failure: the same manager has to find the
    // user's presets and settings once the files can be read again.
    std::unique_ptr<ParamStateManager> state;
    juce::String value;
    {
        juce::String cannot;
        // The failure lasts as long as this object. Null means that it could not be brought about
        // here, and the string then says why.
        const auto hold = reason.hold ({ global, confFile() }, cannot);
        ASSERT_NE (hold, nullptr) << cannot;
        globals->setFileAndLoad ("global.conf");
        other->setFileAndLoad ("global.conf");
        state = std::make_unique<ParamStateManager> (makeProduct(), confName);
        EXPECT_EQ (globals->getParameter (0).getText(), "velocity");
        EXPECT_FALSE (state->getParamManager().getSlot (8).inUse);
        EXPECT_FALSE (state->getSetting ("ui", "ui_scale", value));
        globals->getParameter (1).setValueFromText ("120");
        EXPECT_FALSE (globals->saveToFile());
        EXPECT_FALSE (state->setSetting ("ui", "ui_scale", "1.5"));
        state->setParameterNormalised (1, 0.2f);
        EXPECT_FALSE (state->saveUserPreset (9, "During"));
        EXPECT_FLOAT_EQ (state->getParameterNormalised (1), 0.2f);
    }
    EXPECT_EQ (testsupport::filesBelow (settingsFolder()), before) << "left as they were, byte for byte";
    // Two lists and a refused save met the same failure on the global file, yet it is reported
    // once. The global file comes first because it was read first.
    EXPECT_EQ (takeSettingsNotices().joinIntoString ("\n"), leftAsItWas (global, reason.why) + "\n" + leftAsItWas (confFile(), reason.why));

    // Once they read: the next look loads them, and a save keeps the user's values, adding what changed here.
    other->setClock ([] { return juce::int64 (1000); });
    other->reloadIfChanged();
    EXPECT_EQ (other->getParameter (0).getText(), "linear");
    EXPECT_EQ (other->getParameter (1).getText(), "150");
    ASSERT_TRUE (globals->saveToFile());
    // globals differs from the file in two values: mouseSensitivity was edited to 120 here and is
    // written, while velocity is just the default and gives way to the saved linear. Writing both
    // would have lost the user's choice.
    EXPECT_EQ (globals->getParameter (0).getText(), "linear");
    auto root = readSettingsXml (global);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElementAllSubText ("sliderMode", {}), "linear");
    EXPECT_EQ (root->getChildElementAllSubText ("mouseSensitivity", {}), "120");
    ASSERT_TRUE (state->saveUserPreset (9, "After"));
    state->refreshFromConfigurationFile();
    EXPECT_EQ (state->getPresetName (8), "Keeper");
    EXPECT_TRUE (state->getParamManager().getSlot (8).inUse);
    EXPECT_TRUE (state->getSetting ("ui", "ui_scale", value));
    // The refused 1.5 is not kept for later: the setting reads as it stands in the file.
    EXPECT_EQ (value, "1.25");

    // Changed by another process, then unreadable for now: the instance goes on with what it read last.
    root = readSettingsXml (confFile());
    ASSERT_TRUE (root != nullptr && root->getChildByName ("ui") != nullptr);
    root->getChildByName ("ui")->setAttribute ("ui_scale", "2");
    // Written past the manager, as another process would do it, so the manager's own copy still
    // says 1.25.
    ASSERT_TRUE (writeSettingsXml (*root, confFile()));
    {
        juce::String cannot;
        const auto hold = reason.hold ({ confFile() }, cannot);
        ASSERT_NE (hold, nullptr) << cannot;
        state->refreshFromConfigurationFile();
        EXPECT_TRUE (state->getSetting ("ui", "ui_scale", value));
        EXPECT_EQ (value, "1.25");
    }
    // The earlier notices were taken, so the same words are queued again for this new failure.
    EXPECT_EQ (takeSettingsNotices().joinIntoString ("\n"), leftAsItWas (confFile(), reason.why));
    // With the block left, the file reads again, and the refresh brings in the other process's 2
    // together with the presets.
    state->refreshFromConfigurationFile();
    EXPECT_TRUE (state->getSetting ("ui", "ui_scale", value));
    EXPECT_EQ (value, "2");
    EXPECT_EQ (state->getPresetName (9), "After");
}
