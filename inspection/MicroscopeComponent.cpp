/*
 * Holds the microscope view's settings and data and passes what drawing needs to a shared
 * ViewState. Setters check their input, keep plain members for their own use, and copy values into
 * the state under stateLock through changeState; frames are then drawn on request, not
 * continuously. updateViewGeometry is the hub: it derives the scale from size and zoom, chooses
 * the animation targets for the overview or the close view, and rebuilds the data meshes under
 * meshLock when needed. New data, format, speed and sample rate are only stored, so they reach a
 * mesh at the next rebuild. One-off requests are counters in the state.
 */
#include "inspection/MicroscopeComponent.h"

#include "inspection/MicroscopeHeatScales.h"
#include "inspection/MicroscopeOverlay.h"
#include "disc/DiscFormat.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

using Camera = MicroscopeCamera;

const char* const MicroscopeComponent::openGLNeededMessage = "The groove microscope needs OpenGL 3.3 or later.";

namespace
{
    /** pi / 2 as a float, as the disc rotation offset. */
    constexpr double quarterTurn = 1.5707963705062866;
    constexpr double twoPi = 6.283185307179586;
    // Two steps change the zoom by 1.44, or 0.53 octaves, so in statistics mode about every second
    // step passes the half octave at which updateViewGeometry builds the ribbon again.
    constexpr float zoomStep = 1.2f;

    /** Sizes of the overlay's strips at UI scale 1. */
    constexpr float overlayTopStrip = 40.0f, overlayMiddleStrip = 80.0f;

    /** The overview state's key lights: from the side, raised. */
    constexpr double overviewLightAngle = 95.0, overviewLightElevationOffset = 1.2;

    bool isPositiveFinite (double v) { return std::isfinite (v) && v > 0.0; }

    // Matches the factory argument of the second constructor, which can thus be given another way
    // of making meshes.
    std::unique_ptr<MicroscopeMesh> makeRealMesh (bool isStatic, bool usesCoarseModelLayout)
    {
        return std::make_unique<MicroscopeMesh> (isStatic, usesCoarseModelLayout);
    }
}

MicroscopeComponent::MicroscopeComponent (ParamStateManager* manager) : MicroscopeComponent (manager, &makeRealMesh) {}

// The base class's openGLContext exists before the members are initialised, so shaders can be
// handed it here.
MicroscopeComponent::MicroscopeComponent (ParamStateManager* manager, MeshFactory makeMesh)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
    , isCtrlDown ([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown(); })
    , stateManager (manager)
    , self (this)
    , shaders (openGLContext)
{
    // In the order the view draws them; their GL side follows the context, their CPU side lives here.
    grooveRibbons = makeMesh (false, false);
    // The first flag is isStatic, the second usesCoarseModelLayout: both data ribbons are
    // non-static, and this one alone holds CoarseModelVertex data.
    statisticsRibbon = makeMesh (false, true);
    discBody = makeMesh (true, false);
    label = makeMesh (true, false);
    rod = makeMesh (true, false);
    cube = makeMesh (true, false);

    // The order excursion, width, land is the one getHeatScale reads by index.
    state.heatScales = { MicroscopeHeatScales::defaultExcursion(), MicroscopeHeatScales::defaultWidth(), MicroscopeHeatScales::defaultLand() };

    // 24 depth bits: with 16 a groove 25 um deep would fall between two depth steps.
    juce::OpenGLPixelFormat format (8, 8, 24, 0);
    format.multisamplingLevel = 8;
    openGLContext.setPixelFormat (format);
    openGLContext.setMultisamplingEnabled (true);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // The base class repaints continuously; frames are drawn only on request.
    openGLContext.setContinuousRepainting (false);
    requestFrame();
}

MicroscopeComponent::~MicroscopeComponent()
{
    // Closing the context runs shutdown, which gives up every GL object, before any member goes.
    shutdownOpenGL();
}

