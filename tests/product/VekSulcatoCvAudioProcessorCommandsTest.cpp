// The editor's commands and data items through setItem / getItem, each with the edge case that matters.
#include "tests/product/DiscSidesFixture.h"

#include <chrono>
#include <limits>
#include <thread>

using namespace disctest;

namespace
{
/** Waits for what another thread does (the refresh thread makes and frees the groove history's ring). */
template <typename Condition>
bool eventually (Condition condition)
{
    // The limit only bounds a failing run, since the loop ends as soon as the condition holds. A
    // steady clock keeps it unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Counts the slots that hold a level, whichever pass measured them. It takes the store lock
// itself, and a juce::SpinLock is not re-entrant, so a caller must not already hold it.
int stored (SidePlanner& planner)
{
    const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
    return planner.getLevelStore().getStoredCount();
}

// Counts the slots marked as fed. Clearing the marks brings this to 0 while the stored count
// stays, which is how the tests tell a new pass from cleared levels. The same rule about the lock
// applies.
int fed (SidePlanner& planner)
{
    const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
    int n = 0;
    for (int i = 0; i < planner.getLevelStore().getSlotCount(); ++i)
        n += planner.getLevelStore().isFed (i) ? 1 : 0;
    return n;
}
}

TEST_F (DiscSides, ProjectSpanAcceptsAnEmptySpanAndIgnoresReversedOrNonFiniteOnes)
{
    Processor p;
    prepare (p);
    auto& state = p.getStateManager();

    // Begin equal to end is accepted and written like any other span. It also becomes the state
    // that the undo at the end returns to.
    p.setItem (LatheCommand::projectSpan, span (10.0, 10.0));
    EXPECT_EQ (state.getProperty (P::projectBeginProperty), "0:00:10.000");
    EXPECT_EQ (state.getProperty (P::projectEndProperty), "0:00:10.000");

    p.setItem (LatheCommand::projectSpan, span (65.5, 125.25));
    EXPECT_EQ (state.getProperty (P::projectBeginProperty), "0:01:05.500");
    EXPECT_EQ (state.getProperty (P::projectEndProperty), "0:02:05.250");
    EXPECT_DOUBLE_EQ (p.getSides()[0].begin, 65.5);
    const auto ranges = p.getEngine().getSideTimeRanges();
    ASSERT_EQ (ranges.size(), 1u);
    EXPECT_NEAR (ranges[0].first, 65.5, 1e-6);
    EXPECT_NEAR (ranges[0].second, 125.25, 1e-6);
    EXPECT_EQ (p.getEngine().getSideLevelHistory (0).getSlotCount(), 19);

    // Reversed, NaN and infinite spans, then values of the wrong shape: a text, a void and an
    // array with one element instead of two. Each must leave both properties of the last good span
    // in place.
    for (const auto& bad : { span (10.0, 5.0), span (std::numeric_limits<double>::quiet_NaN(), 5.0),
                             span (0.0, std::numeric_limits<double>::infinity()), juce::var ("text"), juce::var(), juce::var (juce::Array<juce::var> { 1.0 }) })
    {
        p.setItem (LatheCommand::projectSpan, bad);
        EXPECT_EQ (state.getProperty (P::projectBeginProperty), "0:01:05.500");
        EXPECT_EQ (state.getProperty (P::projectEndProperty), "0:02:05.250");
    }

    // Recorded for undo like any edit.
    EXPECT_TRUE (state.undo());
    // One undo goes straight back to the 10 s span, so the rejected commands in between left no
    // step of their own.
    EXPECT_EQ (state.getProperty (P::projectEndProperty), "0:00:10.000");
}

TEST_F (DiscSides, MarkersNameAndStoreCommands)
{
    Processor p;
    storeMarkersProperty (MarkerSet { 3.0, 1.5 }, p.getStateManager());
    // The command carries no data: the markers are read from the state property written just
    // before. They were given as 3.0, 1.5 and must equal the ordered set.
    p.setItem (LatheCommand::markersChanged, {});
    EXPECT_EQ (planner (p, -1).getMarkers(), (MarkerSet { 1.5, 3.0 }));
    EXPECT_TRUE (p.getSides()[0].markers.isEmpty()); // until the side is stored
    // Until this command the new markers are in the planner only. Storing copies them to the side.
    p.setItem (LatheCommand::storeSide, {});
    EXPECT_EQ (p.getSides()[0].markers, (MarkerSet { 1.5, 3.0 }));

    p.setItem (LatheCommand::projectName, juce::String::fromUTF8 ("Side A \xe2\x80\x93 master"));
    EXPECT_EQ (p.getProjectName(), juce::String::fromUTF8 ("Side A \xe2\x80\x93 master"));
    // A name that is too long is cut to 256 characters, not refused.
    p.setItem (LatheCommand::projectName, juce::String::repeatedString ("x", 10000));
    EXPECT_EQ (p.getProjectName().length(), 256);
}

TEST_F (DiscSides, ClearingLevelsEmptiesTheSideButANewPassKeepsMeasuredSlots)
{
    Processor p;
    prepare (p);
    p.setItem (LatheCommand::projectSpan, span (0.0, 60.0));
    measure (p, 0, 50, 0.3f);
    auto& plan = planner (p, 0);
    // Both counts are checked before anything is cleared, otherwise the zeros further down would
    // prove nothing.
    ASSERT_EQ (stored (plan), 50);
    ASSERT_EQ (fed (plan), 50);

    // Only the fed marks go. The stored slots and the side's level history, whose peak is read
    // below, both survive.
    p.setItem (LatheCommand::clearFedMarks, {});
    EXPECT_EQ (stored (plan), 50);
    EXPECT_EQ (fed (plan), 0);
    double peakLeft = 0, peakRight = 0, rmsLeft = 0, rmsRight = 0;
    p.getEngine().getSideLevelHistory (0).getPeakAndRms (peakLeft, peakRight, rmsLeft, rmsRight);
    EXPECT_GT (peakLeft, 0.0);

    // This clears the measured slots and the level history together, so the peak falls to exactly
    // 0.
    p.setItem (LatheCommand::clearLevels, {});
    EXPECT_EQ (stored (plan), 0);
    p.getEngine().getSideLevelHistory (0).getPeakAndRms (peakLeft, peakRight, rmsLeft, rmsRight);
    EXPECT_EQ (peakLeft, 0.0);
}

TEST_F (DiscSides, TheSpanCommandKeepsEveryMeasuredSlotThatStillLiesInsideTheSide)
{
    // A side of 60 s measured all through (every third slot, each level its own), whose span the editor moves;
    // a slot holds the side time from its begin + i / 195 s on.
    const struct
    {
        const char* name;
        double before, begin, end; // the side's begin before, its span after (seconds)
        int moved;                 // slots the begin moved by: slot i holds what slot i + moved held
    } cases[] {
        { "the end moved later", 0.0, 0.0, 61.0, 0 },
        { "the end moved earlier", 0.0, 0.0, 59.0, 0 },
        { "the begin moved later", 0.0, 1.0, 60.0, 195 },
        { "the whole side moved earlier", 10.0, 5.0, 65.0, -975 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        prepare (p);
        // Every case begins with 60 s, or 60 * 195 = 11700 slots. One slot in three is measured,
        // which gives the 3900 asserted below.
        p.setItem (LatheCommand::projectSpan, span (c.before, c.before + 60.0));
        measure (p, 0, 100000, 0.3f);
        // A copy, because the next span command changes the planner's own store.
        const auto was = LevelSlotStore (planner (p, 0).getLevelStore());
        ASSERT_EQ (was.getStoredCount(), 3900);

        p.setItem (LatheCommand::projectSpan, span (c.begin, c.end));

        auto& plan = planner (p, 0);
        // Held for the whole comparison, so the store is read directly here: calling stored or fed
        // under this lock would deadlock.
        const juce::SpinLock::ScopedLockType lock (plan.getStoreLock());
        const auto& store = plan.getLevelStore();
        ASSERT_EQ (store.getSlotCount(), SidePlanner::slotIndexAtTime (c.end - c.begin));
        int expected = 0, wrong = 0;
        for (int i = 0; i < store.getSlotCount(); ++i)
        {
            // With the begin 1 s later, new slot 0 holds old slot 195. With the side 5 s earlier,
            // new slot 975 holds old slot 0, and the slots before it give a negative k. An index
            // outside the old store has to count as not stored, and k also runs past its end when
            // the side grows.
            const int k = i + c.moved;
            expected += was.isStored (k) ? 1 : 0;
            // Differs if either the stored flag or the level differs. Since every measured slot
            // has its own level, a shift by even one measured slot shows up.
            wrong += store.isStored (i) != was.isStored (k) || store.getSlot (i).lateralMax != was.getSlot (k).lateralMax ? 1 : 0;
        }
        // Guards against a comparison of nearly empty stores. The smallest overlap is the last
        // case: 55 s of the old side, 10725 slots, a third of which is 3575.
        EXPECT_GT (expected, 3000);
        EXPECT_EQ (store.getStoredCount(), expected);
        EXPECT_EQ (wrong, 0) << "slots not holding what was measured at their time";
    }
}

TEST_F (DiscSides, SeedGrooveAndBreakerCommands)
{
    Processor p;
    prepare (p);
    processSilence (p);

    const int before = p.getSeed();
    bool changed = false;
    // A new seed may happen to equal the old one, so a single try could fail by chance. Five equal
    // draws in a row are taken as a failure.
    for (int i = 0; i < 5 && ! changed; ++i)
    {
        p.setItem (LatheCommand::reseed, {});
        changed = p.getSeed() != before;
    }
    EXPECT_TRUE (changed);
    // The processor reports the new seed at once, but the engine takes it over as separate work,
    // so the comparison has to wait for that.
    p.waitForEngineWork();
    EXPECT_EQ (p.getEngine().getSeed(), p.getSeed()) << "the engine plays with the new seed";

    auto& groove = p.getEngine().getGrooveSimulator();
    p.setItem (LatheCommand::recordGrooveHistory, true);
    // Starting must wait for the ring to be made. Stopping, further down, takes effect at once and
    // is checked without waiting.
    ASSERT_TRUE (eventually ([&groove] { return groove.isGrooveHistoryRecording(); }));
    processSilence (p, 8);
    p.setItem (LatheCommand::clearGrooveHistory, {});
    // Read with no block in between, so no new recording can hide a history that was not cleared.
    EXPECT_EQ ((double) p.getItem (LatheDataItem::grooveHistorySeconds), 0.0);
    p.setItem (LatheCommand::recordGrooveHistory, false);
    EXPECT_FALSE (groove.isGrooveHistoryRecording());

    p.setItem (LatheCommand::restartGroove, {});
    p.setItem (LatheCommand::resetThermal, {});
    EXPECT_FALSE ((bool) p.getItem (LatheDataItem::breakerTripped));
    processSilence (p);

    // Analysis is not available: the command changes nothing, and unknown codes are ignored.
    p.setItem (LatheCommand::analyseFile, "/nonexistent.wav");
    // numCommands is one past the last valid code, so it has to be ignored like the negative and
    // the large one.
    for (int code : { -1, (int) LatheCommand::numCommands, 1000 })
        p.setItem (code, 1.0);
    EXPECT_EQ (p.getSideCount(), 1);
}

// The ring is made on the refresh thread; false freezes the history, so the microscope's snapshot (taken
// right after it) shows the groove up to that moment; the ring goes when the editor does.
TEST_F (DiscSides, GrooveHistoryFreezesForTheSnapshotAndIsFreedWhenTheEditorGoes)
{
    Processor p;
    prepare (p);
    auto& groove = p.getEngine().getGrooveSimulator();
    const auto snapshotFill = [&p]
    {
        auto* snapshot = dynamic_cast<GrooveBuffer::Buffer*> (p.getItem (LatheDataItem::grooveSnapshot).getObject());
        return snapshot != nullptr ? snapshot->fill : std::uint64_t (0);
    };

    p.setItem (LatheCommand::recordGrooveHistory, true);
    // Without this wait the blocks could run before a ring exists, and nothing would be recorded.
    ASSERT_TRUE (eventually ([&groove] { return groove.isGrooveHistoryRecording(); }));
    processSilence (p, 200); // past the look-ahead, which is never fed
    const double seconds = (double) p.getItem (LatheDataItem::grooveHistorySeconds);
    ASSERT_GT (seconds, 0.0);

    p.setItem (LatheCommand::recordGrooveHistory, false);
    processSilence (p, 40);
    // 40 more blocks have run since the freeze, and an exactly equal length shows that none of
    // them was recorded.
    EXPECT_EQ ((double) p.getItem (LatheDataItem::grooveHistorySeconds), seconds);
    EXPECT_GT (snapshotFill(), 0u);

    // Back on the lathe page: a new history on the same ring.
    p.setItem (LatheCommand::recordGrooveHistory, true);
    // No wait is needed this time: the ring from the first recording still exists, so recording
    // resumes within the call. The length starts again from 0 and does not continue the frozen
    // one.
    EXPECT_TRUE (groove.isGrooveHistoryRecording());
    EXPECT_EQ ((double) p.getItem (LatheDataItem::grooveHistorySeconds), 0.0);

    p.setItem (LatheCommand::recordGrooveHistory, false);
    p.releaseGrooveHistory();
    EXPECT_FALSE (groove.isGrooveHistoryRecording());
    // Recording has stopped by now, but the memory is freed later on the refresh thread, so the
    // capacity is polled.
    EXPECT_TRUE (eventually ([&groove] { return groove.getGrooveBuffer().getCapacity() == 0; }));
}

TEST_F (DiscSides, TheModelIsDeliveredOnceUntilForgotten)
{
    Processor p;
    prepare (p);
    p.setItem (LatheCommand::projectSpan, span (0.0, 30.0));
    p.configureSidePlanner (nullptr, 0);

    const auto first = p.getItem (LatheDataItem::model);
    ASSERT_TRUE (first.isObject());
    EXPECT_NE (dynamic_cast<CoarsePlacementModel*> (first.getObject()), nullptr);
    // Void means that the current model has already been handed over, not that there is none.
    EXPECT_TRUE (p.getItem (LatheDataItem::model).isVoid());

    p.setItem (LatheCommand::forgetSentModel, {});
    const auto again = p.getItem (LatheDataItem::model);
    ASSERT_TRUE (again.isObject());
    // The same object comes back, so forgetting resets only the note that it was sent and does not
    // compute the model again. The variable first still holds a reference, so a new object could
    // not have the same address.
    EXPECT_EQ (again.getObject(), first.getObject());
}

TEST_F (DiscSides, SideSpansAreEmptyWithoutSides)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    const auto spans = p.getItem (LatheDataItem::sideSpans);
    ASSERT_TRUE (spans.isArray());
    // The spans lie flat as begin, end, begin, end, so elements 2 and 3 are the second side.
    ASSERT_EQ (spans.size(), 4);
    EXPECT_NEAR ((double) spans[2], 700.0, 1e-6);
    EXPECT_NEAR ((double) spans[3], 900.0, 1e-6);

    // The later side goes first, so that index 0 still names the remaining side in the next
    // command.
    p.setItem (LatheCommand::deleteSide, 1);
    p.setItem (LatheCommand::deleteSide, 0);
    const auto none = p.getItem (LatheDataItem::sideSpans);
    // No sides gives an empty array, not a void, so a reader can loop over it without a special
    // case.
    ASSERT_TRUE (none.isArray());
    EXPECT_EQ (none.size(), 0);
}

TEST_F (DiscSides, EveryDataItemAnswersInItsForm)
{
    Processor p;
    prepare (p);
    setText (p, P::HostPlayheadDiscPos, "50");
    setText (p, P::LatheActive, "Off");
    processSilence (p, 4);

    // The items that answer with one value for each of two channels. A new item of this form has
    // to be added here, or the loop below treats it as a single number.
    std::vector<int> pairs { LatheDataItem::stereoLevel, LatheDataItem::peakLevel, LatheDataItem::rmsLevel, LatheDataItem::outputPeak,
                             LatheDataItem::rmsVelocity, LatheDataItem::peakVelocity, LatheDataItem::drive,
                             LatheDataItem::velocityLimiterPair };
    for (int item = 0; item < LatheDataItem::numItems; ++item)
    {
        const auto v = p.getItem (item);
        // These two answer with an object or a void, so no form is checked here, but they are
        // still fetched once like the others.
        if (item == LatheDataItem::model || item == LatheDataItem::grooveSnapshot)
            continue;
        if (std::find (pairs.begin(), pairs.end(), item) != pairs.end())
        {
            ASSERT_TRUE (v.isArray()) << item;
            EXPECT_EQ (v.size(), 2) << item;
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE (std::isfinite ((double) v[i])) << item;
        }
        else if (item == LatheDataItem::playhead)
        {
            ASSERT_EQ (v.size(), 3);
            EXPECT_TRUE (v[0].isDouble());
            EXPECT_TRUE (v[1].isBool());
            EXPECT_TRUE (v[2].isInt());
        }
        else if (item != LatheDataItem::sideSpans)
        {
            EXPECT_FALSE (v.isVoid()) << item;
            EXPECT_TRUE (std::isfinite ((double) v)) << item;
        }
    }
    EXPECT_TRUE (p.getItem (LatheDataItem::freeRunningPosition).isInt64());
    EXPECT_TRUE (p.getItem (LatheDataItem::bypass).isBool());
    EXPECT_EQ ((double) p.getItem (LatheDataItem::previewFill), 1.0); // the lathe is off

    // Half-way between the outer and inner radius of the active side.
    const auto& settings = planner (p, -1).getSettings();
    EXPECT_NEAR ((double) p.getItem (LatheDataItem::discPositionRadius), 0.5 * (settings.outerRadius + settings.innerRadius), 1e-12);

    // The held peak velocity is read once.
    p.getItem (LatheDataItem::peakVelocity);
    // No block runs between the two reads. The first one resets the held value, so the second must
    // give exactly 0 in both channels.
    const auto peak = p.getItem (LatheDataItem::peakVelocity);
    EXPECT_EQ ((double) peak[0], 0.0);
    EXPECT_EQ ((double) peak[1], 0.0);

    const auto snapshot = p.getItem (LatheDataItem::grooveSnapshot);
    // A void snapshot is accepted too, and the seed is checked only when a buffer comes back.
    if (auto* buffer = dynamic_cast<GrooveBuffer::Buffer*> (snapshot.getObject()))
    {
        EXPECT_EQ (buffer->seed, p.getSeed());
        EXPECT_EQ (buffer->prepared, 0);
    }

    for (int code : { -1, (int) LatheDataItem::numItems, 500 })
        EXPECT_TRUE (p.getItem (code).isVoid());
}

namespace
{
// The texts are what a user would enter, and each goes through the parameter's own parser. The
// noise level is in dB.
struct NoiseCase
{
    const char* pickup;
    const char* noise;
    const char* noiseLevel;
    const char* dust;
    double toneHz;
    double amplitude; // 0: silence
};

// Item 18 after 1.8 s of a free-running lathe playing a tone, read as an editor does: long enough for the 1 s
// fade-in and the 0.3 s smoothing. The same seed every time, so the same noise.
double noiseReading (const NoiseCase& c)
{
    // Each reading has a processor of its own, so no meter, fade or noise state carries over from
    // one case to the next.
    VekSulcatoCvAudioProcessor p;
    p.setSeed (4321);
    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    for (const auto& [index, text] : { std::pair<int, const char*> { P::Quality, "Eco" }, { P::HostPlayHeadSync, "Off" },
                                       { P::PickupType, c.pickup }, { P::PickupNoiseActive, c.noise },
                                       { P::PickupNoiseLevel, c.noiseLevel }, { P::PickupDustActive, c.dust } })
    {
        float n = 0.0f;
        // EXPECT and not ASSERT, because the fatal form of the check cannot be used in a function
        // that returns a value.
        EXPECT_TRUE (p.getStateManager().parameterTextToNormalised (index, text, n)) << text;
        p.getStateManager().setParameterNormalised (index, n);
    }
    {
        // The changes are applied under the callback lock, as the blocks are run. The scope closes
        // before the wait below, so the lock is not held while the engine work finishes.
        const juce::ScopedLock sl (p.getCallbackLock());
        p.flushParameterChanges();
    }
    p.waitForEngineWork(); // the Eco engine with the seed, whenever the blocks begin

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // 1.8 s is 79380 samples, so 156 whole blocks run and the last one goes slightly past the end.
    for (int start = 0; start < (int) (1.8 * 44100.0); start += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The phase counts from the first sample of the run, so the tone continues across
            // blocks without clicks that could disturb the reading.
            const auto x = (float) (c.amplitude * std::sin (juce::MathConstants<double>::twoPi * c.toneHz * (start + i) / 44100.0));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, midi);
        // An open editor reads the meter every tick, which keeps it running.
        if (start % (4 * 512) == 0)
            p.getItem (LatheDataItem::noise);
    }
    // A plain ratio, not dB: 1.0 corresponds to 0 dB.
    return (double) p.getItem (LatheDataItem::noise);
}

// Turns a ratio of two readings into dB, for example 2 into 6.02. The ratio has to be positive to
// give a finite result.
double decibels (double ratio) { return 20.0 * std::log10 (ratio); }
}

