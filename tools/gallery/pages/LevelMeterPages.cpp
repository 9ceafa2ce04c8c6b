// Gallery pages of the lathe page's level and gain-reduction meters with their scales and mode panels, in the
// sizes and places the product editor gives them.
#include "product_editor/GRMeter.h"
#include "product_editor/GRMeterBackground.h"
#include "product_editor/GRMeterScale.h"
#include "product_editor/LevelMeterComponent.h"
#include "product_editor/LevelMeterScale.h"
#include "product_editor/ScaledPixels.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/Palette.h"

namespace
{
    /** The output level meter beside its scale: scale 36 wide at x 0, meter 52 wide at x 40, 292 high. */
    struct LevelGroup : juce::Component
    {
        // The eight values go to channels 0 to 7 by position. They are set before the group has a
        // size, which is why resized() ends with an update of the meter.
        LevelGroup (float s, std::initializer_list<float> eight)
        {
            // The casts give the braced list one element type; pointers to two different classes
            // would not let the loop deduce it. The children are members, so the group owns them
            // and the component base does not delete them.
            for (auto* c : { static_cast<juce::Component*> (&scale), static_cast<juce::Component*> (&meter) })
                addAndMakeVisible (c);
            scale.setScale (s);
            scale.setRange (-30.0f, 18.0f);
            scale.setLabelStep (3);
            meter.setScale (s);
            // The meter reaches 0.1 lower than the scale beside it, so a level of exactly -30
            // still lies inside its range instead of on the end.
            meter.setRange (-30.1f, 18.0f);
            meter.setColumnWidths (10, 12);
            meter.outerColour = Palette::peach;
            meter.innerColour = Palette::white;
            meter.backgroundColour = Palette::charcoal;
            int channel = 0;
            for (const float v : eight)
                meter.setValue (channel++, v);
        }

        // Runs once the sheet gives the group a size. Scale and meter get the same top and height,
        // which their marks and bars need to line up.
        void resized() override
        {
            const float s = meter.getScale();
            // The pieces are scaled one by one and then added, at scale 1: 20 + 276 - 4 = 292.
            // Scaling 292 in one go could differ by a pixel at a fractional scale.
            const int h = scaledPx (2 * 10, s) + 3 * scaledPx (92, s) - scaledPx (4, s);
            scale.setBounds (0, 0, scaledPx (36, s), h);
            meter.setBounds (scaledPx (40, s), 0, scaledPx (52, s), h);
            // Scale and meter have the same top inset of 10, but the meter's bottom inset is 8
            // against 10 here, so its range, which starts slightly lower, also ends slightly lower
            // on screen.
            scale.setInsets (0, (float) scaledPx (10, s), 0, (float) scaledPx (10, s));
            meter.setInsets (0, (float) scaledPx (10, s), 0, (float) scaledPx (8, s));
            // Comes last because it has to see the final bounds and insets.
            meter.update();
        }

        LevelMeterScale scale;
        LevelMeterComponent meter;
    };

    /** A gain-reduction display: the mode panel 47 x 123, the meter at (26, 10) 16 x 104, the scale at (-4, 10)
        26 x 104 (moved right by 4 here so it stays in the cell), insets 5 above and below. */
    struct GRGroup : juce::Component
    {
        // The background is set up even if it is not added as a child, so resized() can place it
        // and call it without checking. The gains and the hover position are just stored here and
        // applied once there is a size.
        GRGroup (float s, std::initializer_list<float> gains, bool stereo, bool withBackground, int hover = 0)
        {
            background.setScale (s);
            background.setModeNames ({ "Peak", "Average", "Off" });
            background.hintColour = Palette::white;
            // Added before the scale and the meter because later children paint on top; added
            // after them it would cover both.
            if (withBackground)
                addAndMakeVisible (background);
            addAndMakeVisible (scale);
            addAndMakeVisible (meter);
            scale.setScale (s);
            scale.setRange (-6.0f, 0.0f);
            meter.setScale (s);
            meter.setRange (-6.0f, 0.0f);
            meter.barColour = Palette::skyBlue;
            if (stereo)
                meter.setStereo();
            // Copied into a vector because the array behind an initializer_list lives just until
            // the end of the caller's expression, while resized() can run much later.
            gainsToSet = gains;
            hoverAt = hover;
        }