void MicroscopeComponent::addListener (Listener* listener)
{
    // A listener added twice would otherwise get each mouse event twice.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

//==============================================================================
template <typename Change>
void MicroscopeComponent::changeState (Change&& change)
{
    // Held for the whole change, so that a change of several fields is seen complete or not at
    // all. The mutex is not recursive: a change must not call changeState or anything else that
    // takes stateLock.
    const std::lock_guard<std::mutex> lock (stateLock);
    change (state);
}

void MicroscopeComponent::requestFrame()
{
    openGLContext.triggerRepaint();
}

// Switches the flag only. Targets and lights follow at the next updateViewGeometry, and the new
// mode's mesh when that call rebuilds.
void MicroscopeComponent::setMicroscopeMode (bool mode)
{
    if (mode == microscopeMode)
        return;
    microscopeMode = mode;
    changeState ([mode] (ViewState& s) { s.microscopeMode = mode; });
}

void MicroscopeComponent::setHeatMapChannel (int channel)
{
    heatMapChannel = juce::jlimit (0, 3, channel);
    changeState ([c = heatMapChannel] (ViewState& s) { s.heatMapChannel = c; });
    requestFrame();
}

void MicroscopeComponent::setDollyMode (bool dolly)
{
    dollyMode = dolly;
    changeState ([dolly] (ViewState& s) { s.dollyMode = dolly; });
    requestFrame();
}

void MicroscopeComponent::setWireframe (bool shouldBeWireframe)
{
    wireframe = shouldBeWireframe;
    changeState ([shouldBeWireframe] (ViewState& s) { s.wireframe = shouldBeWireframe; });
    requestFrame();
}

void MicroscopeComponent::setReticle (int newReticle)
{
    reticle = juce::jlimit ((int) reticleRuler, (int) reticleNone, newReticle);
    // Forces the middle strip too, so that the old reticle is erased even when the new one is
    // reticleNone.
    repaintOverlay (true);
}

void MicroscopeComponent::setMeshDetail (int detail)
{
    detail = juce::jlimit (0, 4, detail);
    // An unchanged detail returns early, since the call below always rebuilds the data mesh.
    if (detail == meshDetail)
        return;
    meshDetail = detail;
    updateViewGeometry (false, true);
}

void MicroscopeComponent::setImperialUnits (bool imperial)
{
    imperialUnits = imperial;
    repaint();
}

void MicroscopeComponent::setZoom (float newZoom)
{
    // Tested before the clamp because NaN fails both of jlimit's comparisons and would pass
    // through it.
    if (! std::isfinite (newZoom))
        return;
    newZoom = juce::jlimit (zoomMin, zoomMax, newZoom);
    if (newZoom == zoom)
        return;
    zoom = newZoom;
    changeState ([newZoom] (ViewState& s) { s.zoom = newZoom; });
    updateViewGeometry (false, false);
}

void MicroscopeComponent::zoomIn()
{
    setZoom (zoom * zoomStep);
}

void MicroscopeComponent::zoomOut()
{
    setZoom (zoom / zoomStep);
}

void MicroscopeComponent::setElevation (float radians)
{
    if (! std::isfinite (radians))
        return;
    // From a quarter turn on one side of straight down to 20 degrees on the other.
    const double e = juce::jlimit (-1.5707964f, 0.34906584f, radians);
    changeState ([e] (ViewState& s)
    {
        // The target moves the camera; the user value is what getElevation reports and a camera
        // reset keeps.
        s.animated[Camera::elevation].target = e;
        s.animated[Camera::elevation].userValue = e;
    });
    requestFrame();
}

void MicroscopeComponent::setLightAngle (float degrees)
{
    if (! std::isfinite (degrees))
        return;
    // Decided before changeState, so that the lock covers only the two assignments.
    const bool overview = inOverviewState();
    changeState ([degrees, overview] (ViewState& s)
    {
        auto& v = s.animated[Camera::lightAngle];
        v.userValue = degrees;
        // In the overview the target stays at the overview's own angle; updateViewGeometry applies
        // the stored user value once the overview ends.
        if (! overview)
            v.target = degrees;
    });
    requestFrame();
}

void MicroscopeComponent::setLightColours (juce::Colour a, juce::Colour b)
{
    changeState ([a, b] (ViewState& s) { s.lighting.setKeyLightColours (a, b); });
    requestFrame();
}

void MicroscopeComponent::setFillLightColour (juce::Colour c)
{
    changeState ([c] (ViewState& s) { s.lighting.setFillLightColour (c); });
    requestFrame();
}

void MicroscopeComponent::updateKeyLights()
{
    changeState ([] (ViewState& s) { s.lighting.updateKeyLights(); });
    requestFrame();
}

void MicroscopeComponent::setTargetWithCtrlJump (Camera::Value value, double target)
{
    // Asked before the lock is taken, so the callback never runs while stateLock is held. An empty
    // callback counts as Ctrl not pressed.
    const bool jump = isCtrlDown != nullptr && isCtrlDown();
    changeState ([value, target, jump] (ViewState& s)
    {
        s.animated[value].target = target;
        // A counter, not a flag: two jumps before the next frame still leave a number different
        // from the one last seen.
        if (jump)
            ++s.jumpRequests[value];
    });
}

void MicroscopeComponent::setViewRadius (float radius)
{
    if (! std::isfinite (radius))
        return;
    const auto& area = discFormatDiameters[(size_t) discFormat];
    // Half of a diameter in millimetres, in metres: 300 mm x 0.0005 = 0.15 m.
    const float lo = (float) (area.inner * 0.0005), hi = (float) (area.outer * 0.0005);
    const float r = radius < lo ? lo : std::min (hi, radius);

    // The wish is stored even while the whole disc shows. The target then has to stay 0 to keep
    // the disc centred, and updateViewGeometry restores this radius after zooming in.
    changeState ([r] (ViewState& s) { s.animated[Camera::viewRadius].userValue = r; });
    if (! showsWholeDisc())
        setTargetWithCtrlJump (Camera::viewRadius, r);
    requestFrame();
}

void MicroscopeComponent::setDiscRotation (double angle)
{
    if (! std::isfinite (angle))
        return;
    // The ribbons put angle 0 on the y axis, while the camera looks at a point on the x axis; the
    // quarter turn brings one to the other. For phase 0.25 setPosition passes -pi / 2, the disc
    // turns by -pi, and the groove point at (-r, 0) lands at (r, 0).
    setTargetWithCtrlJump (Camera::discRotation, angle - quarterTurn);
    updateViewGeometry (false, false);
}

void MicroscopeComponent::setPosition (double time, double length)
{
    // The length is a divisor below, so zero has to be refused; time and length must share a unit.
    if (! isPositiveFinite (length) || ! std::isfinite (time))
        return;

    float radius = 0.0f, angle = 0.0f;
    if (microscopeMode)
    {
        if (grooveData == nullptr || grooveCount == 0)
            return;
        const auto n = (juce::int64) grooveCount;
        // One record on, so that the play head's start shows the groove's first full point.
        auto i = (juce::int64) ((double) n * time / length + 0.5) + 1;
        // With 1000 records, half the length gives 500 + 1 = 501, and the full length gives 1001,
        // held at 999.
        i = juce::jlimit ((juce::int64) 0, n - 1, i);
        const auto& record = grooveData->records[(size_t) i];
        radius = (float) record.centre;
        // Negative, because the disc turns back by the record's phase to bring that point under
        // the camera.
        angle = (float) record.phase * -juce::MathConstants<float>::pi * 2.0f;
    }
    else
    {
        if (statistics == nullptr || statistics->empty())
            return;
        const auto n = (juce::int64) statistics->size();
        // Rounds down and adds no extra record: with 1000 slots, half the length gives 500 and the
        // full length is held at 999.
        const auto i = juce::jlimit ((juce::int64) 0, n - 1, (juce::int64) ((double) n * time / length));
        radius = (float) (*statistics)[(size_t) i].radius;
        // Slots contribute only a radius here; the angle comes from the time. Half a revolution's
        // time gives -pi.
        angle = (float) (-twoPi * time / getSecondsPerRevolution());
    }

    // Reached only when there are data to show, so a call without data leaves the earlier position
    // in place.
    positionTime = time;
    setViewRadius (radius);
    setDiscRotation (angle);
}

void MicroscopeComponent::setDiscFormat (int format)
{
    // The clamp keeps the format a valid index into discFormatDiameters. A ribbon already built
    // keeps the old format's radii until it is rebuilt.
    discFormat = juce::jlimit (0, 2, format);
}

void MicroscopeComponent::setDiscDiameter (float diameterMm)
{
    if (! std::isfinite (diameterMm))
        return;
    // Diameter in millimetres to radius in metres: 300 gives 0.15. Negative input becomes 0.
    discRadius = std::max (0.0f, diameterMm) * 0.5f * 0.001f;
    changeState ([r = discRadius] (ViewState& s)
    {
        s.discRadius = r;
        ++s.discMeshRequests;
    });
}

// Requests the disc meshes again at an unchanged radius.
void MicroscopeComponent::markDiscMeshesDirty()
{
    changeState ([] (ViewState& s) { ++s.discMeshRequests; });
}

void MicroscopeComponent::setRpm (double newRpm)
{
    // A bad value leaves the previous speed, because rebuildDataMeshes divides by it.
    if (isPositiveFinite (newRpm))
        rpm = newRpm;
}

void MicroscopeComponent::setSampleRate (double rate)
{
    if (isPositiveFinite (rate))
        sampleRate = rate;
}

void MicroscopeComponent::setGrooveData (GrooveBuffer::Buffer::Ptr snapshot, double startTime)
{
    grooveData = std::move (snapshot);
    // The fill count is capped at the array's size, so indices below grooveCount are in range; a
    // null snapshot gives 0, which the readers treat as no data.
    grooveCount = grooveData != nullptr ? std::min ((juce::uint64) grooveData->fill, (juce::uint64) grooveData->records.size()) : 0;
    grooveStartTime = startTime;
}

void MicroscopeComponent::setDiscStatistics (std::shared_ptr<const std::vector<DiscStatsRecord>> newStatistics)
{
    // Shares the vector without copying its records; null means no statistics.
    statistics = std::move (newStatistics);
}

void MicroscopeComponent::setWidthHeatScale (double minWidth, double nominalWidth, double maxWidth)
{
    const auto scale = MicroscopeHeatScales::width (minWidth, nominalWidth, maxWidth);
    changeState ([&scale] (ViewState& s) { s.heatScales[widthChannel] = scale; });
    requestFrame();
}

void MicroscopeComponent::setLandHeatScale (double minLand)
{
    const auto scale = MicroscopeHeatScales::land (minLand);
    // The land scale is the third entry, the one getHeatScale returns for landChannel.
    changeState ([&scale] (ViewState& s) { s.heatScales[2] = scale; });
    requestFrame();
}

void MicroscopeComponent::setExcursionHeatScale (double maxExcursion)
{
    const auto scale = MicroscopeHeatScales::excursion (maxExcursion);
    changeState ([&scale] (ViewState& s) { s.heatScales[excursionChannel] = scale; });
    requestFrame();
}

void MicroscopeComponent::setUiScale (float scale)
{
    if (! isPositiveFinite (scale) || scale == uiScale)
        return;
    uiScale = scale;
    repaint();
}

HeatScale MicroscopeComponent::getHeatScale (int channel) const
{
    switch (channel)
    {
        case excursionChannel:
            return state.heatScales[0];
        case widthChannel:
            return state.heatScales[1];
        case landChannel:
            return state.heatScales[2];
        // Other channels have no adjustable scale and get a fixed palette preset.
        default:
            return Palette::microscopeLightPresetB;
    }
}

//==============================================================================
bool MicroscopeComponent::showsWholeDisc() const noexcept
{
    // Radius in metres x 2000 is the diameter in millimetres, compared in pixels with the view's
    // width. As pixelsPerMm is width x zoom / 4000, this means zoom <= 2 / discRadius: about 13.3
    // for a radius of 0.15 m. pixelsPerMm must be up to date first.
    return (float) getWidth() >= discRadius * pixelsPerMm * 2000.0f;
}

bool MicroscopeComponent::inOverviewState() const noexcept
{
    return ! microscopeMode || showsWholeDisc();
}

float MicroscopeComponent::computeScreenPixelsPerMm() const
{
    // These values stand in when no display is found or it reports nothing usable.
    double dpi = 96.0, scale = 1.0;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        if (display->dpi > 0.0)
            dpi = display->dpi;
        if (display->scale > 0.0)
            scale = display->scale;
    }
    // Logical pixels per millimetre: 96 dpi at scale 1 gives 96 / 2.54 x 0.1 = 3.78, and 192 dpi
    // at scale 2 gives the same.
    return (float) (dpi / (25.4 / 10.0) / scale) * 0.1f;
}

