/*
 * Guards a parameter manager and its undo history with an instance lock, so that values, undo
 * records and status flags change together. A typical edit records the old state while undo is
 * enabled, changes the manager, brings abEqual and presetModified up to date and leaves a bit in
 * flags for the kind of change. Settings are kept in one document shared by the process, whose
 * counter tells each instance when to load its user presets again. Where these methods nest locks,
 * they take the instance lock first, then settingsLock, then presetsFileLock; another order could
 * deadlock.
 */
#include "framework/ParamStateManager.h"

#include "framework/SettingsFiles.h"

#include "dsp/AudioMemory.h"

namespace
{
    // The product configuration document shared by every instance of the process. Read, replaced and
    // released only under settingsLock (then presetsFileLock), so no reader can see a freed document.
    struct SharedConfiguration
    {
        // Null before the first load, after a release and after a file whose root was not
        // accepted. A reader that finds it null tries a load first.
        std::unique_ptr<juce::XmlElement> document;
        // A time of 0 marks a document that was let go; setSetting then reads the file instead of
        // copying the document.
        juce::int64 time = 0, size = -1; // the file's as the document was read from it or written to it
        // Goes up when a document is loaded or written, not when one is released. It is atomic so
        // that confChanged can read it without a lock.
        std::atomic<int> counter { 0 };
    };

    SharedConfiguration& shared()
    {
        static SharedConfiguration configuration;
        return configuration;
    }

    // A fork's child makes and uses instances, which read the shared document under both locks; the thread
    // that held them at the fork does not exist there. The fork only tries them: a thread holding them may be
    // waiting for a hand-over that the fork holds off.
    struct HeldAtFork
    {
        // Which of the two tries succeeded, so that the parent gives back only what it took.
        bool settings = false, file = false;
    } heldAtFork; // forks come one at a time

    void takeSettingsForFork()
    {
        heldAtFork.settings = settingsLock().tryEnter();
        heldAtFork.file = presetsFileLock().tryEnter();
    }

    void letGoOfSettingsAfterFork()
    {
        // Exits in the reverse order of entry. Leaving a lock that the try did not get would be an
        // exit by a thread that does not own it.
        if (heldAtFork.file)
            presetsFileLock().exit();
        if (heldAtFork.settings)
            settingsLock().exit();
    }

    void remakeSettingsInChild()
    {
        AudioMemory::remakeInChild (settingsLock());
        AudioMemory::remakeInChild (presetsFileLock());
        // Another thread may have been replacing the document: the child leaves it alone (never freed here)
        // and reads the file again at its next use.
        if (! heldAtFork.settings)
        {
            (void) shared().document.release();
            shared().time = 0;
        }
    }

    // As the library loads, the statics made first: a child would wait for ever on a one-time set-up that
    // another thread was in at the fork.
    [[maybe_unused]] const bool settingsForkLockAdded = (settingsLock(), presetsFileLock(), shared(),
                                                         AudioMemory::addForkLock (takeSettingsForFork, letGoOfSettingsAfterFork, remakeSettingsInChild),
                                                         true);

    // Gives the first child in document order whose tag matches in any case, so "Snap" finds
    // "snap", or null if there is none. The child belongs to the parent, so the pointer is good
    // only as long as that document lives.
    juce::XmlElement* childIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
        return nullptr;
    }
}

// Members are initialised in the order the class declares them. gestureBits, smoothers and history
// take their size through paramManager, so it has to be declared ahead of them.
ParamStateManager::ParamStateManager (std::unique_ptr<ParamManager> manager, const juce::String& confFileNameArgument)
    : paramManager (std::move (manager)),
      confFileName (confFileNameArgument),
      confFile (settingsFilePath (confFileNameArgument)),
      gestureBits ((size_t) paramManager->getCount(), false),
      smoothers (ParamSmoother::makeArray (paramManager->getCount(), 0.1)),
      history (paramManager->getCount(), 256)
{
    for (int i = 0; i < paramManager->getCount(); ++i)
        idToIndex.set (paramManager->getParameter (i).getID(), i);

    // Saved user presets and a saved "Default" would otherwise be unreachable after a restart.
    const juce::ScopedLock instance (lock);
    reloadConfIfChanged();
    // The reload let go of its own locks on return, so the lock is needed again: another instance
    // could replace the document while the presets are being loaded from it.
    const juce::ScopedLock settings (settingsLock());
    if (shared().document != nullptr)
        paramManager->loadUserPresets (*shared().document, true);
    // Read under the lock that every increment is made under, so the number belongs to the
    // document just loaded.
    presetsChangeSeen = shared().counter.load();
}

