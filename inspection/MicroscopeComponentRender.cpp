// The render-thread half of MicroscopeComponent: the context's start and end and the frame, pass by pass.
#include "inspection/MicroscopeComponent.h"

#include "ui/Palette.h"

#include "BinaryData.h"

using namespace juce::gl;
using Camera = MicroscopeCamera;
using Matrix = juce::Matrix3D<float>;
using Rgb = MicroscopeLighting::Rgb;

namespace
{
    /** The clear colour, opaque: a transparent clear may show through a compositing desktop. */
    constexpr float background = 35.0f / 255.0f;

    /** Rim light and reflectivity of the lacquer preset as the disc and the groove passes draw it. */
    constexpr float discRimThreshold = 0.988f, discRimAmount = 0.02f;
    // The groove pass also replaces the preset's reflectivity, while the disc pass changes only
    // the two rim values and keeps the preset's own reflectivity.
    constexpr float grooveRimThreshold = 0.9f, grooveRimAmount = 0.05f, grooveReflectivity = 0.05f;

    /** How much dimmer the key lights are in wireframe mode. */
    constexpr float wireframeKeyLight = 0.1f;

    /** Puts back, on every way out of a frame, the state JUCE's composite of the overlay expects: what a
        frame leaves (lines, culling, depth, blending, bound objects) would otherwise reach the overlay. */
    struct GlStateGuard
    {
        // Must be spelled out: declaring the deleted copy constructor suppresses the implicit
        // default one.
        GlStateGuard() = default;
        GlStateGuard (const GlStateGuard&) = delete;
        GlStateGuard& operator= (const GlStateGuard&) = delete;

        // GL_MULTISAMPLE and GL_DITHER, which drawFrame also enables, are not put back here
        // because OpenGL has both on by default.
        ~GlStateGuard()
        {
            glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
            glDisable (GL_CULL_FACE);
            glDisable (GL_DEPTH_TEST);
            glDisable (GL_BLEND);
            glDisable (GL_LINE_SMOOTH);
            glUseProgram (0);
            glBindVertexArray (0);
            glBindBuffer (GL_ARRAY_BUFFER, 0);
            // Unit 1 comes first so that the loop ends with unit 0 active, the unit code that
            // never calls glActiveTexture expects.
            for (GLenum unit : { GL_TEXTURE1, GL_TEXTURE0 })
            {
                glActiveTexture (unit);
                glBindTexture (GL_TEXTURE_2D, 0);
                glBindTexture (GL_TEXTURE_CUBE_MAP, 0);
            }
        }
    };

    // A null uniform is skipped here and in the helpers below, so a pass can send a value without
    // knowing whether its program has it. Call them after the program's use(), since OpenGL sends
    // uniform values to the program in use. GL_FALSE: JUCE matrices are already stored column by
    // column.
    void setMatrix (const ShaderUniform& u, const Matrix& m)
    {
        if (u != nullptr)
            u->setMatrix4 (m.mat, 1, GL_FALSE);
    }

    void setVector (const ShaderUniform& u, juce::Vector3D<float> v)
    {
        if (u != nullptr)
            u->set (v.x, v.y, v.z);
    }

    void setRgb (const ShaderUniform& u, const Rgb& c, float factor = 1.0f)
    {
        if (u != nullptr)
            u->set (c[0] * factor, c[1] * factor, c[2] * factor);
    }

    void sendColour (const ShaderUniform& u, juce::Colour c)
    {
        setRgb (u, MicroscopeLighting::toRgb (c));
    }

    void setFloat (const ShaderUniform& u, float v)
    {
        if (u != nullptr)
            u->set (v);
    }

    void setInt (const ShaderUniform& u, GLint v)
    {
        if (u != nullptr)
            u->set (v);
    }

