/*
 * Keeps a bank of preset slots in step with the live parameters and moves them to and from XML.
 * Live values reach the slots through captureValuesInto and come back through applyPreset; most
 * switches capture first, so edits to the slot being left survive. Three parallel arrays hold each
 * slot's working version, the stored version a revert returns to, and the factory version a
 * deletion falls back to. initialisePresetSlots has to run once the parameters and properties are
 * in place and before any preset XML is read, because it fills all three and registers the
 * property keys the reader looks for.
 */
#include "framework/ParamManager.h"

#include "framework/FrameworkInfo.h"

#include "framework/OutsideXml.h"
#include "framework/SettingsFiles.h"

#include <cmath>

namespace
{
    juce::XmlElement* childIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
        return nullptr;
    }

    // A NaN on either side counts as a difference, even against another NaN, so such a value is
    // written again on each capture.
    bool differs (double a, double b) { return a != b || std::isnan (a) || std::isnan (b); }

    // A "logical" number; non-finite numbers do not count as found.
    bool readLogical (const juce::XmlElement* logical, const juce::String& name, double& v)
    {
        if (logical == nullptr || name.isEmpty() || ! logical->hasAttribute (name))
            return false;
        const double x = logical->getDoubleAttribute (name);
        if (! std::isfinite (x))
            return false;
        // v is written only on success. The lookups in readPresetElement are chained and rely on a
        // failed one leaving the previous value in place.
        v = x;
        return true;
    }

    bool readText (const Parameter& p, const juce::XmlElement& element, const juce::String& name, double& v)
    {
        if (name.isEmpty() || ! element.hasAttribute (name))
            return false;
        // Converts into a local, so text that does not convert, or converts to a non-finite
        // number, cannot disturb the caller's v.
        double x = 0.0;
        if (! p.textToValue (element.getStringAttribute (name), x) || ! std::isfinite (x))
            return false;
        v = x;
        return true;
    }

    // Readers pass skipDeleted = true to see live presets only. Code that writes or deletes passes
    // false, so it finds the element already holding the number instead of adding a second one.
    juce::XmlElement* findPresetElement (const juce::XmlElement& presetsElement, int number, bool skipDeleted)
    {
        for (auto* child : presetsElement.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("preset") && child->hasAttribute ("_No_")
                && child->getIntAttribute ("_No_") == number && ! (skipDeleted && child->getBoolAttribute ("_Deleted_")))
                return child;
        return nullptr;
    }
}

// At least one factory slot is forced, so slot 0, the "Default", exists even for a count of 0 or
// less.
ParamManager::ParamManager (int parameterCount, int factoryCountArgument, int userCountArgument)
    : ParamList (parameterCount),
      factoryCount (juce::jmax (1, factoryCountArgument)),
      userCount (juce::jmax (0, userCountArgument)),
      snapshotA (parameterCount),
      snapshotB (parameterCount)
{
    // Sized in the body because presets is declared before the two counts: in the initialiser list
    // it would be built before they have their values.
    presets.assign ((size_t) (factoryCount + userCount), PresetSlot (parameterCount));
}

ParamManager::~ParamManager() = default;

void ParamManager::setProperty (const juce::String& key, const juce::String& value) { properties[key] = value; }

juce::String ParamManager::getProperty (const juce::String& key) const
{
    auto it = properties.find (key);
    return it == properties.end() ? juce::String() : it->second;
}

void ParamManager::mergeProperties (const Properties& map)
{
    for (auto& [key, value] : map)
        properties[key] = value;
}

juce::String ParamManager::defaultSlotName (int index, int factoryCountArgument)
{
    // With 8 factory slots, index 3 gives "PRST003" and index 8, the first user slot, gives
    // "USER001".
    if (index == 0)
        return "Default";
    if (index < factoryCountArgument)
        return juce::String::formatted ("PRST%03d", index);
    return juce::String::formatted ("USER%03d", index - factoryCountArgument + 1);
}