TEST (ProductNoiseReading, MeasuresWhatTheNoiseAndDefectsAdd)
{
    const double quiet = 0.1; // -20 dBFS
    // The two zero cases are different. Here the pickup plays with noise and dust switched off,
    // while in the next one both are on but the lathe input is heard instead of a pickup.
    const auto off = noiseReading ({ "Pickup: Club", "Off", "0.0", "Off", 1000.0, quiet });
    const auto monitor = noiseReading ({ "Lathe: Input", "On", "0.0", "On", 1000.0, quiet });
    const auto noise = noiseReading ({ "Pickup: Club", "On", "0.0", "Off", 1000.0, quiet });
    const auto louder = noiseReading ({ "Pickup: Club", "On", "6.0", "Off", 1000.0, quiet });
    const auto dust = noiseReading ({ "Pickup: Club", "Off", "0.0", "On", 1000.0, quiet });
    const auto higher = noiseReading ({ "Pickup: Club", "On", "0.0", "Off", 4000.0, quiet });
    const auto silence = noiseReading ({ "Pickup: Club", "On", "0.0", "Off", 1000.0, 0.0 });

    EXPECT_EQ (off, 0.0) << "noise and defects off";
    EXPECT_EQ (monitor, 0.0) << "a lathe monitor plays no pickup";
    EXPECT_GT (noise, 0.0);
    // 6 dB more noise gain is a factor of about 2, and the reading must follow it to within 1 dB.
    EXPECT_NEAR (decibels (louder / noise), 6.0, 1.0) << "twice the noise gain";
    EXPECT_GT (dust, 0.0) << "dust alone";
    // Only the tone changes, from 1 kHz to 4 kHz. A reading that took part of the tone for noise
    // would move with it, and 2 dB is the room allowed.
    EXPECT_NEAR (decibels (higher / noise), 0.0, 2.0) << "the programme's pitch does not count as noise";
    EXPECT_NEAR (silence, 1.0, 0.01) << "noise over silence reads 0 dB";
    // An infinite reading would pass the greater-than checks above, so finiteness is checked
    // separately.
    for (double v : { off, monitor, noise, louder, dust, higher, silence })
        EXPECT_TRUE (std::isfinite (v));
}
