// The whole product editor in the middle of a cut: a side model two thirds measured, track marks, the meters
// moving, the limiters working and the circuit breaker tripped; then with each call-out and the marker panel open.
#include "../Gallery.h"

#include "disc/MarkerSet.h"
#include "disc/SidePlanner.h"
#include "product/LatheDataItem.h"
#include "product/ProductParameters.h"
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

#include <cmath>

namespace
{
using P = ProductParameters;
namespace Item = LatheDataItem;

/** A twelve-minute side whose first eight minutes were measured with a tone growing louder. */
CoarsePlacementModel::Ptr midCutModel()
{
    // 720 s at this rate makes a timeline of 14,040,000 samples. The length must agree with the
    // project end time of 0:12:00 that renderEditor sets.
    constexpr double rate = 19500.0, seconds = 720.0;
    PlannerSettings s;
    // Lengths are in metres: a groove 65 um wide at first, 40 um at least, with 12 um of land.
    s.outerRadius = 0.1463;
    s.innerRadius = 0.0532;
    s.initialGrooveWidth = 65e-6;
    s.minimalGrooveWidth = 40e-6;
    s.land = 12e-6;
    s.rpm = 100.0 / 3.0;
    SidePlanner planner;
    // Nothing here resizes the level store, so the planner needs its timeline before the slots are
    // counted below.
    planner.setTimeline (0, (std::int64_t) (seconds * rate), s.rpm, s.lookaheadRevolutions, rate);
    planner.setSettings (s);
    {
        // The block ends the lock before refresh(). juce::SpinLock is not re-entrant, so a second
        // lock on this thread while it is held would spin forever.
        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        auto& store = planner.getLevelStore();
        // Multiplied before dividing, as 2 / 3 alone is 0 in integers; 1000 slots give 666. The
        // slots from there on are never set, which leaves the last four minutes unmeasured.
        const int measured = store.getSlotCount() * 2 / 3;
        for (std::int32_t i = 0; i < measured; ++i)
        {
            LevelSlot level;
            // The swing starts at 4 um. Towards the end of the measured part the slow sine moves
            // it between 4 + 16 * 0.2 = 7.2 um and 4 + 16 * 1.0 = 20 um.
            const float a = 4e-6f + 16e-6f * (float) i / (float) measured * (0.6f + 0.4f * (float) std::sin (i * 0.002));
            level.lateralMin = -a;
            level.lateralMax = a;
            level.lateralVelocity = 0.05f;
            store.setSlot (i, level);
        }
    }
    // The levels reach the model through this refresh, so it has to come before acquireModel().
    // The returned pointer keeps the model alive after the local planner is gone.
    planner.refresh();
    return planner.acquireModel();
}

juce::var pair (double a, double b) { return juce::var (juce::Array<juce::var> { a, b }); }

/** The product processor with fixed answers for every item the lathe page reads. */
struct MidCutProcessor : VekSulcatoCvAudioProcessor
{
    MidCutProcessor()
    {
        for (int i = 0; i < numItems; ++i)
            setItemAccess (i, Access::object);
        // Items that get no answer here read as a void var.
        answers[Item::bypass] = false;
        // The play head at 262.5 s is just past the marker that renderEditor places at 262 s, and
        // inside the measured eight minutes.
        answers[Item::playhead] = juce::var (juce::Array<juce::var> { 262.5, true, 1 });
        // The model member is declared further down but is already built, since members are
        // initialised before the constructor body runs.
        answers[Item::model] = juce::var (model.get());
        answers[Item::previewFill] = 1.0;
        answers[Item::grooveHistorySeconds] = 18.0;
        answers[Item::stereoLevel] = pair (0.6, 0.25);
        answers[Item::correlation] = 0.42;
        answers[Item::peakLevel] = pair (0.45, 0.38);
        answers[Item::rmsLevel] = pair (0.16, 0.13);
        answers[Item::outputPeak] = pair (0.95, 1.05); // a past overshoot
        answers[Item::rmsVelocity] = pair (0.21, 0.17);
        answers[Item::peakVelocity] = pair (0.34, 0.29);
        answers[Item::drive] = pair (0.72, -0.95);
        answers[Item::grooveWidth] = -38e-6;
        answers[Item::pitch] = 118e-6;
        answers[Item::distortion] = 0.035;
        answers[Item::noise] = 0.06;
        answers[Item::temperature] = 86.0;
        answers[Item::breakerTripped] = true;
        answers[Item::dynamicHighPass] = 1.2;
        answers[Item::dynamicElliptical] = 2.1;
        answers[Item::dynamicLowPass] = 0.35;
        answers[Item::velocityLimiter] = 0.22;
        answers[Item::velocityLimiterPair] = pair (0.8, 0.7);
        answers[Item::excursionLimiter] = 30e-6;
        answers[Item::excursionLimiterGain] = 0.62;
        answers[Item::widthLimiter] = 40e-6;
        answers[Item::widthLimiterGain] = 0.85;
    }

