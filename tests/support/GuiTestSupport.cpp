#include "tests/support/GuiTestSupport.h"

#include "ui/EmbeddedFonts.h"

namespace testsupport
{
namespace
{
    // Answers every font that carries no typeface of its own with the embedded Regular face.
    struct EmbeddedDefaultLookAndFeel : juce::LookAndFeel_V4
    {
        explicit EmbeddedDefaultLookAndFeel (juce::Typeface::Ptr face) : regular (std::move (face)) {}

        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            return regular != nullptr ? regular : juce::LookAndFeel_V4::getTypefaceForFont (font);
        }

        juce::Typeface::Ptr regular;
    };

    struct GuiSession
    {
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
        std::unique_ptr<EmbeddedDefaultLookAndFeel> lookAndFeel;
    };

    std::unique_ptr<GuiSession> session;

    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    void stopGui()
    {
        if (session == nullptr)
            return;

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        session->lookAndFeel.reset();
        EmbeddedFonts::deleteInstance();
        session.reset();
    }

    struct GuiShutdown : ::testing::Environment
    {
        void TearDown() override { stopGui(); }
    };

    // Registered when this file is linked, i.e. by every test program that can start the GUI.
    [[maybe_unused]] const auto* const guiShutdown = ::testing::AddGlobalTestEnvironment (new GuiShutdown);
}

void startGui()
{
    if (session != nullptr)
        return;

    session = std::make_unique<GuiSession>();
    // Without an application object JUCE calls XInitThreads and installs its X error handler only when
    // createInstance is set; otherwise the first window on a bare Xvfb aborts.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    session->init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

    auto* fonts = EmbeddedFonts::getInstance();
    session->lookAndFeel = std::make_unique<EmbeddedDefaultLookAndFeel> (fonts != nullptr ? fonts->regular : nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (session->lookAndFeel.get());
    juce::Typeface::clearTypefaceCache();
}

juce::Image renderComponent (juce::Component& component, float pixelScale)
{
    const auto w = juce::roundToInt ((float) component.getWidth() * pixelScale);
    const auto h = juce::roundToInt ((float) component.getHeight() * pixelScale);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    component.paintEntireComponent (g, true);
    return image;
}
}
