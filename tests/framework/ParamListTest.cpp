// Parameter lists, the settings file format and the global settings shared between instances.
#include "framework/DiscreteParameter.h"
#include "framework/GlobalParamList.h"
#include "framework/SettingsFiles.h"
#include "tests/support/TestSupport.h"

namespace
{
    juce::File settingsFile (const juce::String& name) { return juce::File (settingsFilePath (name)); }

    // Index 3 is filled too, so callers build their list with 4 places. In the bar-separated texts
    // the position gives the value: sliderMode starts at 0 and therefore reads as "velocity", and
    // setting the text "linear" makes it 1.
    void fillGlobals (ParamList& list)
    {
        list.setParameter (0, std::make_unique<DiscreteParameter> ("sliderMode", "", "", 0, 1, 0, "velocity|linear"));
        list.setParameter (1, std::make_unique<DiscreteParameter> ("mouseSensitivity", "", "", 1, 200, 100));
        list.setParameter (2, std::make_unique<DiscreteParameter> ("useOpenGL", "", "", 0, 1, 0, "no|yes"));
        // Its start of 0.5 differs from the 0.25 that one test puts in the file, so a read of a
        // not-stored parameter shows.
        list.setParameter (3, std::make_unique<Parameter> ("secret", "", "", 0.0, 1.0, 0.5, 2, "", Parameter::notStored));
    }

    // A fresh maker folder for every test.
    struct ParamListFiles : ::testing::Test
    {
        // Cleared before a test as well as after it, so files left by a run that was cut short
        // cannot decide the outcome.
        void SetUp() override { settingsFolder().deleteRecursively(); }
        void TearDown() override { settingsFolder().deleteRecursively(); }
    };
}

TEST (SettingsFiles, PathsLiveInTheMakerFolderBelowApplicationData)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (settingsFilePath ({}), appData.getChildFile ("Quorvane Labs").getFullPathName());
    EXPECT_EQ (settingsFilePath ("global.conf"), appData.getChildFile ("Quorvane Labs").getChildFile ("global.conf").getFullPathName());
    EXPECT_FALSE (settingsFilePath ("global.conf").containsChar ('\\'));

    juce::XmlElement::TextFormat format;
    makeXmlTextFormat (format);
    EXPECT_EQ (format.lineWrapLength, 255);
    EXPECT_STREQ (format.newLineChars, "\r\n");
    EXPECT_EQ (format.customEncoding, "UTF-8");
    // A DTD here would put a document type into the written file, and the settings reader refuses
    // a file that declares one.
    EXPECT_TRUE (format.dtd.isEmpty());
}

TEST_F (ParamListFiles, IndexesOutsideTheListReachTheInvalidParameter)
{
    ParamList list (2);
    list.setParameter (0, std::make_unique<Parameter> ("A", "", "", 0.0, 1.0, 0.0, 0));
    // Index 5 lies past a list of two, so the parameter handed over is dropped, and asking for 5
    // below does not find "Lost".
    list.setParameter (5, std::make_unique<Parameter> ("Lost", "", "", 0.0, 1.0, 0.0, 0));
    EXPECT_EQ (list.getParameter (0).getID(), "A");
    // One case each: below the list, inside it but never filled, one past the end, and the index
    // whose parameter was refused. getParameter returns an object in each case, so a caller can
    // read a name or text without checking the index first.
    for (int index : { -1, 1, 2, 5 })
    {
        EXPECT_EQ (list.getParameter (index).getName(), "invalid") << index;
        EXPECT_EQ (list.getParameter (index).getText(), "0") << index;
    }
}

TEST_F (ParamListFiles, FirstLoadCreatesTheFileWithDefaults)
{
    GlobalParamList globals (4);
    fillGlobals (globals);
    globals.buildDefaultSnapLists();
    // No save is called here: loading a file that does not exist writes it from the current
    // values.
    globals.setFileAndLoad ("global.conf");

    const auto file = settingsFile ("global.conf");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto root = juce::XmlDocument::parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "QuorvaneLabs");
    EXPECT_EQ (root->getNumChildElements(), 3) << "the not-stored parameter is left out";
    EXPECT_EQ (root->getChildByName ("sliderMode")->getAllSubText(), "velocity");
    EXPECT_EQ (root->getChildByName ("mouseSensitivity")->getAllSubText(), "100");
}