ParamStateManager::~ParamStateManager() = default;

// The bit is cleared before the value is read. A change that lands between the two raises the bit
// again and is seen next time; in the other order its bit would be cleared with the new value
// unread. The index is not checked here.
double ParamStateManager::takeParameterProcessingValue (int index) const
{
    getParameter (index).testAndClearFlags (Parameter::processorBit);
    return getParameter (index).getProcessingValue();
}

int ParamStateManager::takeParameterInt (int index) const
{
    getParameter (index).testAndClearFlags (Parameter::processorBit);
    return getParameter (index).getValueAsInt();
}

void ParamStateManager::markAllParametersForEditor() const
{
    for (int i = 0; i < getNumParameters(); ++i)
        getParameter (i).setChangeFlags (Parameter::editorBit);
}

float ParamStateManager::getNormalisedValue (int index) const
{
    const auto& p = getParameter (index);
    return p.valueToNormalised (p.getMarkerValue());
}

// Works out both flags by comparison, for changes whose effect on them is not known beforehand,
// such as an undo or a preset switch. It takes no lock itself: its callers hold the instance lock.
void ParamStateManager::refreshIndicators()
{
    abEqual = paramManager->matchesInactiveAB();
    presetModified = paramManager->isCurrentPresetModified();
}

void ParamStateManager::setParameterNormalised (int index, float value)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= getNumParameters())
        return;
    auto& p = getParameter (index);
    const float current = p.getNormalisedValue();
    // Within a gesture nothing is recorded, because beginParameterGesture has already stored the
    // starting value: a drag from 0.2 through 0.3 to 0.5 adds one record, 0.2. The call stands
    // before the || so that it runs even when historyChanged is already true.
    if (! gestureBits[(size_t) index] && undoEnabled && (p.getTypeFlags() & Parameter::noUndo) == 0 && current != value)
        historyChanged = history.recordMergedParameterChange (index, current) || historyChanged;
    p.setNormalisedValue (value, true, Parameter::valueChangedBits);
    // Both flags are set without comparing anything. The comparison is left to refreshIndicators
    // and, for abEqual, to the end of a gesture that changed nothing.
    abEqual = false;
    presetModified = true;
    flags |= parameterSet;
}

// Differs from setParameterNormalised in that it records no undo step, leaves the processor bit
// out of the change flags and does nothing at all when the value is already the same.
void ParamStateManager::setParameterNormalisedQuiet (int index, float value)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= getNumParameters())
        return;
    auto& p = getParameter (index);
    if (p.getNormalisedValue() == value)
        return;
    p.setNormalisedValue (value, false, Parameter::valueChangedBits & ~Parameter::processorBit);
    abEqual = false;
    presetModified = true;
    flags |= parameterSetQuietly;
}

// One lock spans the whole list, so another thread that takes it sees all the changes or none. The
// setters lock again, which works because a JUCE CriticalSection is re-entrant. A pair with an
// index out of range is skipped and the rest still apply.
void ParamStateManager::setParametersNormalised (const std::vector<std::pair<int, float>>& values, bool withUndo)
{
    const juce::ScopedLock sl (lock);
    for (auto [index, value] : values)
    {
        if (withUndo)
            setParameterNormalised (index, value);
        else
            setParameterNormalisedQuiet (index, value);
    }
}

