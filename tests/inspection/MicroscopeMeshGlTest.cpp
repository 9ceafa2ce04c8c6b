/*
 * Draws six meshes with their shader programs in a real OpenGL context and counts the pixels that
 * differ from the clear colour, so a mesh passes when it leaves a visible mark and GL reports no
 * error. For each one the geometry is built, the matching program is bound and given its uniforms,
 * and the viewport is read back after the draw. GL work runs inside inFrame, while the counts live
 * outside it and are checked afterwards. The second test takes two meshes through the closing and
 * reopening of the context.
 */
#include "inspection/MicroscopeMesh.h"
#include "inspection/MicroscopeShaders.h"
#include "tests/support/GlTestWindow.h"

#include <cmath>

using namespace juce::gl;

namespace
{
struct MicroscopeMeshGl : testsupport::GlTest
{
};

/** Pixels that differ from the clear colour. */
int drawnPixels (const juce::Image& image)
{
    // The colour compared against must stay the same as the one given to glClearColor in the tests
    // (0x20, 0x40, 0x60); otherwise an empty picture would count as fully drawn.
    int count = 0;
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += bitmap.getPixelColour (x, y) != juce::Colour (0xff204060) ? 1 : 0;
    return count;
}

// Maps a point x to scale * (x + dx) in clip space. With scale 5000 and dx 0.1, x = -0.1 lands at
// 0 and the view reaches 0.2 mm to either side. The program has to be in use before the call,
// because GL sets uniforms on the current program.
template <typename Uniforms>
void placeWith (const Uniforms& uniforms, float scale, float dx, float dy)
{
    const juce::Matrix3D<float> identity;
    // Depth is left unscaled, so that a raised shape (the rod, 14 mm) stays inside the clip volume.
    const juce::Matrix3D<float> view (scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1.0f, 0, scale * dx, scale * dy, 0, 1.0f);
    uniforms.projectionMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
    uniforms.viewMatrix->setMatrix4 (view.mat, 1, GL_FALSE);
    uniforms.modelMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
    uniforms.resolution->set (128.0f, 128.0f);
}

TEST_F (MicroscopeMeshGl, EveryMeshDrawsWithItsProgramAndNoGlError)
{
    std::vector<GrooveRecord> groove (40);
    for (size_t i = 0; i < groove.size(); ++i)
        groove[i] = { 0.1 + (double) (i * i) * 1e-7, 0.1 + 6e-5 + (double) (i * i) * 1e-7, 0.25 + (double) i * 1e-5, 0.1 };
    std::vector<DiscStatsRecord> statistics (2000);
    for (size_t i = 0; i < statistics.size(); ++i)
        statistics[i] = { 0.14 - (double) i * 2e-7, 1e-5, -1e-5, 7e-5, 0.2, 3e-5 };

    // These stay 0 if an ASSERT fails inside the lambda, because it leaves only the lambda; the
    // checks after the frame then fail as well.
    int drawn[6] = {};
    inFrame ([&]
    {
        MicroscopeShaders shaders (window->getContext());
        ASSERT_TRUE (shaders.createShaders());
        MicroscopeMesh grooveRibbons (false, false), statisticsRibbon (false, true), discBody (true, false), label (true, false),
            rod (true, false), cube (true, false);
        grooveRibbons.buildGrooveRibbons (groove.data(), groove.size(), 1);
        statisticsRibbon.buildCoarseModelRibbon (statistics, { 0 }, 351.0, 2);
        discBody.createDiscBody (0.1524f);
        label.createLabel (0.05f);
        rod.createRod();
        cube.createCube();

        // Clears before each draw, so that a count belongs to one mesh and holds nothing from the
        // one before.
        const auto drawAndCount = [&] (auto draw)
        {
            glClearColor (0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
            glClear (GL_COLOR_BUFFER_BIT);
            draw();
            return drawnPixels (testsupport::GlTestWindow::readViewport());
        };

        const juce::Matrix3D<float> identity;
        shaders.groove.program->use();
        const auto& grooveUniforms = *shaders.groove.uniforms;
        grooveUniforms.normalMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
        grooveUniforms.materialAmbientColour->set (1.0f, 1.0f, 1.0f);
        grooveUniforms.lightAmbientColour->set (1.0f, 1.0f, 1.0f);
        grooveUniforms.lightMaxDistance->set (1.0f);
        placeWith (grooveUniforms, 5000.0f, 0.1f, 0.0f); // the groove at phase 0.25 lies on the negative x axis
        drawn[0] = drawAndCount ([&] { grooveRibbons.draw (*shaders.groove.attributes); });
        // At scale 5 the body's radius of 0.1524 reaches 0.762, inside the clip range of -1 to 1.
        placeWith (grooveUniforms, 5.0f, 0.0f, 0.0f);
        drawn[2] = drawAndCount ([&] { discBody.draw (*shaders.groove.attributes); });
        placeWith (grooveUniforms, 100.0f, 0.0f, 0.0f);
        drawn[4] = drawAndCount ([&] { rod.draw (*shaders.groove.attributes); });

        shaders.coarseModel.program->use();
        const auto& coarse = *shaders.coarseModel.uniforms;
        // The ribbon's radius of about 0.14 times 6 gives 0.84, so the whole ring is in view.
        placeWith (coarse, 6.0f, 0.0f, 0.0f);
        coarse.coldColour->set (1.0f, 1.0f, 1.0f);
        coarse.normalColour->set (1.0f, 1.0f, 1.0f);
        coarse.hotColour->set (1.0f, 1.0f, 1.0f);
        drawn[1] = drawAndCount ([&] { statisticsRibbon.draw (*shaders.coarseModel.attributes); });

        shaders.texture.program->use();
        const auto& texture = *shaders.texture.uniforms;
        // The label's radius of 0.05 reaches 0.5 at this scale.
        placeWith (texture, 10.0f, 0.0f, 0.0f);
        texture.normalMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
        texture.flatShading->set ((GLint) 1);
        drawn[3] = drawAndCount ([&] { label.draw (*shaders.texture.attributes); });

        shaders.background.program->use();
        const auto& background = *shaders.background.uniforms;
        placeWith (background, 1.0f, 0.0f, 0.0f);
        background.normalMatrix->setMatrix4 (identity.mat, 1, GL_FALSE);
        background.materialAmbientColour->set (1.0f, 1.0f, 1.0f);
        background.lightAmbientColour->set (1.0f, 1.0f, 1.0f);
        background.lightMaxDistance->set (1.0f);
        drawn[5] = drawAndCount ([&] { cube.draw (*shaders.background.attributes); });

        // Drawing again with nothing new published draws the same.
        EXPECT_EQ (drawAndCount ([&] { cube.draw (*shaders.background.attributes); }), drawn[5]);

        // GL objects can be deleted only while their context is current, so this has to happen
        // before the frame ends.
        for (auto* mesh : { &grooveRibbons, &statisticsRibbon, &discBody, &label, &rod, &cube })
            mesh->release();
        shaders.release();
    });

    // The order follows the indices of drawn, which are filled program by program as 0, 2, 4, 1,
    // 3, 5.
    const char* names[] = { "groove ribbons", "statistics ribbon", "disc body", "label", "rod", "cube" };
    for (int i = 0; i < 6; ++i)
        EXPECT_GT (drawn[i], 0) << names[i];
    EXPECT_EQ (window->getGlErrorCount(), 0) << window->getGlErrorMessages().joinIntoString ("\n");
}

TEST_F (MicroscopeMeshGl, MeshesUploadAgainInANewContext)
{
    // Both meshes outlive the first context, so the second life has to upload them again.
    MicroscopeMesh cube (true, false), ribbon (false, true);
    std::unique_ptr<MicroscopeShaders> shaders;
    std::vector<DiscStatsRecord> statistics (100, DiscStatsRecord { 0.14, 0.0, 0.0, 7e-5, 0.2, 3e-5 });

    // The view's life: everything's GL side given up when the context closes.
    window->onContextClosing = [&]
    {
        cube.release();
        ribbon.release();
        // The null pointer makes the next frame create the shaders for its own context.
        shaders.reset();
    };

    for (int life = 0; life < 2; ++life)
    {
        SCOPED_TRACE (life);
        if (life > 0)
        {
            // Closing runs onContextClosing, which the check for null shaders confirms.
            window->close();
            EXPECT_EQ (shaders, nullptr);
        }
        // Built while no context exists in the second life: the CPU side stays with the mesh.
        ribbon.buildCoarseModelRibbon (statistics, { 0 }, 351.0, 2);
        if (life > 0)
        {
            ASSERT_TRUE (window->open());
        }

        int drawnCube = 0, drawnRibbon = 0;
        inFrame ([&]
        {
            if (shaders == nullptr)
            {
                shaders = std::make_unique<MicroscopeShaders> (window->getContext());
                ASSERT_TRUE (shaders->createShaders());
            }
            // A static mesh uploads while it is created, so this needs the frame's context; the
            // ribbon built above waits for its draw.
            cube.createCube();
            glClearColor (0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
            glClear (GL_COLOR_BUFFER_BIT);
            shaders->background.program->use();
            placeWith (*shaders->background.uniforms, 1.0f, 0.0f, 0.0f);
            cube.draw (*shaders->background.attributes);
            drawnCube = drawnPixels (testsupport::GlTestWindow::readViewport());

            // Without this second clear the cube's pixels would be counted as the ribbon's.
            glClear (GL_COLOR_BUFFER_BIT);
            shaders->coarseModel.program->use();
            placeWith (*shaders->coarseModel.uniforms, 6.0f, 0.0f, 0.0f);
            shaders->coarseModel.uniforms->hotColour->set (1.0f, 1.0f, 1.0f);
            ribbon.draw (*shaders->coarseModel.attributes);
            drawnRibbon = drawnPixels (testsupport::GlTestWindow::readViewport());
        });
        EXPECT_GT (drawnCube, 0);
        EXPECT_GT (drawnRibbon, 0);
    }
    // Closed while the meshes and shaders still exist, because the callback holds references to
    // these locals. Errors raised by the closing are counted too.
    window->close();
    EXPECT_EQ (window->getGlErrorCount(), 0) << window->getGlErrorMessages().joinIntoString ("\n");
}
}
