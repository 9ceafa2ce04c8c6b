#pragma once

#include "framework/ChangeHistory.h"
#include "framework/GlobalParamList.h"
#include "framework/ParamManager.h"
#include "framework/ParamSmoother.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

/** The processor's parameter and preset state controller: the only way to parameter values, presets, A/B,
    properties, the change history and the product configuration file ("VEK Sulcato ZAN.conf", one
    cached document per process shared by all instances).

    Locks, always taken in this order: the instance lock (re-entrant; guards every change of parameters,
    presets, snapshots, properties, history, gesture bits and flags), then settingsLock (the shared
    document), then presetsFileLock (loading the file and every preset-file operation). The plain accessors
    take no lock and may run on any thread.

    What the processor base uses: getFlags / takeFlags (the event word, read and cleared once per
    delivery), setGlobalSettings, setSampleRate and resetSmoothers (prepare / release), setHostParameterOrder,
    normaliseForHost / denormaliseFromHost, and releaseSharedConfiguration when its last instance goes. */
class ParamStateManager
{
public:
    /** Event bits of the flags word. */
    enum Flags : juce::uint32
    {
        presetSelected = 0x2,
        presetsReset = 0x8,
        parameterSet = 0x10,
        presetReverted = 0x20,
        abSelected = 0x40,
        propertiesSetQuietly = 0x100,
        undone = 0x200,
        redone = 0x400,
        constructed = 0x800,
        parameterSetQuietly = 0x1000
    };

    /** Takes the manager (already filled with parameters, properties and factory presets) and reads the
        user presets saved in the configuration file into their slots. Message thread. */
    ParamStateManager (std::unique_ptr<ParamManager> manager, const juce::String& confFileName);
    ~ParamStateManager();

    // Parameter access without locking (any thread; a bad index reaches the invalid parameter) -----------
    Parameter& getParameter (int index) const { return paramManager->getParameter (index); }
    double getParameterValue (int index) const { return getParameter (index).getValue(); }
    double getParameterRoundedValue (int index) const { return getParameter (index).getProcessingValue(); }
    int getParameterInt (int index) const { return getParameter (index).getValueAsInt(); }
    bool getParameterBool (int index) const { return getParameter (index).getValueAsBool(); }
    double takeParameterProcessingValue (int index) const;
    int takeParameterInt (int index) const;
    double getParameterMin (int index) const { return getParameter (index).getMinimum(); }
    double getParameterMax (int index) const { return getParameter (index).getMaximum(); }
    double getParameterDefault (int index) const { return getParameter (index).getDefault(); }
    double valueToNormalised (int index, double value) const { return getParameter (index).valueToNormalised (value); }
    void markParameterChanged (int index) const { getParameter (index).setChangeFlags (Parameter::processorBit); }
    void markAllParametersForEditor() const;
    int getNumParameters() const { return paramManager->getCount(); }
    juce::String getParameterName (int index) const { return getParameter (index).getName(); }
    juce::String getParameterText (int index) const { return getParameter (index).getText(); }
    juce::String getParameterTextForValue (int index, double value) const { return getParameter (index).valueToText (value); }
    float getParameterNormalised (int index) const { return getParameter (index).getNormalisedValue(); }
    int getParameterMinInt (int index) const { return getParameter (index).getMinimumInt(); }
    int getParameterMaxInt (int index) const { return getParameter (index).getMaximumInt(); }
    bool testAndClearParameterFlags (int index, int bits) const { return getParameter (index).testAndClearFlags (bits); }
    float getNormalisedValue (int index) const;
    void getNormalisedRange (int index, float& low, float& high) const { getParameter (index).getLimitedRangeNormalised (low, high); }
    bool parameterTextToNormalised (int index, const juce::String& text, float& n) const { return getParameter (index).textToNormalised (text, n); }

