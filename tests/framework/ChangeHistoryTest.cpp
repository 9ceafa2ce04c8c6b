// Undo and redo through the state manager: every record kind, the merge windows and the tooltip sentences.
#include "framework/DiscreteParameter.h"
#include "framework/ParamStateManager.h"
#include "framework/SettingsFiles.h"
#include "tests/support/TestSupport.h"

namespace
{
    // Seven continuous parameters at indices 0 to 6 and the discrete one at 7, so numParams - 1 is
    // the index of "Mode".
    constexpr int numParams = 8;

    // Builds the small product that the tests run on. Their expected numbers and sentences rest on
    // its ranges, defaults, names and preset order, so a change here has to be carried into them.
    std::unique_ptr<ParamManager> makeProduct()
    {
        auto m = std::make_unique<ParamManager> (numParams, 8, 20);
        // Each of these runs from 0 to 10 and starts at 5, so a normalised 0.25 reads as 2.5.
        // Index 3 alone has a unit, which lets the sentence tests check values with and without
        // one.
        for (int i = 0; i < numParams - 1; ++i)
            m->setParameter (i, std::make_unique<Parameter> ("P" + juce::String (i), "Param " + juce::String (i), i == 3 ? "dB" : "", 0.0, 10.0, 5.0, 1));
        m->setParameter (numParams - 1, std::make_unique<DiscreteParameter> ("Mode", "Mode", "", 0, 2, 0, "Eco|Precise|Insane"));
        // Both properties start out present but empty. The test for unchanged properties writes
        // the same empty text again and expects no record.
        m->setProperty ("markers", "");
        m->setProperty ("title", "");
        m->initialisePresetSlots();
        // The tests select these by position: 0 is "Default", 1 "Bright" and 2 "Dark". "Bright"
        // also carries a discrete value and a property, so undoing its selection has to bring back
        // more than continuous values.
        auto factory = juce::parseXML (R"(<presets>
            <preset _Name_="Default"><QuorvaneLabs P0="5"/></preset>
            <preset _Name_="Bright"><QuorvaneLabs P0="8" P1="2" Mode="Insane" title="bright"/></preset>
            <preset _Name_="Dark"><QuorvaneLabs P0="1"/></preset></presets>)");
        m->loadPresetsXml (*factory);
        return m;
    }

    // Gives each test a fresh state manager over an empty settings folder and a clock that moves
    // just when the test adds to `now`. The merge windows can thus be tested to the millisecond
    // without waiting.
    struct History : ::testing::Test
    {
        void SetUp() override
        {
            // Settings left on disk or held in the shared configuration would carry over from an
            // earlier test, so both go before the manager is made.
            settingsFolder().deleteRecursively();
            ParamStateManager::releaseSharedConfiguration();
            state = std::make_unique<ParamStateManager> (makeProduct(), "VEK Sulcato ZAN.conf");
            // The clock reads the fixture's `now` through the captured pointer, so the manager
            // must not use it after the fixture is gone.
            state->getHistory().setClock ([this] { return now; });
        }

        void TearDown() override
        {
            // The manager goes first, while the shared configuration still exists; the folder is
            // removed last, once neither is left.
            state.reset();
            ParamStateManager::releaseSharedConfiguration();
            settingsFolder().deleteRecursively();
        }

        // Takes the value in the parameter's own units, such as 2.0 in a range of 0 to 10, and
        // passes it on normalised as the state manager expects.
        void set (int index, double value)
        {
            state->setParameterNormalised (index, state->getParameter (index).valueToNormalised (value));
        }

        double value (int index) const { return state->getParameterValue (index); }

        // Everything an undo may have to restore.
        struct Snapshot
        {
            std::vector<double> values;
            int preset;
            bool activeB, linked;
            juce::String name;
            std::map<juce::String, juce::String> properties;
            std::vector<double> a, b;
            int compareSnapshot = -1; // only an unlinked copy promises to restore the overwritten snapshot: 0 A, 1 B
            // The left operand's compareSnapshot decides whether A or B is compared as well; with
            // -1 neither is, and a difference there goes unnoticed.
            bool operator== (const Snapshot& o) const
            {
                return values == o.values && preset == o.preset && activeB == o.activeB && linked == o.linked && name == o.name
                    && properties == o.properties && (compareSnapshot != 0 || a == o.a) && (compareSnapshot != 1 || b == o.b);
            }
        };

