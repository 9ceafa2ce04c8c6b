// Preset slots, A/B snapshots and the preset XML.
#include "framework/DiscreteParameter.h"
#include "framework/ParamManager.h"
#include "framework/SettingsFiles.h"
#include "tests/support/TestSupport.h"

namespace
{
    const juce::String confName = "VEK Sulcato ZAN.conf";

    // Four parameters, eight factory slots (indexes 0 to 7) and twenty user slots (8 to 27). The
    // parameters cover the cases that presets treat differently: Gain with a short name after the
    // bar, a discrete Quality, Monitor kept out of presets and Hidden not stored. The markers
    // property is set here so that preset attributes of that name are read into it.
    std::unique_ptr<ParamManager> makeManager()
    {
        auto m = std::make_unique<ParamManager> (4, 8, 20);
        m->setParameter (0, std::make_unique<Parameter> ("Gain|G", "Gain", "dB", -10.0, 10.0, 0.0, 1));
        m->setParameter (1, std::make_unique<DiscreteParameter> ("Quality", "Quality", "", 0, 2, 1, "Eco|Precise|Insane"));
        m->setParameter (2, std::make_unique<Parameter> ("Monitor", "Monitor", "", 0.0, 1.0, 0.0, 0, "", Parameter::notInPresets));
        m->setParameter (3, std::make_unique<Parameter> ("Hidden", "Hidden", "", 0.0, 1.0, 0.0, 2, "", Parameter::notStored));
        m->setProperty ("markers", "");
        m->initialisePresetSlots();
        return m;
    }

    // Each element covers one rule: Loud is partial and also tries to set Monitor, Gone is
    // deleted, Eco writes its Quality in lower case and sets a property, and the last child is not
    // a preset at all.
    std::unique_ptr<juce::XmlElement> factoryCollection()
    {
        return juce::parseXML (R"(<presets>
            <preset _Name_="Default"><QuorvaneLabs Gain="0.0" Quality="Precise" Monitor="0"/></preset>
            <preset _Name_="Loud"><QuorvaneLabs _Partial_="1" Gain="6.0" Monitor="1"/></preset>
            <preset _Name_="Gone" _Deleted_="yes"><QuorvaneLabs Gain="9"/></preset>
            <preset _Name_="Eco"><QuorvaneLabs Gain="-3" Quality="eco" markers="a,b"/></preset>
            <other/>
        </presets>)");
    }

    double value (ParamManager& m, int i) { return m.getParameter (i).getValue(); }

    struct ParamManagerFiles : ::testing::Test
    {
        void SetUp() override { settingsFolder().deleteRecursively(); }
        void TearDown() override { settingsFolder().deleteRecursively(); }
    };
}

TEST (ParamManager, SlotNamesNumbersAndNeighbours)
{
    auto m = makeManager();
    EXPECT_EQ (m->getPresetName (0), "Default");
    EXPECT_EQ (m->getPresetName (7), "PRST007");
    EXPECT_EQ (m->getPresetName (8), "USER001");
    EXPECT_EQ (m->getPresetName (27), "USER020");
    // Factory numbers are the index plus 1. User numbers start at 1000 on index 8, so index 27 is
    // 1000 + 27 - 8 = 1019. A user preset's element in the file carries this number, not the
    // index.
    EXPECT_EQ (m->presetNumberFromIndex (0), 1);
    EXPECT_EQ (m->presetNumberFromIndex (8), 1000);
    EXPECT_EQ (m->presetIndexFromNumber (1019), 27);
    EXPECT_EQ (m->previousPresetIndex(), -1);
    m->selectPreset (7, true);
    EXPECT_EQ (m->nextPresetIndex(), -1) << "user slots not in use are skipped";
    EXPECT_FALSE (m->renamePreset (40, "x"));
}

TEST (ParamManager, RenamingDefaultNeedsASelectionFirst)
{
    auto m = makeManager();
    // Slot 0 is refused here and accepted after the explicit selection below, so a caller has to
    // select Default before it can rename it.
    EXPECT_FALSE (m->renamePreset (0, "Mine"));
    EXPECT_EQ (m->getPresetName (0), "Default");
    m->selectPreset (0, true);
    EXPECT_TRUE (m->renamePreset (0, "Mine"));
    EXPECT_TRUE (m->takePresetListChanged());
    // Taking the flag clears it, so one rename is reported to one caller.
    EXPECT_FALSE (m->takePresetListChanged());
}

