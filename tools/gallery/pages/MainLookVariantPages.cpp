// Gallery pages of the main look's variants: naked, symbol, icon-button and list looks, the label styles and
// the knob styles.
#include "tools/gallery/GalleryWidgets.h"
#include "ui/LookAndFeelCustomSymbol.h"
#include "ui/LookAndFeelDiscIconButton.h"
#include "ui/LookAndFeelGRSlider.h"
#include "ui/LookAndFeelHugeLabel.h"
#include "ui/LookAndFeelInvertedSlider.h"
#include "ui/LookAndFeelLargeLabel.h"
#include "ui/LookAndFeelList.h"
#include "ui/LookAndFeelMicroscopeIconButton.h"
#include "ui/LookAndFeelNakedButtonSymbol.h"
#include "ui/LookAndFeelSmallLabel.h"

namespace
{
    using B = juce::Button;
    using gallery::button;

    // Joins single characters given by code point. The values used here lie in Unicode's private
    // use area, so they show a pictogram just in a font that defines them, and they are easier to
    // read as numbers than as literals. An empty list gives an empty string.
    juce::String glyphs (std::initializer_list<int> codepoints)
    {
        juce::String text;
        for (int c : codepoints)
            text += juce::String::charToString ((juce::juce_wchar) c);
        return text;
    }

