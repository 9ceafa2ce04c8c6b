/*
 * Compiles the shader programs in a real OpenGL context and checks them from the outside: which
 * uniforms and attributes are active, what a failed build leaves behind, and which colour the
 * coarse-model program gives for a known value. The last check draws a small ribbon once per heat
 * scale and compares the middle pixel with the colour that HeatScale computes on the CPU. Each
 * test does its GL work inside inFrame and gives up its shaders there. The fixture looks for GL
 * errors after every test.
 */
#include "inspection/MicroscopeMesh.h"
#include "inspection/MicroscopeShaders.h"
#include "inspection/ShaderSource.h"
#include "tests/support/GlTestWindow.h"
#include "ui/HeatScale.h"
#include "ui/Palette.h"

#include <cmath>
#include <map>
#include <set>

using namespace juce::gl;

namespace
{
struct MicroscopeShadersGl : testsupport::GlTest
{
    MicroscopeShadersGl() : GlTest (128, 96) {}

    // Adds the error check to each test of this fixture. It reads the count before the base class
    // tears down, and the null test covers a window that was never made.
    void TearDown() override
    {
        if (window != nullptr)
        {
            EXPECT_EQ (window->getGlErrorCount(), 0) << window->getGlErrorMessages().joinIntoString ("\n");
        }
        GlTest::TearDown();
    }
};

TEST_F (MicroscopeShadersGl, ContextIsCoreProfileOpenGL33OrLater)
{
    // Starting from 0 makes both checks fail if the frame never fills these in.
    GLint major = 0, minor = 0, profile = 0;
    inFrame ([&]
    {
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        glGetIntegerv (GL_MINOR_VERSION, &minor);
        glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &profile);
    });
    // Joins the two parts into one number, so 3.3 gives 33 and 4.1 gives 41.
    EXPECT_GE (major * 10 + minor, 33);
    EXPECT_NE (profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
}

/** Names of a uniform set's members that were not made (the program has no such active uniform). */
template <typename Uniforms>
std::set<std::string> absentUniforms (const Uniforms& uniforms)
{
    // A GLSL compiler may drop a uniform that does not affect the result, so a declared name can
    // still be absent here. Comparing whole sets catches a uniform that goes missing as well as
    // one that turns up unexpectedly.
    std::set<std::string> absent;
    uniforms.forEach ([&] (const char* name, const ShaderUniform& member)
    {
        if (member == nullptr)
            absent.insert (name);
    });
    return absent;
}

TEST_F (MicroscopeShadersGl, EveryProgramHasItsUniformsAndAttributesActive)
{
    inFrame ([&]
    {
        MicroscopeShaders shaders (window->getContext());
        ASSERT_TRUE (shaders.createShaders());

        // The background program has no diffuse texture; the label's lights leave the material's diffuse
        // colour out (the label texture takes its place).
        EXPECT_EQ (absentUniforms (*shaders.groove.uniforms), std::set<std::string> {});
        // If the shader source starts or stops using one of these names, the expected set has to
        // change with it.
        EXPECT_EQ (absentUniforms (*shaders.background.uniforms), std::set<std::string> { "diffuseTex" });
        EXPECT_EQ (absentUniforms (*shaders.texture.uniforms), std::set<std::string> { "materialDiffuseColour" });
        EXPECT_EQ (absentUniforms (*shaders.coarseModel.uniforms), std::set<std::string> {});

        // Kept at their defaults by the frame, but present.
        const auto grooveProgram = shaders.groove.program->getProgramID();
        // GL answers -1 for a name that is not active in the linked program, hence the test for 0
        // or more.
        EXPECT_GE (glGetUniformLocation (grooveProgram, "reflectionTex"), 0);
        EXPECT_GE (glGetUniformLocation (grooveProgram, "normalsMode"), 0);

        EXPECT_NE (shaders.groove.attributes->aPosition, nullptr);
        EXPECT_NE (shaders.groove.attributes->aNormal, nullptr);
        EXPECT_NE (shaders.background.attributes->aPosition, nullptr);
        EXPECT_NE (shaders.background.attributes->aNormal, nullptr);
        EXPECT_NE (shaders.texture.attributes->aPosition, nullptr);
        EXPECT_NE (shaders.texture.attributes->aNormal, nullptr);
        EXPECT_NE (shaders.texture.attributes->aUV, nullptr);
        EXPECT_NE (shaders.coarseModel.attributes->aPosition, nullptr);
        EXPECT_NE (shaders.coarseModel.attributes->aDiscEDV, nullptr);
        shaders.release();
    });
}

TEST_F (MicroscopeShadersGl, AFailedBuildKeepsTheProgramItHad)
{
    inFrame ([&]
    {
        MicroscopeShaders shaders (window->getContext());
        const auto source = ShaderSource::embedded ("CoarseShader.shader");

        // Nothing yet: a failure leaves nothing.
        EXPECT_FALSE (shaders.build (MicroscopeShaders::Kind::coarseModel, source.upToFirstOccurrenceOf ("#fragment___", false, false)));
        EXPECT_FALSE (shaders.coarseModel.isReady());

        ASSERT_TRUE (shaders.build (MicroscopeShaders::Kind::coarseModel, source));
        // Kept only to compare addresses: after a failed build the very same objects must still be
        // in place.
        const auto* program = shaders.coarseModel.program.get();
        const auto* uniforms = shaders.coarseModel.uniforms.get();

        // Fails in the vertex stage, because the name is not declared anywhere.
        const juce::String brokenVertex = source.replace ("gl_Position =", "gl_Position = undeclaredName +");
        // Both stages compile, but the vertex output is now a vec3 while the fragment stage still
        // expects a vec4, so the link fails. The second replacement is needed to keep the
        // assignment valid; without it the vertex stage would fail first and the link would not be
        // tried.
        const juce::String brokenLink = source.replace ("out vec4 discValues;", "out vec3 discValues;")
                                            .replace ("discValues = aDiscEDV;", "discValues = aDiscEDV.xyz;");
        // One source for each way to fail: a missing fragment part, a compile error and a link
        // error.
        for (const auto& broken : { source.upToFirstOccurrenceOf ("#fragment___", false, false), brokenVertex, brokenLink })
        {
            EXPECT_FALSE (shaders.build (MicroscopeShaders::Kind::coarseModel, broken));
            EXPECT_EQ (shaders.coarseModel.program.get(), program);
            EXPECT_EQ (shaders.coarseModel.uniforms.get(), uniforms);
        }

        // A good build replaces the program and its sets.
        ASSERT_TRUE (shaders.build (MicroscopeShaders::Kind::coarseModel, source));
        // The address is sure to differ only if the new program is made while the old one still
        // exists.
        EXPECT_NE (shaders.coarseModel.program.get(), program);
        shaders.release();
    });
}

//==============================================================================
struct HeatCase
{
    const char* name;
    // Also the value of coarseViewMode and the index into valueOfChannel, so the three have to
    // keep the same numbering.
    int channel; // 0 excursion, 1 width, 2 velocity, 3 land
    HeatScale scale;
};

/** What the coarse-model program must give at the centre of the viewport: the scale's colour for the value
    (the CPU rule), the vignette (no darkening in the middle) and the gamma of 1 / 2.2, in 8 bits. */
std::array<double, 3> expectedPixel (juce::Colour colour)
{
    // Black and full brightness stay as they are, while the middle is lifted: a component of 128
    // becomes about 186.
    const auto level = [] (juce::uint8 component) { return std::pow (component / 255.0, 1.0 / 2.2) * 255.0; };
    return { level (colour.getRed()), level (colour.getGreen()), level (colour.getBlue()) };
}

TEST_F (MicroscopeShadersGl, StatisticsRibbonShowsTheHeatMapOfItsChannel)
{
    // One value per channel, the same for all cases; only the scale around it changes. The
    // excursion is stored in the records with a minus sign but expected as 4e-5, so the program
    // has to show its size without the sign.
    constexpr float width = 1e-3f, land = 2e-5f, velocity = 0.3f, excursion = 4e-5f;
    // Fills in the middle threshold halfway between t1 and t3, so a case names only the four that
    // the shader is given.
    const auto scale = [] (float t0, float t1, float t3, float t4, juce::Colour low, juce::Colour mid, juce::Colour high)
    { return HeatScale { t0, t1, (t1 + t3) / 2, t3, t4, low, mid, high }; };
    using namespace Palette;
    // Each scale puts the fixed value in a chosen section. The width of 1e-3 lies below a t0 of
    // 2e-3 in the first case, exactly on t4 in the second, and halfway between 5e-4 and 1.5e-3 in
    // the fifth.
    const HeatCase cases[] = {
        { "width below t0", 1, scale (2e-3f, 3e-3f, 3e-3f, 4e-3f, rangePeach, nearBlack, rangeBlue) },
        { "width from t4", 1, scale (1e-4f, 2e-4f, 2e-4f, width, rangePeach, nearBlack, rangeBlue) },
        { "width at t3", 1, scale (1e-4f, 5e-4f, width, 2e-3f, rangePeach, nearBlack, rangeBlue) },
        { "width between t0 and t1", 1, scale (0.0f, 4e-3f, 5e-3f, 6e-3f, rangePeach, nearBlack, rangeBlue) },
        { "width between t3 and t4", 1, scale (0.0f, 1e-4f, 5e-4f, 1.5e-3f, rangePeach, nearBlack, rangeBlue) },
        { "land hot above t1", 3, scale (5e-6f, 1e-5f, 1e-5f, 1e-5f, rangePink, nearBlack, nearBlack) },
        { "land between t0 and t1", 3, scale (1e-5f, 3e-5f, 3e-5f, 3e-5f, rangePink, lilac, nearBlack) },
        { "velocity between t3 and t4", 2, scale (0.0f, 0.2f, 0.2f, 0.4f, nearBlack, nearBlack, accentPeach) },
        { "excursion between t3 and t4", 0, scale (0.0f, 2e-5f, 2e-5f, 6e-5f, nearBlack, nearBlack, lilac) },
    };
    const float valueOfChannel[4] = { excursion, width, velocity, land };

    // A ribbon beyond a 12-inch lead-in radius (so none is drawn), one slot of 1 degree, seen from above.
    std::vector<DiscStatsRecord> records (10, DiscStatsRecord { 0.15, 0.0, -excursion, width, velocity, land });
    // Five slots of 1 degree give an angle of about 0.087 rad, which puts the target near x =
    // -0.0131, y = 0.1494.
    const double u = 2 * M_PI * 5 / 360.0;
    const float cx = (float) (-std::sin (u) * 0.15), cy = (float) (std::cos (u) * 0.15);

    inFrame ([&]
    {
        MicroscopeShaders shaders (window->getContext());
        ASSERT_TRUE (shaders.createShaders());
        MicroscopeMesh ribbon (false, true);
        // The 360 slots per turn have to agree with the 360 in the angle above, or the view would
        // be centred beside the ribbon.
        ribbon.buildCoarseModelRibbon (records, { 0 }, 360.0, 2);

        const auto& program = shaders.coarseModel;
        const auto& uniforms = *program.uniforms;
        program.program->use();

        // Centre the middle slot, 1 mm of disc across a third of the view.
        const juce::Matrix3D<float> identity;
        // The matrix is stored column by column, so the shift stands in the last four values. It
        // is multiplied by the scale because it applies after scaling: 1000 * cx - 1000 * cx puts
        // the target at 0.
        const juce::Matrix3D<float> view (1000.0f, 0, 0, 0, 0, 1000.0f, 0, 0, 0, 0, 1.0f, 0, -1000.0f * cx, -1000.0f * cy, 0, 1.0f);
        uniforms.projectionMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
        uniforms.viewMatrix->setMatrix4 (view.mat, 1, GL_FALSE);
        uniforms.modelMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
        GLint viewport[4] = {};
        // Asking GL for the size keeps the resolution right even if the frame is not 128 by 96
        // pixels, and the vignette depends on it.
        glGetIntegerv (GL_VIEWPORT, viewport);
        uniforms.resolution->set ((GLfloat) viewport[2], (GLfloat) viewport[3]);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            uniforms.coarseViewMode->set ((GLint) c.channel);
            // The middle threshold stays on the CPU side; the shader has to reach the same colours
            // without it.
            uniforms.coldHotThesholds->set (c.scale.t0, c.scale.t1, c.scale.t3, c.scale.t4);
            const auto rgb = [] (juce::Colour colour) { return std::array<float, 3> { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() }; };
            const auto cold = rgb (c.scale.low), normal = rgb (c.scale.mid), hot = rgb (c.scale.high);
            uniforms.coldColour->set (cold[0], cold[1], cold[2]);
            uniforms.normalColour->set (normal[0], normal[1], normal[2]);
            uniforms.hotColour->set (hot[0], hot[1], hot[2]);

            glClearColor (0, 0, 0, 1);
            // Removes the ribbon of the case before, so a draw that misses the centre cannot pass
            // on an old pixel.
            glClear (GL_COLOR_BUFFER_BIT);
            ribbon.draw (*program.attributes);

            const auto image = testsupport::GlTestWindow::readViewport();
            // The middle is where the ribbon was centred and where the vignette does not darken,
            // so the colour depends on the heat scale and gamma alone.
            const auto pixel = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
            const auto expected = expectedPixel (c.scale.colourAt (valueOfChannel[c.channel]));
            // Two steps of 255 leave room for rounding in the shader and in the 8-bit picture.
            EXPECT_NEAR (pixel.getRed(), expected[0], 2);
            EXPECT_NEAR (pixel.getGreen(), expected[1], 2);
            EXPECT_NEAR (pixel.getBlue(), expected[2], 2);
        }
        // Has to run inside the frame, while the context that owns the GL objects is current.
        ribbon.release();
        shaders.release();
    });
}
}
