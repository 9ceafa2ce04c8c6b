/*
 * Keeps the undo and redo steps of a ParamManager in one ring of records, each holding the state
 * to go back to. The steps to undo lie from oldest up to cursor, those to redo from cursor up to
 * top. Recording writes at cursor and drops whatever could have been redone. Undo and redo swap
 * the record they apply for its inverse in the same slot, so one ring serves both directions.
 * Changes that follow each other quickly are merged into the newest record by its time stamp.
 */
#include "framework/ChangeHistory.h"

#include "framework/ParamManager.h"

// One slot of the ring stays free so that a full ring differs from an empty one, hence at least
// two slots: with a capacity of 2, one step can be undone.
ChangeHistory::ChangeHistory (int parameterCountArgument, int capacityArgument)
    : records ((size_t) juce::jmax (2, capacityArgument)),
      capacity (juce::jmax (2, capacityArgument)),
      parameterCount (parameterCountArgument),
      clock ([] { return juce::Time::getMillisecondCounter(); })
{
}

void ChangeHistory::setClock (std::function<juce::uint32()> newClock) { clock = std::move (newClock); }

ChangeRecord& ChangeHistory::push (int kind)
{
    // Whatever lay between cursor and top could have been redone; a new step gives it up.
    top = cursor;
    auto& record = records[(size_t) top];
    record.clear (now());
    record.kind = kind;
    top = next (top);
    cursor = top;
    // The ring is full, so the oldest step is given up. With capacity 4 and oldest 0, the fourth
    // push fills slot 3, cursor wraps to 0 and oldest moves to 1, which leaves three steps.
    if (cursor == oldest)
        oldest = next (oldest);
    return record;
}

// The value must be the one from before the change, since undo writes it back as it is.
void ChangeHistory::recordParameterChange (int index, float normalisedValue)
{
    auto& r = push (ChangeRecord::parameter);
    r.parameterIndex = index;
    r.normalisedValue = normalisedValue;
}

void ChangeHistory::recordPresetChange (int index) { push (ChangeRecord::presetSelection).presetIndex = index; }

void ChangeHistory::recordValues (const juce::String& name, const std::vector<double>& values, const std::map<juce::String, juce::String>& properties)
{
    auto& r = push (ChangeRecord::allValues);
    r.name = name;
    r.values = values;
    r.properties = properties;
}

void ChangeHistory::recordABSwitch (bool abIsB) { push (ChangeRecord::abSwitch).abIsB = abIsB; }

// The values are those the copy overwrites in B. With abLinked true none are stored, because
// undoing then only restores the link.
void ChangeHistory::recordCopyAtoB (const std::vector<double>& values, const std::map<juce::String, juce::String>& properties, bool abLinked)
{
    auto& r = push (ChangeRecord::copyAtoB);
    r.abLinked = abLinked;
    if (! abLinked)
    {
        r.values = values;
        r.properties = properties;
    }
}

void ChangeHistory::recordCopyBtoA (const std::vector<double>& values, const std::map<juce::String, juce::String>& properties, bool abLinked)
{
    auto& r = push (ChangeRecord::copyBtoA);
    r.abLinked = abLinked;
    if (! abLinked)
    {
        r.values = values;
        r.properties = properties;
    }
}

void ChangeHistory::recordRename (const juce::String& oldName) { push (ChangeRecord::rename).name = oldName; }
void ChangeHistory::recordProperties (const std::map<juce::String, juce::String>& oldValues) { push (ChangeRecord::propertyChange).properties = oldValues; }

ChangeRecord* ChangeHistory::newestUndoRecord() { return canUndo() ? &records[(size_t) previous (cursor)] : nullptr; }

