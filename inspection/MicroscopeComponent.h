#pragma once

#include "engine/groove/GrooveBuffer.h"
#include "inspection/MicroscopeCamera.h"
#include "inspection/MicroscopeLighting.h"
#include "inspection/MicroscopeMesh.h"
#include "inspection/MicroscopeShaders.h"
#include "inspection/OpenGLTextureEx.h"
#include "disc/DiscStatsRecord.h"
#include "ui/HeatScale.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ParamStateManager;

/** The groove microscope: a three-dimensional OpenGL view of the inspection page. In microscope mode it shows
    the last seconds of the cut groove as a channel in the lacquer, built from a GrooveBuffer snapshot; in
    statistics mode the whole disc side as a spiral ribbon coloured by a heat map of one groove statistic,
    built from DiscStatsRecords. Around the groove it draws an environment box, the disc body, the label and
    the centre spindle; a 2D overlay (scale bar, reticle, magnification) lies over the GL image.

    The camera looks down at a point of the disc at a given radius; radius, rotation, zoom, elevation and
    the key lights glide to their targets frame by frame (MicroscopeCamera). Frames are drawn only on
    request: by the setters, by overlay repaints, and by the frame itself while anything still moves.

    Threads:
    - Message thread: construction, destruction, every setter and query, mouse input, paint, resized and
      the rebuilds of the groove and statistics meshes (under the mesh lock).
    - Render thread: initialise and render. Setters write a view state that render copies under a small
      lock at the start of each frame, so a frame never sees half a change; only the render thread moves
      the animated values, and it publishes their current values back for the view geometry.
    - shutdown runs where JUCE closes the context (on the message thread in JUCE 7, the context current).
    A frame tries the mesh lock and, while a rebuild holds it, draws the groove uploaded before.

    Data handed over is owned by reference count: the view keeps its references while it may build from
    them, and callers never change data once handed over. */
class MicroscopeComponent : public juce::OpenGLAppComponent
{
public:
    /** Told about mouse presses and drags on the view (the inspection page moves the play head). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void microscopeMouseDown (const juce::MouseEvent&) = 0;
        virtual void microscopeMouseDrag (const juce::MouseEvent&) = 0;
    };

    /** The ruler, the hair cross, or no reticle. */
    enum Reticle
    {
        reticleRuler = 1,
        reticleHairCross = 2,
        reticleNone = 3
    };

    /** The heat-map channels of the statistics mode. */
    enum HeatMapChannel
    {
        excursionChannel = 0,
        widthChannel = 1,
        velocityChannel = 2,
        landChannel = 3
    };

    static constexpr float zoomMin = 10.0f, zoomMax = 16384.0f;

    /** The state manager is kept for the owner and never read. */
    explicit MicroscopeComponent (ParamStateManager* stateManager = nullptr);
    ~MicroscopeComponent() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    //==============================================================================
    // Setters (message thread). "Requests a frame" means the GL context draws once more.

