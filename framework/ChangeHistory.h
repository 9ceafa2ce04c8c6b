#pragma once

#include "framework/ChangeRecord.h"

#include <functional>

class ParamManager;

/** The undo and redo memory of one instance: a ring of records (256, so at most 255 kept). Undo and redo
    apply a record after capturing the state it overwrites into a record of the same kind, which takes its
    place; so every record can be applied any number of times in either direction. Rapid parameter edits
    merge by time windows (50 ms across parameters, 1 s for one parameter moved again and again).

    No lock of its own: every call runs under the owning ParamStateManager's instance lock. The records are
    allocated once. */
class ChangeHistory
{
public:
    explicit ChangeHistory (int parameterCount, int capacity = 256);

    /** Replaces the millisecond counter that stamps records and drives the merge windows; for tests. */
    void setClock (std::function<juce::uint32()> clock);
    juce::uint32 now() const { return clock(); }

    void recordParameterChange (int index, float normalisedValue);
    void recordPresetChange (int index);
    void recordValues (const juce::String& name, const std::vector<double>& values, const std::map<juce::String, juce::String>& properties);
    void recordABSwitch (bool abIsB);
    void recordCopyAtoB (const std::vector<double>& values, const std::map<juce::String, juce::String>& properties, bool abLinked);
    void recordCopyBtoA (const std::vector<double>& values, const std::map<juce::String, juce::String>& properties, bool abLinked);
    void recordRename (const juce::String& oldName);
    void recordProperties (const std::map<juce::String, juce::String>& oldValues);

    /** Records a parameter about to change from currentNormalised, merging by the time windows. Returns
        true when a new record was pushed. */
    bool recordMergedParameterChange (int index, float currentNormalised);
    /** Records previous property values, merged into a kind-9 record younger than 50 ms. True on a push. */
    bool recordMergedProperties (const std::map<juce::String, juce::String>& oldValues);

    void dropLast();
    /** Removes the history of deleted user preset d (still current) and returns the preset to fall back
        to (0 when none). */
    int forgetPreset (int d);

    bool canUndo() const { return cursor != oldest; }
    bool canRedo() const { return cursor != top; }
    int getUndoCount() const { return (cursor - oldest + capacity) % capacity; }
    int getRedoCount() const { return (top - cursor + capacity) % capacity; }

    /** The newest record that undo would apply, or null. */
    ChangeRecord* newestUndoRecord();

    bool undo (ParamManager& manager);
    bool redo (ParamManager& manager);

    juce::String getUndoDescription (const ParamManager& manager) const;
    juce::String getRedoDescription (const ParamManager& manager) const;
    static juce::String describeChange (const ChangeRecord& record, const ParamManager& manager);

private:
    ChangeRecord& push (int kind);
    int previous (int position) const { return (position + capacity - 1) % capacity; }
    int next (int position) const { return (position + 1) % capacity; }
    void makeInverse (const ChangeRecord& record, ChangeRecord& inverse, ParamManager& manager) const;
    void apply (const ChangeRecord& record, ParamManager& manager) const;

    std::vector<ChangeRecord> records;
    int capacity = 256;
    int parameterCount = 0;
    int top = 0, cursor = 0, oldest = 0;
    std::function<juce::uint32()> clock;
};