    // An index out of range gets the nearest item's answer: -1 reads item 0.
    juce::var getItem (int index) override { return answers[(size_t) juce::jlimit (0, numItems - 1, index)]; }
    // Writes are dropped, so nothing the editor sends can change the fixed answers.
    void setItem (int, const juce::var&) override {}

    CoarsePlacementModel::Ptr model = midCutModel();
    std::array<juce::var, numItems> answers;
};

// Sets a parameter by its displayed text. Text that doesn't parse leaves the parameter as it was,
// without any error, so a misspelt option shows only in the picture.
void setText (ParamStateManager& state, int index, const juce::String& text)
{
    float n = 0.0f;
    if (state.parameterTextToNormalised (index, text, n))
        state.setParameterNormalised (index, n);
}

/** The editor at a scale after enough refreshes to lift the curtain and fill every reading; open names the
    call-out to open ("" for none). */
juce::Image renderEditor (float scale, const juce::String& open)
{
    // Remembered before the editor exists and put back once it is destroyed, so the next page
    // starts with the same default look.
    auto& galleryDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    juce::Image image;
    {
        MidCutProcessor processor;
        auto& state = processor.getStateManager();
        // State and parameters are set before the editor is constructed, so it finds them in place
        // from the start.
        state.setProperty ("project_begin_time_sec", "0:00:00.000");
        state.setProperty ("project_end_time_sec", "0:12:00.000");
        storeMarkersProperty (MarkerSet { 60.0, 185.0, 262.0, 410.0 }, state);
        for (const auto& [index, text] : std::initializer_list<std::pair<int, const char*>> {
                 { P::HostPlayHeadSync, "On" }, { P::ProcessorActive, "On" }, { P::ExcursionHPActive, "On" }, { P::HPType, "Dynamic" },
                 { P::EllipticalHPActive, "On" }, { P::ExcursionActive, "On" }, { P::WidthActive, "On" },
                 { P::VelocityActive, "On" }, { P::VelocityLPActive, "On" }, { P::LatheActive, "On" }, { P::PickupType, "Pickup: Club" },
                 { P::PickupDefectActive, "On" }, { P::DiscDiameterType, "12" }, { P::MarkLengthSec, "10" } })
            setText (state, index, text);

        EditorServices services;
        // No timer thread: the editor advances only by the timerTick() calls below, which keeps
        // the picture repeatable.
        services.runTimerThread = false;
        services.opener = [] (const juce::String&) { return false; };
        // Frames 40 ms apart, so the meter texts refresh as they do in a host.
        services.clock = [ms = std::make_shared<juce::int64> (0)] { return *ms += 40; };
        VekSulcatoCvAudioProcessorEditor editor (processor, services);
        editor.setUIScale (scale);
        for (int i = 0; i < 8; ++i)
            editor.timerTick();

        // The marker panel is reached as a member, the call-outs by name. A name that yields no
        // ModelConfigPanel opens nothing and leaves the plain editor.
        if (open == "markerPanel")
        {
            editor.markerPanel.setVisible (true);
            editor.markerPanel.toFront (false);
        }
        else if (auto* panel = dynamic_cast<ModelConfigPanel*> (editor.findChild (open)))
        {
            panel->setVisible (true);
            // The opener is shown pressed, but its listeners are not told, so no click handling
            // runs on the panel just opened.
            if (panel->openerButton != nullptr)
                panel->openerButton->setToggleState (true, juce::dontSendNotification);
        }
        // One more refresh after opening, so the panel is updated before it is painted.
        editor.timerTick();

        // Created after setUIScale, so the image has the scaled size of the editor.
        image = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    // Runs after the block above has destroyed the editor and the processor, so nothing in their
    // destructors can undo it.
    juce::LookAndFeel::setDefaultLookAndFeel (&galleryDefault);
    return image;
}

const gallery::Registration midCut ("product_editor", "ProductEditor_midCut", [] (float scale) { return renderEditor (scale, {}); });
const gallery::Registration cutConfiguration ("product_editor", "ProductEditor_cutConfiguration",
                                              [] (float scale) { return renderEditor (scale, "modelConfigPanel"); });
const gallery::Registration calibration ("product_editor", "ProductEditor_latheCalibration",
                                         [] (float scale) { return renderEditor (scale, "latheCalibrationPanel"); });
const gallery::Registration defects ("product_editor", "ProductEditor_playbackDefects",
                                     [] (float scale) { return renderEditor (scale, "defectsPanel"); });
const gallery::Registration markerPanel ("product_editor", "ProductEditor_markerPanel",
                                         [] (float scale) { return renderEditor (scale, "markerPanel"); });
} // namespace
