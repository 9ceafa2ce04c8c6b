// Gallery pages of the editor base: the window with its toolbar in the states a user reaches, and the banners.
#include "editor/InfoBanner.h"
#include "editor/QuorvaneLabsEditor.h"
#include "framework/DecibelParameter.h"
#include "tools/gallery/Gallery.h"

namespace
{
const juce::Colour backdrop (0xff2b2b2b);
// Sizes at scale 1.0; the sheet multiplies them for the cell, and the editor gets the scale
// through setUIScale.
constexpr int windowWidth = 700, windowHeight = 60;

// A small processor for the editor to show: stereo in and out, one gain parameter and three
// presets.
struct GalleryProcessor : QuorvaneLabsAudioProcessor
{
    // Static because it runs as an argument to the base constructor, before the object exists.
    static std::unique_ptr<ParamManager> params()
    {
        auto pm = std::make_unique<ParamManager> (1, 3, 4);
        pm->setParameter (0, std::make_unique<DecibelParameter> ("Gain", "Gain", "dB", -24.0, 24.0, 0.0, 1));
        pm->initialisePresetSlots();
        // The parsed document is dereferenced at once, so the text has to stay well-formed. Its
        // Gain attributes carry the name of the parameter above.
        pm->loadPresetsXml (*juce::parseXML (R"(<presets><preset _Name_="Default"><QuorvaneLabs Gain="0.0"/></preset>
            <preset _Name_="Lacquer Master"><QuorvaneLabs Gain="3.0"/></preset><preset _Name_="Hot Cut"><QuorvaneLabs Gain="6.0"/></preset></presets>)"));
        return pm;
    }

    GalleryProcessor()
        : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()), {})
    {
    }
    void parameterChanged (int) override {}
};

struct GalleryEditor : QuorvaneLabsEditor
{
    GalleryEditor (QuorvaneLabsAudioProcessor& p, float scale) : QuorvaneLabsEditor (p, services())
    {
        baseWidth = windowWidth;
        // Takes the 28 units of the toolbar strip, also the height of the banner cells below, off
        // the cell height: 60 - 28 leaves 32.
        baseHeight = windowHeight - 28;
        setUIScale (scale);
        for (int i = 0; i < 4; ++i)
            timerTick(); // past the curtain
    }

    // Static for the same reason as params(): the base constructor needs the result first.
    static EditorServices services()
    {
        EditorServices s;
        // With no timer thread, ticks come from the explicit timerTick calls, so the picture does
        // not depend on timing.
        s.runTimerThread = false;
        // A stub that opens nothing and reports failure.
        s.opener = [] (const juce::String&) { return false; };
        return s;
    }
};

/** A cell painting a fresh editor after prepare has set the state the caption names. */
void addWindow (gallery::Sheet& sheet, float scale, const juce::String& caption,
                std::function<void (GalleryProcessor&, QuorvaneLabsEditor&)> prepare)
{
    // The processor and editor are built anew inside the painter, so edits made for one cell
    // cannot carry over into the next. prepare is captured by value as it runs long after
    // addWindow returns.
    sheet.addPainter (caption, windowWidth, windowHeight, [scale, prepare] (juce::Graphics& g, juce::Rectangle<int> area) {
        // The editor takes the default look while it lives and clears it when it goes: keep the gallery's.
        auto& galleryDefault = juce::LookAndFeel::getDefaultLookAndFeel();
        {
            // Declared before the editor, which refers to it and so has to be destroyed first.
            GalleryProcessor processor;
            GalleryEditor editor (processor, scale);
            prepare (processor, editor);
            // One more tick after prepare lets the editor take up the changed state before it is
            // painted.
            editor.timerTick();
            g.setOrigin (area.getPosition());
            // Paints the editor with its children straight into the sheet, without a window; true
            // ignores the component's own alpha.
            editor.paintEntireComponent (g, true);
        }
        // Has to stay after the inner block: the editor's destructor runs at its closing brace and
        // would undo an earlier restore.
        juce::LookAndFeel::setDefaultLookAndFeel (&galleryDefault);
    });
}

const gallery::Registration toolbarStates ("editor", "EditorToolbar", [] (float scale) {
    LookAndFeelOverlay lookAndFeel;
    lookAndFeel.scale = scale;
    gallery::Sheet sheet (scale, backdrop);

    sheet.addRow ("A fresh window: Default selected, A and B linked, nothing to undo");
    addWindow (sheet, scale, "start", [] (GalleryProcessor&, QuorvaneLabsEditor&) {});

    sheet.addRow ("After a knob move and A > B: undo on, A and B apart, the A toggle enabled");
    // The order makes the state: the bracketed gesture moves the parameter to 0.8, copyAtoB gives
    // B that value, and the last change takes A alone to 0.6. Copying after that change would
    // leave both sides equal.
    addWindow (sheet, scale, "edited, A active", [] (GalleryProcessor& p, QuorvaneLabsEditor&) {
        auto& state = p.getStateManager();
        state.selectPreset (1);
        state.beginParameterGesture (0);
        state.setParameterNormalised (0, 0.8f);
        state.endParameterGesture (0);
        state.copyAtoB();
        state.setParameterNormalised (0, 0.6f);
    });

    sheet.addRow ("State B active with the copy B to A button");
    // B receives A's values before it is selected, so this cell differs in the active side and not
    // in the gain.
    addWindow (sheet, scale, "B active", [] (GalleryProcessor& p, QuorvaneLabsEditor&) {
        auto& state = p.getStateManager();
        state.copyAtoB();
        state.selectB();
    });
    return sheet.render (lookAndFeel);
});

const gallery::Registration banners ("editor", "InfoBanners", [] (float scale) {
    LookAndFeelOverlay lookAndFeel;
    lookAndFeel.scale = scale;
    gallery::Sheet sheet (scale, backdrop);

    struct Shown { const char* caption; juce::Colour colour; juce::String text; };
    const Shown shown[] = {
        { "latency (VST3)", juce::Colours::greenyellow.withSaturation (0.5f), "The plugin latency has been changed to 2048 samples." },
        { "latency (other formats)", juce::Colours::greenyellow.withSaturation (0.5f),
          "The plugin latency has been changed to 2048 samples. Please restart playback to refresh DAW latency compensation." },
        { "update", juce::Colours::yellowgreen, "Version 1.0.6 now available! Click here to open the product page." },
        { "failed save", juce::Colours::red, "Can't get write access to config directory: /home/user/.config/Quorvane Labs" },
    };
    sheet.addRow ("Banners over the toolbar strip (the text is cut with an ellipsis before the cross)");
    for (auto& s : shown)
    {
        // The cell is 28 units high, which is 35 pixels at scale 1.25 and 42 at 1.5. s is copied,
        // so the painter does not depend on the loop's reference.
        sheet.addPainter (s.caption, windowWidth, 28, [scale, s] (juce::Graphics& g, juce::Rectangle<int> area) {
            InfoBanner banner (s.colour, s.text, {}, 0);
            banner.setScale (scale);
            // The area is already scaled and in sheet coordinates; the banner needs just its size,
            // since the origin is moved to the cell before painting.
            banner.setBounds (area.withZeroOrigin());
            g.setOrigin (area.getPosition());
            banner.paintEntireComponent (g, true);
        });
    }
    return sheet.render (lookAndFeel);
});
} // namespace