// Recomputes all that depends on size, zoom or mode, in a fixed order: scale, window, targets,
// meshes, frame request. rebuildMeshes forces the data mesh to be built; a large enough zoom
// change in statistics mode does so by itself.
void MicroscopeComponent::updateViewGeometry (bool fromGLThread, bool rebuildMeshes)
{
    const int W = getWidth(), H = getHeight();
    double currentRadius = 0.0;
    {
        // Copied out in a scope of its own, as changeState takes the same lock further down.
        const std::lock_guard<std::mutex> lock (stateLock);
        currentRadius = publishedCurrent[Camera::viewRadius];
    }

    // A view without area keeps the geometry it had.
    if (W >= 1 && H >= 1)
    {
        screenPixelsPerMm = computeScreenPixelsPerMm();
        // The view is 4 / zoom metres wide, as in the camera's lens model. At zoom 32 and 800
        // pixels that is 125 mm, or 6.4 pixels per millimetre.
        pixelsPerMm = (float) W / (4.0f / zoom * 1000.0f);
        magnification = pixelsPerMm / screenPixelsPerMm;

        // The window of the disc around the looked-at point, and the polar angles of its centre line's ends.
        const double g = W / (pixelsPerMm * 1000.0) * 1.6;
        const double h = H / (pixelsPerMm * 1000.0) * 3.9;
        const auto wrapped = [] (double a) { a = std::fmod (a, twoPi); return (float) (a < 0.0 ? a + twoPi : a); };
        // A window that reaches past the disc's centre has no useful pair of end angles, so half a
        // turn is taken.
        if (currentRadius - g / 2.0 < 0.0)
        {
            windowAngleStart = 0.0f;
            windowAngleEnd = juce::MathConstants<float>::pi;
        }
        else
        {
            // With a radius of 0.1 m and h = 0.2 m the ends are atan2 (0.1, 0.1) = pi / 4 and
            // atan2 (0.1, -0.1) = 3 pi / 4. The radius is positive here, so the end angle exceeds
            // the start.
            windowAngleStart = wrapped (std::atan2 (currentRadius, h / 2.0));
            windowAngleEnd = wrapped (std::atan2 (currentRadius, -h / 2.0));
        }
    }

    // The statistics ribbon is drawn for the pixel's span on the disc (MeshBuilders::buildCoarseModelRibbon):
    // a zoom that moves it by more than half an octave builds it again.
    if (! microscopeMode && statistics != nullptr && ribbonPixelSpan > 0.0
        && std::abs (std::log2 (pixelSpan() / ribbonPixelSpan)) > 0.5)
        rebuildMeshes = true;

    // Has to follow the scale update above, because it compares the disc with the new pixelsPerMm.
    const bool wholeDisc = showsWholeDisc();
    const bool overview = ! microscopeMode || wholeDisc;
    changeState ([this, wholeDisc, overview] (ViewState& s)
    {
        s.magnification = magnification;
        auto& radius = s.animated[Camera::viewRadius];
        // The whole disc is centred by looking at radius 0; the user value is untouched and
        // returns as the target on zooming in.
        radius.target = wholeDisc ? 0.0 : radius.userValue;

        auto& angle = s.animated[Camera::lightAngle];
        auto& offset = s.animated[Camera::lightElevationOffset];
        angle.target = overview ? overviewLightAngle : angle.userValue;
        offset.target = overview ? overviewLightElevationOffset : offset.userValue;
    });

    // Comes before the frame request, so that the requested frame can use the new geometry.
    if (rebuildMeshes)
        rebuildDataMeshes();
    requestFrame();

    // Component repaints belong to the message thread, so a call from the GL thread leaves the
    // overlay alone.
    if (! fromGLThread)
        repaintOverlay (false);
}

