#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The gallery (`sulcato-gallery`): every look-and-feel's controls, every meter, overlay and page drawn at the
    UI scales 1.0, 1.25 and 1.5 into PNG files, <out>/<group>/<name>@<scale>.png, for people to look at.

    A subsystem adds its pictures with one registration per page, in a file of tools/gallery/pages/:

        static const gallery::Registration buttons ("ui", "LookAndFeelCustom_buttons", [] (float scale)
        {
            LookAndFeelCustom lookAndFeel;
            lookAndFeel.scale = scale;
            gallery::Sheet sheet (scale);
            sheet.addRow ("Text buttons");
            sheet.add ("idle", std::make_unique<juce::TextButton> ("Cut"), 100, 36);
            return sheet.render (lookAndFeel);
        });

    The render function runs on the message thread with JUCE's GUI up and the embedded Regular face as the
    default typeface; it returns the finished image. */
namespace gallery
{
    using RenderFunction = std::function<juce::Image (float scale)>;

    struct Page
    {
        juce::String group, name;
        RenderFunction render;
    };

    /** Every registered page, in registration order. */
    std::vector<Page>& pages();

    /** Registers a page during static initialisation (see above). */
    struct Registration
    {
        Registration (const juce::String& group, const juce::String& name, RenderFunction render);
    };

    /** A sheet of labelled cells in rows, laid out at a UI scale: cell sizes are given at scale 1.0 and
        multiplied by the scale, as the editor sizes its components. Cells hold components (shown in the state
        they are given, e.g. juce::Button::setState for hover and down) or painters drawing into their area. */
    class Sheet : public juce::Component
    {
    public:
        explicit Sheet (float scale, juce::Colour background = juce::Colour (0xff2b2b2b));
        ~Sheet() override;

        /** Starts a new row with a heading. */
        void addRow (const juce::String& heading);

        /** Adds a component cell of width x height (scale 1.0) to the current row; returns the component. */
        template <typename ComponentType>
        ComponentType& add (const juce::String& caption, std::unique_ptr<ComponentType> component, int width, int height)
        {
            auto& ref = *component;
            addCell (caption, std::move (component), {}, width, height);
            return ref;
        }

        /** Adds a cell whose content paint draws into the given area (in the sheet's coordinates). */
        void addPainter (const juce::String& caption, int width, int height,
                         std::function<void (juce::Graphics&, juce::Rectangle<int>)> paint);

        /** Lays the cells out, attaches lookAndFeel to every cell (creating text boxes and labels through it),
            paints everything into an image and detaches it again. */
        juce::Image render (juce::LookAndFeel& lookAndFeel);

        void paint (juce::Graphics&) override;

    private:
        struct Cell;
        void addCell (const juce::String& caption, std::unique_ptr<juce::Component>, std::function<void (juce::Graphics&, juce::Rectangle<int>)>,
                      int width, int height);
        int px (float v) const { return juce::roundToInt (v * scale); }

        const float scale;
        const juce::Colour background;
        std::vector<std::vector<std::unique_ptr<Cell>>> rows;
        juce::StringArray headings;
    };
}