void ParamManager::initialisePresetSlots()
{
    buildDefaultSnapLists();
    // Only keys present at this point are looked for when preset XML is read. A property first set
    // later is still captured and written, but readPresetElement does not read it back.
    for (auto& [key, value] : properties)
        propertyKeys.insert (key);
    defaultProperties = properties;

    for (int s = 0; s < getNumSlots(); ++s)
    {
        auto& slot = presets[(size_t) s];
        slot.setName (defaultSlotName (s, factoryCount));
        for (int i = 0; i < count; ++i)
            slot.setValue (i, getParameter (i).getValue(), true);
        slot.properties = properties;
    }
    // Runs before the arrays are copied, so the stored and factory versions also start unmodified
    // and with defaults equal to their values.
    for (auto& slot : presets)
    {
        slot.modified = false;
        slot.defaults = slot.values;
    }
    storedPresets = presets;
    factoryPresets = presets;
    snapshotA = snapshotB = presets[0];
}

// Only a changed parameter value marks the slot modified; a changed property is copied without
// raising the mark. Every captured value also gets its set bit, so the slot then holds a full
// state.
void ParamManager::captureValuesInto (PresetSlot& slot)
{
    for (int i = 0; i < count && i < slot.count; ++i)
    {
        const double v = getParameter (i).getValue();
        if (differs (v, slot.values[(size_t) i]))
        {
            slot.values[(size_t) i] = v;
            slot.modified = true;
        }
        slot.setBits[(size_t) i] = true;
    }
    if (&slot.properties != &properties)
        slot.properties = properties;
}

// Has to run while currentPreset and activeB still name the state being left, since they decide
// where the live values go. The switching methods therefore call it before they change either.
void ParamManager::captureCurrentValues()
{
    if (presets.empty())
        return;
    captureValuesInto (presets[(size_t) currentPreset]);
    if (abLinked)
    {
        captureValuesInto (snapshotA);
        captureValuesInto (snapshotB);
    }
    else
    {
        captureValuesInto (activeB ? snapshotB : snapshotA);
    }
}

void ParamManager::setParameterFromSlot (int i, const PresetSlot& slot, bool force)
{
    auto& p = getParameter (i);
    p.setValue (slot.valueAt (i), force);
    p.setDefault (slot.defaultAt (i));
}

void ParamManager::applyPreset (const PresetSlot& slot, bool asPresetLoad, bool force)
{
    // A partial preset touches only the parameters whose set bit is on and merges its properties,
    // leaving other keys alone. A full one replaces the whole property map, so keys it lacks
    // disappear. Without asPresetLoad even a partial slot is applied in full.
    if (asPresetLoad && slot.partial)
    {
        for (int i = 0; i < count; ++i)
            if (i < slot.count && slot.setBits[(size_t) i] && (getParameter (i).getTypeFlags() & Parameter::notInPresets) == 0)
                setParameterFromSlot (i, slot, force);
        mergeProperties (slot.properties);
        return;
    }

    const auto propertiesToApply = slot.properties; // the slot may be one of ours
    for (int i = 0; i < count; ++i)
        if (! asPresetLoad || (getParameter (i).getTypeFlags() & Parameter::notInPresets) == 0)
            setParameterFromSlot (i, slot, force);
    properties = propertiesToApply;
}

// Moves only the index and applies no values. Choosing the slot that is already current does not
// raise the change flag.
void ParamManager::setCurrentPreset (int index)
{
    if (index < 0 || index >= getNumSlots())
        return;
    if (index != currentPreset)
    {
        currentPreset = index;
        currentPresetChanged = true;
    }
}

void ParamManager::selectPreset (int index, bool asPresetLoad)
{
    if (index < 0 || index >= getNumSlots())
        return;
    // Captured before the index moves, so going from slot 2 to slot 5 leaves the edits in slot 2.
    // Selecting the slot that is already current writes the live values into it first and so does
    // not undo edits; revertCurrentPreset does that.
    captureCurrentValues();
    applyPreset (presets[(size_t) index], asPresetLoad, true);
    setCurrentPreset (index);
    presetSelected = true;
}

void ParamManager::selectAB (bool b)
{
    // Stores the live values under the old activeB before the other side is applied. While linked,
    // both snapshots receive the same capture, so the switch changes no value; they can only drift
    // apart once the link is off.
    captureCurrentValues();
    applyPreset (b ? snapshotB : snapshotA, false, false);
    activeB = b;
}