void MicroscopeComponent::rebuildDataMeshes()
{
    // Held for the whole build, so that whoever takes meshLock finds no half-filled arrays.
    const std::lock_guard<std::mutex> lock (meshLock);
    if (microscopeMode)
    {
        if (grooveData != nullptr && grooveCount > 0)
        {
            // Detail 4 gives step 1, every record; detail 0 gives step 5, the coarsest the builder
            // accepts.
            recordStep = 5 - meshDetail;
            grooveRibbons->buildGrooveRibbons (grooveData->records.data(), (size_t) grooveCount, recordStep);
        }
    }
    else if (statistics != nullptr)
    {
        // Remembered as the reference for updateViewGeometry's half-octave test.
        ribbonPixelSpan = pixelSpan();
        // One run starting at record 0. sampleRate counts as slots per second here: 200 at 33 1/3
        // rpm would make 360 slots per revolution.
        statisticsRibbon->buildCoarseModelRibbon (*statistics, { 0 }, 60.0 / rpm * sampleRate, discFormat, ribbonPixelSpan);
    }
}

void MicroscopeComponent::repaintOverlay (bool all)
{
    const int W = getWidth(), H = getHeight();
    const auto px = [this] (float v) { return (int) (uiScale * v + 0.5f); };
    repaint (0, 0, W, px (overlayTopStrip));
    // The strip starts half its height above the middle. Without a reticle it is skipped unless
    // the caller has to erase an old one.
    if (reticle != reticleNone || all)
        repaint (0, H / 2 - px (overlayTopStrip), W, px (overlayMiddleStrip));
}