    /** Stores the mode; the owner follows it with resetCamera and the data (nothing is rebuilt here). */
    void setMicroscopeMode (bool microscopeMode);
    /** 0 excursion, 1 width, 2 velocity, 3 land (clamped). */
    void setHeatMapChannel (int channel);
    /** A fixed lens that moves closer (true) or a telephoto lens at a fixed distance (false). */
    void setDollyMode (bool dolly);
    /** The groove drawn as lines of both faces with flat shading, the key lights ten times dimmer. */
    void setWireframe (bool wireframe);
    /** 1 ruler, 2 hair cross, 3 none (clamped). */
    void setReticle (int reticle);
    /** 0..4 (clamped): the groove is built from every (5 - detail)-th record. Rebuilds when changed. */
    void setMeshDetail (int detail);
    void setImperialUnits (bool imperial);
    /** Clamped to zoomMin..zoomMax; the view's width spans 4000 / zoom millimetres. */
    void setZoom (float zoom);
    void zoomIn();
    void zoomOut();
    /** Radians, clamped to -pi/2 (looking along the disc) .. 0.349 (tilted the other way). */
    void setElevation (float radians);
    /** Degrees; while the view is in its overview state (statistics mode or the whole disc in view) the
        key lights keep their overview angle and only the user value is stored. */
    void setLightAngle (float degrees);
    /** The key lights' colours A and B. */
    void setLightColours (juce::Colour a, juce::Colour b);
    /** The fill lights' colour. */
    void setFillLightColour (juce::Colour c);
    /** The key lights made again from the stored colours. */
    void updateKeyLights();
    /** Metres, clamped into the recorded area of the disc format. With Ctrl held the view jumps there. */
    void setViewRadius (float radius);
    /** Radians: the disc turns so that this angle faces the view. With Ctrl held the view jumps. */
    void setDiscRotation (double angle);
    /** Moves the view to the groove at time seconds of length seconds of data (both modes); nothing
        without data or with a length that is not positive and finite. */
    void setPosition (double time, double length);
    /** 0 = 7 inch, 1 = 10 inch, 2 = 12 inch (clamped). */
    void setDiscFormat (int format);
    /** Millimetres; marks the disc meshes for rebuilding. */
    void setDiscDiameter (float diameterMm);
    void markDiscMeshesDirty();
    /** Revolutions per minute; a value that is not positive and finite is ignored. */
    void setRpm (double rpm);
    /** Records (or statistics slots) per second of the data; not positive and finite: ignored. */
    void setSampleRate (double rate);
    /** The groove snapshot (its first `fill` records are used) and the time of its first record. The view
        keeps a reference; the owner calls updateViewGeometry (false, true) to rebuild. */
    void setGrooveData (GrooveBuffer::Buffer::Ptr snapshot, double startTime);
    /** One record per coarse-model slot; the view keeps a reference. */
    void setDiscStatistics (std::shared_ptr<const std::vector<DiscStatsRecord>> statistics);
    /** Metres; thresholds rounded to 10 um steps. */
    void setWidthHeatScale (double minWidth, double nominalWidth, double maxWidth);
    void setLandHeatScale (double minLand);
    void setExcursionHeatScale (double maxExcursion);
    /** The page's UI scale (1.0, 1.25, 1.5): overlay sizes and the whole-disc zoom. */
    void setUiScale (float scale);

    /** Recomputes the scale, magnification and the window of the disc around the looked-at point from the
        size and zoom, sets the radius and light targets of the overview state, and either requests a frame
        or (rebuildMeshes) rebuilds the current mode's data mesh. fromGLThread: no overlay repaint. */
    void updateViewGeometry (bool fromGLThread, bool rebuildMeshes);

    /** Gives every animated value its reset settings and target, snaps them there and makes the next frame
        a plain clear. */
    void resetCamera();
    /** Makes every animated value jump to its target at the next frame. */
    void snapAnimatedValues();

    //==============================================================================
    // Queries (message thread).

    bool isMicroscopeMode() const noexcept { return microscopeMode; }
    int getHeatMapChannel() const noexcept { return heatMapChannel; }
    bool isDollyMode() const noexcept { return dollyMode; }
    bool isWireframe() const noexcept { return wireframe; }
    int getReticle() const noexcept { return reticle; }
    int getMeshDetail() const noexcept { return meshDetail; }
    bool isImperialUnits() const noexcept { return imperialUnits; }
    float getZoom() const noexcept { return zoom; }
    float getUiScale() const noexcept { return uiScale; }
    int getDiscFormat() const noexcept { return discFormat; }
    float getDiscRadius() const noexcept { return discRadius; }
    double getRpm() const noexcept { return rpm; }
    double getPositionTime() const noexcept { return positionTime; }
    float getPixelsPerMm() const noexcept { return pixelsPerMm; }
    float getScreenPixelsPerMm() const noexcept { return screenPixelsPerMm; }
    float getMagnification() const noexcept { return magnification; }
    int getRecordStep() const noexcept { return recordStep; }
    float getElevation() const noexcept;
    float getLightAngle() const noexcept;
    float getViewRadius() const noexcept;

    /** The heat scale of a channel (the velocity channel's is the palette's). */
    HeatScale getHeatScale (int channel) const;
    const MicroscopeLighting& getLighting() const noexcept { return state.lighting; }