void ParamManager::copyBtoA()
{
    // Brings B up to date first if it is the active side, so the copy includes the latest edits.
    // The live parameters need a new apply only when A, the overwritten side, is active.
    captureCurrentValues();
    snapshotA = snapshotB;
    if (! activeB)
        applyPreset (snapshotA, false, true);
    // From here a capture updates the active side only, which lets A and B diverge after starting
    // out equal.
    abLinked = false;
}

void ParamManager::copyAtoB()
{
    captureCurrentValues();
    snapshotB = snapshotA;
    if (activeB)
        applyPreset (snapshotB, false, true);
    abLinked = false;
}

// Makes no capture, so unsaved edits in all slots are dropped, not just those in the current one.
void ParamManager::resetToStoredPresets()
{
    presets = storedPresets;
    setCurrentPreset (0);
    activeB = false;
    applyPreset (presets[0], false, true);
    snapshotA = snapshotB = presets[0];
    abLinked = true;
}

bool ParamManager::revertCurrentPreset()
{
    if (presets.empty())
        return false;
    auto& slot = presets[(size_t) currentPreset];
    // Compared before the slot is overwritten, as afterwards both names are equal.
    const bool nameChanged = slot.name != storedPresets[(size_t) currentPreset].name;
    slot = storedPresets[(size_t) currentPreset];
    raisePresetListChanged (nameChanged);
    applyPreset (slot, false, true);
    // A user slot or the "Default" leaves here marked free even if its stored copy was in use.
    // reloadPresetFromFile relies on this: the mark comes back through readPresetElement only if
    // the file still holds the preset.
    if (currentPreset >= factoryCount || currentPreset == 0)
    {
        slot.modified = false;
        slot.inUse = false;
        return true;
    }
    return nameChanged;
}

bool ParamManager::isCurrentPresetModified() const
{
    if (presets.empty())
        return false;
    const auto& stored = storedPresets[(size_t) currentPreset];
    if (presets[(size_t) currentPreset].name != stored.name)
        return true;
    // Compares the live parameters, not the slot's values, so the answer is current without a
    // capture. The match is exact, with no tolerance.
    for (int i = 0; i < count; ++i)
        if (getParameter (i).getValue() != stored.valueAt (i))
            return true;
    return properties != stored.properties;
}

bool ParamManager::matchesInactiveAB() const
{
    const auto& inactive = activeB ? snapshotA : snapshotB;
    for (int i = 0; i < count; ++i)
        if (getParameter (i).getValue() != inactive.valueAt (i))
            return false;
    return properties == inactive.properties;
}

int ParamManager::previousPresetIndex() const
{
    // Factory slots always qualify, user slots only when in use, and the search does not wrap
    // round. With 8 factory slots and only user slots 8 and 11 in use, stepping back from 11 gives
    // 8, then 7; from 0 it gives -1.
    for (int i = currentPreset - 1; i >= 0; --i)
        if (i < factoryCount || presets[(size_t) i].inUse)
            return i;
    return -1;
}

int ParamManager::nextPresetIndex() const
{
    for (int i = currentPreset + 1; i < getNumSlots(); ++i)
        if (i < factoryCount || presets[(size_t) i].inUse)
            return i;
    return -1;
}

bool ParamManager::selectPreviousPreset()
{
    const int i = previousPresetIndex();
    if (i < 0)
        return false;
    selectPreset (i, true);
    return true;
}

bool ParamManager::selectNextPreset()
{
    const int i = nextPresetIndex();
    if (i < 0)
        return false;
    selectPreset (i, true);
    return true;
}

bool ParamManager::hasNextPreset() const { return nextPresetIndex() != -1; }

bool ParamManager::isFreeUserSlot (int index) const
{
    return index >= factoryCount && index < getNumSlots() && ! presets[(size_t) index].inUse;
}

// Factory numbers start at 1 and user numbers at 1000. With 8 factory slots, index 7 is number 8
// and index 8 is number 1000. A saved user preset thus keeps its number if the factory count
// changes: with 12 factory slots, 1000 maps to index 12.
int ParamManager::presetNumberFromIndex (int index) const { return index < factoryCount ? index + 1 : index - factoryCount + 1000; }
int ParamManager::presetIndexFromNumber (int number) const { return number < 1000 ? number - 1 : number - 1000 + factoryCount; }