void MicroscopeComponent::resetCamera()
{
    changeState ([] (ViewState& s)
    {
        // The user values pass through the reset, so the user's view radius and light angle can
        // become targets again at the next updateViewGeometry.
        s.animated = Camera::resetValues (s.animated);
        ++s.resetRequests;
    });
    requestFrame();
}

void MicroscopeComponent::snapAnimatedValues()
{
    // Only counts a request; the values themselves are not moved here.
    changeState ([] (ViewState& s) { ++s.snapRequests; });
    requestFrame();
}

//==============================================================================
float MicroscopeComponent::getElevation() const noexcept
{
    // The user's setting, not the angle the animation has reached.
    return (float) state.animated[Camera::elevation].userValue;
}

float MicroscopeComponent::getLightAngle() const noexcept
{
    return (float) state.animated[Camera::lightAngle].userValue;
}

float MicroscopeComponent::getViewRadius() const noexcept
{
    return (float) state.animated[Camera::viewRadius].userValue;
}

bool MicroscopeComponent::isAnimating() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return publishedMoving;
}

double MicroscopeComponent::getVisibleTimeSpan() const noexcept
{
    // The window's share of a full turn, in time: angles from pi / 4 to 3 pi / 4 give a quarter of
    // a revolution.
    return (windowAngleEnd - windowAngleStart) / twoPi * getSecondsPerRevolution();
}

