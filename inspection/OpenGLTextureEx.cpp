/*
 * Converts images to bottom-up pixels and uploads them to a GL texture that belongs to one
 * context. Both create methods first call adoptCurrentContext, which drops a name from another
 * context, then make a texture if there is none, and pass the pixels to upload. The texture name,
 * its size and the owner token change together, and release uses the token to decide whether the
 * name may be deleted.
 */
#include "inspection/OpenGLTextureEx.h"

using namespace juce::gl;

OpenGLTextureEx::~OpenGLTextureEx()
{
    release();
}

// Copies the highest set bit of n - 1 into all lower bits, then adds one: 5 gives 4, then 7, then
// 8. Subtracting first keeps exact powers, so 8 stays 8. n must not exceed 2^30, the largest power
// of two an int holds.
int OpenGLTextureEx::nextPowerOfTwo (int n)
{
    if (n <= 1)
        return 1;
    auto v = (uint32_t) n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return (int) (v + 1);
}

void OpenGLTextureEx::drainErrors()
{
    // Bounded: without a context some drivers keep answering with an error.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

std::vector<uint32_t> OpenGLTextureEx::toBottomUpPixels (const juce::Image& image)
{
    const int w = image.getWidth(), h = image.getHeight();
    // The pixels start at zero, so rows of an unknown format stay zero. An empty image returns
    // early with no pixels, and upload then only allocates a 1 x 1 texture.
    std::vector<uint32_t> pixels ((size_t) w * (size_t) h);
    if (pixels.empty())
        return pixels;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* src = bitmap.getLinePointer (y);
        // Row y goes to row h - 1 - y, because GL counts rows from the bottom: of three rows, the
        // first lands in row 2.
        uint32_t* dst = pixels.data() + (size_t) (h - 1 - y) * (size_t) w;

        switch (bitmap.pixelFormat)
        {
            case juce::Image::SingleChannel:
                for (int x = 0; x < w; ++x)
                    dst[x] = src[x * bitmap.pixelStride] * 0x01010101u;
                break;
            case juce::Image::RGB:
                for (int x = 0; x < w; ++x)
                {
                    // Steps by pixelStride rather than 3, as a pixel may take more bytes than it
                    // uses. Copying bytes keeps their order whatever the machine's byte order.
                    const uint8_t* p = src + x * bitmap.pixelStride;
                    const uint8_t bytes[4] = { p[0], p[1], p[2], 0xff };
                    std::memcpy (dst + x, bytes, 4);
                }
                break;
            case juce::Image::ARGB:
                for (int x = 0; x < w; ++x)
                    std::memcpy (dst + x, src + x * bitmap.pixelStride, 4);
                break;
            case juce::Image::UnknownFormat:
                break;
        }
    }
    return pixels;
}

bool OpenGLTextureEx::ownedByCurrentContext() const
{
    return GlContextToken::isCurrent (ownerContext);
}

// Must run before textureID is tested or bound. It records the current context on each upload, so
// that release can later tell whether the name is its own.
void OpenGLTextureEx::adoptCurrentContext()
{
    // A name from a context that is gone means nothing here (and may be another object's): start afresh.
    if (textureID != 0 && ! ownedByCurrentContext())
    {
        textureID = 0;
        width = height = 0;
    }
    ownerContext = GlContextToken::current();
}

// Fills the texture bound to target. width and height hold the rounded sizes, not the image's: 300
// x 200 pixels go into a 512 x 256 texture, in columns 0 to 299 and rows 56 to 255. The rest has
// no defined content.
void OpenGLTextureEx::upload (GLenum target, int w, int h, const uint32_t* pixels)
{
    width = nextPowerOfTwo (w);
    height = nextPowerOfTwo (h);

    if (width == w && height == h)
    {
        glTexImage2D (target, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    else
    {
        // Rows are bottom-up, so the image lands in the texture's upper-left area in image terms.
        glTexImage2D (target, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage2D (target, 0, 0, height - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
}

// For a complete cube map GL needs all six faces square and of one size, counted after the
// rounding in upload.
void OpenGLTextureEx::createCubeFace (int w, int h, int face, const uint32_t* pixels)
{
    adoptCurrentContext();

    if (textureID == 0)
    {
        drainErrors();
        glGenTextures (1, &textureID);
        glBindTexture (GL_TEXTURE_CUBE_MAP, textureID);
    }

    // No mipmaps are made for the cube. GL's default minifying filter expects them and would leave
    // the texture incomplete.
    glTexParameteri (GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    drainErrors();

    // The rows are packed without padding. With an alignment of 8 left set, GL would expect
    // padding after each row of odd width.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 1);
    drainErrors();

    // The six face targets have consecutive values, so face 3 is the negative Y face.
    upload ((GLenum) (GL_TEXTURE_CUBE_MAP_POSITIVE_X + (GLenum) face), w, h, pixels);
    drainErrors();
}

void OpenGLTextureEx::create2DMipmapped (int w, int h, const uint32_t* pixels)
{
    adoptCurrentContext();

    if (textureID != 0)
    {
        glBindTexture (GL_TEXTURE_2D, textureID);
        drainErrors();
    }
    else
    {
        drainErrors();
        glGenTextures (1, &textureID);
        glBindTexture (GL_TEXTURE_2D, textureID);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        drainErrors();
    }

    glPixelStorei (GL_UNPACK_ALIGNMENT, 1);
    drainErrors();

    // Must come before the mipmaps, which GL derives from this level; a new image in an existing
    // texture needs them made again.
    upload (GL_TEXTURE_2D, w, h, pixels);

    // Core since OpenGL 3.0, so it comes with JUCE's loaded function table.
    if (glGenerateMipmap != nullptr)
        glGenerateMipmap (GL_TEXTURE_2D);

    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    drainErrors();
}

void OpenGLTextureEx::loadCubeFace (const juce::Image& image, int face)
{
    // The vector only has to last for the call: GL copies the pixels before the upload returns.
    const auto pixels = toBottomUpPixels (image);
    createCubeFace (image.getWidth(), image.getHeight(), face, pixels.data());
}

void OpenGLTextureEx::loadImage2D (const juce::Image& image)
{
    const auto pixels = toBottomUpPixels (image);
    create2DMipmapped (image.getWidth(), image.getHeight(), pixels.data());
}

void OpenGLTextureEx::bindCube() const
{
    glBindTexture (GL_TEXTURE_CUBE_MAP, textureID);
}

void OpenGLTextureEx::bind2D() const
{
    glBindTexture (GL_TEXTURE_2D, textureID);
}

void OpenGLTextureEx::unbind() const
{
    glBindTexture (GL_TEXTURE_2D, 0);
}

void OpenGLTextureEx::release()
{
    // Clearing the name further down makes a repeated call stop here, so the destructor does
    // nothing after an explicit release.
    if (textureID == 0 || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;

    if (ownedByCurrentContext())
        glDeleteTextures (1, &textureID);

    textureID = 0;
    width = height = 0;
    ownerContext = nullptr;
}