juce::String ParamManager::getPresetName (int index) const
{
    if (index < 0 || index >= getNumSlots())
        return {};
    return presets[(size_t) index].name;
}

bool ParamManager::renamePreset (int index, const juce::String& name)
{
    // Slot 0 cannot be renamed until some preset has been selected.
    if (index < 0 || index >= getNumSlots() || (index == 0 && ! presetSelected))
        return false;
    const bool changed = presets[(size_t) index].setName (name);
    raisePresetListChanged (changed);
    return changed;
}

// Reading clears the flag, so several changes between two calls are reported once, and a second
// reader would miss them. This flag starts out true, so the first call reports a change.
bool ParamManager::takeCurrentPresetChanged() { return std::exchange (currentPresetChanged, false); }
bool ParamManager::takePresetListChanged() { return std::exchange (presetListChanged, false); }

// The slot's existing values are the fallback for whatever the element lacks, so the caller
// chooses the baseline by what it puts in the slot beforehand. Changed values raise the modified
// mark; callers that load a saved version clear it afterwards.
void ParamManager::readPresetElement (PresetSlot& slot, const juce::XmlElement& element)
{
    const auto* logical = childIgnoringCase (element, "logical");
    slot.partial = element.getBoolAttribute ("_Partial_");

    for (int i = 0; i < count; ++i)
    {
        const auto& p = getParameter (i);
        double v = slot.valueAt (i);
        // The first hit wins: text under the ID, the logical number under the ID, then the same
        // two under the short name. Text that does not convert falls through to the next source,
        // and v keeps the slot's value if all four fail.
        const bool found = readText (p, element, p.getID(), v)
                        || readLogical (logical, p.getID(), v)
                        || (p.hasShortName() && readText (p, element, p.getShortName(), v))
                        || (p.hasShortName() && readLogical (logical, p.getShortName(), v));
        if (i < slot.count)
        {
            if (slot.values[(size_t) i] != v)
            {
                slot.values[(size_t) i] = v;
                slot.modified = true;
            }
            slot.setBits[(size_t) i] = found || ! slot.partial;
        }
    }

    // A partial element starts with no properties, so merging it later changes only the keys it
    // names. A full one starts from the initial properties, so a missing key returns to its
    // initial value and not to the slot's previous one.
    if (slot.partial)
        slot.properties.clear();
    else
        slot.properties = defaultProperties;
    for (auto& key : propertyKeys)
        if (element.hasAttribute (key))
            slot.properties[key] = element.getStringAttribute (key);
    slot.inUse = true;
}

bool ParamManager::readsAttribute (const juce::String& name) const
{
    // Stops an empty name from matching a parameter whose ID is empty.
    if (name.isEmpty())
        return false;
    if (propertyKeys.count (name) != 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        const auto& p = getParameter (i);
        if (p.getID() == name || (p.hasShortName() && p.getShortName() == name))
            return true;
    }
    return false;
}

void ParamManager::readPresetsXml (const juce::XmlElement& collection)
{
    int running = 1;
    for (auto* child : collection.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("preset") || child->getBoolAttribute ("_Deleted_"))
            continue;
        // running counts the presets read so far, not the highest number seen. If the first
        // element has number 5 it fills index 4, and a following one without a number takes 2 and
        // fills index 1. Deleted and out-of-range elements do not advance it.
        const int number = child->hasAttribute ("_No_") ? child->getIntAttribute ("_No_") : running;
        const int index = presetIndexFromNumber (number);
        if (index < 0 || index >= getNumSlots())
            continue;
        auto& slot = presets[(size_t) index];
        raisePresetListChanged (slot.setName (child->getStringAttribute ("_Name_")));
        // The values may sit in a nested settings element or directly on the preset element; the
        // name is taken from the preset element in both cases.
        const auto* values = childIgnoringCase (*child, settingsRootTag);
        readPresetElement (slot, values != nullptr ? *values : *child);
        ++running;
    }
}