void ParamStateManager::beginParameterGesture (int index)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= getNumParameters())
        return;
    const auto& p = getParameter (index);
    if (undoEnabled && (p.getTypeFlags() & Parameter::noUndo) == 0)
    {
        // Has to come before the first move, since this is the value an undo goes back to. The
        // gesture bit set below then keeps the moves themselves out of the history.
        history.recordParameterChange (index, p.getNormalisedValue());
        historyChanged = true;
    }
    gestureBits[(size_t) index] = true;
}

void ParamStateManager::endParameterGesture (int index)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= getNumParameters())
        return;
    const auto& p = getParameter (index);
    auto* newest = history.newestUndoRecord();
    // A gesture that ends exactly where it began leaves no undo step: begun and ended at 0.4, the
    // newest record still holds 0.4 and is dropped. The kind and index checks keep a record of
    // another change from being dropped in its place.
    if (undoEnabled && newest != nullptr && newest->kind == ChangeRecord::parameter && newest->parameterIndex == index
        && newest->normalisedValue == p.getNormalisedValue() && (p.getTypeFlags() & Parameter::noUndo) == 0)
    {
        history.dropLast();
        // The moves within the gesture cleared abEqual, though the value is back where it was, so
        // it is compared afresh.
        abEqual = paramManager->matchesInactiveAB();
        historyChanged = true;
    }
    gestureBits[(size_t) index] = false;
}

void ParamStateManager::selectPreset (int index)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= paramManager->getNumSlots())
        return;
    if (undoEnabled)
    {
        // The record names the preset being left, so it must be made before the manager switches.
        history.recordPresetChange (paramManager->getCurrentPreset());
        historyChanged = true;
    }
    paramManager->selectPreset (index, true);
    refreshIndicators();
    flags |= presetSelected;
}

void ParamStateManager::selectPresetIfAvailable (int index)
{
    const juce::ScopedLock sl (lock);
    // Factory slots count as available whatever their inUse says; a user slot must be in use.
    // With, say, 8 factory presets, index 7 passes at once and index 8 only if its slot is in use.
    if (index >= 0 && (index < paramManager->getFactoryCount() || (index < paramManager->getNumSlots() && paramManager->getSlot (index).inUse)))
        selectPreset (index);
}

bool ParamStateManager::selectPreviousPreset()
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        // Recorded ahead of the search because the record names the preset being left. If the
        // search finds nothing (a negative index), dropLast takes the record off again.
        history.recordPresetChange (paramManager->getCurrentPreset());
        historyChanged = true;
    }
    const int found = paramManager->previousPresetIndex();
    if (found >= 0)
        paramManager->selectPreset (found, true);
    else if (undoEnabled)
        history.dropLast();
    refreshIndicators();
    flags |= presetSelected;
    return found >= 0;
}

// The counterpart of selectPreviousPreset, with the same withdrawal of the record when the search
// finds nothing; the result is then false.
bool ParamStateManager::selectNextPreset()
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        history.recordPresetChange (paramManager->getCurrentPreset());
        historyChanged = true;
    }
    const int found = paramManager->nextPresetIndex();
    if (found >= 0)
        paramManager->selectPreset (found, true);
    else if (undoEnabled)
        history.dropLast();
    refreshIndicators();
    flags |= presetSelected;
    return found >= 0;
}

juce::String ParamStateManager::getPresetName (int index) const
{
    const juce::ScopedLock sl (lock);
    const auto name = paramManager->getPresetName (index);
    return name.isEmpty() ? juce::String ("N/A") : name;
}

// Unlike getPresetName, this hands back an empty name as it is, without putting "N/A" in its
// place.
juce::String ParamStateManager::getCurrentPresetName() const
{
    const juce::ScopedLock sl (lock);
    return paramManager->getPresetName (paramManager->getCurrentPreset());
}

