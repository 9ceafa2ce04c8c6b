// The generated backdrop under the product editor's two pages: no rule, edge or ornament of the artwork may
// run through a label, button or other control of either page at any UI scale.
#include "tests/product_editor/ProductEditorFixture.h"

#include "ui/Background.h"
#include "ui/EmbeddedArtwork.h"

namespace
{
    /** The largest step of brightness (0..255) between a pixel of the area and the mean of its neighbours
        three pixels above and below, or left and right: an engraved rule makes a step of 28 or more (at
        1.25, where it straddles two rows), a screw head over 50; the brushed metal's faint streaks reach 20
        where two cross at 1.5, the gradients stay under 2. */
    int hardestEdgeIn (const juce::Image& image, juce::Rectangle<int> area, juce::Point<int>& where)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const auto brightness = [&pixels] (int x, int y) { return pixels.getPixelColour (x, y).getBrightness() * 255.0f; };
        constexpr int reach = 3;
        const auto inner = area.getIntersection (image.getBounds().reduced (reach));
        int hardest = 0;
        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
            {
                const float v = brightness (x, y);
                const float vertical = std::abs (v - 0.5f * (brightness (x, y - reach) + brightness (x, y + reach)));
                const float horizontal = std::abs (v - 0.5f * (brightness (x - reach, y) + brightness (x + reach, y)));
                const int step = juce::roundToInt (std::max (vertical, horizontal));
                if (step > hardest)
                {
                    hardest = step;
                    where = { x, y };
                }
            }
        return hardest;
    }

    /** Every visible child that lets the backdrop show through, in the page's (and the backdrop's) pixels. */
    std::vector<juce::Component*> seeThroughChildren (juce::Component& page)
    {
        std::vector<juce::Component*> children;
        for (auto* c : page.getChildren())
            if (c->isVisible() && ! c->isOpaque() && ! c->getBounds().isEmpty())
                children.push_back (c);
        return children;
    }

    constexpr int allowedStep = 25;
}

TEST_F (ProductEditorTest, TheBackdropRunsNoRuleEdgeOrOrnamentUnderAControlOfEitherPageAtAnyScale)
{
    auto& e = open();
    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        e.setUIScale (s);
        const auto backdrop = EmbeddedArtwork::getImage (Background::getResourceName (s, false));
        ASSERT_EQ (backdrop.getBounds(), e.lathePage.getLocalBounds()) << s;
        ASSERT_EQ (e.lathePage.getBounds(), e.inspectionPage.getBounds());

        struct Page
        {
            const char* name;
            juce::Component* component;
            int mode; // the inspection page's: 1 microscope, 0 statistics, -1 the lathe page
        };
        for (const auto& page : { Page { "lathe page", &e.lathePage, -1 }, Page { "microscope", &e.inspectionPage, 1 },
                                  Page { "statistics", &e.inspectionPage, 0 } })
        {
            if (page.mode >= 0)
                e.inspectionPage.setMode (page.mode == 1);
            const auto children = seeThroughChildren (*page.component);
            ASSERT_GT (children.size(), 10u) << page.name;
            for (auto* c : children)
            {
                juce::Point<int> where;
                const int step = hardestEdgeIn (backdrop, c->getBounds(), where);
                EXPECT_LT (step, allowedStep) << page.name << " at " << s << ": " << c->getName() << " " << c->getBounds().toString()
                                              << " lies over a step of " << step << " at " << where.toString();
            }
        }
    }
}
