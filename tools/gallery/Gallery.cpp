/*
 * Keeps a list of gallery pages that Registration objects append to, and draws sheets of captioned
 * cells, each filled by a component, a painter callback or both. A sheet is filled row by row,
 * then render() gives every cell its area and takes a snapshot. That snapshot calls back into
 * paint(), which relies on the areas just set, so layout has to come first.
 */
#include "tools/gallery/Gallery.h"

#include "ui/EmbeddedFonts.h"

namespace gallery
{
std::vector<Page>& pages()
{
    // Built on the first call, so a Registration constructed during static initialisation finds
    // the list ready whatever the order of the source files.
    static std::vector<Page> all;
    return all;
}

Registration::Registration (const juce::String& group, const juce::String& name, RenderFunction render)
{
    pages().push_back ({ group, name, std::move (render) });
}

//==============================================================================
struct Sheet::Cell
{
    juce::String caption;
    // Owned here and null for a cell that only has a painter; the sheet merely shows it as a
    // child.
    std::unique_ptr<juce::Component> component;
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> painter;
    int width, height;
    // In the sheet's coordinates; set by render() and read by paint().
    juce::Rectangle<int> area;
};

namespace
{
    constexpr float margin = 16.0f, headingHeight = 24.0f, captionHeight = 18.0f, gap = 16.0f;
}

Sheet::Sheet (float uiScale, juce::Colour backgroundColour) : scale (uiScale), background (backgroundColour) {}

Sheet::~Sheet()
{
    setLookAndFeel (nullptr);
}

void Sheet::addRow (const juce::String& heading)
{
    // Rows and headings grow together, because paint() looks up a heading by its row's index.
    rows.emplace_back();
    headings.add (heading);
}

void Sheet::addCell (const juce::String& caption, std::unique_ptr<juce::Component> component,
                     std::function<void (juce::Graphics&, juce::Rectangle<int>)> painter, int width, int height)
{
    // A cell added before any row opens one with an empty heading, so rows.back() is valid below.
    if (rows.empty())
        addRow ({});
    auto cell = std::make_unique<Cell>();
    cell->caption = caption;
    cell->component = std::move (component);
    cell->painter = std::move (painter);
    cell->width = width;
    cell->height = height;
    if (cell->component != nullptr)
        addAndMakeVisible (*cell->component);
    rows.back().push_back (std::move (cell));
}

void Sheet::addPainter (const juce::String& caption, int width, int height, std::function<void (juce::Graphics&, juce::Rectangle<int>)> paint)
{
    addCell (caption, nullptr, std::move (paint), width, height);
}

juce::Image Sheet::render (juce::LookAndFeel& lookAndFeel)
{
    int y = px (margin), sheetWidth = 0;
    for (auto& row : rows)
    {
        y += px (headingHeight);
        int x = px (margin), rowHeight = 0;
        for (auto& cell : row)
        {
            cell->area = { x, y, px ((float) cell->width), px ((float) cell->height) };
            if (cell->component != nullptr)
                cell->component->setBounds (cell->area);
            x += cell->area.getWidth() + px (gap);
            rowHeight = juce::jmax (rowHeight, cell->area.getHeight());
        }
        // x already stands one gap past the last cell, so that gap is exchanged for the right
        // margin.
        sheetWidth = juce::jmax (sheetWidth, x - px (gap) + px (margin));
        y += rowHeight + px (captionHeight) + px (gap);
    }
    setSize (juce::jmax (sheetWidth, px (300.0f)), y);

    // Attached after the layout, so text boxes and labels are made by this look-and-feel and placed by it.
    setLookAndFeel (&lookAndFeel);
    // The scale stays at 1 because the layout has already been enlarged through px().
    auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    setLookAndFeel (nullptr);
    return image;
}

void Sheet::paint (juce::Graphics& g)
{
    g.fillAll (background);
    // Headings and captions stay readable on the light sheets of the light looks.
    const bool light = background.getPerceivedBrightness() > 0.5f;

    for (size_t r = 0; r < rows.size(); ++r)
    {
        // An empty row has no front() to take the top from; its heading is not drawn, though
        // render() still leaves it space.
        if (rows[r].empty())
            continue;
        const auto top = rows[r].front()->area.getY();
        g.setColour (juce::Colour (light ? 0xff303030 : 0xffd8d8d8));
        g.setFont (EmbeddedFonts::getSemiBoldFont (14.0f * scale));
        g.drawText (headings[(int) r], px (margin), top - px (headingHeight), getWidth(), px (headingHeight) - px (4.0f),
                    juce::Justification::bottomLeft, false);

        for (auto& cell : rows[r])
        {
            if (cell->painter)
            {
                // Restores the clip region after the painter, as the caption lies below the cell's
                // area and would otherwise be cut off.
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (cell->area);
                cell->painter (g, cell->area);
            }
            g.setColour (juce::Colour (light ? 0xff6a6a6a : 0xff9a9a9a));
            g.setFont (EmbeddedFonts::getRegularFont (11.0f * scale));
            g.drawText (cell->caption, cell->area.getX(), cell->area.getBottom() + px (2.0f), cell->area.getWidth() + px (gap) - px (2.0f),
                        px (captionHeight) - px (2.0f), juce::Justification::topLeft, true);
        }
    }
}
}