void ParamStateManager::renamePreset (int index, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= paramManager->getNumSlots())
        return;
    // Slot 0 keeps its name while no preset is selected. For other slots the manager alone accepts
    // or refuses the name.
    const bool allowed = ! (index == 0 && ! paramManager->isPresetSelected());
    if (index == paramManager->getCurrentPreset())
    {
        if (undoEnabled)
        {
            // Only a rename of the current preset can be undone. The old name is stored before the
            // attempt, as it is gone afterwards, and the record is dropped if the rename is
            // refused.
            history.recordRename (paramManager->getSlot (index).name);
            historyChanged = true;
        }
        if (allowed && paramManager->renamePreset (index, name))
        {
            presetModified = true;
            return;
        }
        if (undoEnabled)
            history.dropLast();
        return;
    }
    if (allowed && paramManager->renamePreset (index, name))
        presetModified = true;
}

void ParamStateManager::renameCurrentPreset (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    renamePreset (paramManager->getCurrentPreset(), name);
}

// Ignores case, so "Pad" counts as taken when a slot is called "pad".
bool ParamStateManager::presetNameExists (const juce::String& name) const
{
    const juce::ScopedLock sl (lock);
    for (int i = 0; i < paramManager->getNumSlots(); ++i)
        if (paramManager->getPresetName (i).toLowerCase() == name.toLowerCase())
            return true;
    return false;
}

// Stores the name, all values and all properties at once, because the operations that call it can
// replace any of them and a record of one parameter could not bring them back. Callers hold the
// instance lock and have checked undoEnabled.
void ParamStateManager::recordRevert()
{
    std::vector<double> values;
    for (int i = 0; i < getNumParameters(); ++i)
        values.push_back (getParameter (i).getValue());
    history.recordValues (paramManager->getSlot (paramManager->getCurrentPreset()).name, values, paramManager->getProperties());
}

void ParamStateManager::revertCurrentPreset()
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        recordRevert();
        historyChanged = true;
    }
    const int current = paramManager->getCurrentPreset();
    // A user preset, or slot 0 while it is in use, is read again from the settings file and so
    // needs the file lock. Other factory presets are reverted by the manager without it.
    if (current >= paramManager->getFactoryCount() || (current == 0 && paramManager->getSlot (0).inUse))
    {
        const juce::ScopedLock file (presetsFileLock());
        paramManager->reloadPresetFromFile (confFileName);
    }
    else
    {
        paramManager->revertCurrentPreset();
    }
    abEqual = paramManager->matchesInactiveAB();
    presetModified = false;
    flags |= presetReverted;
}

bool ParamStateManager::revertDefaultPreset()
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        recordRevert();
        historyChanged = true;
    }
    bool ok = false;
    {
        // The inner scope gives the file lock back before the indicators are compared, so that
        // other instances wait only for the file access itself. The save methods below do the
        // same.
        const juce::ScopedLock file (presetsFileLock());
        ok = paramManager->revertDefaultPreset (confFileName);
    }
    refreshIndicators();
    flags |= presetReverted;
    return ok;
}

bool ParamStateManager::saveDefaultPreset()
{
    const juce::ScopedLock sl (lock);
    bool ok = false;
    {
        const juce::ScopedLock file (presetsFileLock());
        ok = paramManager->saveDefaultPreset (confFileName);
    }
    refreshIndicators();
    return ok;
}

bool ParamStateManager::saveCurrentPreset()
{
    const juce::ScopedLock sl (lock);
    bool ok = false;
    {
        const juce::ScopedLock file (presetsFileLock());
        ok = paramManager->savePresetToFile (confFileName);
    }
    // After a failed save the edits are not stored, so the preset counts as modified whatever the
    // comparison would say.
    presetModified = ! ok || paramManager->isCurrentPresetModified();
    return ok;
}

bool ParamStateManager::saveUserPreset (int index, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    bool ok = false;
    {
        const juce::ScopedLock file (presetsFileLock());
        ok = paramManager->saveUserPreset (confFileName, index, name);
    }
    refreshIndicators();
    // refreshIndicators has just overwritten presetModified from its comparison, so a failed save
    // has to raise it again here.
    presetModified = presetModified || ! ok;
    return ok;
}