// Returns true when a new step was pushed and false when the change went into the newest one. For
// example, parameter 3 changes from 0.2 and parameter 5 follows 30 ms later: both share one step.
// If 3 moves again 400 ms after that, the step still holds 0.2 for it, while a change of parameter
// 7 at that moment would start a new step.
bool ChangeHistory::recordMergedParameterChange (int index, float currentNormalised)
{
    const auto t = now();
    auto* r = newestUndoRecord();
    if (r == nullptr)
    {
        recordParameterChange (index, currentNormalised);
        return true;
    }

    // Unsigned subtraction keeps the difference right when the millisecond counter wraps round to
    // zero.
    const juce::uint32 elapsed = t - r->time;
    const bool sameParameter = (r->kind == ChangeRecord::parameter && r->parameterIndex == index)
                            || (r->kind == ChangeRecord::parameters && r->multi.count (index) != 0);
    if ((r->kind == ChangeRecord::parameter || r->kind == ChangeRecord::parameters) && elapsed < 50)
    {
        // A second parameter joins, so the single value moves into the map before the kind
        // changes; the single fields are then reset.
        if (r->kind == ChangeRecord::parameter && r->parameterIndex != index)
        {
            r->multi = { { r->parameterIndex, r->normalisedValue } };
            r->kind = ChangeRecord::parameters;
            r->parameterIndex = 0;
            r->normalisedValue = 0.0f;
        }
        // Only a parameter not yet in the step is added. One already there keeps its earlier
        // value, so undo goes back to where the whole movement began.
        if (r->kind == ChangeRecord::parameters && r->multi.count (index) == 0)
            r->multi[index] = currentNormalised;
        // The time moves with each merged change, so the window slides along and a long drag stays
        // one step as long as its changes keep coming.
        r->time = t;
        top = cursor; // a new change ends what could have been redone
        return false;
    }
    // Past 50 ms only a parameter already in the step may extend it, for up to a second after its
    // last change. Its old value is already stored, so only the time is refreshed.
    if (sameParameter && elapsed < 1000)
    {
        r->time = t;
        top = cursor;
        return false;
    }
    recordParameterChange (index, currentNormalised);
    return true;
}

bool ChangeHistory::recordMergedProperties (const std::map<juce::String, juce::String>& oldValues)
{
    auto* r = newestUndoRecord();
    const auto t = now();
    if (r != nullptr && r->kind == ChangeRecord::propertyChange && (juce::uint32) (t - r->time) < 50)
    {
        for (auto& [key, value] : oldValues)
            r->properties[key] = value;
        r->time = t;
        top = cursor;
        return false;
    }
    recordProperties (oldValues);
    return true;
}

// Takes the newest record off again and leaves cursor equal to top, as push does. An empty ring
// stays as it is.
void ChangeHistory::dropLast()
{
    if (top == oldest)
        return;
    top = previous (top);
    cursor = top;
}

// Removes the steps that belong to preset d, which is taken to be the current one, and returns the
// preset to go to instead: the one most recently selected before it, or 0 if the history names no
// other. Steps for A/B and for properties are kept. Example with d = 2 and the steps, oldest
// first, "change on preset 1", "back to 1", "change on preset 2": the last is erased, "back to 1"
// is dropped as the fallback, and 1 is returned with one step left.
int ChangeHistory::forgetPreset (int d)
{
    top = cursor;

    int fallback = -1;
    int tracked = d;
    for (int pos = cursor; pos != oldest;)
    {
        pos = previous (pos);
        auto& r = records[(size_t) pos];
        if (r.kind == ChangeRecord::presetSelection)
        {
            // A selection record holds the preset that was current before the switch, so going
            // backwards, the older records belong to that preset.
            tracked = r.presetIndex;
            if (fallback < 0 && tracked != d)
                fallback = tracked;
        }
        const bool presetBound = r.kind == ChangeRecord::parameter || r.kind == ChangeRecord::presetSelection || r.kind == ChangeRecord::allValues
                              || r.kind == ChangeRecord::rename || r.kind == ChangeRecord::parameters;
        if (presetBound && tracked == d)
            r.kind = ChangeRecord::erased;
    }

    // Erasing visits to d can leave two selections of the same preset in a row. Walking back again
    // with p as the preset current at that point, a selection that would change nothing is erased:
    // for 1, 2, 1, 2 with d = 2, the older "back to 1" goes.
    int p = d;
    for (int pos = cursor; pos != oldest;)
    {
        pos = previous (pos);
        auto& r = records[(size_t) pos];
        if (r.kind != ChangeRecord::presetSelection)
            continue;
        if (r.presetIndex == p)
            r.kind = ChangeRecord::erased;
        else
            p = r.presetIndex;
    }

    // The survivors are collected in a separate list because the range may wrap round the ring,
    // and writing to slot 0 onwards in place could overwrite records not yet read.
    std::vector<ChangeRecord> kept;
    for (int pos = oldest; pos != cursor; pos = next (pos))
        if (records[(size_t) pos].kind != ChangeRecord::erased)
            kept.push_back (records[(size_t) pos]);
    // The fallback is returned to the caller, so a newest step that only selects that preset would
    // do nothing once it is current.
    if (! kept.empty() && kept.back().kind == ChangeRecord::presetSelection && kept.back().presetIndex == fallback)
        kept.pop_back();

    for (size_t i = 0; i < kept.size(); ++i)
        records[i] = kept[i];
    oldest = 0;
    top = cursor = (int) kept.size();
    return fallback < 0 ? 0 : fallback;
}