bool MicroscopeComponent::getDataRadiusRange (double& endRadius, double& startRadius) const noexcept
{
    // Both stay zero when false is returned. Start and end follow the order of the records, not
    // the size of the radii.
    endRadius = startRadius = 0.0;
    if (! microscopeMode)
    {
        if (statistics == nullptr || statistics->empty())
            return false;
        endRadius = statistics->back().radius;
        startRadius = statistics->front().radius;
        return true;
    }
    if (grooveData == nullptr || grooveCount == 0)
        return false;
    endRadius = grooveData->records[(size_t) grooveCount - 1].centre;
    startRadius = grooveData->records[0].centre;
    return true;
}

MicroscopeComponent::StatisticsValues MicroscopeComponent::getStatisticsAt (juce::int64 index) const noexcept
{
    StatisticsValues v;
    if (statistics == nullptr || statistics->empty())
        return v;
    const auto& r = (*statistics)[(size_t) juce::jlimit ((juce::int64) 0, (juce::int64) statistics->size() - 1, index)];
    v.radius = r.radius;
    v.width = r.width;
    v.excursion = r.largestExcursion();
    v.velocity = r.velocity;
    v.hasLand = r.hasLand();
    // A missing land reads as 0, so callers need hasLand to tell it from a measured zero.
    v.land = v.hasLand ? r.land : 0.0;
    return v;
}