        void resized() override
        {
            const float s = meter.getScale();
            // The shift keeps the scale, whose own offset is -4, inside the group: at scale 1 it
            // starts at 4 - 4 = 0, the panel at 4 and the meter at 30.
            const int x = scaledPx (4, s);
            background.setBounds (x, 0, scaledPx (47, s), scaledPx (123, s));
            meter.setBounds (x + scaledPx (26, s), scaledPx (10, s), scaledPx (16, s), scaledPx (104, s));
            scale.setBounds (x + scaledPx (-4, s), scaledPx (10, s), scaledPx (26, s), scaledPx (104, s));
            // The cast to the shared base gives the list one type, and one pair of insets for both
            // keeps the marks level with the bar.
            for (ScalableView* v : { static_cast<ScalableView*> (&meter), static_cast<ScalableView*> (&scale) })
                v->setInsets (0, (float) scaledPx (5, s), 0, (float) scaledPx (5, s));
            // Counts from 0 on every call, so a further resize sets the same channels again
            // instead of running on to new ones.
            int channel = 0;
            for (const float g : gainsToSet)
                meter.setGainReduction (channel++, g);
            if (hoverAt != 0)
            {
                background.createModeMenuCallback() (2); // the second mode, so either way is a step
                // A pointer resting in the upper (-1) or lower (+1) half shows that half's hint.
                const juce::Point<float> p (10.0f, hoverAt < 0 ? 5.0f : (float) background.getHeight() - 5.0f);
                // Needs the background's bounds from above, since the lower position is taken from
                // its height: 123 - 5 = 118 at scale 1, against 5 for the upper half. The point is
                // relative to the background, which is passed as both the event's component and
                // its originator.
                background.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0, 0, 0, 0, 0, &background,
                                                        &background, juce::Time(), p, juce::Time(), 0, false));
            }
        }

        GRMeterBackground background;
        GRMeterScale scale;
        GRMeter meter;
        std::vector<float> gainsToSet;
        // Zero means no pointer, a negative value the upper half and a positive one the lower
        // half.
        int hoverAt = 0;
    };

    const gallery::Registration levelAndGain ("product_editor", "LatheMeters_level_and_gain_reduction", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff181818));
        // Silence in decibels is minus infinity, so the empty sheet feeds that and not the lowest
        // value of the range.
        const float inf = std::numeric_limits<float>::infinity();

        sheet.addRow ("LevelMeterComponent with LevelMeterScale (RMS outer, peak inner; held lines)");
        // Channels: RMS left, right, their holds; peak left, right, their holds.
        sheet.add ("empty (-inf)", std::make_unique<LevelGroup> (scale, std::initializer_list<float> { -inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf }), 96, 292);
        // Each hold is given at or above its live value, here -9 over -14 for the left RMS. Keep
        // that in new rows, as a held line below its bar would be a state no signal produces.
        sheet.add ("mid range", std::make_unique<LevelGroup> (scale, std::initializer_list<float> { -14, -16.5f, -9, -11, -6, -8, -2.5f, -4 }), 96, 292);
        // Left and right lie about 20 dB apart, so a mix-up of the channel order would show at
        // once.
        sheet.add ("stereo apart", std::make_unique<LevelGroup> (scale, std::initializer_list<float> { -3, -24, 0, -20, 4, -18, 6, -15 }), 96, 292);
        // All eight values are above the upper end of 18, so both columns and their held lines are
        // past the range.
        sheet.add ("over range", std::make_unique<LevelGroup> (scale, std::initializer_list<float> { 20, 19, 20, 19, 24, 22, 24, 22 }), 96, 292);

        sheet.addRow ("GRMeter with GRMeterScale on GRMeterBackground (range -6..0)");
        // The list type is spelled out because make_unique forwards its arguments and cannot
        // deduce a type from bare braces.
        sheet.add ("no reduction", std::make_unique<GRGroup> (scale, std::initializer_list<float> { 0 }, false, true), 56, 124);
        sheet.add ("2.5 dB", std::make_unique<GRGroup> (scale, std::initializer_list<float> { -2.5f }, false, true), 56, 124);
        // The range ends at -6, so -9 lies 3 dB past it.
        sheet.add ("over range", std::make_unique<GRGroup> (scale, std::initializer_list<float> { -9 }, false, true), 56, 124);
        // Two gains need the stereo flag as well; the number of gains alone does not switch the
        // meter.
        sheet.add ("stereo 1.2 / 4.4", std::make_unique<GRGroup> (scale, std::initializer_list<float> { -1.2f, -4.4f }, true, true), 56, 124);
        sheet.add ("hint: step back", std::make_unique<GRGroup> (scale, std::initializer_list<float> { -1 }, false, true, -1), 56, 124);
        sheet.add ("hint: step on", std::make_unique<GRGroup> (scale, std::initializer_list<float> { -1 }, false, true, 1), 56, 124);
        // Without the background, just the scale and the meter are children of the group.
        sheet.add ("as the editor shows it", std::make_unique<GRGroup> (scale, std::initializer_list<float> { -3.3f }, false, false), 56, 124);

        sheet.addRow ("GRMeterScale at other row heights");
        // The same 6 dB have to fit very different heights: at scale 1 the insets of 5 leave 50 px
        // of the 60 and 190 px of the 200.
        for (const int h : { 60, 200 })
        {
            auto view = std::make_unique<GRMeterScale>();
            view->setScale (scale);
            view->setRange (-6.0f, 0.0f);
            view->setInsets (0, (float) scaledPx (5, scale), 0, (float) scaledPx (5, scale));
            sheet.add (juce::String (h) + " px high", std::move (view), 30, h);
        }
        // A wider range with a wider label step than in the groups above: 60 dB in steps of 10
        // against 48 dB in steps of 3. No insets are set here.
        auto wide = std::make_unique<LevelMeterScale>();
        wide->setScale (scale);
        wide->setRange (-60.0f, 0.0f);
        wide->setLabelStep (10);
        sheet.add ("LevelMeterScale -60..0", std::move (wide), 36, 200);

        return sheet.render (lookAndFeel);
    });
}
