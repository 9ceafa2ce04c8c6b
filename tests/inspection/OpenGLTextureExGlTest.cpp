/*
 * Uploads plain images through OpenGLTextureEx in a real GL context, then reads the texels back
 * and compares them with the colours put in. GL work runs in lambdas handed to inFrame; the checks
 * between frames run on the test's own thread, where no context is current. Each test releases its
 * textures inside a frame before it ends, because deleting a name needs the context that made it.
 * The fixture then asks the window for its GL error count, so an error raised anywhere in a test
 * fails it even if the texels were right.
 */
#include "inspection/OpenGLTextureEx.h"
#include "tests/support/GlTestWindow.h"

using namespace juce::gl;

namespace
{
struct OpenGLTextureExGl : testsupport::GlTest
{
    void TearDown() override
    {
        if (window != nullptr)
        {
            EXPECT_EQ (window->getGlErrorCount(), 0) << window->getGlErrorMessages().joinIntoString ("\n");
        }
        GlTest::TearDown();
    }

    /** The texels of one level-0 image of the bound texture, rows bottom-up, BGRA in 32 bits. */
    static std::vector<uint32_t> texels (GLenum target, int w, int h)
    {
        // One uint32_t takes one texel: four BGRA bytes read as 0xAARRGGBB on a little-endian
        // machine, which matches Colour::getARGB(). The given size must be that of the whole
        // level, since glGetTexImage writes all of it without knowing the vector's length.
        std::vector<uint32_t> result ((size_t) w * (size_t) h);
        // Rows must follow each other without padding. An alignment of 8 left over from other code
        // would pad rows of odd width and write past the end of the vector.
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glGetTexImage (target, 0, GL_BGRA, GL_UNSIGNED_BYTE, result.data());
        return result;
    }

