// The inspection page over the editor background in a window of its own, captured from the X server with
// the microscope's GL frame: the groove microscope on a sine groove, and the disc statistics of a made-up
// side with its width heat map, rows and legend.
#include "dsp/ExtremaTracker.h"
#include "inspection/InspectionPage.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tools/gallery/Gallery.h"
#include "tools/gallery/WindowCapture.h"
#include "ui/Background.h"

#include <cmath>

namespace
{
// 33 1/3 turns per minute, or 1.8 s per turn. The made-up groove and the view both use this value,
// so that data and disc turn alike.
constexpr double rpm = 100.0 / 3.0;

// Rounds to the nearest pixel with halves upwards: 1096 at scale 1.25 gives 1370.
int px (float v, float scale) { return (int) std::floor (v * scale + 0.5f); }

/** The editor's content area: the background with the page on top, as the product editor shows it. */
struct Window : juce::Component
{
    // The page is built on the processor and its state manager, so the processor has to outlive
    // the window. Both pages below declare it first for that reason.
    Window (VekSulcatoCvAudioProcessor& processor, float scale)
        : page (processor.getStateManager(), processor)
    {
        background.setScale (scale);
        addAndMakeVisible (background);
        addAndMakeVisible (page);
        page.setScale (scale);
        // The editor shows the side buttons only for existing sides, and never in the microscope mode.
        for (auto& b : page.discSideButtons)
            b.setVisible (false);
        // Comes last because it triggers resized, by which time both children are added and
        // scaled.
        setSize (px (1096.0f, scale), px (664.0f, scale));
    }

    void resized() override
    {
        background.setBounds (getLocalBounds());
        page.setBounds (getLocalBounds());
    }

    Background background;
    InspectionPage page;
};

/** A 1 kHz tone 60 um wide swinging 20 um with a pitch of 0.15 mm per revolution, 6 s long. */
GrooveBuffer::Buffer::Ptr sineGroove (double rate)
{
    // Filled by hand in place of a real cut: 132300 samples at the 22050 Hz used below.
    GrooveBuffer::Buffer::Ptr buffer (new GrooveBuffer::Buffer());
    const auto n = (size_t) (rate * 6.0);
    buffer->records.resize (n);
    buffer->lateral.resize (n);
    buffer->vertical.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        // Six seconds make 3.33 turns, so the centre moves from a radius of 0.12 m to 0.1195 m.
        const double t = (double) i / rate, revolutions = t * rpm / 60.0;
        const double centre = 0.12 - 1.5e-4 * revolutions;
        const double envelope = 0.5 + 0.5 * std::sin (t * 1.7);
        const double swing = 2.0e-5 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t);
        // Both edges lie 30 um from the centre and move by the same swing, which keeps the width
        // at 60 um. The third value is the fraction of the current turn, from 0 to just under 1;
        // the last is the centre without the swing.
        buffer->records[i] = { centre - 3e-5 + swing, centre + 3e-5 + swing, std::fmod (revolutions, 1.0), centre };
        // Scaled by 25 um, so the 20 um swing peaks at 0.8 and the vertical channel at 0.24.
        buffer->lateral[i] = (float) (swing / 2.5e-5);
        buffer->vertical[i] = (float) (0.3 * swing / 2.5e-5);
    }
    buffer->fill = n;
    buffer->rate = rate;
    buffer->rpm = rpm;
    // Runs only after the samples, fill, rate and rpm are in place.
    buffer->computeStatistics();
    return buffer;
}

/** Twelve minutes of a side at 195 records per second: a breathing level with two loud passages. */
std::vector<DiscStatsRecord> sideRecords()
{
    const int n = 195 * 720;
    std::vector<DiscStatsRecord> records ((size_t) n);
    double radius = 0.146;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / 195.0;
        double a = 0.35 + 0.2 * std::sin (t * 0.05) + 0.1 * std::sin (t * 1.3);
        if ((t > 150.0 && t < 190.0) || (t > 420.0 && t < 445.0))
            a *= 2.0;
        // Everything follows the one level a, which lies between 0.05 and 1.3: louder means wider,
        // faster and further out. At a = 0.35 the width is 60.5 um.
        auto& r = records[(size_t) i];
        r.radius = radius;
        r.excursionInner = -4.0e-5 * a;
        r.excursionOuter = 4.0e-5 * a;
        r.width = 5.0e-5 + 3.0e-5 * a;
        r.velocity = 0.12 * a;
        // The first 351 records are the first turn, 195 * 1.8, which has no earlier turn to
        // measure land against. After it the land shrinks as the level grows: 33 um at a = 0.35.
        r.land = i < 351 ? DiscStatsRecord::noLand : 4.0e-5 - 2.0e-5 * a;
        // The pitch per turn is 100 um plus up to 104 um with the level, spread over the records
        // of one turn. At a = 0.35 the radius falls by 128 um per turn.
        radius -= (1.0e-4 + 8.0e-5 * a) / 351.0; // records per revolution at 33 1/3
    }
    return records;
}

// Captures only once the view has drawn at least two frames and no animation is running; the
// repaint callback lets the wait ask for another frame. Both lambdas refer to the view, so the
// window must live until this returns.
juce::Image showAndCapture (Window& window, const juce::String& caption, float scale)
{
    window.setTopLeftPosition (40, 40);
    auto& view = window.page.microscopeView;
    return gallery::captureWhenSettled (
        window, [&view] { return view.getFramesDrawn() >= 2 && ! view.isAnimating(); }, [&view] { view.repaint(); },
        "The inspection page needs an X display (run under xvfb-run).", caption, scale);
}

