// sulcato-microscope-art OUTPUT_FOLDER: draws the groove microscope's images, which are committed to
// resources/data and embedded in the plug-in:
//   side.jpg, front.jpg, top.jpg, bottom.jpg (1024 px): the faces of the studio box around the disc; grey
//       walls darkening towards the floor, soft boxes (diffused lights) on the ceiling (+Z, what the lacquer
//       reflects), faint noise so that gradients do not band;
//   refl_side.png, refl_bottom.png (256 px): how much each face of the box mirrors the others; white only
//       under the soft boxes;
//   stickerTexture.png (2048 px): the disc label, a warm radial gradient with the product's and the maker's
//       names in the embedded Open Sans and the centre hole, its edge circle touching the image's sides.
// Everything is drawn here with JUCE from fixed seeds: a run reproduces the committed files. Each file is written
// in full or not at all; the first that cannot be ends the run with exit code 1 and the reason. A stop signal
// ends the run between images with 128 + the signal.
#include "framework/AtomicFileWriter.h"
#include "framework/OutsideText.h"
#include "tools/StopSignals.h"
#include "ui/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
constexpr int faceSize = 1024;
constexpr int reflectivitySize = 256;
constexpr int labelSize = 2048;

/** A soft box on the ceiling, in face units (0..1, x right, y down). */
struct SoftBox
{
    float centreX, centreY, width, height;
};

constexpr SoftBox softBoxes[] = {
    { 0.30f, 0.40f, 0.20f, 0.46f },
    { 0.72f, 0.58f, 0.20f, 0.46f },
    { 0.50f, 0.10f, 0.46f, 0.07f },
};

/** Three passes of a running box average approximate a Gaussian blur of about the given radius. */
void blur (juce::Image& image, int radius)
{
    const int w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    std::vector<float> plane ((size_t) (w * h)), line ((size_t) juce::jmax (w, h));

    const auto boxPass = [&] (float* data, int count, int stride)
    {
        for (int i = 0; i < count; ++i)
            line[(size_t) i] = data[i * stride];
        const float scale = 1.0f / (float) (2 * radius + 1);
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += line[(size_t) juce::jlimit (0, count - 1, i)];
        for (int i = 0; i < count; ++i)
        {
            data[i * stride] = sum * scale;
            sum += line[(size_t) juce::jmin (count - 1, i + radius + 1)] - line[(size_t) juce::jmax (0, i - radius)];
        }
    };

    for (int channel = 0; channel < 3; ++channel)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto c = bitmap.getPixelColour (x, y);
                plane[(size_t) (y * w + x)] = channel == 0 ? c.getRed() : channel == 1 ? c.getGreen() : c.getBlue();
            }
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int y = 0; y < h; ++y)
                boxPass (plane.data() + y * w, w, 1);
            for (int x = 0; x < w; ++x)
                boxPass (plane.data() + x, h, w);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto c = bitmap.getPixelColour (x, y);
                const auto v = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (plane[(size_t) (y * w + x)]));
                c = juce::Colour (channel == 0 ? v : c.getRed(), channel == 1 ? v : c.getGreen(), channel == 2 ? v : c.getBlue());
                bitmap.setPixelColour (x, y, c);
            }
    }
}

/** Adds grey noise of +-amplitude levels. */
void addNoise (juce::Image& image, juce::Random& random, int amplitude)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = bitmap.getPixelColour (x, y);
            const int n = random.nextInt (2 * amplitude + 1) - amplitude;
            const auto add = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, v + n); };
            bitmap.setPixelColour (x, y, juce::Colour (add (c.getRed()), add (c.getGreen()), add (c.getBlue())));
        }
}

void fillSoftBoxes (juce::Graphics& g, float size, juce::Colour colour, bool mirrored)
{
    g.setColour (colour);
    for (const auto& box : softBoxes)
    {
        const float x = mirrored ? 1.0f - box.centreX : box.centreX;
        g.fillRoundedRectangle (juce::Rectangle<float> (box.width * size, box.height * size).withCentre ({ x * size, box.centreY * size }),
                                size * 0.01f);
    }
}

/** A wall: lighter near the ceiling, darker towards the floor and into the corners. */
juce::Image wall (juce::Colour upper, juce::Colour lower, juce::int64 seed)
{
    juce::Image image (juce::Image::RGB, faceSize, faceSize, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (upper, 0.0f, 0.0f, lower, 0.0f, (float) faceSize, false));
        g.fillAll();
        juce::ColourGradient corners (juce::Colours::transparentBlack, faceSize * 0.5f, faceSize * 0.45f,
                                      juce::Colours::black.withAlpha (0.45f), 0.0f, 0.0f, true);
        g.setGradientFill (corners);
        g.fillAll();
    }
    juce::Random random (seed);
    addNoise (image, random, 2);
    return image;
}

juce::Image ceiling()
{
    juce::Image image (juce::Image::RGB, faceSize, faceSize, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3836), faceSize * 0.5f, faceSize * 0.5f, juce::Colour (0xff1c1b1a), 0.0f,
                                                 0.0f, true));
        g.fillAll();
        fillSoftBoxes (g, (float) faceSize, juce::Colour (0xfffffaf2), false);
    }
    blur (image, 14);
    juce::Random random (3);
    addNoise (image, random, 2);
    return image;
}