void ParamManager::loadPresetsXml (const juce::XmlElement& collection)
{
    readPresetsXml (collection);
    for (auto& slot : presets)
    {
        slot.modified = false;
        slot.defaults = slot.values;
    }
    storedPresets = presets;
    factoryPresets = presets;
    if (presets.empty())
        return;
    applyPreset (presets[(size_t) currentPreset], false, true);
    snapshotA = snapshotB = presets[(size_t) currentPreset];
    // Has to follow applyPreset, which sets each default from the current slot; this replaces them
    // with those of slot 0.
    for (int i = 0; i < count; ++i)
        getParameter (i).setDefault (presets[0].defaultAt (i));
}

void ParamManager::writePresetElement (const PresetSlot& slot, juce::XmlElement& element, bool withLogical) const
{
    for (int i = 0; i < count; ++i)
    {
        const auto& p = getParameter (i);
        if ((p.getTypeFlags() & Parameter::notStored) == 0)
            element.setAttribute (p.getID(), p.valueToText (slot.valueAt (i)));
    }
    for (auto& [key, value] : slot.properties)
        element.setAttribute (key, value);

    // The logical child repeats each value as a plain number beside its text. readPresetElement
    // turns to it when the text is missing or does not convert.
    if (withLogical)
    {
        auto* logical = childIgnoringCase (element, "logical");
        if (logical == nullptr)
            logical = element.createNewChildElement ("logical");
        for (int i = 0; i < count; ++i)
        {
            const auto& p = getParameter (i);
            if ((p.getTypeFlags() & Parameter::notStored) == 0)
                logical->setAttribute (p.getID(), slot.valueAt (i));
        }
    }
}

void ParamManager::writeCurrentPresetXml (juce::XmlElement& element)
{
    // Captures into a temporary slot, so exporting the state leaves the current slot, its modified
    // mark and the snapshots as they were.
    PresetSlot temporary (count);
    captureValuesInto (temporary);
    writePresetElement (temporary, element, false);
}

juce::String ParamManager::makeStateCode (const juce::String& presetName)
{
    juce::XmlElement element (FrameworkInfo::productNameWithoutBlanks());
    // The name goes first, so the share dialog can replace it as text without parsing the code.
    if (presetName.isNotEmpty())
        element.setAttribute (stateCodeNameAttribute, presetName);
    writeCurrentPresetXml (element);
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

bool ParamManager::readStateCode (const juce::String& code, PresetSlot& slot, juce::String& presetName)
{
    // Checked before parsing, so text of more than 1048576 characters does not reach the parser.
    if (code.length() > maxStateCodeLength)
        return false;
    const auto element = OutsideXml::parse (code.trim(), OutsideXml::stateCode);
    if (element == nullptr)
        return false;
    // Codes of earlier versions are "preset" elements with the name in "_Name_".
    const auto& tag = element->getTagName();
    if (! tag.equalsIgnoreCase (FrameworkInfo::productNameWithoutBlanks()) && ! tag.equalsIgnoreCase ("preset"))
        return false;
    // All reading goes into a copy of the live state, and slot is assigned only at the end, so a
    // rejected code leaves it untouched. Properties differ from parameters here: in a full code, a
    // key that is absent returns to its initial value.
    PresetSlot fresh (count);
    captureValuesInto (fresh);
    readPresetElement (fresh, *element);
    presetName = element->hasAttribute (stateCodeNameAttribute) ? element->getStringAttribute (stateCodeNameAttribute)
                                                                 : element->getStringAttribute ("_Name_");
    slot = fresh;
    return true;
}

void ParamManager::loadUserPresets (const juce::XmlElement& root, bool applyDefaultWhenCurrent)
{
    // A document with a foreign root is treated like one without presets: user slots in use, other
    // than the current one, are freed below.
    const auto* presetsElement = isSettingsRoot (&root) ? childIgnoringCase (root, "presets") : nullptr;

    for (int index = 0; index < getNumSlots(); ++index)
    {
        if (index != 0 && index < factoryCount)
            continue; // factory presets are never overridden by the file
        const auto* element = presetsElement != nullptr ? findPresetElement (*presetsElement, presetNumberFromIndex (index), true) : nullptr;
        // Updated before the current slot is skipped, so isDefaultSaved is right even while the
        // user is working on slot 0.
        if (index == 0)
            defaultSaved = element != nullptr;
        const bool isCurrent = index == currentPreset;
        if (isCurrent && ! (index == 0 && applyDefaultWhenCurrent))
            continue; // the user is working on it: the file is read again when it is reverted

        auto& slot = presets[(size_t) index];
        if (element == nullptr)
        {
            if (slot.inUse && ! isCurrent)
            {
                // Deleted (or never saved) by another instance: back to the free factory state.
                raisePresetListChanged (true);
                slot = factoryPresets[(size_t) index];
                storedPresets[(size_t) index] = slot;
            }
            continue;
        }

        // Starts from the factory version, so a parameter the file lacks gets its factory value
        // and not a leftover from the previous load.
        auto fresh = factoryPresets[(size_t) index];
        fresh.setName (element->getStringAttribute ("_Name_"));
        readPresetElement (fresh, *element);
        fresh.modified = false;
        // Compared before the slot is replaced, so rereading an unchanged file does not report a
        // new list. A difference in properties alone is not reported either.
        if (fresh.name != slot.name || fresh.inUse != slot.inUse || fresh.values != slot.values)
            raisePresetListChanged (true);
        slot = fresh;
        storedPresets[(size_t) index] = fresh;

        if (isCurrent)
        {
            applyPreset (slot, false, true);
            snapshotA = snapshotB = slot;
        }
    }
}

juce::File ParamManager::fileFor (const juce::String& fileName) const { return juce::File (settingsFilePath (fileName)); }

// Looks at the file and not at the slots in memory, so presets saved by another instance count as
// taken, while deleted ones count as free. The result is a slot index, despite the name: with 8
// factory slots and numbers 1000 and 1002 in the file, indexes 8 and 10 are taken and 9 is
// returned.
int ParamManager::findFreeUserPresetNumber (const juce::String& fileName) const
{
    const auto root = readSettingsXml (fileFor (fileName));
    const auto* presetsElement = root != nullptr ? childIgnoringCase (*root, "presets") : nullptr;
    if (presetsElement == nullptr)
        return factoryCount;

    std::vector<bool> used ((size_t) getNumSlots(), false);
    for (auto* child : presetsElement->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("preset") || child->getBoolAttribute ("_Deleted_"))
            continue;
        const int index = presetIndexFromNumber (child->getIntAttribute ("_No_"));
        if (index >= 0 && index < getNumSlots())
            used[(size_t) index] = true;
    }
    for (int i = factoryCount; i < getNumSlots(); ++i)
        if (! used[(size_t) i])
            return i;
    return -1;
}