    // Under the instance lock ----------------------------------------------------------------------
    void setParameterNormalised (int index, float value);
    void setParameterNormalisedQuiet (int index, float value);
    void setParametersNormalised (const std::vector<std::pair<int, float>>& values, bool withUndo);
    void beginParameterGesture (int index);
    void endParameterGesture (int index);
    void selectPreset (int index);
    void selectPresetIfAvailable (int index);
    bool selectPreviousPreset();
    bool selectNextPreset();
    juce::String getPresetName (int index) const;
    juce::String getCurrentPresetName() const;
    void renamePreset (int index, const juce::String& name);
    void renameCurrentPreset (const juce::String& name);
    bool presetNameExists (const juce::String& name) const;
    void revertCurrentPreset();
    /** Selects "Default" with its factory values and deletes its saved version; false when the file could
        not be written. */
    bool revertDefaultPreset();
    /** False when the file could not be written (the preset stays modified, the slot unused). */
    bool saveDefaultPreset();
    bool saveCurrentPreset();
    bool saveUserPreset (int index, const juce::String& name);
    /** Deletes the current user preset from the file and falls back to the preset the history names; false
        (nothing changed) for a factory preset or when the file could not be written. */
    bool deleteCurrentUserPreset();
    int findFreeUserPresetNumber() const;
    int getUserPresetCount() const;
    void resetPresetsToStored();
    void selectA();
    void selectB();
    void copyAtoB();
    void copyBtoA();
    void setProperties (const std::map<juce::String, juce::String>& map, bool withUndo);
    void setProperty (const juce::String& key, const juce::String& value);
    juce::String getProperty (const juce::String& key) const;
    void writeCurrentPresetXml (juce::XmlElement& element);
    /** The one-line share code of the current state (ParamManager::makeStateCode). */
    juce::String getStateCode (const juce::String& presetName);
    /** Applies a share code like a preset load, undoable as one "restore values" step; false (nothing
        changed) for text that is not a code. */
    bool applyStateCode (const juce::String& code);
    bool undo();
    bool redo();
    juce::String getUndoDescription() const;
    juce::String getRedoDescription() const;

    bool takeHistoryChanged();
    bool isABEqual() const { return abEqual; }
    bool isPresetModified() const { return presetModified; }
    void setUndoEnabled (bool enabled) { undoEnabled = enabled; }
    bool isUndoEnabled() const { return undoEnabled; }
    int getUndoCount() const;
    int getRedoCount() const;

    // The product configuration file ------------------------------------------------------------------
    /** True once per change of the shared document since this instance last asked. */
    bool confChanged();
    /** Reloads the shared document when the file's modification time changed, or the last load could not
        read it; one that cannot be read for now (readSettingsForLoad) keeps the document the instances had. */
    static void reloadConfIfChanged (const juce::String& confFileName);
    void reloadConfIfChanged();
    /** Reloads the shared document when the file changed and then refreshes this instance's user preset
        slots from it. The editors call it from their timer. */
    void refreshFromConfigurationFile();
    bool getSetting (const juce::String& element, const juce::String& attribute, juce::String& value);
    bool getSettingWithFallback (const juce::String& element, const juce::String& attribute, const juce::String& fallbackAttribute, juce::String& value);
    /** Writes one attribute into the file (read again under the lock just before the write). */
    bool setSetting (const juce::String& element, const juce::String& attribute, const juce::String& value);
    /** The parameter's snap specification from the "snap" element, else the default one; a specification
        that is refused falls back to the default one, then to the default snap list. */
    void loadSnapSetting (int index, const juce::String& defaultSnapSpec);
    /** Deletes the shared document; the processor base calls it when its last instance goes. */
    static void releaseSharedConfiguration();

    // Processor base ------------------------------------------------------------------------------------
    juce::uint32 getFlags() const { return flags.load(); }
    /** Returns the event word and clears it atomically. */
    juce::uint32 takeFlags() { return flags.exchange (0); }
    void setGlobalSettings (GlobalParamList* settings) { globalSettings = settings; }
    GlobalParamList* getGlobalSettings() const { return globalSettings; }
    void setSampleRate (double rate);
    void resetSmoothers();
    const ParamSmoother::Array& getSmoothers() const { return smoothers; }
    void setHostParameterOrder (const std::vector<int>& order);
    float normaliseForHost (int index, float value) const;
    float denormaliseFromHost (int index, float value) const;
    bool isHostOrderSet() const { return hostOrderSet; }
    int getHostIndexOfParameter (int index) const;

    ParamManager& getParamManager() { return *paramManager; }
    juce::CriticalSection& getLock() { return lock; }
    ChangeHistory& getHistory() { return history; }
    const juce::File& getConfFile() const { return confFile; }

private:
    void selectSnapshot (bool b);
    void refreshIndicators();
    void recordRevert();

    std::unique_ptr<ParamManager> paramManager;
    mutable juce::CriticalSection lock;
    juce::HashMap<juce::String, int> idToIndex { 101 };
    juce::String confFileName;
    juce::File confFile;
    int confChangeSeen = 0;
    int presetsChangeSeen = 0;
    bool abEqual = false;
    bool presetModified = false;
    std::vector<bool> gestureBits;
    bool historyChanged = false;
    double sampleRate = 0.0;
    ParamSmoother::Array smoothers;
    GlobalParamList* globalSettings = nullptr;
    ChangeHistory history;
    bool undoEnabled = true;
    std::atomic<juce::uint32> flags { constructed };
    bool hostOrderSet = false;
    std::vector<int> hostOrder, hostIndexOfParameter;
    std::map<int, float> hostScale;
};
