// The groove microscope in a window of its own, captured from the X server with its GL frame and painted
// overlay: the groove of a made-up sine tone, and the statistics of a computed side model as a heat map.
#include "inspection/MicroscopeComponent.h"
#include "disc/CoarsePlacementModel.h"
#include "disc/LevelSlotStore.h"
#include "disc/SidePlanner.h"
#include "tools/gallery/Gallery.h"
#include "tools/gallery/WindowCapture.h"

#include <cmath>

namespace
{
constexpr double rpm = 100.0 / 3.0;

/** The light preset "Complementary Colors": warm left, blue right. */
const juce::Colour lightA (0xfffbe8c2), lightB (0xff6db0f1);

int px (float v, float scale) { return (int) std::floor (v * scale + 0.5f); }

/** A 1 kHz tone cut 60 um wide, swinging 25 um, with a pitch of 0.15 mm per revolution, 6 s long. */
GrooveBuffer::Buffer::Ptr sineGroove (double rate)
{
    GrooveBuffer::Buffer::Ptr buffer (new GrooveBuffer::Buffer());
    const auto n = (size_t) (rate * 6.0);
    buffer->records.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / rate, revolutions = t * rpm / 60.0;
        const double centre = 0.12 - 1.5e-4 * revolutions;
        const double swing = 2.5e-5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t);
        buffer->records[i] = { centre - 3e-5 + swing, centre + 3e-5 + swing, std::fmod (revolutions, 1.0), centre };
    }
    buffer->fill = n;
    buffer->rate = rate;
    buffer->rpm = rpm;
    return buffer;
}

/** Twelve minutes of programme: a level that breathes, two loud passages and a quiet fade at the end,
    placed by the side model and turned into one statistics record per slot, as the editor does. */
std::vector<DiscStatsRecord> sideStatistics()
{
    PlannerSettings settings;
    LevelSlotStore store;
    const auto n = (std::int32_t) (12.0 * 60.0 * SidePlanner::slotsPerSecond);
    store.resize (n);
    for (std::int32_t i = 0; i < n; ++i)
    {
        const double t = (double) i / SidePlanner::slotsPerSecond;
        float a = (float) (0.35 + 0.2 * std::sin (t * 0.05) + 0.1 * std::sin (t * 1.3));
        if ((t > 150.0 && t < 190.0) || (t > 420.0 && t < 445.0))
            a *= 2.2f;
        if (t > 680.0)
            a *= (float) ((720.0 - t) / 40.0);
        LevelSlot slot;
        slot.lateralMin = -a;
        slot.lateralMax = a;
        slot.verticalMin = -0.4f * a;
        slot.verticalMax = 0.4f * a;
        slot.lateralVelocity = 4000.0f * a;
        slot.verticalVelocity = 1500.0f * a;
        store.setSlot (i, slot);
    }
    CoarsePlacementModel model;
    model.compute (store, settings, true, PlannerClamps {});

    const auto count = model.slotCount;
    const auto perRevolution = (std::int32_t) (60.0 / rpm * SidePlanner::slotsPerSecond);
    std::vector<DiscStatsRecord> records ((size_t) count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto& f = model.slot (i);
        auto& r = records[(size_t) i];
        r.radius = f.radius;
        r.excursionInner = f.lateralMin;
        r.excursionOuter = f.lateralMax;
        r.width = -2.0 * (f.minusHalfWidth + f.verticalMin);
        r.velocity = f.velocity;
        if (i >= perRevolution)
        {
            const auto& g = model.slot (i - perRevolution);
            r.land = (g.radius + g.minusHalfWidth + g.lateralMin + g.verticalMin) - (f.radius + f.lateralMax - f.minusHalfWidth - f.verticalMin);
        }
        else if (i + perRevolution < count)
        {
            const auto& h = model.slot (i + perRevolution);
            r.land = (f.radius + f.minusHalfWidth + f.lateralMin + f.verticalMin) - (h.radius + h.lateralMax - h.minusHalfWidth - h.verticalMin);
        }
        else
        {
            r.land = DiscStatsRecord::noLand;
        }
    }
    return records;
}

juce::Image showAndCapture (MicroscopeComponent& view, const juce::String& caption, float scale)
{
    return gallery::captureWhenSettled (
        view, [&view] { return view.getFramesDrawn() >= 2 && ! view.isAnimating(); }, [&view] { view.repaint(); },
        "The groove microscope needs an X display (run under xvfb-run).", caption, scale);
}

/** A 12-inch disc at 33 1/3, lit by the first light preset, at the gallery's UI scale. */
std::unique_ptr<MicroscopeComponent> makeView (float scale)
{
    auto view = std::make_unique<MicroscopeComponent>();
    view->setUiScale (scale);
    view->setBounds (60, 60, px (640.0f, scale), px (400.0f, scale));
    view->setDiscFormat (2);
    view->setDiscDiameter (300.0f);
    view->setRpm (rpm);
    view->setLightColours (lightA, lightB);
    return view;
}

const gallery::Registration groove ("inspection", "MicroscopeComponent_groove", [] (float scale)
{
    constexpr double rate = 22050.0;
    auto view = makeView (scale);
    view->setMicroscopeMode (true);
    view->setSampleRate (rate);
    view->setGrooveData (sineGroove (rate), 0.0);
    view->setMeshDetail (2);
    view->resetCamera();
    view->setZoom (1500.0f);
    view->setElevation (-0.5f);
    view->setLightAngle (35.0f);
    view->setPosition (4.0, 6.0);
    view->updateViewGeometry (false, true);
    view->snapAnimatedValues();
    return showAndCapture (*view, "Microscope: 1 kHz sine, 60 um wide, zoom 1500, tilted 0.5 rad, ruler", scale);
});

const gallery::Registration statistics ("inspection", "MicroscopeComponent_statistics", [] (float scale)
{
    static const auto records = std::make_shared<const std::vector<DiscStatsRecord>> (sideStatistics());
    double minWidth = 1.0, maxWidth = 0.0, maxExcursion = 0.0;
    for (const auto& r : *records)
    {
        minWidth = std::min (minWidth, r.width);
        maxWidth = std::max (maxWidth, r.width);
        maxExcursion = std::max (maxExcursion, r.largestExcursion());
    }

    auto view = makeView (scale);
    view->setMicroscopeMode (false);
    view->setSampleRate (SidePlanner::slotsPerSecond);
    view->setDiscStatistics (records);
    view->setWidthHeatScale (minWidth, PlannerSettings().initialGrooveWidth, maxWidth);
    view->setLandHeatScale (PlannerSettings().land);
    view->setExcursionHeatScale (maxExcursion);
    view->setHeatMapChannel (MicroscopeComponent::widthChannel);
    view->resetCamera();
    // The view spans 4000 / zoom mm: the 300 mm disc with a little room.
    view->setZoom (4000.0f / 320.0f);
    view->setElevation (-0.35f);
    view->setPosition (200.0, (double) records->size() / SidePlanner::slotsPerSecond);
    view->updateViewGeometry (false, true);
    view->snapAnimatedValues();
    return showAndCapture (*view, "Disc statistics: 12 min side, groove width heat map, whole disc", scale);
});
}
