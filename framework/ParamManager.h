#pragma once

#include "framework/ParamList.h"
#include "framework/PresetSlot.h"

#include <set>

/** The product's parameter list with its presets: factory slots then user slots, the stored copy of every
    slot, the current slot, two A/B snapshots, named text properties that travel with the values, and the
    preset XML reader and writer.

    Takes no locks and records no history: the ParamStateManager calls it under its instance lock (and the
    presets-file lock for file operations). Message thread. Slot indexes outside the slot array are
    ignored. */
class ParamManager : public ParamList
{
public:
    using Properties = PresetSlot::Properties;

    ParamManager (int parameterCount, int factoryCount = 8, int userCount = 20);
    ~ParamManager() override;

    void setProperty (const juce::String& key, const juce::String& value);
    juce::String getProperty (const juce::String& key) const;
    void mergeProperties (const Properties& map);
    const Properties& getProperties() const { return properties; }

    /** Finishes the list (default snap lists), registers the property keys and fills every slot, its
        stored copy and both snapshots with the current values. */
    void initialisePresetSlots();

    void captureValuesInto (PresetSlot& slot);
    /** Into the current slot and the snapshots (both while linked, else the active one). */
    void captureCurrentValues();
    /** asPresetLoad: parameters flagged notInPresets stay, partial presets set only their values. */
    void applyPreset (const PresetSlot& slot, bool asPresetLoad, bool force);
    void selectPreset (int index, bool asPresetLoad);
    void selectAB (bool b);
    void copyAtoB();
    void copyBtoA();
    void resetToStoredPresets();
    bool revertCurrentPreset();
    bool isCurrentPresetModified() const;
    bool matchesInactiveAB() const;

    int previousPresetIndex() const;
    int nextPresetIndex() const;
    bool selectPreviousPreset();
    bool selectNextPreset();
    bool hasNextPreset() const;
    bool isFreeUserSlot (int index) const;
    int presetNumberFromIndex (int index) const;
    int presetIndexFromNumber (int number) const;
    juce::String getPresetName (int index) const;
    bool renamePreset (int index, const juce::String& name);
    bool takeCurrentPresetChanged();
    bool takePresetListChanged();

    // Preset XML -------------------------------------------------------------------------------------
    void readPresetElement (PresetSlot& slot, const juce::XmlElement& element);
    /** Whether readPresetElement reads an attribute of this name (of the element or of its "logical" child): a
        parameter's ID or short name, or a property's key. */
    bool readsAttribute (const juce::String& name) const;
    void readPresetsXml (const juce::XmlElement& collection);
    /** Reads a collection and makes it the stored (factory) state; every parameter's default becomes the
        value of slot 0. */
    void loadPresetsXml (const juce::XmlElement& collection);
    void writePresetElement (const PresetSlot& slot, juce::XmlElement& element, bool withLogical) const;
    /** The current state as parameter texts and properties only (the copy and share element). */
    void writeCurrentPresetXml (juce::XmlElement& element);

    /** The current state as the one-line share code: an element named after the product without blanks
        ("VEKSulcatoZAN") whose first attribute, when the name is not empty, is the preset name
        ("_preset_name"), followed by the parameter texts and the properties. */
    juce::String makeStateCode (const juce::String& presetName);
    /** Reads a share code (outside input: pasted or mailed) into slot, starting from the current state, so
        parameters the code lacks keep their values; a "_Partial_" code sets only the values it names. The
        tag is the product's or, from earlier versions, "preset" (with the name in "_Name_"), in any letter
        case. False, with slot untouched, for text that is not such an element, is longer than
        maxStateCodeLength or passes what a state code may hold (OutsideXml::stateCode). */
    bool readStateCode (const juce::String& code, PresetSlot& slot, juce::String& presetName);
    static constexpr int maxStateCodeLength = 1 << 20;
    static constexpr const char* stateCodeNameAttribute = "_preset_name";

    /** Reads the saved user presets and a saved "Default" of a configuration document into their slots
        (and their stored copies). Slots whose preset is gone from the document become free again. The
        current slot is left alone unless applyDefaultWhenCurrent is set, slot 0 is current and a saved
        "Default" exists: then it is applied (an instance starting with the user's default). */
    void loadUserPresets (const juce::XmlElement& root, bool applyDefaultWhenCurrent);

    // Preset file (the product configuration file in the maker folder) ---------------------------------
    /** The first user slot index not taken in the file, -1 when all are. */
    int findFreeUserPresetNumber (const juce::String& fileName) const;
    /** Writes the current slot into the file. False (slot not marked in use) when the file could not be
        written; an unreadable file is moved aside first instead of being overwritten. */
    bool savePresetToFile (const juce::String& fileName);
    /** Marks the slot's element deleted ("_Deleted_" = "1"); false when nothing could be written. */
    bool deletePresetInFile (const juce::String& fileName, int index);
    void reloadPresetFromFile (const juce::String& fileName);
    /** Makes slot 0 current with its factory values and marks its saved version deleted; false when the
        file could not be written. */
    bool revertDefaultPreset (const juce::String& fileName);
    bool saveDefaultPreset (const juce::String& fileName);
    bool saveUserPreset (const juce::String& fileName, int index, const juce::String& name);

    // State used by the change history and the state manager ------------------------------------------
    int getNumSlots() const { return (int) presets.size(); }
    int getFactoryCount() const { return factoryCount; }
    int getUserCount() const { return userCount; }
    int getCurrentPreset() const { return currentPreset; }
    void setCurrentPreset (int index);
    bool isPresetSelected() const { return presetSelected; }
    void setPresetSelected() { presetSelected = true; }
    PresetSlot& getSlot (int index) { return presets[(size_t) juce::jlimit (0, getNumSlots() - 1, index)]; }
    const PresetSlot& getSlot (int index) const { return presets[(size_t) juce::jlimit (0, getNumSlots() - 1, index)]; }
    const PresetSlot& getStoredSlot (int index) const { return storedPresets[(size_t) juce::jlimit (0, getNumSlots() - 1, index)]; }
    PresetSlot& getSnapshot (bool b) { return b ? snapshotB : snapshotA; }
    bool isActiveB() const { return activeB; }
    bool isABLinked() const { return abLinked; }
    /** True while the configuration file holds a saved "Default" (slot 0) as far as this list knows: read by
        loadUserPresets, set by a successful save of slot 0, cleared by its deletion. */
    bool isDefaultSaved() const { return defaultSaved; }
    void setABLinked (bool linked) { abLinked = linked; }
    void raisePresetListChanged (bool changed) { presetListChanged = presetListChanged || changed; }

    static juce::String defaultSlotName (int index, int factoryCount);

private:
    juce::File fileFor (const juce::String& fileName) const;
    bool writeCurrentSlotIntoFile (const juce::String& fileName);
    void setParameterFromSlot (int i, const PresetSlot& slot, bool force);

    std::set<juce::String> propertyKeys;
    Properties properties, defaultProperties;
    std::vector<PresetSlot> presets, storedPresets, factoryPresets;
    int factoryCount = 8, userCount = 20;
    int currentPreset = 0;
    bool presetSelected = false;
    PresetSlot snapshotA, snapshotB;
    bool activeB = false;
    bool abLinked = true;
    bool presetListChanged = false;
    bool currentPresetChanged = true;
    bool defaultSaved = false;
};