        // Reads the present state through the manager. compareSnapshot is copied from the fixture,
        // so it has to be set before the first snapshot of a comparison is taken.
        Snapshot snapshot()
        {
            auto& m = state->getParamManager();
            Snapshot s;
            s.compareSnapshot = compareSnapshot;
            // Values pass through normalised floats on their way, so they are rounded to three
            // decimals; otherwise the exact comparison could fail on rounding alone.
            for (int i = 0; i < numParams; ++i)
                s.values.push_back (std::round (value (i) * 1000.0) / 1000.0);
            s.preset = m.getCurrentPreset();
            s.activeB = m.isActiveB();
            s.linked = m.isABLinked();
            s.name = m.getPresetName (s.preset);
            s.properties = m.getProperties();
            for (bool b : { false, true })
                for (double v : m.getSnapshot (b).values)
                    (b ? s.b : s.a).push_back (std::round (v * 1000.0) / 1000.0);
            return s;
        }

        juce::uint32 now = 100000;
        int compareSnapshot = -1;
        std::unique_ptr<ParamStateManager> state;
    };
}

// One row of the table: `prepare` brings the state to where `change` has something to do, and
// `change` must leave one record of `kind`. An empty `prepare` is skipped.
struct KindCase
{
    const char* name;
    int kind;
    std::function<void (ParamStateManager&)> prepare;
    std::function<void (ParamStateManager&)> change;
};

// GoogleTest prints a parameter through this function, so a failing case shows its name instead of
// raw bytes.
void PrintTo (const KindCase& c, std::ostream* os) { *os << c.name; }

class HistoryKinds : public History, public ::testing::WithParamInterface<KindCase> {};

TEST_P (HistoryKinds, UndoRestoresAndRedoRepeatsEveryRecordKind)
{
    const auto& c = GetParam();
    // The name of the case decides this, so a copy made while A and B are unlinked must have
    // "unlinked" in its name, or its overwritten snapshot is not compared.
    const bool unlinkedCopy = (c.kind == ChangeRecord::copyAtoB || c.kind == ChangeRecord::copyBtoA) && juce::String (c.name).contains ("unlinked");
    // An overwritten snapshot that is active is restored through the parameters, an inactive one itself.
    const bool overwrittenIsB = c.kind == ChangeRecord::copyAtoB;
    compareSnapshot = -1;
    if (c.prepare)
        c.prepare (*state);
    // With A active, a copy A>B overwrites the inactive B, so B is compared (1). With B active, a
    // copy B>A gives 0. When the overwritten side is the active one, the parameter values already
    // cover it and -1 stays.
    if (unlinkedCopy && state->getParamManager().isActiveB() != overwrittenIsB)
        compareSnapshot = overwrittenIsB ? 1 : 0;
    // Puts the change well clear of those made by `prepare`. Merged with them, one undo would go
    // back further than `before`.
    now += 5000;
    const auto before = snapshot();
    c.change (*state);
    const auto after = snapshot();
    // Without a visible change the comparisons below would pass even if undo and redo did nothing.
    ASSERT_FALSE (before == after) << c.name << ": the change changed nothing";
    ASSERT_NE (state->getHistory().newestUndoRecord(), nullptr);
    EXPECT_EQ (state->getHistory().newestUndoRecord()->kind, c.kind) << c.name;

    // The second round shows that a redo leaves behind a record that can be undone again with the
    // same result.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (state->undo()) << c.name;
        EXPECT_TRUE (snapshot() == before) << c.name << " undo, round " << round;
        ASSERT_TRUE (state->redo()) << c.name;
        EXPECT_TRUE (snapshot() == after) << c.name << " redo, round " << round;
    }
    EXPECT_TRUE ((state->takeFlags() & (ParamStateManager::undone | ParamStateManager::redone)) == (ParamStateManager::undone | ParamStateManager::redone));
}