TEST_F (ParamListFiles, LoadsIgnoringCaseAndKeepsUnknownContentOnSave)
{
    settingsFolder().createDirectory();
    // The root and SLIDERMODE are written in other letter cases than the program uses. The other
    // elements carry something a careless load or save would get wrong: a child element, an
    // unreadable text, a not-stored value and an unknown element.
    settingsFile ("global.conf").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<quorvanelabs version=\"7\">\n"
        "  <SLIDERMODE>linear</SLIDERMODE>\n"
        "  <mouseSensitivity>150<note keep=\"yes\"/></mouseSensitivity>\n"
        "  <useOpenGL>maybe</useOpenGL>\n"
        "  <secret>0.25</secret>\n"
        "  <otherProduct colour=\"red\">kept</otherProduct>\n"
        "</quorvanelabs>\n");

    GlobalParamList globals (4);
    fillGlobals (globals);
    globals.setFileAndLoad ("global.conf");
    EXPECT_EQ (globals.getParameter (0).getText(), "linear");
    EXPECT_EQ (globals.getParameter (1).getValue(), 150.0);
    EXPECT_EQ (globals.getParameter (2).getValue(), 0.0) << "a text that does not read leaves the value";
    EXPECT_EQ (globals.getParameter (3).getValue(), 0.25) << "not-stored parameters are still read";
    // The load raises the editor flag for sliderMode, which went from velocity to linear, and not
    // for useOpenGL, whose text was rejected.
    EXPECT_TRUE (globals.getParameter (0).testChangeFlags (Parameter::editorBit));
    EXPECT_FALSE (globals.getParameter (2).testChangeFlags (Parameter::editorBit));

    globals.getParameter (1).setValueFromText ("42");
    ASSERT_TRUE (globals.saveToFile());

    auto root = juce::XmlDocument::parse (settingsFile ("global.conf"));
    ASSERT_NE (root, nullptr);
    // A root attribute the program knows nothing of is still there because saving edits the
    // document found in the file instead of writing a new one.
    EXPECT_EQ (root->getStringAttribute ("version"), "7");
    EXPECT_EQ (root->getChildByName ("otherProduct")->getStringAttribute ("colour"), "red");
    EXPECT_EQ (root->getChildByName ("otherProduct")->getAllSubText(), "kept");
    auto* mouse = root->getChildByName ("mouseSensitivity");
    EXPECT_EQ (mouse->getAllSubText(), "42") << "text replaced";
    EXPECT_NE (mouse->getChildByName ("note"), nullptr) << "child elements kept";
    EXPECT_EQ (root->getChildByName ("useOpenGL")->getAllSubText(), "no");
    EXPECT_EQ (root->getChildByName ("secret")->getAllSubText(), "0.25") << "a not-stored element stays as it was";
}

TEST_F (ParamListFiles, TextInsideAChildElementIsNotPartOfTheValue)
{
    // Saving keeps child elements, so reading their text too would change the value on the next load
    // (found by fuzzing).
    settingsFolder().createDirectory();
    // The inner element has the same name as the outer one. Text gathered through all levels would
    // read "15020"; the outer element's own text is 150.
    settingsFile ("global.conf").replaceWithText (
        "<QuorvaneLabs><mouseSensitivity>150<mouseSensitivity>20</mouseSensitivity></mouseSensitivity></QuorvaneLabs>");

    GlobalParamList globals (4);
    fillGlobals (globals);
    globals.setFileAndLoad ("global.conf");
    EXPECT_EQ (globals.getParameter (1).getValue(), 150.0);
    ASSERT_TRUE (globals.saveToFile());

    // A second list that starts from defaults shows what the save left in the file, not what the
    // first list still holds in memory.
    GlobalParamList reloaded (4);
    fillGlobals (reloaded);
    reloaded.setFileAndLoad ("global.conf");
    EXPECT_EQ (reloaded.getParameter (1).getValue(), 150.0);
}