bool ParamStateManager::deleteCurrentUserPreset()
{
    const juce::ScopedLock sl (lock);
    const int current = paramManager->getCurrentPreset();
    if (current < paramManager->getFactoryCount())
        return false;
    // Held until the method returns, across deletion, revert and the switch to another preset.
    // revertCurrentPreset may take it once more, which the re-entrant lock allows.
    const juce::ScopedLock file (presetsFileLock());
    // A preset that is still in the file stays selected and keeps its history.
    if (! paramManager->deletePresetInFile (confFileName, current))
        return false;
    revertCurrentPreset();
    // The history supplies the preset to go to. The switch calls the manager directly rather than
    // selectPreset of this class, so it adds no undo record.
    const int fallback = history.forgetPreset (current);
    paramManager->selectPreset (fallback, true);
    historyChanged = true;
    refreshIndicators();
    flags |= presetSelected;
    return true;
}

int ParamStateManager::findFreeUserPresetNumber() const
{
    const juce::ScopedLock file (presetsFileLock());
    return paramManager->findFreeUserPresetNumber (confFileName);
}

int ParamStateManager::getUserPresetCount() const
{
    const juce::ScopedLock file (presetsFileLock());
    return paramManager->getUserCount();
}

void ParamStateManager::resetPresetsToStored()
{
    const juce::ScopedLock sl (lock);
    paramManager->resetToStoredPresets();
    flags |= presetsReset;
}

void ParamStateManager::selectA() { selectSnapshot (false); }
void ParamStateManager::selectB() { selectSnapshot (true); }

void ParamStateManager::selectSnapshot (bool b)
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        // Stores the side that was active, so it must run before selectAB changes it.
        history.recordABSwitch (paramManager->isActiveB());
        historyChanged = true;
    }
    paramManager->selectAB (b);
    // Whether A and B are equal reads the same from either side, so only presetModified is worked
    // out again.
    presetModified = paramManager->isCurrentPresetModified();
    flags |= abSelected;
}

void ParamStateManager::copyAtoB()
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        const auto& b = paramManager->getSnapshot (true);
        // The copy overwrites B, so B's values and properties are what an undo must bring back;
        // they are recorded before they are lost.
        history.recordCopyAtoB (b.values, b.properties, paramManager->isABLinked());
        historyChanged = true;
    }
    paramManager->copyAtoB();
    abEqual = true;
}

void ParamStateManager::copyBtoA()
{
    const juce::ScopedLock sl (lock);
    if (undoEnabled)
    {
        const auto& a = paramManager->getSnapshot (false);
        // Here A is the side that is overwritten, so A is recorded.
        history.recordCopyBtoA (a.values, a.properties, paramManager->isABLinked());
        historyChanged = true;
    }
    paramManager->copyBtoA();
    abEqual = true;
}

void ParamStateManager::setProperties (const std::map<juce::String, juce::String>& map, bool withUndo)
{
    const juce::ScopedLock sl (lock);
    std::map<juce::String, juce::String> old;
    // Collects the old values of only those keys that really change, and does so before the merge
    // replaces them. With a=1 and b=2 stored, a map of a=1 and b=3 gives old = { b=2 }. If nothing
    // differs, the method returns with flags and history untouched.
    for (auto& [key, value] : map)
        if (value != paramManager->getProperty (key))
            old[key] = paramManager->getProperty (key);
    if (old.empty())
        return;
    paramManager->mergeProperties (map);
    if (withUndo)
    {
        // withUndo also chooses the flag: with undo disabled no record is made, but parameterSet
        // is still raised rather than propertiesSetQuietly.
        if (undoEnabled)
            historyChanged = history.recordMergedProperties (old) || historyChanged;
        flags |= parameterSet;
    }
    else
    {
        flags |= propertiesSetQuietly;
    }
    abEqual = false;
    presetModified = true;
}

void ParamStateManager::setProperty (const juce::String& key, const juce::String& value) { setProperties ({ { key, value } }, true); }

juce::String ParamStateManager::getProperty (const juce::String& key) const
{
    const juce::ScopedLock sl (lock);
    return paramManager->getProperty (key);
}

void ParamStateManager::writeCurrentPresetXml (juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    paramManager->writeCurrentPresetXml (element);
}