juce::Image floor()
{
    juce::Image image (juce::Image::RGB, faceSize, faceSize, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181716), faceSize * 0.5f, faceSize * 0.5f, juce::Colour (0xff080808), 0.0f,
                                                 0.0f, true));
        g.fillAll();
    }
    juce::Random random (4);
    addNoise (image, random, 2);
    return image;
}

/** Black but under the soft boxes; the floor sees them mirrored. */
juce::Image reflectivity (bool mirrored)
{
    juce::Image image (juce::Image::RGB, reflectivitySize, reflectivitySize, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        fillSoftBoxes (g, (float) reflectivitySize, juce::Colours::white, mirrored);
    }
    blur (image, 6);
    return image;
}

juce::Image label()
{
    const float size = (float) labelSize, centre = size * 0.5f;
    juce::Image image (juce::Image::RGB, labelSize, labelSize, true);
    juce::Graphics g (image);

    const juce::Colour rim (0xffc98a4e);
    g.fillAll (rim);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff0dc), centre, centre, rim, centre, 0.0f, true));
    g.fillEllipse (0.0f, 0.0f, size, size);

    // A printed ring near the edge.
    g.setColour (juce::Colour (0xff5a3a22).withAlpha (0.6f));
    g.drawEllipse (juce::Rectangle<float> (size, size).reduced (size * 0.045f), size * 0.004f);

    g.setColour (juce::Colour (0xff2a1c12));
    g.setFont (EmbeddedFonts::getBoldFont (size * 0.085f));
    g.drawText ("VEK Sulcato ZAN", juce::Rectangle<float> (size, size * 0.12f).withCentre ({ centre, size * 0.30f }),
                juce::Justification::centred, false);
    g.setFont (EmbeddedFonts::getSemiBoldFont (size * 0.05f));
    g.drawText ("Quorvane Labs", juce::Rectangle<float> (size, size * 0.08f).withCentre ({ centre, size * 0.70f }),
                juce::Justification::centred, false);

    // The centre hole: 7.24 mm across on a label whose edge circle is 100 mm across.
    const float hole = size * 7.24f / 100.0f;
    g.setColour (juce::Colour (0xff0c0c0c));
    g.fillEllipse (juce::Rectangle<float> (hole, hole).withCentre ({ centre, centre }));
    return image;
}

/** Encodes in memory (JUCE's JPEG writer cannot take a stream that fails: on a full disk it crashed) and
    writes the file in full or not at all. */
juce::Result write (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream encoded;
    bool made = false;
    if (file.hasFileExtension ("jpg"))
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.92f);
        made = jpeg.writeImageToStream (image, encoded);
    }
    else
    {
        juce::PNGImageFormat png;
        made = png.writeImageToStream (image, encoded);
    }
    if (! made)
        return juce::Result::fail ("cannot encode " + file.getFullPathName());
    return AtomicFileWriter::writeFile (file, encoded.getData(), encoded.getDataSize());
}

juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "Usage: sulcato-microscope-art OUTPUT_FOLDER" << std::endl;
        return 2;
    }

    // A file-size limit (ulimit -f) fails the write that reaches it, as a full disk does, instead of killing
    // the process.
    std::signal (SIGXFSZ, SIG_IGN);
    juce::JUCEApplicationBase::createInstance = &noApplication;
    // JUCE's own SIGINT handler, put in place as it starts, would swallow a signal.
    StopSignals::holdBack();
    const juce::ScopedJuceInitialiser_GUI gui;
    StopSignals::install();

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << OutsideText::escapeControls (folder.getFullPathName()) << std::endl;
        return 1;
    }

    // Each image is drawn just before it is written, so that a signal stops the run between two of them.
    const std::pair<const char*, std::function<juce::Image()>> images[] = {
        { "side.jpg", [] { return wall (juce::Colour (0xff77736e), juce::Colour (0xff2a2826), 1); } },
        { "front.jpg", [] { return wall (juce::Colour (0xff827d77), juce::Colour (0xff2e2c2a), 2); } },
        { "top.jpg", [] { return ceiling(); } },
        { "bottom.jpg", [] { return floor(); } },
        { "refl_side.png", [] { return reflectivity (false); } },
        { "refl_bottom.png", [] { return reflectivity (true); } },
        { "stickerTexture.png", [] { return label(); } },
    };

    int result = 0;
    for (const auto& [name, draw] : images)
    {
        if (StopSignals::requested())
        {
            result = StopSignals::interrupted ("sulcato-microscope-art");
            break;
        }
        if (const auto written = write (draw(), folder.getChildFile (name)); written.failed())
        {
            std::cerr << "sulcato-microscope-art: " << OutsideText::escapeControls (written.getErrorMessage()) << std::endl;
            result = 1;
            break;
        }
    }
    EmbeddedFonts::deleteInstance();
    return result;
}