    // Works with any uniform struct that has these four names. Position i belongs to the colours
    // of lights[i] in sendLightColours, so both must keep the same order.
    template <typename Uniforms>
    void setLightPositions (const Uniforms& u, const Camera::Frame& frame)
    {
        setVector (u.lightPos, frame.lightPositions[0]);
        setVector (u.lightPos2, frame.lightPositions[1]);
        setVector (u.lightPos3, frame.lightPositions[2]);
        setVector (u.lightPos4, frame.lightPositions[3]);
    }

    // Sends the colours of the four lights. Lights 0 and 1 are the key lights; in wireframe mode
    // their three colours are multiplied by 0.1, so a component of 0.8 is sent as 0.08, while
    // lights 2 and 3 keep full strength.
    template <typename Uniforms>
    void sendLightColours (const Uniforms& u, const MicroscopeLighting& lighting, bool wireframe)
    {
        const auto set = [&] (int i, const ShaderUniform& ambient, const ShaderUniform& diffuse, const ShaderUniform& specular,
                              const ShaderUniform& maxDistance)
        {
            const auto& light = lighting.lights[(size_t) i];
            const float k = (wireframe && i < 2) ? wireframeKeyLight : 1.0f;
            setRgb (ambient, light.ambient, k);
            setRgb (diffuse, light.diffuse, k);
            setRgb (specular, light.specular, k);
            // Not scaled by k: it is a distance, and dimming must not shorten the reach of a
            // light.
            setFloat (maxDistance, light.maxDistance);
        };
        set (0, u.lightAmbientColour, u.lightDiffuseColour, u.lightSpecularColour, u.lightMaxDistance);
        set (1, u.lightAmbientColour2, u.lightDiffuseColour2, u.lightSpecularColour2, u.lightMaxDistance2);
        set (2, u.lightAmbientColour3, u.lightDiffuseColour3, u.lightSpecularColour3, u.lightMaxDistance3);
        set (3, u.lightAmbientColour4, u.lightDiffuseColour4, u.lightSpecularColour4, u.lightMaxDistance4);
    }

    template <typename Uniforms>
    void setMaterial (const Uniforms& u, const MicroscopeLighting::MaterialPreset& p)
    {
        setRgb (u.materialAmbientColour, p.ambient);
        setRgb (u.materialDiffuseColour, p.diffuse);
        setRgb (u.materialSpecularColour, p.specular);
        setFloat (u.materialShininess, p.shininess);
    }

    // Preferred over the template for the groove program, which has rim and reflectivity uniforms
    // as well.
    void setMaterial (const GrooveUniforms& u, const MicroscopeLighting::MaterialPreset& p)
    {
        // The explicit template argument is needed: a plain setMaterial (u, p) would pick this
        // overload again and recurse without end.
        setMaterial<GrooveUniforms> (u, p);
        setFloat (u.materialReflectivity, p.reflectivity);
        setRgb (u.lightRimColour, p.rimColour);
        setFloat (u.lightRimThres, p.rimThreshold);
        setFloat (u.lightRimAmount, p.rimAmount);
    }

    // The image cache holds the decoded picture for a while, so asking for the same data again
    // soon after, as for a repeated face or a new context, need not decode it twice.
    juce::Image embeddedImage (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }
}