juce::String ParamStateManager::getStateCode (const juce::String& presetName)
{
    const juce::ScopedLock sl (lock);
    return paramManager->makeStateCode (presetName);
}

bool ParamStateManager::applyStateCode (const juce::String& code)
{
    const juce::ScopedLock sl (lock);
    PresetSlot slot;
    juce::String name;
    // The code is read into a separate slot, so one that cannot be read returns before the history
    // or a parameter has been touched.
    if (! paramManager->readStateCode (code, slot, name))
        return false;
    if (undoEnabled)
    {
        recordRevert();
        historyChanged = true;
    }
    // Keep the defaults: a shared code carries values, not a new "Default".
    for (int i = 0; i < slot.count; ++i)
        slot.defaults[(size_t) i] = getParameter (i).getDefault();
    paramManager->applyPreset (slot, true, true);
    abEqual = paramManager->matchesInactiveAB();
    presetModified = paramManager->isCurrentPresetModified();
    flags |= parameterSet;
    return true;
}

// The history applies its step to the manager directly, past the setters of this class, so the
// indicators are worked out here afterwards. With undo disabled the history is not asked at all,
// and a false result leaves the flags as they were.
bool ParamStateManager::undo()
{
    const juce::ScopedLock sl (lock);
    if (! undoEnabled || ! history.undo (*paramManager))
        return false;
    refreshIndicators();
    historyChanged = true;
    flags |= undone;
    return true;
}

bool ParamStateManager::redo()
{
    const juce::ScopedLock sl (lock);
    if (! undoEnabled || ! history.redo (*paramManager))
        return false;
    refreshIndicators();
    historyChanged = true;
    flags |= redone;
    return true;
}

juce::String ParamStateManager::getUndoDescription() const
{
    const juce::ScopedLock sl (lock);
    return history.getUndoDescription (*paramManager);
}

juce::String ParamStateManager::getRedoDescription() const
{
    const juce::ScopedLock sl (lock);
    return history.getRedoDescription (*paramManager);
}

int ParamStateManager::getUndoCount() const
{
    const juce::ScopedLock sl (lock);
    return history.getUndoCount();
}

int ParamStateManager::getRedoCount() const
{
    const juce::ScopedLock sl (lock);
    return history.getRedoCount();
}

// Reads and clears in one step under the lock. Several changes between two calls give a single
// true, and a change after the call raises it again for the next.
bool ParamStateManager::takeHistoryChanged()
{
    const juce::ScopedLock sl (lock);
    return std::exchange (historyChanged, false);
}

bool ParamStateManager::confChanged()
{
    // Copied once, so that an increment between the comparison and the store is reported by the
    // next call. confChangeSeen is separate from presetsChangeSeen: noticing a change here does
    // not keep refreshFromConfigurationFile from loading the presets.
    const int counter = shared().counter.load();
    if (counter == confChangeSeen)
        return false;
    confChangeSeen = counter;
    return true;
}

void ParamStateManager::reloadConfIfChanged (const juce::String& fileName)
{
    const juce::ScopedLock settings (settingsLock());
    const juce::ScopedLock file (presetsFileLock());
    auto& conf = shared();
    const juce::File confFile (settingsFilePath (fileName));
    if (conf.document != nullptr && confFile.existsAsFile() && fileTimeMillis (confFile) == conf.time)
        return;

    const auto folder = settingsFolder();
    if (! folder.isDirectory())
        folder.createDirectory();
    // Without a folder the shared document, its time and the counter stay as they are.
    if (! folder.isDirectory())
        return;

    if (confFile.existsAsFile())
    {
        bool readLater = false;
        auto document = readSettingsForLoad (confFile, readLater);
        // The instances go on with what they had, and the next look reads it again.
        if (readLater)
            return;
        conf.document = std::move (document);
        // A root that is not accepted leaves no document, and the counter stays, so this read
        // gives instances no reason to load their presets again.
        if (! isSettingsRoot (conf.document.get()))
        {
            conf.document.reset();
            return;
        }
    }
    else
    {
        // With no file, an empty document stands in for it: settings are then simply not found,
        // and readers need not try a load on each request, as they would with null.
        conf.document = std::make_unique<juce::XmlElement> (settingsRootTag);
    }
    conf.time = fileTimeMillis (confFile);
    conf.size = confFile.getSize();
    // Raised last, when document, time and size already belong together.
    ++conf.counter;
}