    // The look is a local that has to outlive the sheet and the components in it; declared first,
    // it is destroyed last. Its scale is set before anything is added, so that whatever measures
    // with it sees the right size.
    const gallery::Registration naked ("ui", "LookAndFeelNakedButton", [] (float scale)
    {
        LookAndFeelNakedButton lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Text buttons: only a right-aligned caption, in every state");
        // The first three samples change just the pointer state. The next two go back to the
        // normal state and change one flag each, toggled on and then not enabled, so any
        // difference in the picture comes from that flag.
        sheet.add ("idle", button<juce::TextButton> ("Side A", B::buttonNormal), 100, 30);
        sheet.add ("hover", button<juce::TextButton> ("Side A", B::buttonOver), 100, 30);
        sheet.add ("down", button<juce::TextButton> ("Side A", B::buttonDown), 100, 30);
        sheet.add ("on", button<juce::TextButton> ("Side A", B::buttonNormal, true), 100, 30);
        sheet.add ("disabled", button<juce::TextButton> ("Side A", B::buttonNormal, false, false), 100, 30);

        sheet.addRow ("Combo boxes (arrow only), labels with a drop shadow");
        sheet.add ("combo box", gallery::comboBox ({ "12 inch", "10 inch", "7 inch" }, 1), 130, 26);
        // Differs from the sample before it in the enabled flag alone, so the two can be compared
        // directly.
        sheet.add ("combo box, disabled", gallery::comboBox ({ "12 inch", "10 inch", "7 inch" }, 1, false), 130, 26);
        sheet.add ("label", gallery::label ("Excursion"), 120, 26);
        sheet.add ("label, disabled", gallery::label ("Excursion", false), 120, 26);

        sheet.addRow ("Slider text boxes, and the dark popup menu of the combo box");
        // This bar and the slider after it hold the same value, so the text boxes of the two
        // slider styles can be compared.
        auto bar = std::make_unique<juce::Slider> (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
        // The range has to be set before the value: a new slider spans 0 to 10 and would clamp
        // 42.5 to 10.
        bar->setRange (0.0, 100.0, 0.1);
        bar->setValue (42.5, juce::dontSendNotification);
        sheet.add ("bar", std::move (bar), 90, 24);
        auto box = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
        box->setRange (0.0, 100.0, 0.1);
        box->setValue (42.5, juce::dontSendNotification);
        sheet.add ("text box left of a slider", std::move (box), 220, 28);
        // The menu is drawn with the same look as the sheet, so it is passed in explicitly. An
        // entry without a flag is the normal one; the other three carry one flag each.
        gallery::addMenu (sheet, lookAndFeel, "menu: normal, highlighted, ticked, inactive", 170, 120,
                          { { "12 inch" }, { "10 inch", gallery::MenuItem::highlighted }, { "7 inch", gallery::MenuItem::ticked },
                            { "Lacquer", gallery::MenuItem::inactive } });

        // Called after the last button has been added and just before rendering, as on the other
        // button sheets here; it works on the sheet as it stands, so a button added later would be
        // missed.
        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    const gallery::Registration nakedSymbol ("ui", "LookAndFeelNakedButtonSymbol", [] (float scale)
    {
        LookAndFeelNakedButtonSymbol lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);
        // Two pictograms in one caption show the spacing between them as well as the alignment to
        // the right edge.
        const auto icons = glyphs ({ 0xf0c5, 0xf014 });

        sheet.addRow ("Icon captions, right-aligned, 1/1.2 of the height");
        sheet.add ("idle", button<juce::TextButton> (icons, B::buttonNormal), 70, 24);
        sheet.add ("hover", button<juce::TextButton> (icons, B::buttonOver), 70, 24);
        sheet.add ("down", button<juce::TextButton> (icons, B::buttonDown), 70, 24);
        // One pictogram at another height checks that the size follows the button: 36 / 1.2 = 30
        // px, against 24 / 1.2 = 20 px in the samples before it, both at scale 1.
        sheet.add ("idle, 36 px", button<juce::TextButton> (glyphs ({ 0xf0c5 }), B::buttonNormal), 70, 36);

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Covers three kinds of component with one look: text buttons, toggles and labels reach
    // different drawing methods of a JUCE look-and-feel, so each needs its own row.
    const gallery::Registration symbol ("ui", "LookAndFeelCustomSymbol", [] (float scale)
    {
        LookAndFeelCustomSymbol lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);
        const auto cog = glyphs ({ 0xf013 });
        const auto bulb = glyphs ({ 0xf0eb });

        sheet.addRow ("Pictogram buttons");
        // The same pictogram is used throughout the row, so the state is all that changes between
        // the samples.
        sheet.add ("idle", button<juce::TextButton> (cog, B::buttonNormal), 50, 40);
        sheet.add ("hover", button<juce::TextButton> (cog, B::buttonOver), 50, 40);
        sheet.add ("down", button<juce::TextButton> (cog, B::buttonDown), 50, 40);
        sheet.add ("on", button<juce::TextButton> (cog, B::buttonNormal, true), 50, 40);
        sheet.add ("disabled", button<juce::TextButton> (cog, B::buttonNormal, false, false), 50, 40);

        sheet.addRow ("Pill toggles");
        sheet.add ("off", button<juce::ToggleButton> (bulb, B::buttonNormal), 60, 26);
        sheet.add ("on", button<juce::ToggleButton> (bulb, B::buttonNormal, true), 60, 26);
        sheet.add ("hover", button<juce::ToggleButton> (bulb, B::buttonOver), 60, 26);
        // This toggle is on while pressed, unlike the hover sample, which is off.
        sheet.add ("down", button<juce::ToggleButton> (bulb, B::buttonDown, true), 60, 26);
        sheet.add ("disabled, on", button<juce::ToggleButton> (bulb, B::buttonNormal, true, false), 60, 26);
        // Kept in a variable so the colour can be set before ownership passes to the sheet. A
        // colour set on the component itself wins over the one from the look, and an alpha of 0
        // makes it fully transparent. Colour ids are plain numbers, so a TextButton id can be set
        // on a toggle.
        auto bare = button<juce::ToggleButton> (bulb, B::buttonNormal, true);
        bare->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        sheet.add ("transparent on-colour", std::move (bare), 60, 26);

        sheet.addRow ("Pictogram labels");
        sheet.add ("label", gallery::label (glyphs ({ 0xf017 })), 40, 30);
        sheet.add ("disabled", gallery::label (glyphs ({ 0xf017 }), false), 40, 30);

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Builds the same sheet for any look that has a public scale and a drawIcon() taking the
    // graphics context and an area. Nothing in the arguments names the look, so callers must give
    // it as the template argument.
    template <typename LookAndFeel>
    juce::Image iconButtons (float scale, const juce::String& caption)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Icon buttons");
        sheet.add ("idle", button<juce::TextButton> (caption, B::buttonNormal), 160, 40);
        sheet.add ("hover", button<juce::TextButton> (caption, B::buttonOver), 160, 40);
        sheet.add ("down", button<juce::TextButton> (caption, B::buttonDown), 160, 40);
        sheet.add ("on", button<juce::TextButton> (caption, B::buttonNormal, true), 160, 40);
        sheet.add ("disabled", button<juce::TextButton> (caption, B::buttonNormal, false, false), 160, 40);

        sheet.addRow ("The pictogram alone, large");
        // The lambda holds a reference to the local lookAndFeel. That works because the look
        // outlives the sheet, and the rendering is finished before this function returns.
        sheet.addPainter ("120 x 120", 120, 120, [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            // Sets the current colour beforehand, so an icon that picks no colour of its own is
            // drawn in white on this sample.
            g.setColour (juce::Colours::white);
            lookAndFeel.drawIcon (g, area);
        });

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    }

    // The sheet itself comes from iconButtons(); the lambda adds just the look and the caption, so
    // a change to the rows there alters the disc page as well.
    const gallery::Registration microscope ("ui", "LookAndFeelMicroscopeIconButton",
                                            [] (float scale) { return iconButtons<LookAndFeelMicroscopeIconButton> (scale, "Microscope"); });
    const gallery::Registration disc ("ui", "LookAndFeelDiscIconButton",
                                      [] (float scale) { return iconButtons<LookAndFeelDiscIconButton> (scale, "Disc"); });

    // Brings together the components a list row can hold, so that their text, boxes and arrows can
    // be compared at the same height of 26.
    const gallery::Registration list ("ui", "LookAndFeelList", [] (float scale)
    {
        LookAndFeelList lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Check and radio rows");
        sheet.add ("check, off", button<juce::ToggleButton> ("Show hotspots", B::buttonNormal), 170, 26);
        sheet.add ("check, on", button<juce::ToggleButton> ("Show hotspots", B::buttonNormal, true), 170, 26);
        sheet.add ("check, on, disabled", button<juce::ToggleButton> ("Show hotspots", B::buttonNormal, true, false), 170, 26);
        // The last argument, 1, sets this sample and the next apart from the check rows, which
        // leave it out. Both radio rows share the number, and just one of them is on, as in a real
        // group.
        sheet.add ("radio, on", button<juce::ToggleButton> ("Excursion", B::buttonNormal, true, true, 1), 140, 26);
        sheet.add ("radio, off", button<juce::ToggleButton> ("Velocity", B::buttonNormal, false, true, 1), 140, 26);
        sheet.add ("no caption", button<juce::ToggleButton> ("", B::buttonNormal, true), 30, 26);

        sheet.addRow ("Combo box (text and arrow), labels, slider text box");
        sheet.add ("combo box", gallery::comboBox ({ "Light A", "Light B" }, 1), 130, 26);
        sheet.add ("combo box, disabled", gallery::comboBox ({ "Light A", "Light B" }, 2, false), 130, 26);
        // Borders of 5 on all sides leave 100 x 20 of the 110 x 30 for the text at scale 1. The
        // sample is a little taller than its neighbour to make room for them.
        sheet.add ("label, top border 5", gallery::label ("Land", true, { 5, 5, 5, 5 }), 110, 30);
        sheet.add ("label, disabled", gallery::label ("Land", false), 110, 26);
        auto bar = std::make_unique<juce::Slider> (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
        // The step also decides how many decimals the slider prints: 0.01 gives two, so 3.25 is
        // shown in full.
        bar->setRange (0.0, 10.0, 0.01);
        bar->setValue (3.25, juce::dontSendNotification);
        sheet.add ("bar", std::move (bar), 90, 24);

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Shows one label style in four samples. The caller chooses a height to suit the font and a
    // text typical of its use. No button is on the sheet, so the button-state step of the other
    // sheets is left out.
    template <typename LookAndFeel>
    juce::Image labels (float scale, int height, const juce::String& text)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);
        // Very tall labels need more room across: the height of 130 gives a width of 420, while 22
        // and 26 give 140.
        const int width = height > 100 ? 420 : 140;

        sheet.addRow ("Labels: left, centred, disabled, too long");
        sheet.add ("left", gallery::label (text), width, height);
        // The justification is set before the move, because the pointer is empty afterwards.
        auto centred = gallery::label (text);
        centred->setJustificationType (juce::Justification::centred);
        sheet.add ("centred", std::move (centred), width, height);
        sheet.add ("disabled", gallery::label (text, false), width, height);
        // Three copies of the text in half the width force an overflow: an eight-character text
        // becomes 24 characters in 70 px at scale 1, so the sample shows how the style deals with
        // text that does not fit.
        sheet.add ("too long", gallery::label (text + text + text), width / 2, height);
        return sheet.render (lookAndFeel);
    }

    const gallery::Registration smallLabel ("ui", "LookAndFeelSmallLabel", [] (float scale) { return labels<LookAndFeelSmallLabel> (scale, 22, "-12.5 dB"); });
    const gallery::Registration largeLabel ("ui", "LookAndFeelLargeLabel", [] (float scale) { return labels<LookAndFeelLargeLabel> (scale, 26, "14:32.250"); });
    // The one style that passes the limit of 100 and so gets the wide cells; its too-long sample
    // is 210 wide.
    const gallery::Registration hugeLabel ("ui", "LookAndFeelHugeLabel", [] (float scale) { return labels<LookAndFeelHugeLabel> (scale, 130, "45"); });

    // The same six knobs for any slider look, so that two styles can be compared position by
    // position. As with the other templates, the look has to be named by the caller.
    template <typename LookAndFeel>
    juce::Image knobs (float scale, const juce::String& name)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Knobs at 0, 0.25, 0.5, 0.75, 1 and disabled");
        // Both ends, the middle and the two quarters are exact in binary, so the captions print
        // without rounding noise. The ends matter most, as the arc is empty or full there.
        for (double value : { 0.0, 0.25, 0.5, 0.75, 1.0 })
            sheet.add ("value " + juce::String (value), gallery::rotary (name, value), 90, 90);
        // Uses 0.3, a value not in the row above, so both the drawn and the undrawn part of the
        // travel are visible in the disabled state.
        sheet.add ("disabled", gallery::rotary (name, 0.3, false), 90, 90);
        return sheet.render (lookAndFeel);
    }

    const gallery::Registration inverted ("ui", "LookAndFeelInvertedSlider", [] (float scale) { return knobs<LookAndFeelInvertedSlider> (scale, "Thresh"); });
    const gallery::Registration gainReduction ("ui", "LookAndFeelGRSlider", [] (float scale) { return knobs<LookAndFeelGRSlider> (scale, "Width"); });
}