    /** The disc's diameter in pixels fits the width (always true before a diameter is set). */
    bool showsWholeDisc() const noexcept;
    double getSecondsPerRevolution() const noexcept { return 60.0 / rpm; }
    double getSamplesPerRevolution() const noexcept { return 60.0 / rpm * sampleRate; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getGrooveStartTime() const noexcept { return grooveStartTime; }
    juce::uint64 getGrooveRecordCount() const noexcept { return grooveCount; }
    /** Records of the statistics data (0 without). */
    size_t getStatisticsRecordCount() const noexcept { return statistics != nullptr ? statistics->size() : 0; }
    /** Seconds in which the groove at the view radius crosses the window's height. */
    double getVisibleTimeSpan() const noexcept;
    /** Radians in [0, 2 pi): the polar angles of the ends of the window's centre line, at the radius drawn by
        the last frame (0 and pi while the window reaches past the disc's centre). */
    float getWindowAngleStart() const noexcept { return windowAngleStart; }
    float getWindowAngleEnd() const noexcept { return windowAngleEnd; }
    /** The radius of the last and of the first record of the current mode's data; false and zeros without. */
    bool getDataRadiusRange (double& endRadius, double& startRadius) const noexcept;

    struct StatisticsValues
    {
        double radius = 0, width = 0, excursion = 0, velocity = 0, land = 0;
        bool hasLand = false;
    };
    /** Statistics record index (clamped into the data); zeros without data. */
    StatisticsValues getStatisticsAt (juce::int64 index) const noexcept;

    struct GrooveValues
    {
        double centreRadius = 0, width = 0, centreOffset = 0, velocity = 0, land = 0;
        bool hasLand = false;
    };
    /** Groove record index (clamped into the data); zeros without data. The velocity needs a previous
        record, the land one revolution of earlier records. */
    GrooveValues getGrooveValuesAt (juce::int64 index) const noexcept;

    /** The zoom at which the whole disc fits the width; the current zoom while there is no disc or width. */
    float zoomToShowWholeDisc() const noexcept;
    /** The zoom that makes the view m times larger than life on this screen; the current zoom without a
        width. */
    float zoomForMagnification (float m) const noexcept;

    /** Frames drawn since construction (any thread). */
    int getFramesDrawn() const noexcept { return framesDrawn.load(); }
    /** True while an animated value was still moving at the last frame (message thread). */
    bool isAnimating() const;
    /** False once the context was found to lack OpenGL 3.3 core (any thread). */
    bool hasUsableOpenGL() const noexcept { return glUsable.load(); }
    /** The samples per pixel of what the frames draw into (GL_SAMPLES; 0 without multisampling, whatever
        was asked for), or -1 before the current context drew a frame (any thread). */
    int getContextSamples() const noexcept { return contextSamples.load(); }

    /** The overlay's text when the context cannot draw the view. */
    static const char* const openGLNeededMessage;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void initialise() override;
    void shutdown() override;
    void render() override;

protected:
    /** Everything one frame draws with: the copied view state and the camera's matrices. */
    struct ViewState
    {
        bool microscopeMode = true;
        int heatMapChannel = 0;
        bool dollyMode = false;
        bool wireframe = false;
        float zoom = 32.0f;
        float magnification = 1.0f;
        float discRadius = 0.0f;
        int width = 0, height = 0;
        MicroscopeCamera::Values animated = MicroscopeCamera::initialValues();
        // Requests counted by the message thread, taken by the render thread when it sees a new count.
        juce::uint32 snapRequests = 0, resetRequests = 0, discMeshRequests = 0;
        std::array<juce::uint32, MicroscopeCamera::numValues> jumpRequests {};
        MicroscopeLighting lighting;
        std::array<HeatScale, 3> heatScales; // excursion, width, land
    };

    struct FramePlan
    {
        ViewState state;
        MicroscopeCamera::Values camera;
        MicroscopeCamera::Frame frame;
        bool skip = false;              ///< only clear, and draw again
        bool rebuildStaticMeshes = false;
        bool anotherFrame = false;      ///< something still moves (or just jumped)
    };

    using MeshFactory = std::function<std::unique_ptr<MicroscopeMesh> (bool isStatic, bool usesCoarseModelLayout)>;

    /** For tests: meshes from a factory (e.g. with a fake uploader). */
    MicroscopeComponent (ParamStateManager* stateManager, MeshFactory makeMesh);

    /** The part of a frame without GL (render thread): copies the view state, takes the requests, moves the
        animated values by the time since the previous frame and makes the matrices. */
    FramePlan prepareFrame();

    /** Render thread: the data mesh of the plan's mode takes over what was built for it, unless a rebuild
        holds the mesh lock (then what it took before stays). Draws it when attributes are given. */
    void takeOverDataMesh (const FramePlan& plan, const Attributes* attributes);

    /** The matrices and positions of the last frame (render thread). */
    const MicroscopeCamera::Frame& getLastFrame() const noexcept { return lastFrame; }
    bool wasLastFrameSkipped() const noexcept { return lastFrameSkipped; }

    /** Milliseconds of a steady clock (the high-resolution counter unless a test replaces it). */
    std::function<double()> clock;
    /** Whether Ctrl is held now (the real-time modifier keys unless a test replaces it). */
    std::function<bool()> isCtrlDown;

    std::unique_ptr<MicroscopeMesh> grooveRibbons, statisticsRibbon, discBody, label, rod, cube;

private:
    void requestFrame();
    void repaintOverlay (bool all);
    /** Metres of the disc one pixel spans at the looked-at point. */
    double pixelSpan() const noexcept { return 0.001 / (double) pixelsPerMm; }
    void rebuildDataMeshes();
    bool inOverviewState() const noexcept;
    float computeScreenPixelsPerMm() const;
    /** Writes the view state under the lock. */
    template <typename Change>
    void changeState (Change&& change);
    /** Sets a value's target and, with Ctrl held, makes it jump there. */
    void setTargetWithCtrlJump (MicroscopeCamera::Value value, double target);

    void loadTextures();
    void drawFrame (const FramePlan& plan, float renderingScale);
    bool checkOpenGLVersion() const;

    // Message thread.
    bool microscopeMode = true;
    int heatMapChannel = 0;
    bool dollyMode = false, wireframe = false;
    int reticle = reticleRuler;
    int meshDetail = 0;
    bool imperialUnits = false;
    float zoom = 32.0f;
    float uiScale = 1.0f;
    int discFormat = 0;
    float discRadius = 0.0f;
    double rpm = 100.0 / 3.0;
    double sampleRate = 44100.0;
    double positionTime = 0.0;
    GrooveBuffer::Buffer::Ptr grooveData;
    juce::uint64 grooveCount = 0;
    double grooveStartTime = 0.0;
    std::shared_ptr<const std::vector<DiscStatsRecord>> statistics;
    float screenPixelsPerMm = 1.0f, pixelsPerMm = 1.0f, magnification = 1.0f;
    float windowAngleStart = 0.0f, windowAngleEnd = 0.0f;
    int recordStep = 5;
    double ribbonPixelSpan = 0.0; // what the statistics ribbon was last built for

    juce::Array<Listener*> listeners;
    ParamStateManager* const stateManager;
    juce::Component::SafePointer<MicroscopeComponent> self;

    // Written by the message thread under stateLock; the render thread copies it under the lock.
    mutable std::mutex stateLock;
    ViewState state;
    // Written by the render thread under stateLock.
    std::array<double, MicroscopeCamera::numValues> publishedCurrent {};
    bool publishedMoving = false;

    // Serialises the rebuilds of the data meshes; a frame only tries it.
    std::mutex meshLock;

    // Render thread (and shutdown, once the render thread has stopped).
    MicroscopeShaders shaders;
    OpenGLTextureEx environmentMap, reflectivityMap, labelTexture;
    MicroscopeCamera::Values camera = MicroscopeCamera::initialValues();
    MicroscopeCamera::Frame lastFrame;
    // Request counts already taken.
    juce::uint32 seenSnapRequests = 0, seenResetRequests = 0, seenDiscMeshRequests = 0;
    std::array<juce::uint32, MicroscopeCamera::numValues> seenJumpRequests {};
    bool skipNextFrame = true, snapOnNextFrame = true, staticMeshesDirty = true;
    bool texturesLoaded = false, lastFrameSkipped = false;
    double lastFrameTime = 0.0;

    std::atomic<bool> glUsable { true };
    std::atomic<int> contextSamples { -1 };
    std::atomic<int> framesDrawn { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicroscopeComponent)
};