    static juce::Image solid (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
    {
        juce::Image image (format, w, h, false);
        image.clear (image.getBounds(), colour);
        return image;
    }
};

TEST_F (OpenGLTextureExGl, EachCubeFaceHoldsItsImage)
{
    // The colours differ so that a swapped face shows up. Entry 3 is not used, as that face gets
    // the single-channel image.
    const juce::Colour colours[6] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff),
                                      juce::Colour (0xffffff00), juce::Colour (0xff00ffff), juce::Colour (0xffff00ff) };
    inFrame ([&]
    {
        OpenGLTextureEx cube;
        // Face 3 is a single-channel image: 0x80 in all four bytes.
        for (int face = 0; face < 6; ++face)
            cube.loadCubeFace (face == 3 ? solid (juce::Image::SingleChannel, 8, 8, juce::Colour (0x80000000))
                                         : solid (juce::Image::RGB, 8, 8, colours[face]),
                               face);
        EXPECT_NE (cube.getTextureID(), 0u);
        EXPECT_EQ (cube.getWidth(), 8);

        cube.bindCube();
        for (int face = 0; face < 6; ++face)
        {
            const auto expected = face == 3 ? 0x80808080u : colours[face].getARGB();
            // The six face targets are consecutive enum values, so adding 0 to 5 walks +X, -X, +Y,
            // -Y, +Z, -Z. The first and last texels together would reveal an upload that stopped
            // early.
            const auto faceTexels = texels ((GLenum) (GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 8, 8);
            EXPECT_EQ (faceTexels.front(), expected) << "face " << face;
            EXPECT_EQ (faceTexels.back(), expected) << "face " << face;
        }
        cube.release();
        EXPECT_EQ (cube.getTextureID(), 0u);
    });
}

TEST_F (OpenGLTextureExGl, ImagesArePaddedToPowersOfTwoAtTheTop)
{
    juce::Image image = solid (juce::Image::ARGB, 1000, 600, juce::Colour (0xff102030));
    image.setPixelAt (0, 0, juce::Colour (0xffff0000));   // top-left
    image.setPixelAt (0, 599, juce::Colour (0xff00ff00)); // bottom-left
    juce::Image square = solid (juce::Image::ARGB, 1024, 1024, juce::Colour (0xff405060));

    inFrame ([&]
    {
        OpenGLTextureEx label, exact;
        label.loadImage2D (image);
        EXPECT_EQ (label.getWidth(), 1024);
        EXPECT_EQ (label.getHeight(), 1024);

        label.bind2D();
        const auto t = texels (GL_TEXTURE_2D, 1024, 1024);
        // Bottom-up rows written at y offset 1024 - 600: the image's last row is texture row 424.
        EXPECT_EQ (t[424 * 1024], 0xff00ff00u);
        // Image row 0 lands on texture row 424 + 599 = 1023. Rows 0 to 423 are therefore the
        // padding.
        EXPECT_EQ (t[1023 * 1024], 0xffff0000u);
        EXPECT_EQ (t[700 * 1024 + 999], 0xff102030u);

        GLint minFilter = 0;
        glGetTexParameteriv (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ (minFilter, GL_LINEAR_MIPMAP_LINEAR);
        GLint mipWidth = 0;
        // Level 10 is the last of a 1024-wide chain, 1024 / 2^10 = 1. A level that was not
        // generated would report width 0.
        glGetTexLevelParameteriv (GL_TEXTURE_2D, 10, GL_TEXTURE_WIDTH, &mipWidth);
        EXPECT_EQ (mipWidth, 1) << "mipmaps down to 1 x 1";

        exact.loadImage2D (square);
        EXPECT_EQ (exact.getWidth(), 1024);
        exact.bind2D();
        EXPECT_EQ (texels (GL_TEXTURE_2D, 1024, 1024)[0], 0xff405060u);

        // Loading again reuses the texture.
        const auto id = exact.getTextureID();
        exact.loadImage2D (image);
        EXPECT_EQ (exact.getTextureID(), id);

        label.unbind();
        label.release();
        exact.release();
    });
}

TEST_F (OpenGLTextureExGl, ReleaseOnlyFromItsOwnContext)
{
    OpenGLTextureEx texture;
    GLuint id = 0;
    inFrame ([&]
    {
        texture.loadImage2D (solid (juce::Image::RGB, 4, 4, juce::Colour (0xff808080)));
        id = texture.getTextureID();
    });
    ASSERT_NE (id, 0u);

    // The message thread has no context: the name stays for the render thread to delete.
    texture.release();
    EXPECT_EQ (texture.getTextureID(), id);

    GLboolean stillATexture = GL_FALSE;
    inFrame ([&]
    {
        texture.release();
        stillATexture = glIsTexture (id);
    });
    EXPECT_EQ (texture.getTextureID(), 0u);
    EXPECT_EQ (stillATexture, GL_FALSE);
}

TEST_F (OpenGLTextureExGl, LoadsAgainAfterTheContextIsRecreated)
{
    // One texture released when the context closes (as the view does), one left holding its old name.
    OpenGLTextureEx released, stale;
    window->onContextClosing = [&] { released.release(); };

    const auto loadAndRead = [&] (uint32_t& releasedTexel, uint32_t& staleTexel)
    {
        inFrame ([&]
        {
            for (int face = 0; face < 6; ++face)
                released.loadCubeFace (solid (juce::Image::RGB, 4, 4, juce::Colour (0xff336699)), face);
            stale.loadImage2D (solid (juce::Image::RGB, 4, 4, juce::Colour (0xff996633)));

            released.bindCube();
            releasedTexel = texels (GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 4, 4)[0];
            stale.bind2D();
            staleTexel = texels (GL_TEXTURE_2D, 4, 4)[0];
            stale.unbind();
        });
    };

    uint32_t releasedTexel = 0, staleTexel = 0;
    loadAndRead (releasedTexel, staleTexel);
    EXPECT_EQ (releasedTexel, 0xff336699u);
    EXPECT_EQ (staleTexel, 0xff996633u);

    window->close();
    EXPECT_EQ (released.getTextureID(), 0u);
    EXPECT_NE (stale.getTextureID(), 0u);
    ASSERT_TRUE (window->open());

    // Cleared so that values left from the first round cannot satisfy the second.
    releasedTexel = staleTexel = 0;
    loadAndRead (releasedTexel, staleTexel);
    EXPECT_EQ (releasedTexel, 0xff336699u);
    EXPECT_EQ (staleTexel, 0xff996633u);

    inFrame ([&]
    {
        released.release();
        stale.release();
    });
    // The callback refers to a local that dies when this test returns, while the window lives on
    // in the fixture and may close later.
    window->onContextClosing = nullptr;
}
}