void ParamStateManager::reloadConfIfChanged() { reloadConfIfChanged (confFileName); }

void ParamStateManager::refreshFromConfigurationFile()
{
    // Runs before the instance lock is taken, so a slow file read does not hold up this instance's
    // other methods. Its locks are free again on return, which keeps the order of instance lock
    // before settingsLock.
    reloadConfIfChanged();
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock settings (settingsLock());
    // The counter decides, not whether this call read the file, so a document that another
    // instance loaded or wrote is picked up too.
    const int counter = shared().counter.load();
    if (counter == presetsChangeSeen)
        return;
    presetsChangeSeen = counter;
    if (shared().document != nullptr)
        paramManager->loadUserPresets (*shared().document, false);
}

bool ParamStateManager::getSetting (const juce::String& element, const juce::String& attribute, juce::String& value)
{
    return getSettingWithFallback (element, attribute, {}, value);
}

// The fallback is looked for in the same element, and only when the first attribute is missing; an
// attribute that is present but empty counts as found. On false, value is left untouched, so a
// caller can keep its own default in it.
bool ParamStateManager::getSettingWithFallback (const juce::String& element, const juce::String& attribute,
                                                const juce::String& fallbackAttribute, juce::String& value)
{
    const juce::ScopedLock settings (settingsLock());
    // Only a missing document causes a load. One already held is used without a look at the file,
    // whose changes come in through reloadConfIfChanged.
    if (shared().document == nullptr)
        reloadConfIfChanged();
    if (shared().document == nullptr)
        return false;
    const auto* child = childIgnoringCase (*shared().document, element);
    if (child == nullptr)
        return false;
    if (child->hasAttribute (attribute))
    {
        value = child->getStringAttribute (attribute);
        return true;
    }
    if (fallbackAttribute.isNotEmpty() && child->hasAttribute (fallbackAttribute))
    {
        value = child->getStringAttribute (fallbackAttribute);
        return true;
    }
    return false;
}

bool ParamStateManager::setSetting (const juce::String& element, const juce::String& attribute, const juce::String& value)
{
    const juce::ScopedLock settings (settingsLock());
    auto& conf = shared();
    // A setting that already has this value needs no write. That also leaves the counter alone,
    // which would otherwise send each instance to load its presets again.
    if (conf.document != nullptr)
        if (const auto* child = childIgnoringCase (*conf.document, element))
            if (child->hasAttribute (attribute) && child->getStringAttribute (attribute) == value)
                return true;

    const juce::ScopedLock file (presetsFileLock());
    const auto folder = settingsFolder();
    if (! folder.isDirectory())
        folder.createDirectory();
    if (! folder.isDirectory())
        return false;

    // Read the file again just before changing it, so that nothing another instance wrote is lost; where it is
    // as the document was read from it or written to it (every write changes its time), the document is it:
    // an instance writing three settings as it starts read a file of 16 MB three times more.
    auto document = conf.document != nullptr && conf.time != 0 && fileTimeMillis (confFile) == conf.time && confFile.getSize() == conf.size
                        ? std::make_unique<juce::XmlElement> (*conf.document)
                        : readSettingsForRewrite (confFile);
    // With no document to start from, nothing is written and the shared document stays.
    if (document == nullptr)
        return false;
    auto* child = childIgnoringCase (*document, element);
    if (child == nullptr)
        child = document->createNewChildElement (element);
    child->setAttribute (attribute, value);
    // The change was made to a separate document, so a failed write leaves the shared one without
    // it and settings still read as before.
    if (! writeSettingsXml (*document, confFile))
        return false;

    conf.document = std::move (document);
    // Time and size of the file just written let the next setSetting copy this document instead of
    // reading the file again.
    conf.time = fileTimeMillis (confFile);
    conf.size = confFile.getSize();
    ++conf.counter;
    return true;
}