// Writes the slot as it stands and not the live parameters, so the caller has to capture first.
bool ParamManager::writeCurrentSlotIntoFile (const juce::String& fileName)
{
    const auto folder = settingsFolder();
    if (! folder.isDirectory())
        folder.createDirectory();
    if (! folder.isDirectory())
        return false;

    const auto file = fileFor (fileName);
    // Read again just before changing it: another instance may have written since we last looked.
    auto root = readSettingsForRewrite (file);
    if (root == nullptr)
        return false;

    auto* presetsElement = childIgnoringCase (*root, "presets");
    if (presetsElement == nullptr)
        presetsElement = root->createNewChildElement ("presets");

    const auto& slot = presets[(size_t) currentPreset];
    const int number = presetNumberFromIndex (currentPreset);
    // Deleted elements are included on purpose: saving to a deleted number revives that element
    // below, where appending would leave two with the same number.
    auto* element = findPresetElement (*presetsElement, number, false);
    if (element != nullptr)
    {
        if (element->getBoolAttribute ("_Deleted_"))
            element->setAttribute ("_Deleted_", "0");
        element->setAttribute ("_Name_", slot.name);
    }
    else
    {
        element = presetsElement->createNewChildElement ("preset");
        element->setAttribute ("_No_", number);
        element->setAttribute ("_Name_", slot.name);
    }
    writePresetElement (slot, *element, true);
    return writeSettingsXml (*root, file);
}

bool ParamManager::savePresetToFile (const juce::String& fileName)
{
    if (presets.empty())
        return false;
    captureCurrentValues();
    // The bookkeeping below waits for a successful write, so after a failure the slot's in-use
    // mark and stored copy still describe the last saved version.
    if (! writeCurrentSlotIntoFile (fileName))
        return false;

    auto& slot = presets[(size_t) currentPreset];
    if (! slot.inUse)
    {
        slot.inUse = true;
        raisePresetListChanged (true);
    }
    if (currentPreset == 0)
        defaultSaved = true;
    // The file now holds this version: it is what a revert returns to and what "modified" compares with.
    if (currentPreset == 0 || currentPreset >= factoryCount)
    {
        slot.modified = false;
        storedPresets[(size_t) currentPreset] = slot;
    }
    return true;
}