// Captures the present state of just what r will change, so it must run before apply; afterwards
// it would only read back the values of r itself.
void ChangeHistory::makeInverse (const ChangeRecord& r, ChangeRecord& inverse, ParamManager& m) const
{
    inverse.clear (now());
    inverse.kind = r.kind;
    switch (r.kind)
    {
        case ChangeRecord::parameter:
            inverse.parameterIndex = r.parameterIndex;
            inverse.normalisedValue = m.getParameter (r.parameterIndex).getNormalisedValue();
            break;
        case ChangeRecord::presetSelection:
            inverse.presetIndex = m.getCurrentPreset();
            break;
        case ChangeRecord::allValues:
            inverse.name = m.getSlot (m.getCurrentPreset()).name;
            for (int i = 0; i < m.getCount(); ++i)
                inverse.values.push_back (m.getParameter (i).getValue());
            inverse.properties = m.getProperties();
            break;
        case ChangeRecord::abSwitch:
            inverse.abIsB = m.isActiveB();
            break;
        case ChangeRecord::copyAtoB:
        case ChangeRecord::copyBtoA:
        {
            // The link state comes from the manager, not from r. Undoing a copy that was made
            // while linked, with A and B unlinked now, thus gives an inverse that holds the values
            // and lets redo write them again.
            inverse.abLinked = m.isABLinked();
            if (! inverse.abLinked)
            {
                // Read back what applying writes: the parameters while the overwritten snapshot is active
                // (its stored copy is stale until the next switch), else the snapshot itself. Otherwise a
                // second undo would not repeat the first.
                const bool target = r.kind == ChangeRecord::copyAtoB;
                const auto& snapshot = m.getSnapshot (target);
                const bool active = m.isActiveB() == target;
                for (int i = 0; i < m.getCount(); ++i)
                    inverse.values.push_back (active ? m.getParameter (i).getValue() : snapshot.valueAt (i));
                inverse.properties = active ? m.getProperties() : snapshot.properties;
            }
            break;
        }
        case ChangeRecord::rename:
            inverse.name = m.getSlot (m.getCurrentPreset()).name;
            break;
        case ChangeRecord::parameters:
            for (auto& entry : r.multi)
                inverse.multi[entry.first] = m.getParameter (entry.first).getNormalisedValue();
            break;
        case ChangeRecord::propertyChange:
            for (auto& entry : r.properties)
                inverse.properties[entry.first] = m.getProperty (entry.first);
            break;
        default:
            break;
    }
}

void ChangeHistory::apply (const ChangeRecord& r, ParamManager& m) const
{
    const auto renameCurrent = [&m] (const juce::String& name)
    {
        // With preset 0 current and none selected there is no preset to rename, so the name is
        // left alone.
        if (m.getCurrentPreset() == 0 && ! m.isPresetSelected())
            return;
        m.raisePresetListChanged (m.getSlot (m.getCurrentPreset()).setName (name));
    };
    // A record with fewer values than there are parameters gives 0 for the rest instead of reading
    // past its end.
    const auto valueAt = [&r] (int i) { return i < (int) r.values.size() ? r.values[(size_t) i] : 0.0; };

    switch (r.kind)
    {
        case ChangeRecord::parameter:
            m.getParameter (r.parameterIndex).setNormalisedValue (r.normalisedValue, true, Parameter::valueChangedBits);
            break;
        case ChangeRecord::presetSelection:
            m.selectPreset (r.presetIndex, true);
            break;
        case ChangeRecord::allValues:
            for (int i = 0; i < m.getCount(); ++i)
                m.getParameter (i).setValue (valueAt (i), true);
            renameCurrent (r.name);
            m.mergeProperties (r.properties);
            break;
        case ChangeRecord::abSwitch:
            m.selectAB (r.abIsB);
            break;
        case ChangeRecord::copyAtoB:
        case ChangeRecord::copyBtoA:
        {
            m.setABLinked (r.abLinked);
            if (r.abLinked)
                break;
            const bool target = r.kind == ChangeRecord::copyAtoB; // the overwritten snapshot: B, or A
            // While the target is active, its values live in the parameters, so they are written
            // there; otherwise they go straight into the stored snapshot, whose properties are
            // replaced and not merged.
            if (m.isActiveB() == target)
            {
                for (int i = 0; i < m.getCount(); ++i)
                    m.getParameter (i).setValue (valueAt (i), true);
                m.mergeProperties (r.properties);
            }
            else
            {
                auto& snapshot = m.getSnapshot (target);
                for (int i = 0; i < snapshot.count; ++i)
                    snapshot.setValue (i, valueAt (i), true);
                snapshot.properties = r.properties;
            }
            break;
        }
        case ChangeRecord::rename:
            renameCurrent (r.name);
            break;
        case ChangeRecord::parameters:
            for (auto& [index, value] : r.multi)
                m.getParameter (index).setNormalisedValue (value, true, Parameter::valueChangedBits);
            break;
        case ChangeRecord::propertyChange:
            m.mergeProperties (r.properties);
            break;
        default:
            break;
    }
}