// Each kind from 1 to 9 has at least one row. The unlinked copies already copy once in `prepare`
// and then set the sides apart: in "copy A>B unlinked" parameter 0 stands at 0.7 in A and 0.3 in
// B, so the tested copy overwrites a different value. "several parameters" makes both changes at
// the same clock time, which merges them into one record of kind 8.
INSTANTIATE_TEST_SUITE_P (Table, HistoryKinds, ::testing::Values (
    KindCase { "parameter", 1, nullptr, [] (ParamStateManager& s) { s.setParameterNormalised (2, 0.9f); } },
    KindCase { "preset", 2, nullptr, [] (ParamStateManager& s) { s.selectPreset (1); } },
    KindCase { "revert", 3, [] (ParamStateManager& s) { s.selectPreset (1); s.setParameterNormalised (0, 0.1f); s.renameCurrentPreset ("Mine"); },
               [] (ParamStateManager& s) { s.revertCurrentPreset(); } },
    KindCase { "A/B switch", 4, [] (ParamStateManager& s) { s.copyAtoB(); s.setParameterNormalised (0, 0.2f); },
               [] (ParamStateManager& s) { s.selectB(); } },
    KindCase { "copy A>B linked", 5, [] (ParamStateManager& s) { s.setParameterNormalised (0, 0.3f); },
               [] (ParamStateManager& s) { s.copyAtoB(); } },
    KindCase { "copy A>B unlinked", 5, [] (ParamStateManager& s) { s.copyAtoB(); s.selectB(); s.setParameterNormalised (0, 0.3f); s.selectA(); s.setParameterNormalised (0, 0.7f); },
               [] (ParamStateManager& s) { s.copyAtoB(); } },
    KindCase { "copy B>A unlinked, B active", 6, [] (ParamStateManager& s) { s.copyBtoA(); s.selectB(); s.setParameterNormalised (1, 0.3f); },
               [] (ParamStateManager& s) { s.copyBtoA(); } },
    KindCase { "rename", 7, [] (ParamStateManager& s) { s.selectPreset (2); }, [] (ParamStateManager& s) { s.renameCurrentPreset ("Darker"); } },
    KindCase { "copy B>A unlinked, A active", 6, [] (ParamStateManager& s) { s.copyBtoA(); s.selectB(); s.setParameterNormalised (1, 0.3f); s.selectA(); },
               [] (ParamStateManager& s) { s.copyBtoA(); } },
    KindCase { "several parameters", 8, nullptr, [] (ParamStateManager& s) { s.setParameterNormalised (1, 0.1f); s.setParameterNormalised (4, 0.2f); } },
    KindCase { "properties", 9, nullptr, [] (ParamStateManager& s) { s.setProperties ({ { "markers", "1:00" }, { "title", "Side A" } }, true); } }),
    testsupport::NameFromPrintTo());