TEST_F (ParamListFiles, UnreadableOrForeignFilesAreSetAsideWithANoticeAsTheyLoad)
{
    // They were ignored without a word until a save, while a product file was set aside and said at once.
    takeSettingsNotices();
    for (const auto& [content, why] : { std::pair<const char*, const char*> { "QuorvaneLabs sliderMode=linear", "is not well-formed XML" },
                                        { "<Other><sliderMode>linear</sliderMode></Other>", "holds no QuorvaneLabs settings" } })
    {
        // Each round starts from an empty folder, so the file set aside in the first cannot pass
        // for the second's.
        settingsFolder().deleteRecursively();
        settingsFolder().createDirectory();
        const auto file = settingsFile ("global.conf"), aside = settingsFile ("global.conf.unreadable");
        file.replaceWithText (content);

        GlobalParamList globals (4);
        fillGlobals (globals);
        globals.setFileAndLoad ("global.conf");
        // The second file says linear under a root tag that is not QuorvaneLabs. The value stays
        // at velocity, so a foreign file's elements are not applied.
        EXPECT_EQ (globals.getParameter (0).getText(), "velocity") << content;
        EXPECT_EQ (aside.loadFileAsString(), content) << "the old content survives aside";
        EXPECT_EQ (takeSettingsNotices(), juce::StringArray ("the settings file " + file.getFullPathName() + " " + why + ": it was set aside as "
                                                             + aside.getFullPathName()
                                                             + " (with the presets and settings it holds) and a new one was started"));
        auto root = juce::XmlDocument::parse (file);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "QuorvaneLabs");
        EXPECT_EQ (root->getChildByName ("sliderMode")->getAllSubText(), "velocity") << "the current values";
    }
}

TEST_F (ParamListFiles, SaveFailsWhenTheFolderCannotBeMade)
{
    // A plain file where the maker folder should be.
    settingsFolder().deleteRecursively();
    // The file that blocks the path can be written only if its parent exists, which a first run on
    // a new machine may lack.
    settingsFolder().getParentDirectory().createDirectory();
    settingsFolder().replaceWithText ("in the way");
    GlobalParamList globals (4);
    fillGlobals (globals);
    globals.setFileAndLoad ("global.conf");
    EXPECT_FALSE (globals.saveToFile());
    settingsFolder().deleteFile();
}

TEST_F (ParamListFiles, TwoInstancesSeeEachOthersSaves)
{
    // Both lists read this variable by reference through their clock, so adding to it moves time
    // for both without waiting. It is declared before them because they hold the reference.
    juce::int64 now = 1000000;
    GlobalParamList first (4), second (4);
    for (auto* list : { &first, &second })
    {
        fillGlobals (*list);
        list->setClock ([&now] { return now; });
        list->setFileAndLoad ("global.conf");
    }

    // Each save is noticed by the other within a second, even within the same millisecond of file time.
    second.reloadIfChanged();
    first.getParameter (1).setValueFromText ("120");
    ASSERT_TRUE (first.saveToFile());

    // The second list last checked at 1000000. At 1000999 the new value is in the file but the
    // check is not yet due.
    now += 999;
    second.reloadIfChanged();
    EXPECT_EQ (second.getParameter (1).getValue(), 100.0) << "checked at most once per second";

    // 1001000 is a full second after the last check. The skipped call at 1000999 did not restart
    // the wait, or this one would be skipped too.
    now += 1;
    // All flags are cleared first, so the editor bit tested below can only come from this reload.
    second.getParameter (1).testAndClearFlags (-1);
    second.reloadIfChanged();
    EXPECT_EQ (second.getParameter (1).getValue(), 120.0);
    EXPECT_TRUE (second.getParameter (1).testChangeFlags (Parameter::editorBit));

    second.getParameter (0).setValueFromText ("linear");
    ASSERT_TRUE (second.saveToFile());
    now += 1000;
    first.reloadIfChanged();
    EXPECT_EQ (first.getParameter (0).getText(), "linear");
    EXPECT_EQ (first.getParameter (1).getValue(), 120.0);

    // A deleted file is rewritten from the current values at the next check.
    settingsFile ("global.conf").deleteFile();
    now += 1000;
    first.reloadIfChanged();
    ASSERT_TRUE (settingsFile ("global.conf").existsAsFile());
    EXPECT_EQ (juce::XmlDocument::parse (settingsFile ("global.conf"))->getChildByName ("sliderMode")->getAllSubText(), "linear");
}

TEST_F (ParamListFiles, RateDependentParametersAreTouched)
{
    ParamList list (2);
    list.setParameter (0, std::make_unique<Parameter> ("A", "", "", 0.0, 1.0, 0.0, 0, "", Parameter::sampleRateDependent));
    list.setParameter (1, std::make_unique<Parameter> ("B", "", "", 0.0, 1.0, 0.0, 0));
    list.touchRateDependentParameters();
    // All sixteen low flag bits go up for A, which depends on the sample rate; B's flags stay at
    // 0.
    EXPECT_EQ (list.getParameter (0).getChangeFlags(), 0xffff);
    EXPECT_EQ (list.getParameter (1).getChangeFlags(), 0);
}