MicroscopeComponent::GrooveValues MicroscopeComponent::getGrooveValuesAt (juce::int64 index) const noexcept
{
    GrooveValues v;
    if (grooveData == nullptr || grooveCount == 0)
        return v;
    const auto i = juce::jlimit ((juce::int64) 0, (juce::int64) grooveCount - 1, index);
    const auto& records = grooveData->records;
    const auto& r = records[(size_t) i];
    v.centreRadius = r.centre;
    v.width = r.wallB - r.wallA;
    // How far the middle between the walls lies from the centre: walls at 0.10000 and 0.10006 m
    // with the centre at 0.10002 m give 0.00001 m.
    v.centreOffset = (r.wallA + r.wallB) / 2.0 - r.centre;
    if (i > 0)
    {
        const auto& previous = records[(size_t) i - 1];
        // The faster wall's movement over one record, per second: 1 um at 48000 records per second
        // is 0.048 m/s. The first record has no predecessor and keeps the default.
        v.velocity = std::max (std::abs (r.wallA - previous.wallA), std::abs (r.wallB - previous.wallB)) * sampleRate;
    }
    const auto perRevolution = (juce::int64) getSamplesPerRevolution();
    // Land needs a neighbour one revolution earlier, so the first revolution has none. It runs
    // from that turn's wallA to this turn's wallB; a negative value means that they overlap.
    if (perRevolution > 0 && i >= perRevolution)
    {
        v.land = records[(size_t) (i - perRevolution)].wallA - r.wallB;
        v.hasLand = true;
    }
    return v;
}

float MicroscopeComponent::zoomToShowWholeDisc() const noexcept
{
    const float denominator = (float) ((int) (uiScale * 300.0f + 0.5f) + 2) * discRadius;
    // Without a width or a positive disc radius the present zoom is returned instead of a division
    // by zero.
    if (getWidth() <= 0 || ! (denominator > 0.0f))
        return zoom;
    return (float) getWidth() / denominator;
}

float MicroscopeComponent::zoomForMagnification (float m) const noexcept
{
    if (getWidth() <= 0)
        return zoom;
    // updateViewGeometry's magnification formula solved for zoom: at 3.78 pixels per millimetre
    // and 800 pixels, magnification 10 needs 3.78 x 4000 x 10 / 800 = 189. The result is not
    // limited here; setZoom does that.
    return computeScreenPixelsPerMm() * 4000.0f * m / (float) getWidth();
}

//==============================================================================
void MicroscopeComponent::mouseDown (const juce::MouseEvent& e)
{
    // Last added first; a listener may change the array.
    for (int i = listeners.size(); --i >= 0;)
    {
        // Listeners may have been removed by the previous call. If the third of three removes two,
        // i would be 1 with one entry left, and is moved to 0; an empty array gives -1 and ends
        // the loop.
        i = std::min (i, listeners.size() - 1);
        if (i < 0)
            break;
        listeners.getUnchecked (i)->microscopeMouseDown (e);
    }
}

void MicroscopeComponent::mouseDrag (const juce::MouseEvent& e)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        // The same guard as in mouseDown, because getUnchecked does not check its index.
        i = std::min (i, listeners.size() - 1);
        if (i < 0)
            break;
        listeners.getUnchecked (i)->microscopeMouseDrag (e);
    }
}

void MicroscopeComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Anything but an upward wheel (a sideways one too) zooms out.
    const float newZoom = juce::jlimit (zoomMin, zoomMax, wheel.deltaY > 0.0f ? zoom * zoomStep : zoom / zoomStep);
    // At either limit the clamped zoom equals the present one, and further wheel movement costs
    // nothing.
    if (newZoom == zoom)
        return;
    zoom = newZoom;
    changeState ([newZoom] (ViewState& s) { s.zoom = newZoom; });
    updateViewGeometry (false, false);
}

void MicroscopeComponent::paint (juce::Graphics& g)
{
    MicroscopeOverlay::Inputs in;
    in.width = getWidth();
    in.height = getHeight();
    in.uiScale = uiScale;
    in.pixelsPerMm = pixelsPerMm;
    in.magnification = magnification;
    in.imperialUnits = imperialUnits;
    in.reticle = reticle;
    in.showsWholeDisc = showsWholeDisc();
    // The user's radius, so the overlay does not follow the animation on its way there.
    in.viewRadiusUserValue = getViewRadius();
    if (! glUsable.load())
        in.message = openGLNeededMessage;
    MicroscopeOverlay::paint (g, in);
}

void MicroscopeComponent::resized()
{
    // Stored before updateViewGeometry requests a frame, so that this frame is drawn with the new
    // size.
    changeState ([w = getWidth(), h = getHeight()] (ViewState& s)
    {
        s.width = w;
        s.height = h;
    });
    // Rebuilds every time, because the width of a pixel on the disc depends on the view's width.
    updateViewGeometry (false, true);
}