TEST (ParamManager, FactoryCollectionFillsSlotsInOrderAndPartialPresetsSetOnlyTheirValues)
{
    auto m = makeManager();
    m->getParameter (0).setValue (2.0, true);
    m->loadPresetsXml (*factoryCollection());
    EXPECT_EQ (m->getPresetName (1), "Loud");
    EXPECT_EQ (m->getPresetName (2), "Eco") << "a deleted preset does not consume a number";
    EXPECT_EQ (value (*m, 0), 0.0) << "the current slot (Default) is applied";
    EXPECT_EQ (m->getParameter (0).getDefault(), 0.0);

    // 2 is neither Quality's start value (1) nor what Default sets, so it survives the partial
    // preset only if that leaves the value alone.
    m->getParameter (1).setValue (2.0, true);
    m->selectPreset (1, true);
    EXPECT_EQ (value (*m, 0), 6.0);
    EXPECT_EQ (value (*m, 1), 2.0) << "partial: Quality is not in the preset";
    EXPECT_EQ (value (*m, 2), 0.0) << "Monitor is kept out of presets";

    m->selectPreset (2, true);
    EXPECT_EQ (value (*m, 0), -3.0);
    EXPECT_EQ (value (*m, 1), 0.0);
    EXPECT_EQ (m->getProperty ("markers"), "a,b");

    m->getParameter (2).setValue (1.0, true);
    EXPECT_TRUE (m->isCurrentPresetModified());
    // The false does not mean that nothing was reverted: the next two checks show that the values
    // were restored.
    EXPECT_TRUE (m->revertCurrentPreset() == false) << "factory slots report only a name change";
    EXPECT_EQ (value (*m, 2), 0.0) << "a revert also restores parameters kept out of presets";
    EXPECT_FALSE (m->isCurrentPresetModified());
}

TEST (ParamManager, ReadsTextThenLogicalThenShortName)
{
    auto m = makeManager();
    PresetSlot slot (4);
    // Gain is offered in three places. The text "nan" is no usable number, so the logical child's
    // 2.5 is taken before the short name's 4.
    auto element = juce::parseXML (R"(<preset Gain="nan" G="4"><logical Gain="2.5"/></preset>)");
    m->readPresetElement (slot, *element);
    EXPECT_EQ (slot.values[0], 2.5) << "an unreadable text falls through to logical";

    // Now neither the word nor the infinite logical value will do, and G is the last resort. A
    // value that is not finite is turned away, or it would end up in the parameter.
    element = juce::parseXML (R"(<preset Gain="loud" G="4"><logical Gain="inf"/></preset>)");
    m->readPresetElement (slot, *element);
    EXPECT_EQ (slot.values[0], 4.0) << "then the short name";
    EXPECT_TRUE (slot.inUse);
}

TEST (ParamManager, ABSwitchingWhileLinkedChangesNothingAndCopiesUnlink)
{
    auto m = makeManager();
    m->getParameter (0).setValue (3.0, true);
    m->selectAB (true);
    EXPECT_EQ (value (*m, 0), 3.0);
    EXPECT_TRUE (m->matchesInactiveAB());

    // Copying ends the link although A and B hold the same value here. From now on an edit stays
    // on the selected side: B goes to -4 while A keeps 3.
    m->copyBtoA();
    EXPECT_FALSE (m->isABLinked());
    m->getParameter (0).setValue (-4.0, true);
    m->selectAB (false);
    EXPECT_EQ (value (*m, 0), 3.0);
    m->selectAB (true);
    EXPECT_EQ (value (*m, 0), -4.0);
    m->copyBtoA();
    m->selectAB (false);
    EXPECT_EQ (value (*m, 0), -4.0);
}

TEST (ParamManager, ShareElementCarriesTextsAndPropertiesOnly)
{
    auto m = makeManager();
    m->getParameter (1).setValue (2.0, true);
    m->setProperty ("markers", "1:00");
    juce::XmlElement element ("preset");
    m->writeCurrentPresetXml (element);
    EXPECT_EQ (element.getStringAttribute ("Gain"), "0.0");
    EXPECT_EQ (element.getStringAttribute ("Quality"), "Insane");
    EXPECT_EQ (element.getStringAttribute ("markers"), "1:00");
    EXPECT_FALSE (element.hasAttribute ("Hidden"));
    // A shared preset carries no slot number, so nothing in it ties the receiver to one slot.
    EXPECT_FALSE (element.hasAttribute ("_No_"));
    EXPECT_EQ (element.getNumChildElements(), 0);

    auto other = makeManager();
    PresetSlot slot (4);
    // Going through text and a new parse covers both writing and reading, and applying to a second
    // manager shows that nothing depends on the first.
    other->readPresetElement (slot, *juce::parseXML (element.toString()));
    other->applyPreset (slot, true, true);
    EXPECT_EQ (value (*other, 1), 2.0);
    EXPECT_EQ (other->getProperty ("markers"), "1:00");
}