// The records are filled in by hand, so each sentence is tested apart from the recording. The
// manager supplies names, units and value texts, and `r = {}` clears the fields of the previous
// kind.
TEST_F (History, SentencesOfEveryKind)
{
    auto& m = state->getParamManager();
    const auto describe = [&m] (ChangeRecord r) { return ChangeHistory::describeChange (r, m); };
    ChangeRecord r;
    r.kind = 1;
    r.parameterIndex = 3;
    r.normalisedValue = 0.25f;
    EXPECT_EQ (describe (r), "Change \"Param 3\" parameter value back to 2.5 dB");
    // Normalised 1.0 is the top of the range 0 to 2, which is the third choice, "Insane".
    r.parameterIndex = 7;
    r.normalisedValue = 1.0f;
    EXPECT_EQ (describe (r), "Change \"Mode\" parameter value back to Insane");
    r = {};
    r.kind = 2;
    r.presetIndex = 1;
    EXPECT_EQ (describe (r), "Change the current preset back to \"Bright\"");
    r = {};
    r.kind = 3;
    r.name = "Dark";
    EXPECT_EQ (describe (r), "Restore \"Dark\" preset values");
    r = {};
    r.kind = 4;
    EXPECT_EQ (describe (r), "Restore A/B back to A");
    r.abIsB = true;
    EXPECT_EQ (describe (r), "Restore A/B back to B");
    r = {};
    r.kind = 5;
    EXPECT_EQ (describe (r), "Restore overwritten values by copy A>B operation");
    // The same kind reads differently while A and B were linked: the sentence then speaks of the
    // initial state and not of overwritten values.
    r.abLinked = true;
    EXPECT_EQ (describe (r), "Revert A>B to initial state");
    r.kind = 6;
    EXPECT_EQ (describe (r), "Revert B>A to initial state");
    r.abLinked = false;
    EXPECT_EQ (describe (r), "Restore overwritten values by copy B>A operation");
    r = {};
    r.kind = 7;
    r.name = "Old";
    EXPECT_EQ (describe (r), "Restore the preset name back to \"Old\"");
    r = {};
    r.kind = 8;
    // Given as 5 and then 3, but named in order of index. 0.1 becomes 1.0 dB, and 0.5 becomes 5.0
    // without a unit.
    r.multi = { { 5, 0.5f }, { 3, 0.1f } };
    EXPECT_EQ (describe (r), "Change \"Param 3\" to 1.0 dB and \"Param 5\" to 5.0");
    // Six parameters are all named and followed by the mark; a seventh is not named.
    r.multi = { { 0, 0.f }, { 1, 0.f }, { 2, 0.f }, { 3, 0.f }, { 4, 0.f }, { 5, 0.f } };
    EXPECT_TRUE (describe (r).endsWith ("\"Param 5\" to 0.0 <...>"));
    r.multi[6] = 0.0f;
    EXPECT_FALSE (describe (r).contains ("Param 6"));
    r = {};
    r.kind = 9;
    // A value of 32 characters appears in full with dots after it, and an empty old value turns
    // the sentence into a removal.
    r.properties = { { "markers", juce::String::repeatedString ("x", 32) }, { "title", "" } };
    EXPECT_EQ (describe (r), "Set \"markers\" parameter value back to \"" + juce::String::repeatedString ("x", 32) + "...\" and remove \"title\" parameter value");
    r.properties = { { "a", "1" } };
    EXPECT_EQ (describe (r), "Set \"a\" parameter value back to \"1\"");
    r = {};
    EXPECT_EQ (describe (r), "");
}

TEST_F (History, ThreeHundredChangesLeave255Undoable)
{
    for (int i = 0; i < 300; ++i)
    {
        // A second between changes of one parameter is enough to keep each in a record of its own.
        now += 1000;
        set (0, i % 2 == 0 ? 1.0 : 2.0);
    }
    EXPECT_EQ (state->getUndoCount(), 255);
    int undone = 0;
    while (state->undo())
        ++undone;
    EXPECT_EQ (undone, 255);
    // Change 45 is the one with i = 44, which is even and so wrote 1.0.
    EXPECT_NEAR (value (0), 1.0, 1e-6) << "the oldest 45 changes are gone: the value before change 46";
    EXPECT_EQ (state->getUndoDescription(), "");
}

TEST_F (History, ChangesWithin50MsMergeIntoOneRecord)
{
    set (3, 1.0);
    now += 49;
    set (5, 2.0);
    EXPECT_EQ (state->getUndoCount(), 1);
    EXPECT_EQ (state->getUndoDescription(), "Change \"Param 3\" to 5.0 dB and \"Param 5\" to 5.0");
    ASSERT_TRUE (state->undo());
    EXPECT_EQ (value (3), 5.0);
    EXPECT_EQ (value (5), 5.0);
    // After the undo the sentence names the values that a redo would bring, no longer the old
    // ones.
    EXPECT_EQ (state->getRedoDescription(), "Change \"Param 3\" to 1.0 dB and \"Param 5\" to 2.0");
}

// The 50 steps span almost ten seconds, yet stay one record: the window counts from the latest
// change, not from the first. The record keeps the value from before the first step, 5.0.
TEST_F (History, OneParameterMovedWithShortPausesStaysOneRecord)
{
    for (int i = 0; i < 50; ++i)
    {
        set (2, 1.0 + 0.1 * i);
        now += 200;
    }
    EXPECT_EQ (state->getUndoCount(), 1);
    EXPECT_EQ (state->getUndoDescription(), "Change \"Param 2\" parameter value back to 5.0");
    // With the 200 ms added by the last pass, the pause is 1200 ms and a new record begins.
    now += 1000;
    set (2, 9.0);
    EXPECT_EQ (state->getUndoCount(), 2);

    now += 50;
    // A different parameter falls under the shorter window, where 49 ms still merges and 50 ms
    // does not.
    set (4, 9.0);
    EXPECT_EQ (state->getUndoCount(), 3) << "50 ms apart is no longer the same burst";
}