bool ParamManager::deletePresetInFile (const juce::String& fileName, int index)
{
    const auto file = fileFor (fileName);
    auto root = readSettingsXml (file);
    auto* presetsElement = root != nullptr ? childIgnoringCase (*root, "presets") : nullptr;
    if (presetsElement == nullptr)
        return false;
    // The element is marked and not removed, and a number absent from the file still counts as
    // success once the file is written. The working slot is not changed here; it follows at the
    // next revert or loadUserPresets.
    if (auto* element = findPresetElement (*presetsElement, presetNumberFromIndex (index), false))
        element->setAttribute ("_Deleted_", "1");
    if (! writeSettingsXml (*root, file))
        return false;
    // The saved version is gone: a revert now returns to the factory state of the slot.
    if (index >= 0 && index < getNumSlots())
        storedPresets[(size_t) index] = factoryPresets[(size_t) index];
    if (index == 0)
        defaultSaved = false;
    return true;
}

void ParamManager::reloadPresetFromFile (const juce::String& fileName)
{
    // Drops unsaved edits and gives the stored version as the baseline for parameters the file
    // lacks. If the file no longer holds the preset, the slot stays in this state.
    revertCurrentPreset();
    auto root = readSettingsXml (fileFor (fileName));
    if (isSettingsRoot (root.get()))
    {
        if (auto* presetsElement = childIgnoringCase (*root, "presets"))
        {
            if (auto* element = findPresetElement (*presetsElement, presetNumberFromIndex (currentPreset), true))
            {
                auto& slot = presets[(size_t) currentPreset];
                raisePresetListChanged (slot.setName (element->getStringAttribute ("_Name_")));
                readPresetElement (slot, *element);
                slot.modified = false;
                storedPresets[(size_t) currentPreset] = slot;
            }
        }
    }
    // The revert applied the slot before the file was read, so it has to be applied again to bring
    // the file's values to the live parameters.
    applyPreset (presets[(size_t) currentPreset], false, true);
}

bool ParamManager::revertDefaultPreset (const juce::String& fileName)
{
    if (! presets.empty())
    {
        captureCurrentValues();
        applyPreset (presets[0], false, true);
        setCurrentPreset (0);
        presetSelected = true;
    }
    // Has to come before the revert: a successful deletion resets the stored copy to the factory
    // version, which the revert then applies. If the write fails, the stored copy is unchanged and
    // the revert returns to that instead.
    const bool deleted = deletePresetInFile (fileName, 0);
    revertCurrentPreset();
    return deleted;
}

bool ParamManager::saveDefaultPreset (const juce::String& fileName)
{
    if (presets.empty())
        return false;
    // Takes the live values into slot 0 while the old slot is still current; the next line stores
    // the same edits in the old slot as well, so they are not lost there.
    captureValuesInto (presets[0]);
    captureCurrentValues();
    applyPreset (presets[0], false, true);
    setCurrentPreset (0);
    presetSelected = true;
    return savePresetToFile (fileName);
}

bool ParamManager::saveUserPreset (const juce::String& fileName, int index, const juce::String& name)
{
    if (index < factoryCount || index >= getNumSlots())
        return false;
    // The target has to take the live values first, because the revert or reload below overwrites
    // the live parameters. The preset being left goes back to its saved version, so the edits end
    // up only in the new one. Saving over the current user slot needs neither step.
    captureValuesInto (presets[(size_t) index]);
    presets[(size_t) index].setName (name);
    if (currentPreset < factoryCount)
        revertCurrentPreset();
    else if (currentPreset != index)
        reloadPresetFromFile (fileName);
    selectPreset (index, false);
    // If the write fails, the target slot stays current with its new name and values, but a slot
    // that was free is still marked free.
    const bool saved = savePresetToFile (fileName);
    raisePresetListChanged (saved);
    return saved;
}