TEST_F (ParamManagerFiles, UserPresetRoundTripDeletionAndRestart)
{
    auto m = makeManager();
    // Despite its name the call returns a slot index: 8 is the first user slot, number 1000.
    EXPECT_EQ (m->findFreeUserPresetNumber (confName), 8);
    m->getParameter (0).setValue (7.5, true);
    // Slot 9 is chosen although 8 is free, so the number in the file (1000 + 9 - 8 = 1001) cannot
    // be right by accident.
    ASSERT_TRUE (m->saveUserPreset (confName, 9, "Hot cut"));
    EXPECT_EQ (m->getCurrentPreset(), 9);
    EXPECT_TRUE (m->getSlot (9).inUse);
    EXPECT_FALSE (m->isCurrentPresetModified());

    auto root = juce::XmlDocument::parse (juce::File (settingsFilePath (confName)));
    ASSERT_NE (root, nullptr);
    auto* preset = root->getChildByName ("presets")->getChildByName ("preset");
    EXPECT_EQ (preset->getIntAttribute ("_No_"), 1001);
    EXPECT_EQ (preset->getStringAttribute ("Gain"), "7.5");
    EXPECT_EQ (preset->getChildByName ("logical")->getDoubleAttribute ("Gain"), 7.5);

    // A restart reads it back into its slot.
    auto restarted = makeManager();
    restarted->loadUserPresets (*root, true);
    EXPECT_EQ (restarted->getPresetName (9), "Hot cut");
    EXPECT_TRUE (restarted->getSlot (9).inUse);
    restarted->selectPreset (9, true);
    EXPECT_EQ (value (*restarted, 0), 7.5);
    EXPECT_FALSE (restarted->isCurrentPresetModified());

    // Deleted: marked in the file, the slot is free after a revert.
    ASSERT_TRUE (m->deletePresetInFile (confName, 9));
    // The deletion marks the element in the file; this read carries the mark over to the slot.
    m->reloadPresetFromFile (confName);
    EXPECT_FALSE (m->getSlot (9).inUse);
    EXPECT_EQ (m->findFreeUserPresetNumber (confName), 8);

    // Saved again: the deleted element is reused.
    m->getParameter (0).setValue (1.0, true);
    ASSERT_TRUE (m->savePresetToFile (confName));
    root = juce::XmlDocument::parse (juce::File (settingsFilePath (confName)));
    EXPECT_EQ (root->getChildByName ("presets")->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildByName ("presets")->getChildByName ("preset")->getStringAttribute ("_Deleted_"), "0");
}

TEST_F (ParamManagerFiles, SavedDefaultStartsNewInstancesAndRevertsToFactory)
{
    auto m = makeManager();
    m->loadPresetsXml (*factoryCollection());
    m->getParameter (0).setValue (-2.0, true);
    EXPECT_FALSE (m->isDefaultSaved());
    ASSERT_TRUE (m->saveDefaultPreset (confName));
    EXPECT_TRUE (m->getSlot (0).inUse);
    EXPECT_TRUE (m->isDefaultSaved());

    auto next = makeManager();
    // Factory presets go in first, then the user's file, because the saved Default has to end up
    // on top of the factory one.
    next->loadPresetsXml (*factoryCollection());
    next->loadUserPresets (*juce::XmlDocument::parse (juce::File (settingsFilePath (confName))), true);
    EXPECT_EQ (value (*next, 0), -2.0) << "a new instance starts with the saved Default";
    EXPECT_TRUE (next->isDefaultSaved());

    EXPECT_TRUE (next->revertDefaultPreset (confName));
    EXPECT_EQ (value (*next, 0), 0.0) << "reverting the Default deletes the saved one";
    EXPECT_FALSE (next->isDefaultSaved());
    // m still has the saved Default in slot 0, so reading the file with the deletion has to clear
    // that too.
    m->loadUserPresets (*juce::XmlDocument::parse (juce::File (settingsFilePath (confName))), false);
    EXPECT_FALSE (m->isDefaultSaved()) << "another instance reads the deletion";

    // A revert that cannot write the file says so.
    ASSERT_TRUE (next->saveDefaultPreset (confName));
    settingsFolder().deleteRecursively();
    settingsFolder().replaceWithText ("blocked");
    EXPECT_FALSE (next->revertDefaultPreset (confName));
    settingsFolder().deleteFile();
}