TEST_F (History, NewChangeAfterUndoDropsRedo)
{
    set (0, 1.0);
    now += 2000;
    set (0, 2.0);
    ASSERT_TRUE (state->undo());
    EXPECT_EQ (state->getRedoCount(), 1);
    // Even a change this soon after the undo has to clear the redo side, although 10 ms lies
    // within the merge window.
    now += 10;
    set (1, 3.0);
    EXPECT_EQ (state->getRedoCount(), 0);
    EXPECT_FALSE (state->redo());
}

TEST_F (History, GesturesLeaveOneRecordOrNone)
{
    state->beginParameterGesture (1);
    for (int i = 0; i < 20; ++i)
    {
        set (1, 1.0 + i * 0.2);
        // Each pause is longer than either merge window, so it is the gesture alone that holds the
        // 20 changes together.
        now += 3000;
    }
    state->endParameterGesture (1);
    EXPECT_EQ (state->getUndoCount(), 1);

    state->beginParameterGesture (2);
    set (2, 7.0);
    // 5.0 is the default this parameter had when the gesture began.
    set (2, 5.0);
    state->endParameterGesture (2);
    EXPECT_EQ (state->getUndoCount(), 1) << "a gesture that ends where it started records nothing";
}

TEST_F (History, DisabledOrImpossibleStepsChangeNothing)
{
    // Discards flags raised earlier, so that the exact comparison below sees just what the failed
    // step raises: presetSelected, though no record is made.
    state->takeFlags();
    EXPECT_FALSE (state->selectPreviousPreset());
    EXPECT_EQ (state->getUndoCount(), 0);
    EXPECT_EQ (state->takeFlags(), (juce::uint32) ParamStateManager::presetSelected);

    set (0, 1.0);
    // Disabling undo blocks the step but keeps the record, which is still counted after undo is
    // enabled again.
    state->setUndoEnabled (false);
    EXPECT_FALSE (state->undo());
    EXPECT_NEAR (value (0), 1.0, 1e-6);
    state->setUndoEnabled (true);

    state->setProperties ({ { "markers", "" } }, true);
    EXPECT_EQ (state->getUndoCount(), 1) << "unchanged properties do nothing";
    state->renamePreset (0, "Mine");
    EXPECT_EQ (state->getPresetName (0), "Default") << "no rename before a selection";
    EXPECT_EQ (state->getUndoCount(), 1);
}

TEST_F (History, DeletingTheCurrentUserPresetForgetsHowItWasReached)
{
    ASSERT_TRUE (state->saveUserPreset (9, "Mine"));
    for (int preset : { 1, 2, 9 })
    {
        // The clock moves on before each selection, so that no two of them can merge.
        now += 2000;
        state->selectPreset (preset);
    }
    now += 2000;
    set (0, 4.0);

    state->deleteCurrentUserPreset();
    EXPECT_EQ (state->getParamManager().getCurrentPreset(), 2) << "back to the preset selected before";
    EXPECT_FALSE (state->getParamManager().getSlot (9).inUse);
    EXPECT_EQ (state->getUndoCount(), 1) << "only the selection of 2 from 1 is left";
    // Going all the way back must not lead to the deleted slot.
    while (state->undo())
        EXPECT_NE (state->getParamManager().getCurrentPreset(), 9);

    // With no other preset in the history the fallback is "Default".
    ChangeHistory h (numParams);
    // The record holds the preset to return to, here 9. Forgetting 9 removes it, which leaves
    // nothing to undo and gives 0 as the preset to fall back to.
    h.recordPresetChange (9);
    EXPECT_EQ (h.forgetPreset (9), 0);
    EXPECT_FALSE (h.canUndo());
}
