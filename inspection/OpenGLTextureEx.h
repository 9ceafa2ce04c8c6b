#pragma once

#include "inspection/GlContextToken.h"

#include <juce_opengl/juce_opengl.h>

#include <cstdint>
#include <vector>

/** An OpenGL texture of the groove microscope: cube-map faces (environment and reflectivity maps) and a
    mipmapped 2D texture (the disc label). Images are turned into bottom-up 32-bit pixels and uploaded into a
    texture whose sides are rounded up to powers of two.

    Every operation but the pixel conversion runs on the render thread with the owning context current. The
    texture remembers the context it was made in and never deletes or reuses a name from another one: after
    the context is recreated, the next upload makes a new texture. */
class OpenGLTextureEx
{
public:
    OpenGLTextureEx() = default;
    ~OpenGLTextureEx();

    /** Uploads an image as cube-map face 0..5 (+X, -X, +Y, -Y, +Z, -Z). */
    void loadCubeFace (const juce::Image& image, int face);

    /** Uploads an image as a 2D texture with mipmaps. */
    void loadImage2D (const juce::Image& image);

    /** Uploads w x h bottom-up pixels (BGRA bytes) as cube-map face 0..5. The six faces are loaded one after
        another: the texture made by the first stays bound for the others. */
    void createCubeFace (int w, int h, int face, const uint32_t* pixels);

    /** Uploads w x h bottom-up pixels (BGRA bytes) as a 2D texture and generates its mipmaps. */
    void create2DMipmapped (int w, int h, const uint32_t* pixels);

    void bindCube() const;
    void bind2D() const;
    /** Unbinds GL_TEXTURE_2D (the owner calls it after either kind). */
    void unbind() const;

    /** Deletes the texture when its own context is current. With no context current (the message thread) it
        does nothing, so the render thread can still delete it later. With another context current the name
        is forgotten without being deleted: it belonged to a context that is gone. */
    void release();

    GLuint getTextureID() const noexcept { return textureID; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** Reads and discards every pending GL error. */
    static void drainErrors();

    /** The smallest power of two >= n (1 for n <= 1). */
    static int nextPowerOfTwo (int n);

    /** The image's pixels as 32-bit values, last row first: a single channel v becomes v * 0x01010101, three
        bytes keep their order with 0xff as the fourth, four bytes are copied unchanged. */
    static std::vector<uint32_t> toBottomUpPixels (const juce::Image& image);

private:
    bool ownedByCurrentContext() const;
    void adoptCurrentContext();
    void upload (GLenum target, int w, int h, const uint32_t* pixels);

    GLuint textureID = 0;
    int width = 0, height = 0;
    // The life of the context that was current when the texture was last made or filled.
    GlContextToken::Ptr ownerContext;

    JUCE_DECLARE_NON_COPYABLE (OpenGLTextureEx)
};