// Shared by both pages, so the disc is the same; the speed has to match the one the data was made
// with.
void prepareView (MicroscopeComponent& view)
{
    view.setDiscFormat (2);
    view.setDiscDiameter (300.0f);
    view.setRpm (rpm);
}

const gallery::Registration microscopePage ("inspection", "InspectionPage_microscope", [] (float scale)
{
    VekSulcatoCvAudioProcessor processor;
    auto window = std::make_unique<Window> (processor, scale);
    auto& page = window->page;
    page.setMode (true);
    constexpr double rate = 22050.0;
    auto groove = sineGroove (rate);
    auto& view = page.microscopeView;
    prepareView (view);
    view.setSampleRate (rate);
    // The groove is also copied into the audio buffer below, so the view and the waveform strip
    // show the same samples.
    view.setGrooveData (groove, 0.0);
    view.markDiscMeshesDirty();
    juce::AudioBuffer<float> audio (2, (int) groove->fill);
    audio.copyFrom (0, 0, groove->lateral.data(), (int) groove->fill);
    audio.copyFrom (1, 0, groove->vertical.data(), (int) groove->fill);
    page.setWaveformSource (audio, rate, 0.0);
    page.clearStatsRows();
    using T = GrooveBuffer::Buffer;
    // The order is land, excursion, smallest width, largest width and velocity, the same as on the
    // statistics page.
    page.setExtremes (groove->trackers[T::landSmallest], groove->trackers[T::centreDeviationLargest], groove->trackers[T::widthSmallest],
                      groove->trackers[T::widthLargest], groove->trackers[T::wallVelocityLargest], rate);
    // The synchronous notification makes the page react to the slider before the next line runs.
    page.viewZoomSlider.setValue (1500.0, juce::sendNotificationSync);
    page.camAngleSlider.setValue (60.0, juce::sendNotificationSync);
    page.setPlayheadPosition (4.0, 0);
    // Lets messages that are still queued be handled, so the geometry below is worked out from the
    // final state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    view.updateViewGeometry (false, true);
    // Jumps to the end of the running animations, so the picture shows the target view and not a
    // moment on the way to it.
    view.snapAnimatedValues();
    return showAndCapture (*window, "Inspection page, groove microscope: 6 s of a 1 kHz tone, play head at 4 s", scale);
});

const gallery::Registration statisticsPage ("inspection", "InspectionPage_statistics", [] (float scale)
{
    VekSulcatoCvAudioProcessor processor;
    auto window = std::make_unique<Window> (processor, scale);
    auto& page = window->page;
    page.setMode (false);
    // Shared and constant: the view gets this pointer, and the loop below reads the same records.
    auto records = std::make_shared<const std::vector<DiscStatsRecord>> (sideRecords());
    auto& view = page.microscopeView;
    prepareView (view);
    view.setSampleRate (195.0);
    view.setDiscStatistics (records);
    view.markDiscMeshesDirty();

    // Trackers made with false keep the smallest values, the others the largest.
    ExtremaTracker landMin (false), excursionMax, widthMin (false), widthMax, velocityMax;
    const auto second = (std::int64_t) 195;
    juce::AudioBuffer<float> heat (4, (int) records->size());
    for (int i = 0; i < (int) records->size(); ++i)
    {
        const auto& r = (*records)[(size_t) i];
        // Brings the records to the range of the strip: excursion as a part of 80 um, and width
        // from 0 at the nominal 60 um to 1 at 110 um. Widths below the nominal come out negative.
        heat.setSample (0, i, (float) (r.largestExcursion() / 0.00008));
        heat.setSample (1, i, (float) ((r.width - 0.00006) / (0.00011 - 0.00006)));
        heat.setSample (2, i, (float) (r.velocity * 2.0));
        heat.setSample (3, i, r.hasLand() ? (float) (r.land / 0.00015) : 0.0f);
        excursionMax.add (r.largestExcursion(), i, 60 * second);
        widthMin.add (r.width, i, 60 * second);
        widthMax.add (r.width, i, 60 * second);
        velocityMax.add (r.velocity, i, 60 * second);
        // Records of the first turn hold a marker and not a distance, so they must not count as
        // the smallest land.
        if (r.hasLand())
            landMin.add (r.land, i, 60 * second);
    }
    // Needs the finished trackers, so the range runs from the narrowest to the widest width found,
    // with 60 um as the nominal between them.
    page.setWidthRange (widthMin.getValue (0), 0.00006, widthMax.getValue (0));
    view.setLandHeatScale (0.00001);
    view.setExcursionHeatScale (excursionMax.getValue (0));
    page.widthButton.triggerClick();
    // triggerClick only posts a message. Without running the loop here, the width button would not
    // have taken effect before the waveform is set.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    page.setWaveformSource (heat, 195.0, 0.0);
    page.clearStatsRows();
    page.setExtremes (landMin, excursionMax, widthMin, widthMax, velocityMax, 195.0);
    page.projectNameInput.setText ("Night Drive LP", false);
    // 170 s is the 2:50 of the caption and lies in the first loud passage, between 150 and 190 s.
    page.setPlayheadPosition (170.0, 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    view.setZoom (4000.0f / 320.0f);
    view.updateViewGeometry (false, true);
    view.snapAnimatedValues();
    return showAndCapture (*window, "Inspection page, disc statistics: 12 min side, width heat map, play head at 2:50", scale);
});
}