void ParamStateManager::loadSnapSetting (int index, const juce::String& defaultSnapSpec)
{
    auto& p = getParameter (index);
    juce::String snapSpec;
    const bool stored = getSetting ("snap", p.getID(), snapSpec);
    // Taken only after getSetting has returned and released settingsLock. Held during that call,
    // it would reverse the order of settingsLock before presetsFileLock and could deadlock with
    // another instance.
    const juce::ScopedLock file (presetsFileLock());
    if (! stored)
        snapSpec = defaultSnapSpec;
    // A stored list that does not parse gives way to the default. Without the check of stored, a
    // default that failed would be parsed a second time.
    if (! p.parseSnapList (snapSpec) && stored)
        p.parseSnapList (defaultSnapSpec);
}

// Readers find no document and load it again at their next request. The counter is not raised, as
// there are no new presets to load.
void ParamStateManager::releaseSharedConfiguration()
{
    const juce::ScopedLock settings (settingsLock());
    const juce::ScopedLock file (presetsFileLock());
    shared().document.reset();
    shared().time = 0;
}

void ParamStateManager::setSampleRate (double rate)
{
    const juce::ScopedLock sl (lock);
    // An unchanged rate costs nothing. A new one keeps each ramp time and changes its steps: going
    // from 44100 to 48000 with 0.1 s turns 4410 steps into 4800. Running ramps are not stopped;
    // resetSmoothers does that.
    if (rate == sampleRate)
        return;
    paramManager->touchRateDependentParameters();
    ParamSmoother::setRateOnAll (smoothers, rate);
    sampleRate = rate;
}

void ParamStateManager::resetSmoothers()
{
    const juce::ScopedLock sl (lock);
    ParamSmoother::resetAll (smoothers);
}

// order maps a host position to a parameter and position is its inverse: { 2, 0, 1 } gives { 1, 2,
// 0 }, so parameter 0 sits at host position 1. An entry of -1 means not yet named, which is how a
// repeat is found: in { 0, 0, 1 } the second 0 is refused. The members are assigned only after the
// whole list has passed, so a refused order leaves the earlier one in force.
void ParamStateManager::setHostParameterOrder (const std::vector<int>& order)
{
    const int n = getNumParameters();
    if ((int) order.size() != n)
        return;
    std::vector<int> position ((size_t) n, -1);
    for (int i = 0; i < n; ++i)
    {
        // A host order must name every parameter exactly once.
        if (order[(size_t) i] < 0 || order[(size_t) i] >= n || position[(size_t) order[(size_t) i]] >= 0)
            return;
        position[(size_t) order[(size_t) i]] = i;
    }
    hostOrder = order;
    hostIndexOfParameter = position;
    hostOrderSet = true;
}

// Until an order has been accepted, and for an index out of range, the index comes back unchanged.
int ParamStateManager::getHostIndexOfParameter (int index) const
{
    if (hostOrderSet && index >= 0 && index < (int) hostIndexOfParameter.size())
        return hostIndexOfParameter[(size_t) index];
    return index;
}

// Divides by the parameter's scale and limits the result to 0..1: with a scale of 2, 0.5 becomes
// 0.25 and 3 becomes 1. A parameter without a scale passes through unlimited. A scale must not be
// 0, as it is the divisor.
float ParamStateManager::normaliseForHost (int index, float value) const
{
    auto it = hostScale.find (index);
    return it == hostScale.end() ? value : juce::jlimit (0.0f, 1.0f, value / it->second);
}

// Multiplies the scale back in, so 0.25 with a scale of 2 is 0.5 again. A value that
// normaliseForHost had to limit does not come back as it was.
float ParamStateManager::denormaliseFromHost (int index, float value) const
{
    auto it = hostScale.find (index);
    return it == hostScale.end() ? value : value * it->second;
}