bool ChangeHistory::undo (ParamManager& manager)
{
    if (! canUndo())
        return false;
    const int position = previous (cursor);
    // A copy, because the slot is about to receive the inverse. If a parameter went from 0.2 to
    // 0.7, the record holds 0.2; undo sets that and leaves 0.7 in the slot, where redo finds it at
    // cursor.
    const ChangeRecord record = records[(size_t) position];
    ChangeRecord inverse;
    makeInverse (record, inverse, manager);
    apply (record, manager);
    cursor = position;
    records[(size_t) position] = std::move (inverse);
    return true;
}

bool ChangeHistory::redo (ParamManager& manager)
{
    if (! canRedo())
        return false;
    const ChangeRecord record = records[(size_t) cursor];
    ChangeRecord inverse;
    makeInverse (record, inverse, manager);
    apply (record, manager);
    records[(size_t) cursor] = std::move (inverse);
    // The slot now holds the way back, and moving cursor past it makes it the newest step to undo.
    cursor = next (cursor);
    return true;
}

juce::String ChangeHistory::getUndoDescription (const ParamManager& manager) const
{
    return canUndo() ? describeChange (records[(size_t) previous (cursor)], manager) : juce::String();
}

juce::String ChangeHistory::getRedoDescription (const ParamManager& manager) const
{
    return canRedo() ? describeChange (records[(size_t) cursor], manager) : juce::String();
}

// Words the record as the state it restores, so the same texts serve undo and redo.
juce::String ChangeHistory::describeChange (const ChangeRecord& r, const ParamManager& m)
{
    const juce::String q ("\"");
    const auto text = [&m] (int index, float n)
    {
        const auto& p = m.getParameter (index);
        auto t = p.normalisedToText (n);
        if (p.getUnit().isNotEmpty())
            t << " " << p.getUnit();
        return t;
    };

    switch (r.kind)
    {
        case ChangeRecord::parameter:
            return "Change " + q + m.getParameter (r.parameterIndex).getName() + q + " parameter value back to " + text (r.parameterIndex, r.normalisedValue);
        case ChangeRecord::presetSelection:
            return "Change the current preset back to " + q + m.getPresetName (r.presetIndex) + q;
        case ChangeRecord::allValues:
            return "Restore " + q + r.name + q + " preset values";
        case ChangeRecord::abSwitch:
            return juce::String ("Restore A/B back to ") + (r.abIsB ? "B" : "A");
        case ChangeRecord::copyAtoB:
            return r.abLinked ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation";
        case ChangeRecord::copyBtoA:
            return r.abLinked ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation";
        case ChangeRecord::rename:
            return "Restore the preset name back to " + q + r.name + q;
        case ChangeRecord::parameters:
        {
            juce::String s;
            int n = 0;
            for (auto& [index, value] : r.multi)
            {
                s << (n == 0 ? "Change " : " and ") << q << m.getParameter (index).getName() << q << " to " << text (index, value);
                if (++n == 6)
                {
                    s << " <...>";
                    break;
                }
            }
            return s;
        }
        case ChangeRecord::propertyChange:
        {
            juce::String s;
            int n = 0;
            for (auto& [key, value] : r.properties)
            {
                // An empty old value is worded as a removal, the others as setting the value back.
                if (value.isNotEmpty())
                {
                    // A value of 40 characters is shown as its first 32 and three dots, one of 31
                    // in full.
                    const auto shown = value.length() >= 32 ? value.substring (0, 32) + "..." : value;
                    s << (n == 0 ? "Set " : " and set ") << q << key << q << " parameter value back to " << q << shown << q;
                }
                else
                {
                    s << (n == 0 ? "Remove " : " and remove ") << q << key << q << " parameter value";
                }
                if (++n == 7)
                {
                    s << " <...>";
                    break;
                }
            }
            return s;
        }
        default:
            return {};
    }
}