//==============================================================================
bool MicroscopeComponent::checkOpenGLVersion() const
{
    // JUCE falls back to a legacy context without a word when a core one cannot be had.
    const auto* version = reinterpret_cast<const char*> (glGetString (GL_VERSION));
    // glGetString gives null when it fails, for example without a current context; that counts as
    // unusable.
    if (version == nullptr)
        return false;
    const juce::String text (version);
    // getIntValue reads the leading digits only. "3.3.0 vendor text" gives major 3, then "3.0
    // vendor text" after the first dot gives minor 3, so 3 * 10 + 3 = 33 just passes. Text that
    // starts with letters gives major 0 and fails.
    const int major = text.getIntValue();
    const int minor = text.fromFirstOccurrenceOf (".", false, false).getIntValue();
    if (major * 10 + minor < 33)
        return false;

    // Asked only after the version test, as older contexts do not know this query. If the query
    // fails, profile stays 0 and the context is refused.
    GLint profile = 0;
    glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &profile);
    return (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

// Runs for each new context. It puts the render thread's own flags back to their first-frame
// values and leaves the data meshes to the message thread, because their rebuild reads data that
// belongs there.
void MicroscopeComponent::initialise()
{
    // Render thread, without the message manager's lock: no Component or Desktop call here.
    const bool usable = checkOpenGLVersion();
    glUsable = usable;
    if (usable)
    {
        // A program that does not build leaves its passes out of the frame.
        shaders.createShaders();
    }

    // The context is new: textures and static meshes are made again at the first frame, which only clears.
    contextSamples = -1;
    texturesLoaded = false;
    staticMeshesDirty = true;
    skipNextFrame = true;
    snapOnNextFrame = true;

    // The data meshes lost their GL side; the message thread rebuilds them (and repaints the overlay).
    juce::MessageManager::callAsync ([safe = self]
    {
        // The view may be deleted before the message arrives; the safe pointer is then null and
        // nothing happens. Deletion and this callback both run on the message thread, so the view
        // cannot vanish between the test and the calls.
        if (auto* view = safe.getComponent())
        {
            view->updateViewGeometry (false, true);
            view->repaint();
        }
    });
}

void MicroscopeComponent::shutdown()
{
    // Where JUCE closes the context, with it current; the render thread has stopped.
    shaders.release();
    // Only the meshes' GL side goes. The mesh objects stay with the component and are filled again
    // if another context opens.
    for (auto* mesh : { grooveRibbons.get(), statisticsRibbon.get(), discBody.get(), label.get(), rod.get(), cube.get() })
        mesh->release();
    environmentMap.release();
    reflectivityMap.release();
    labelTexture.release();
    texturesLoaded = false;
}

//==============================================================================
MicroscopeComponent::FramePlan MicroscopeComponent::prepareFrame()
{
    FramePlan plan;
    {
        const std::lock_guard<std::mutex> lock (stateLock);
        // The whole state is copied, so the lock is held only briefly and the rest of the frame
        // reads its own copy while setters go on writing.
        plan.state = state;
    }
    const auto& s = plan.state;

    // Requests are counters, not flags. The message thread only counts up and this thread
    // remembers the last count it saw, so nobody has to clear anything: three requests between two
    // frames are answered by one frame, and a request made during a frame is seen by the next.
    if (s.resetRequests != seenResetRequests)
    {
        seenResetRequests = s.resetRequests;
        skipNextFrame = snapOnNextFrame = true;
    }
    if (s.snapRequests != seenSnapRequests)
    {
        seenSnapRequests = s.snapRequests;
        // Unlike a reset, a snap request does not skip the frame: the values jump and the picture
        // is drawn at once.
        snapOnNextFrame = true;
    }
    if (s.discMeshRequests != seenDiscMeshRequests)
    {
        seenDiscMeshRequests = s.discMeshRequests;
        staticMeshesDirty = true;
    }

    for (size_t i = 0; i < camera.size(); ++i)
        camera[i].takeSettingsFrom (s.animated[i]);
    Camera::applyZoomModel (camera, s.zoom, s.dollyMode);

    // The time since the previous frame moves the values, so they glide alike at any frame rate.
    const double now = clock();
    // The clock gives milliseconds: 5000 then 5016 makes 0.016 seconds. The first frame has no
    // predecessor and moves nothing.
    const double seconds = lastFrameTime > 0.0 ? (now - lastFrameTime) / 1000.0 : 0.0;
    lastFrameTime = now;

    // Both flags are taken and cleared here, so a skip or a snap lasts for exactly one frame.
    plan.skip = skipNextFrame;
    skipNextFrame = false;
    const bool snapAll = snapOnNextFrame;
    snapOnNextFrame = false;

    bool moving = false;
    for (size_t i = 0; i < camera.size(); ++i)
    {
        const bool jump = s.jumpRequests[i] != seenJumpRequests[i];
        // Noted even when snapAll already covers the jump; otherwise the same request would make
        // the value jump again in the next frame.
        seenJumpRequests[i] = s.jumpRequests[i];
        if (snapAll || jump)
            camera[i].snap();
        else if (! plan.skip)
            camera[i].advance (seconds, false);
        // isMoving stands before the ||, so it is asked for each value; the other way round it
        // would be passed over once one value was found moving.
        moving = camera[i].isMoving() || moving;
    }
    // A skipped frame shows nothing but the clear colour, so it must ask for the frame that draws
    // the picture, even when all values are at rest.
    plan.anotherFrame = moving || plan.skip;
    plan.camera = camera;

    // Without a size the matrices keep their defaults; render makes the same test before it uses
    // them.
    if (s.width >= 1 && s.height >= 1)
        plan.frame = Camera::makeFrame (camera, (float) s.width, (float) s.height, s.microscopeMode);

    plan.rebuildStaticMeshes = staticMeshesDirty && ! plan.skip;
    if (plan.rebuildStaticMeshes)
        staticMeshesDirty = false;

    {
        // Locked a second time, so setters and queries are not held up while the values move. The
        // message thread reads these copies and never touches camera itself.
        const std::lock_guard<std::mutex> lock (stateLock);
        for (size_t i = 0; i < camera.size(); ++i)
            publishedCurrent[i] = camera[i].current;
        publishedMoving = moving;
    }
    return plan;
}

void MicroscopeComponent::takeOverDataMesh (const FramePlan& plan, const Attributes* attributes)
{
    auto& mesh = plan.state.microscopeMode ? *grooveRibbons : *statisticsRibbon;
    // try_to_lock returns at once, so a long rebuild never stalls a frame. If the lock is won, it
    // is held until the method returns, which keeps a rebuild from starting while the mesh is
    // being uploaded or drawn.
    const std::unique_lock<std::mutex> lock (meshLock, std::try_to_lock);
    // The flag tells the mesh whether it may take over newly built data; with false it draws what
    // it uploaded before.
    if (attributes != nullptr)
        mesh.draw (*attributes, lock.owns_lock());
    else if (lock.owns_lock())
        mesh.uploadPending();
}

void MicroscopeComponent::render()
{
    // Declared first and therefore destroyed last, after everything the frame has drawn.
    const GlStateGuard guard;
    const auto plan = prepareFrame();
    const auto renderingScale = (float) openGLContext.getRenderingScale();
    const auto& s = plan.state;

    // Asked once per context, as initialise sets the value back to -1. It is asked here because
    // GL_SAMPLES describes the framebuffer bound at the moment, which during render is the one the
    // frames go to.
    if (contextSamples.load() < 0)
    {
        // The drivers may give fewer samples than the pixel format asks for (Mesa's llvmpipe gives none).
        GLint samples = 0;
        glGetIntegerv (GL_SAMPLES, &samples);
        contextSamples = (int) samples;
    }

    // The state holds the component's logical size, the viewport needs physical pixels: a width of
    // 800 at a scale of 1.5 gives 1200.
    glViewport (0, 0, juce::roundToInt ((float) s.width * renderingScale), juce::roundToInt ((float) s.height * renderingScale));
    glClearColor (background, background, background, 1.0f);
    glClearDepth (1.0);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    lastFrameSkipped = plan.skip;
    if (glUsable.load() && s.width >= 1 && s.height >= 1)
    {
        // Loaded in a skipped frame too, so after a start the plain clear takes the loading time
        // and the first drawn frame already has its textures.
        if (! texturesLoaded)
        {
            loadTextures();
            texturesLoaded = true;
        }
        if (! plan.skip)
        {
            // Frames that are skipped or have no size leave the matrices of the last drawn frame
            // in place.
            lastFrame = plan.frame;
            drawFrame (plan, renderingScale);
        }
    }

    ++framesDrawn;
    // Keeps a glide running: each frame asks for the next until no value moves, and then drawing
    // stops until someone requests a frame.
    if (plan.anotherFrame)
        requestFrame();
}

void MicroscopeComponent::loadTextures()
{
    // Faces in the cube map's order +X, -X, +Y, -Y, +Z, -Z.
    const auto side = embeddedImage (BinaryData::side_jpg, BinaryData::side_jpgSize);
    const juce::Image environmentFaces[] = { side, side, embeddedImage (BinaryData::front_jpg, BinaryData::front_jpgSize), side,
                                             embeddedImage (BinaryData::top_jpg, BinaryData::top_jpgSize),
                                             embeddedImage (BinaryData::bottom_jpg, BinaryData::bottom_jpgSize) };
    for (int face = 0; face < 6; ++face)
        environmentMap.loadCubeFace (environmentFaces[face], face);

    const auto reflectivitySide = embeddedImage (BinaryData::refl_side_png, BinaryData::refl_side_pngSize);
    // Faces 0 to 4 share one picture; only face 5 (-Z), the bottom, has its own.
    for (int face = 0; face < 5; ++face)
        reflectivityMap.loadCubeFace (reflectivitySide, face);
    reflectivityMap.loadCubeFace (embeddedImage (BinaryData::refl_bottom_png, BinaryData::refl_bottom_pngSize), 5);

    labelTexture.loadImage2D (embeddedImage (BinaryData::stickerTexture_png, BinaryData::stickerTexture_pngSize));
    labelTexture.unbind();
    glBindTexture (GL_TEXTURE_CUBE_MAP, 0);
}

// Draws back to front: environment box, disc body, label, then the groove or the statistics
// ribbon, and last the spindle. Disc, groove and spindle share one program, so the order of the
// passes also decides which uniform values each of them inherits. A pass whose program is not
// ready is left out.
void MicroscopeComponent::drawFrame (const FramePlan& plan, float renderingScale)
{
    const auto& s = plan.state;
    const auto& f = plan.frame;
    const auto& lighting = s.lighting;
    const float resolutionX = (float) s.width * renderingScale, resolutionY = (float) s.height * renderingScale;

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable (GL_MULTISAMPLE);
    // Smoothed lines get their soft edges through alpha, so they need the blending enabled above.
    glEnable (GL_LINE_SMOOTH);
    glEnable (GL_DITHER);
    glEnable (GL_DEPTH_TEST);

    const bool hasDisc = s.discRadius > 0.0f;
    if (plan.rebuildStaticMeshes)
    {
        cube->createCube();
        rod->createRod();
        // The radius is in metres, so times 2000 it is the diameter in millimetres: 0.15 gives 300
        // and the 0.05 label, 0.125 gives 250, which is not above the limit, and the 0.045 label.
        if (hasDisc)
        {
            // Only the 12-inch format's diameter (300 mm) exceeds 250 mm; its label is larger.
            label->createLabel (s.discRadius * 2000.0f > 250.0f ? 0.05f : 0.045f);
            discBody->createDiscBody (s.discRadius);
        }
    }

    // bindCube acts on the active texture unit, so unit 0 is chosen first.
    const auto bindEnvironment = [this]
    {
        glActiveTexture (GL_TEXTURE0);
        environmentMap.bindCube();
    };
    const auto unbindTextures = []
    {
        glActiveTexture (GL_TEXTURE1);
        glBindTexture (GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture (GL_TEXTURE0);
        glBindTexture (GL_TEXTURE_CUBE_MAP, 0);
        glBindTexture (GL_TEXTURE_2D, 0);
    };

    // The groove program's per-frame uniforms, kept for the disc, groove and spindle passes.
    const auto& groove = shaders.groove;
    // A program keeps its uniform values while others are in use. The view matrix, camera position
    // and resolution are sent only here and still hold in the later passes of this program, which
    // resend just what differs.
    if (groove.isReady())
    {
        const auto& u = *groove.uniforms;
        groove.program->use();
        bindEnvironment();
        setInt (u.flatShading, 0);
        if (u.isGroove != nullptr)
            u.isGroove->set (0.0f, 0.0f);
        if (u.resolution != nullptr)
            u.resolution->set (resolutionX, resolutionY);
        setLightPositions (u, f);
        sendLightColours (u, lighting, s.wireframe);
        setMatrix (u.modelMatrix, f.discModel);
        setMatrix (u.normalMatrix, f.discNormal);
        setMatrix (u.projectionMatrix, f.discProjection);
        setMatrix (u.viewMatrix, f.view);
        setVector (u.cameraPos, f.cameraPosition);
    }

    // Environment box, with the wide planes the box needs; its depth is cleared afterwards, since the disc's
    // passes use planes of their own.
    glEnable (GL_CULL_FACE);
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
    const auto& environment = shaders.background;
    if (environment.isReady())
    {
        const auto& u = *environment.uniforms;
        environment.program->use();
        bindEnvironment();
        glActiveTexture (GL_TEXTURE1);
        reflectivityMap.bindCube();
        glActiveTexture (GL_TEXTURE0);
        // Samplers take the number of a texture unit: the environment map is bound to unit 0 and
        // the reflectivity map to unit 1.
        setInt (u.materialTex, 0);
        setInt (u.reflectivityTex, 1);
        if (u.resolution != nullptr)
            u.resolution->set (resolutionX, resolutionY);
        setMatrix (u.modelMatrix, f.environmentModel);
        setMatrix (u.normalMatrix, f.environmentNormal);
        setMatrix (u.projectionMatrix, f.environmentProjection);
        setMatrix (u.viewMatrix, f.view);
        setVector (u.cameraPos, f.cameraPosition);
        setLightPositions (u, f);
        sendLightColours (u, lighting, s.wireframe);
        setMaterial (u, lighting.presets[MicroscopeLighting::environment]);
        cube->draw (*environment.attributes);
    }
    glClear (GL_DEPTH_BUFFER_BIT);

    // Disc body and label in painter's order, without depth.
    glDisable (GL_DEPTH_TEST);
    // The environment pass left its maps on units 0 and 1; they are taken off before the disc and
    // the label bind their own.
    unbindTextures();

    if (groove.isReady() && hasDisc)
    {
        const auto& u = *groove.uniforms;
        groove.program->use();
        bindEnvironment();
        setMatrix (u.modelMatrix, f.discModel);
        setMatrix (u.normalMatrix, f.discNormal);
        setMatrix (u.projectionMatrix, f.discProjection);
        // A copy, so the disc's rim values do not reach the preset, which the groove pass reads
        // again.
        auto lacquer = lighting.presets[MicroscopeLighting::lacquer];
        lacquer.rimThreshold = discRimThreshold;
        lacquer.rimAmount = discRimAmount;
        setMaterial (u, lacquer);
        setLightPositions (u, f);
        sendLightColours (u, lighting, s.wireframe);
        discBody->draw (*groove.attributes);
        unbindTextures();
    }

    const auto& sticker = shaders.texture;
    if (sticker.isReady() && hasDisc)
    {
        const auto& u = *sticker.uniforms;
        sticker.program->use();
        setMaterial (u, lighting.presets[MicroscopeLighting::label]);
        sendLightColours (u, lighting, s.wireframe);
        setInt (u.flatShading, 0);
        setInt (u.normalsMode, 0);
        if (u.resolution != nullptr)
            u.resolution->set (resolutionX, resolutionY);
        setLightPositions (u, f);
        setMatrix (u.modelMatrix, f.discModel);
        setMatrix (u.normalMatrix, f.discNormal);
        setMatrix (u.projectionMatrix, f.discProjection);
        setMatrix (u.viewMatrix, f.view);
        glActiveTexture (GL_TEXTURE0);
        labelTexture.bind2D();
        setInt (u.materialTex, 0);
        label->draw (*sticker.attributes);
        labelTexture.unbind();
    }

    // With the depth test off, OpenGL writes no depth either, so the buffer is still empty here.
    // The ribbon therefore covers the disc and the label wherever it is drawn, and only the ribbon
    // and the spindle are tested against each other.
    glEnable (GL_DEPTH_TEST);

    if (s.microscopeMode)
    {
        if (groove.isReady())
        {
            const auto& u = *groove.uniforms;
            groove.program->use();
            // Culling is off so that both faces of the groove show, as wireframe mode needs.
            glDisable (GL_CULL_FACE);
            glPolygonMode (GL_FRONT_AND_BACK, s.wireframe ? GL_LINE : GL_FILL);
            bindEnvironment();
            setMatrix (u.modelMatrix, f.discModel);
            setMatrix (u.normalMatrix, f.discNormal);
            // The first number is 0 for everything that is not groove, 1 for the groove, and 2
            // while the elevation is above zero. It follows the current, gliding elevation and not
            // its target, so it changes as the view passes through level.
            if (u.isGroove != nullptr)
                u.isGroove->set (plan.camera[Camera::elevation].current > 0.0 ? 2.0f : 1.0f, s.magnification);
            auto lacquer = lighting.presets[MicroscopeLighting::lacquer];
            lacquer.rimThreshold = grooveRimThreshold;
            lacquer.rimAmount = grooveRimAmount;
            lacquer.reflectivity = grooveReflectivity;
            setMaterial (u, lacquer);
            setLightPositions (u, f);
            sendLightColours (u, lighting, s.wireframe);
            setInt (u.flatShading, s.wireframe ? 1 : 0);
            takeOverDataMesh (plan, groove.attributes.get());
            // The spindle is drawn with this same program and does not set these two uniforms, so
            // both must go back to 0 here.
            setInt (u.flatShading, 0);
            if (u.isGroove != nullptr)
                u.isGroove->set (0.0f, 0.0f);
            unbindTextures();
        }
    }
    else if (shaders.coarseModel.isReady())
    {
        const auto& coarse = shaders.coarseModel;
        const auto& u = *coarse.uniforms;
        glEnable (GL_CULL_FACE);
        coarse.program->use();
        glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
        setInt (u.coarseViewMode, s.heatMapChannel);
        // The stored scales are excursion, width and land, so land is channel 3 but index 2;
        // velocity has a fixed scale in the palette.
        const HeatScale* scale = nullptr;
        switch (s.heatMapChannel)
        {
            case excursionChannel: scale = &s.heatScales[0]; break;
            case widthChannel: scale = &s.heatScales[1]; break;
            case velocityChannel: scale = &Palette::microscopeLightPresetB; break;
            case landChannel: scale = &s.heatScales[2]; break;
            default: break;
        }
        // For an unknown channel nothing is sent, and the program keeps the thresholds and colours
        // it had.
        if (scale != nullptr)
        {
            if (u.coldHotThesholds != nullptr)
                u.coldHotThesholds->set (scale->t0, scale->t1, scale->t3, scale->t4);
            sendColour (u.coldColour, scale->low);
            sendColour (u.normalColour, scale->mid);
            sendColour (u.hotColour, scale->high);
        }
        if (u.resolution != nullptr)
            u.resolution->set (resolutionX, resolutionY);
        setMatrix (u.modelMatrix, f.discModel);
        setMatrix (u.projectionMatrix, f.discProjection);
        setMatrix (u.viewMatrix, f.view);
        takeOverDataMesh (plan, coarse.attributes.get());
    }

    // The spindle.
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
    // The groove pass turned culling off and may have left line mode on; both would otherwise
    // carry over to the spindle.
    glEnable (GL_CULL_FACE);
    if (groove.isReady())
    {
        const auto& u = *groove.uniforms;
        groove.program->use();
        bindEnvironment();
        setMatrix (u.modelMatrix, f.discModel);
        setMatrix (u.normalMatrix, f.discNormal);
        // Replaces the groove's lacquer, including its rim and reflectivity, which the groove
        // overload of setMaterial sends too.
        setMaterial (u, lighting.presets[MicroscopeLighting::spindle]);
        rod->draw (*groove.attributes);
    }
}