TEST_F (ParamManagerFiles, CorruptFileIsKeptAsideAndFailedSavesReportFailure)
{
    settingsFolder().createDirectory();
    const juce::File conf (settingsFilePath (confName));
    // Breaks off inside a tag, as a write that was cut short would leave it.
    conf.replaceWithText ("<QuorvaneLabs><presets><preset _No_=\"1000\"");

    auto m = makeManager();
    m->getParameter (0).setValue (5.0, true);
    // The save cannot add to a file that does not parse, so it moves it aside and starts a new
    // one. The old text is still there for a rescue by hand.
    ASSERT_TRUE (m->saveUserPreset (confName, 8, "After crash"));
    EXPECT_EQ (conf.getSiblingFile (confName + ".unreadable").loadFileAsString(), "<QuorvaneLabs><presets><preset _No_=\"1000\"");
    EXPECT_NE (juce::XmlDocument::parse (conf), nullptr);

    // The maker folder replaced by a plain file: nothing can be written.
    settingsFolder().deleteRecursively();
    settingsFolder().replaceWithText ("blocked");
    m->getParameter (0).setValue (6.0, true);
    EXPECT_FALSE (m->saveUserPreset (confName, 10, "Nowhere"));
    // A failed save leaves the slot unused and the change flagged as unsaved, so the user can
    // still try another place.
    EXPECT_FALSE (m->getSlot (10).inUse);
    EXPECT_TRUE (m->isCurrentPresetModified());
    settingsFolder().deleteFile();
}

TEST (ParamManager, StateCodeRoundTripAndHostileText)
{
    auto source = makeManager();
    source->getParameter (0).setValue (-3.5, true);
    source->getParameter (1).setValue (2.0, true);
    source->setProperty ("markers", "0:01,0:02");
    const auto code = source->makeStateCode ("Shared");
    EXPECT_FALSE (code.containsAnyOf ("\r\n"));
    EXPECT_TRUE (code.startsWith ("<VEKSulcatoZAN _preset_name=\"Shared\" ")) << code;
    EXPECT_TRUE (source->makeStateCode ({}).startsWith ("<VEKSulcatoZAN ")) << "no name, no name attribute";
    EXPECT_FALSE (source->makeStateCode ({}).contains ("_preset_name"));

    auto target = makeManager();
    PresetSlot slot;
    juce::String name;
    ASSERT_TRUE (target->readStateCode (code, slot, name));
    EXPECT_EQ (name, "Shared");
    target->applyPreset (slot, true, true);
    EXPECT_EQ (value (*target, 0), -3.5);
    EXPECT_EQ (value (*target, 1), 2.0);
    EXPECT_EQ (target->getProperty ("markers"), "0:01,0:02");

    // In order: no XML, a wrong tag, broken XML, and one that is well-formed but too long, as its
    // nines alone use up the maximum length.
    for (const juce::String& bad : { juce::String ("hello"), juce::String ("<other Gain=\"1\"/>"), juce::String ("<preset Gain=\"1\" <<"),
                                    "<preset Gain=\"" + juce::String::repeatedString ("9", ParamManager::maxStateCodeLength) + "\"/>" })
    {
        // A marker that a successful read would overwrite: the slot may change only when the code
        // is accepted.
        slot.name = "untouched";
        EXPECT_FALSE (target->readStateCode (bad, slot, name)) << bad.substring (0, 40);
        EXPECT_EQ (slot.name, "untouched");
    }

    // Earlier versions' codes ("preset", name in "_Name_") and any letter case of the tag still read; a
    // partial code sets only what it names.
    struct Accepted { const char* code; const char* name; double gain; };
    for (auto c : { Accepted { "<preset _Name_=\"Old\" Gain=\"1.5\"/>", "Old", 1.5 },
                    Accepted { "<vEkSulcatoZan _preset_name=\"Mixed\" Gain=\"2.5\"/>", "Mixed", 2.5 },
                    Accepted { "<VEKSULCATOZAN Gain=\"-1.0\"/>", "", -1.0 } })
    {
        ASSERT_TRUE (target->readStateCode (c.code, slot, name)) << c.code;
        // The third code has no name, so name must come back empty and not keep "Mixed" from the
        // round before.
        EXPECT_EQ (name, c.name);
        target->applyPreset (slot, true, true);
        EXPECT_EQ (value (*target, 0), c.gain);
    }
    // 0 is not Quality's default of 1, so a partial code that reset what it does not name would
    // show.
    target->getParameter (1).setValue (0.0, true);
    ASSERT_TRUE (target->readStateCode ("<VEKSulcatoZAN _Partial_=\"1\" Gain=\"-3.5\"/>", slot, name));
    EXPECT_TRUE (slot.partial);
    target->applyPreset (slot, true, true);
    EXPECT_EQ (value (*target, 0), -3.5);
    EXPECT_EQ (value (*target, 1), 0.0) << "a partial code leaves what it does not name";

    // Unknown attributes and unreadable values are ignored; missing parameters keep their values.
    ASSERT_TRUE (target->readStateCode ("<preset Gain=\"inf\" Quality=\"Eco\" evil=\"x\" />", slot, name));
    target->applyPreset (slot, true, true);
    EXPECT_EQ (value (*target, 0), -3.5);
    EXPECT_EQ (value (*target, 1), 0.0);
    EXPECT_EQ (target->getProperty ("evil"), "");
}
