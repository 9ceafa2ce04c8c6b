/*
 * Checks the computed layout in two ways: against a text table of expressions, and against figures
 * written out in the tests. fixture() reads the table once, envFor() turns a layout's inputs into
 * the one-letter variables, and TermEvaluator works out each field at a given scale, rounding each
 * scaled term by itself. The first test ties the table to known values at scale 1, and the second
 * then uses it to judge the layout over scales, side counts and setup states. The remaining tests
 * cover scale snapping, the partial recomputations and the space between groups of controls.
 */
#include "product_editor/ProductEditorLayout.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <set>

// The layout against a table of its design: each rectangle written as the sum of scaled terms, evaluated here
// one term at a time, so a layout that scaled a sum (R(112) for R(18) + R(104) - R(10)) shows at 1.25.
namespace
{
using Rect = juce::Rectangle<int>;
using Env = std::map<juce::String, int>;

/** expr := term (('+' | '-') term)*, term := factor (('*' | 'div') factor)*,
    factor := integer | variable | R(n) | max(e, e) | min(e, e) | sel(e, e, e) | (e) | -factor */
class TermEvaluator
{
public:
    // The text is copied but the variables are held by reference, so the map must outlive the
    // evaluator.
    TermEvaluator (const juce::String& text, float scaleToUse, const Env& variables)
        : s (text.toStdString()), scale (scaleToUse), env (variables) {}

    // Parsing and computing happen in one pass, and pos is not set back afterwards. An evaluator
    // therefore serves for one call; a second would start at the end of the text and throw.
    int evaluate()
    {
        const int v = sum();
        skipSpace();
        if (pos != s.size())
            throw std::runtime_error ("trailing text in " + s);
        return v;
    }

private:
    void skipSpace() { while (pos < s.size() && s[pos] == ' ') ++pos; }
    // Leading spaces are skipped even when the token does not match, but the token itself is
    // consumed only on a match, so callers can try one alternative after another.
    bool accept (const std::string& token)
    {
        skipSpace();
        if (s.compare (pos, token.size(), token) != 0)
            return false;
        pos += token.size();
        return true;
    }
    void expect (const std::string& token)
    {
        if (! accept (token))
            throw std::runtime_error ("expected " + token + " at " + std::to_string (pos) + " in " + s);
    }
    int number()
    {
        skipSpace();
        const auto start = pos;
        while (pos < s.size() && std::isdigit ((unsigned char) s[pos]))
            ++pos;
        if (start == pos)
            throw std::runtime_error ("number expected in " + s);
        return std::stoi (s.substr (start, pos - start));
    }
    // The minus sign takes just the next factor, so -2 * 3 is read as (-2) * 3. The function
    // tokens are tried before the one-letter variables, because R( also begins with a capital.
    int factor()
    {
        if (accept ("-"))
            return -factor();
        if (accept ("("))
        {
            const int v = sum();
            expect (")");
            return v;
        }
        if (accept ("R("))
        {
            // Only a literal integer fits inside R( ), so a sum in there throws at the closing
            // bracket. This keeps the table to terms scaled one by one: at 1.25, R(1) + R(1) is 1
            // + 1 = 2, while R(2) is 3.
            const bool negative = accept ("-");
            const int n = number();
            expect (")");
            // Halves go upwards for either sign: at 1.5, R(25) is 37.5 and gives 38, while R(-25)
            // is -37.5 and gives -37.
            return (int) std::floor ((float) (negative ? -n : n) * scale + 0.5f);
        }
        for (const auto* fn : { "max(", "min(", "sel(" })
        {
            if (accept (fn))
            {
                const int a = sum();
                expect (",");
                const int b = sum();
                // The second letter tells the three names apart: e for sel, a for max, i for min.
                // sel evaluates both branches whatever the condition, since the text of each has
                // to be consumed, so the branch not chosen must be valid too.
                if (fn[1] == 'e')
                {
                    expect (",");
                    const int c = sum();
                    expect (")");
                    return a != 0 ? b : c;
                }
                expect (")");
                return fn[1] == 'a' ? std::max (a, b) : std::min (a, b);
            }
        }
        skipSpace();
        if (pos < s.size() && std::isdigit ((unsigned char) s[pos]))
            return number();
        // A variable is a single capital. One that the map lacks makes at() throw, so a slip in
        // the table does not pass as zero.
        if (pos < s.size() && std::isupper ((unsigned char) s[pos]))
            return env.at (juce::String::charToString ((juce::juce_wchar) s[pos++]));
        throw std::runtime_error ("unexpected text at " + std::to_string (pos) + " in " + s);
    }
    // Works from left to right in whole numbers, and the division drops the remainder: 7 div 2 * 2
    // is 6, not 7.
    int product()
    {
        int v = factor();
        for (;;)
        {
            if (accept ("*"))
                v *= factor();
            else if (accept ("div"))
                v /= factor();
            else
                return v;
        }
    }
    // The loop keeps subtraction left to right, so 10 - 4 - 3 is 3. Recursing on the right-hand
    // side instead would give 9.
    int sum()
    {
        int v = product();
        for (;;)
        {
            if (accept ("+"))
                v += product();
            else if (accept ("-"))
                v -= product();
            else
                return v;
        }
    }

    std::string s;
    size_t pos = 0;
    float scale;
    const Env& env;
};

// One child's rectangle as text. The fields stay expressions because their values depend on the
// scale and the variables of each case.
struct FixtureRect
{
    juce::String frame, name;
    juce::StringArray fields; // x y w h
    juce::StringArray checks; // "-" or the value at 1.0
};

struct Fixture
{
    std::vector<FixtureRect> rects;
    std::vector<std::tuple<juce::String, juce::String, juce::String>> textBoxes; // name, position, width
    std::vector<std::pair<juce::String, juce::StringArray>> insets;
};

const Fixture& fixture()
{
    // Read at the first call and shared by the tests from then on. A missing file leaves the lists
    // empty instead of throwing, which is why the first test asserts on the number of rectangles.
    static const Fixture f = []
    {
        Fixture out;
        const auto file = juce::File (SULCATO_PRODUCT_EDITOR_FIXTURES_DIR).getChildFile ("editor_layout.txt");
        juce::StringArray lines;
        file.readLines (lines);
        for (auto& line : lines)
        {
            if (line.startsWith ("#") || line.trim().isEmpty())
                continue;
            // A rect line has the form: rect frame name | x | y | w | h | checks. The head is
            // split again at single spaces, so frames and names hold none, and the four checks are
            // split the same way. An insets line has four fields after its head, a textbox line
            // one.
            auto parts = juce::StringArray::fromTokens (line, "|", "");
            parts.trim();
            const auto head = juce::StringArray::fromTokens (parts[0], " ", "");
            if (head[0] == "rect")
                out.rects.push_back ({ head[1], head[2], juce::StringArray (parts.begin() + 1, 4),
                                       juce::StringArray::fromTokens (parts[5], " ", "") });
            else if (head[0] == "textbox")
                out.textBoxes.emplace_back (head[1], head[2], parts[1]);
            else if (head[0] == "insets")
                out.insets.emplace_back (head[1], juce::StringArray (parts.begin() + 1, 4));
        }
        return out;
    }();
    return f;
}

// Gives the spelling the table uses for a frame. A value outside the switch gives an empty string,
// which then differs from the frame named in the table and fails the comparison.
juce::String frameName (ProductEditorLayout::Frame f)
{
    using F = ProductEditorLayout::Frame;
    switch (f)
    {
        case F::editor: return "editor";
        case F::lathePage: return "lathe";
        case F::meterBlock: return "meter";
        case F::modelConfigPanel: return "panel:modelConfigPanel";
        case F::latheCalibrationPanel: return "panel:latheCalibrationPanel";
        case F::defectsPanel: return "panel:defectsPanel";
    }
    return {};
}

Env envFor (const ProductEditorLayout::Inputs& in)
{
    // N is the number of side buttons shown, not the number of sides, so five sides still give 2.
    // S is 0 or 1, fit to be the condition of a sel( ).
    return { { "W", in.width }, { "T", in.toolbarHeight }, { "H", in.height },
             { "N", ProductEditorLayout::sideButtonsShown (in.sideCount) }, { "S", in.discTimeSetupActive ? 1 : 0 } };
}

Rect evaluate (const FixtureRect& r, float scale, const Env& env)
{
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = TermEvaluator (r.fields[i], scale, env).evaluate();
    return { v[0], v[1], v[2], v[3] };
}

// Builds a layout from nothing, so tests can hold a full computation against one that was updated
// in part.
ProductEditorLayout layoutFor (float scale, int sides, bool setup)
{
    ProductEditorLayout layout;
    layout.compute (ProductEditorLayout::inputsFor (scale, sides, setup));
    return layout;
}
} // namespace

TEST (ProductEditorLayoutTest, TheEvaluatedTableMeetsTheDesignValuesAtScaleOne)
{
    // Without this check an empty table would pass, since the loop below would have nothing to
    // compare.
    ASSERT_GT (fixture().rects.size(), 150u) << "fixture not found or truncated";
    // The window and toolbar sizes at scale 1, with both side buttons shown and setup off. The
    // checks in the table hold for this one state.
    const Env env { { "W", 1096 }, { "T", 28 }, { "H", 692 }, { "N", 2 }, { "S", 0 } };
    for (const auto& r : fixture().rects)
    {
        const auto rect = evaluate (r, 1.0f, env);
        const int values[] = { rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight() };
        for (int i = 0; i < 4; ++i)
        {
            // A dash marks a field with no stated value at scale 1. Fields 0 to 3 are x, y, width
            // and height.
            if (r.checks[i] != "-")
            {
                EXPECT_EQ (values[i], r.checks[i].getIntValue()) << r.name << " field " << i;
            }
        }
    }
}

TEST (ProductEditorLayoutTest, EveryChildSitsWhereItsScaledTermsPutItAtEveryScaleSideCountAndSetupState)
{
    // 3 scales, 4 side counts and 2 setup states make 24 layouts. Five sides go beyond the two
    // buttons the page has, and zero leaves none.
    for (float scale : { 1.0f, 1.25f, 1.5f })
        for (int sides : { 0, 1, 2, 5 })
            for (bool setup : { false, true })
            {
                const auto in = ProductEditorLayout::inputsFor (scale, sides, setup);
                const auto layout = layoutFor (scale, sides, setup);
                const auto env = envFor (in);
                std::set<juce::String> seen;
                for (const auto& r : fixture().rects)
                {
                    const bool sideButton = r.name.startsWith ("discSideButton");
                    // The number ending the name is the button's index from 0. With one side
                    // shown, discSideButton1 has 1 >= 1 and must be absent from the layout, not
                    // merely empty.
                    if (sideButton && r.name.getTrailingIntValue() >= ProductEditorLayout::sideButtonsShown (sides))
                    {
                        EXPECT_EQ (layout.find (r.name), nullptr) << r.name << " with " << sides << " sides";
                        continue;
                    }
                    const auto* p = layout.find (r.name);
                    ASSERT_NE (p, nullptr) << r.name;
                    seen.insert (r.name);
                    EXPECT_EQ (frameName (p->frame), r.frame) << r.name;
                    EXPECT_EQ (p->bounds, evaluate (r, scale, env))
                        << r.name << " at " << scale << ", " << sides << " sides, setup " << setup;
                }
                // Each expected table name was found in the layout above, so equal counts mean
                // that both hold the same names. A child added to the layout alone fails here
                // until the table has it.
                EXPECT_EQ (seen.size(), layout.placements.size()) << "the layout places children the table lacks";

                for (const auto& [name, position, width] : fixture().textBoxes)
                {
                    const auto it = layout.textBoxes.find (name);
                    ASSERT_NE (it, layout.textBoxes.end()) << name;
                    // Any word but above or below counts as none.
                    const auto expected = position == "above" ? ProductEditorLayout::TextBoxPosition::above
                                        : position == "below" ? ProductEditorLayout::TextBoxPosition::below
                                                              : ProductEditorLayout::TextBoxPosition::none;
                    EXPECT_EQ (it->second.position, expected) << name;
                    EXPECT_EQ (it->second.width, TermEvaluator (width, scale, env).evaluate()) << name;
                    // The height is not in the table, as the text boxes share it: 25, 31 and 38
                    // pixels at the three scales.
                    EXPECT_EQ (it->second.height, TermEvaluator ("R(25)", scale, env).evaluate()) << name;
                }
                EXPECT_EQ (layout.textBoxes.size(), fixture().textBoxes.size());
                // The four fields run left, top, right, bottom, in the order they are compared
                // below.
                for (const auto& [name, sides4] : fixture().insets)
                {
                    const auto it = layout.insets.find (name);
                    ASSERT_NE (it, layout.insets.end()) << name;
                    EXPECT_EQ (it->second.getLeft(), TermEvaluator (sides4[0], scale, env).evaluate()) << name;
                    EXPECT_EQ (it->second.getTop(), TermEvaluator (sides4[1], scale, env).evaluate()) << name;
                    EXPECT_EQ (it->second.getRight(), TermEvaluator (sides4[2], scale, env).evaluate()) << name;
                    EXPECT_EQ (it->second.getBottom(), TermEvaluator (sides4[3], scale, env).evaluate()) << name;
                }
            }
}

TEST (ProductEditorLayoutTest, FiguresWhereAScaledSumWouldBeAPixelOff)
{
    // These figures are written out by hand and use neither the table nor the evaluator, so an
    // error shared by those two would still show.
    const auto at125 = layoutFor (1.25f, 2, false);
    const auto at15 = layoutFor (1.5f, 2, false);
    // Y1, Y2 and Y4 read through the children standing on them
    EXPECT_EQ (at125["excursionHPFreqSlider"].getY(), 375 + 3) << "Y1 + R(2)";
    EXPECT_EQ (at125["excursionActiveButton"].getY(), 546);
    EXPECT_EQ (at125["excursionAttackSlider"].getY(), 751);
    EXPECT_EQ (at125["velocityAttackSlider"], Rect (496, 751, 88, 31));
    EXPECT_EQ (at125["latheMeterBoxTemp"].getY(), 381);
    EXPECT_EQ (at125["modelConfigPanel"].getWidth(), 427);
    EXPECT_EQ (at15["excursionAttackSlider"].getY(), 900);
    EXPECT_EQ (at15["defectsPanel"].getWidth(), 510);
    EXPECT_EQ (at125["qualityButton"], Rect (1056, 4, 100, 26));
    // The quality button covers 1056 to 1156, so this one starts a single pixel after it.
    EXPECT_EQ (at125["metricImperialButton"].getX(), 1157);
    EXPECT_EQ (at125["dawSyncButton"].getX(), 140);
    // the product's toolbar buttons end before the base's help button (1304 at 1.25)
    EXPECT_EQ (at125["metricImperialButton"].getRight(), 1257);
    EXPECT_LT (at125["metricImperialButton"].getRight(), 1304);
}

TEST (ProductEditorLayoutTest, ScaleToolbarWindowAndStoredText)
{
    struct Case { float requested; float scale; int toolbar; int w; int h; const char* text; };
    // Only 1.0, 1.25 and 1.5 are kept. Other requests fall back to 1.0 and not to the nearest
    // step: 2.0 does not become 1.5, and NaN, which equals nothing, ends at 1.0 too.
    const Case cases[] = {
        { 1.0f, 1.0f, 28, 1096, 692, "1.00" },   { 1.25f, 1.25f, 35, 1370, 865, "1.25" },
        { 1.5f, 1.5f, 42, 1644, 1038, "1.50" },  { 1.1f, 1.0f, 28, 1096, 692, "1.00" },
        { 0.0f, 1.0f, 28, 1096, 692, "1.00" },   { std::nanf (""), 1.0f, 28, 1096, 692, "1.00" },
        { 2.0f, 1.0f, 28, 1096, 692, "1.00" },
    };
    for (const auto& c : cases)
    {
        const float s = ProductEditorLayout::snapScale (c.requested);
        // Exact comparison is sound here, because 1.0, 1.25 and 1.5 have exact binary forms.
        EXPECT_EQ (s, c.scale) << c.requested;
        EXPECT_EQ (ProductEditorLayout::toolbarHeightFor (s), c.toolbar) << c.requested;
        EXPECT_EQ (ProductEditorLayout::windowSizeFor (s), juce::Point<int> (c.w, c.h)) << c.requested;
        EXPECT_EQ (ProductEditorLayout::scaleSettingText (s), juce::String (c.text)) << c.requested;
        // the pages fill the window below the toolbar
        const auto layout = layoutFor (c.requested, 0, false);
        // The layout is given the raw request, not the snapped scale, so this also shows that
        // inputsFor() leads to the same snapping. At 1.25 the page starts at y 35 and is 865 - 35
        // = 830 high.
        EXPECT_EQ (layout["lathePage"], Rect (0, c.toolbar, c.w, c.h - c.toolbar)) << c.requested;
    }
}

TEST (ProductEditorLayoutTest, SideButtonsFollowTheCountUpToTheTwoThePageHas)
{
    struct Case { int sides; int shown; int addX; };
    // Each button shown moves the add and delete buttons right by 27: 270, 297, 324. A negative
    // count is treated as none, and a count above two as two.
    const Case cases[] = { { 0, 0, 270 }, { 1, 1, 297 }, { 2, 2, 324 }, { 5, 2, 324 }, { -1, 0, 270 } };
    for (const auto& c : cases)
    {
        // Starts with no side buttons and updates them alone, so the partial step has to create
        // the placements itself.
        auto layout = layoutFor (1.0f, 0, false);
        layout.computeSideButtons (ProductEditorLayout::inputsFor (1.0f, c.sides, false));
        EXPECT_EQ (layout.find ("discSideButton0") != nullptr, c.shown > 0) << c.sides;
        EXPECT_EQ (layout.find ("discSideButton1") != nullptr, c.shown > 1) << c.sides;
        EXPECT_EQ (layout["addDiscSideButton"], Rect (c.addX, 14, 28, 26)) << c.sides;
        EXPECT_EQ (layout["deleteDiscSideButton"], Rect (c.addX, 35, 28, 26)) << c.sides;
    }
    // a count falling back removes the second button's placement
    auto layout = layoutFor (1.5f, 2, false);
    layout.computeSideButtons (ProductEditorLayout::inputsFor (1.5f, 1, false));
    EXPECT_EQ (layout.find ("discSideButton1"), nullptr);
    // 270 and 27 are scaled separately at 1.5: 405, and 40.5 rounded up to 41.
    EXPECT_EQ (layout["addDiscSideButton"].getX(), 405 + 41);
}

TEST (ProductEditorLayoutTest, SetupModeMovesTheEndOfTheTimeRowRightByTheDifferenceOfItsTwoTerms)
{
    const char* moved[] = { "discDurationLabel", "discEndTimeLabel", "discEndCaptionLabel", "discEnd", "discTimeConfirm", "discTimeSetup" };
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        const auto off = layoutFor (scale, 1, false);
        const auto on = layoutFor (scale, 1, true);
        // The shift is the difference of two rounded terms: 150 - 100 = 50 at scale 1, 188 - 125 =
        // 63 at 1.25 and 225 - 150 = 75 at 1.5.
        const int shift = (int) std::floor (150 * scale + 0.5f) - (int) std::floor (100 * scale + 0.5f);
        for (auto* name : moved)
            EXPECT_EQ (on[name], off[name].translated (shift, 0)) << name << " at " << scale;
        for (const auto& [name, placement] : off.placements)
        {
            // Children not listed as moved must stay exactly where they were. The name is captured
            // through an initialiser because C++17 does not let a lambda capture a structured
            // binding directly.
            if (std::find_if (std::begin (moved), std::end (moved), [&n = name] (auto* m) { return n == m; }) == std::end (moved))
            {
                EXPECT_EQ (on[name], placement.bounds) << name << " moved at " << scale;
            }
        }
        // the partial layout alone gives the same as the whole
        auto partial = off;
        // Begins from the layout with setup off and recomputes the time row alone. The equal count
        // shows that the step neither adds nor drops a placement.
        partial.computeTimeRow (ProductEditorLayout::inputsFor (scale, 1, true));
        EXPECT_EQ (partial.placements.size(), on.placements.size());
        for (auto* name : moved)
            EXPECT_EQ (partial[name], on[name]) << name;
    }
    EXPECT_EQ (layoutFor (1.0f, 0, false)["discDurationLabel"].getX(), 382);
    EXPECT_EQ (layoutFor (1.0f, 0, true)["discDurationLabel"].getX(), 432);
}

TEST (ProductEditorLayoutTest, SectionsOfTheLathePageDoNotOverlapEachOther)
{
    // Within a group controls may overlap by design (the add and delete side buttons, captions under their
    // buttons); groups must not. Overlays (call-outs, tooltip, marker panel) lie over the page on purpose.
    const std::map<juce::String, std::vector<juce::String>> groups {
        { "sides", { "discSideButton0", "discSideButton1", "addDiscSideButton", "deleteDiscSideButton" } },
        { "discControls", { "playheadCaptionLabel", "dawSyncButton", "manualSyncButton", "discTypeCaptionLabel", "discDiameterCombo", "discRPMCombo" } },
        { "timeRow", { "playheadProgressBar", "fixedPositionSlider", "discPositionTimeLabel", "discPositionDiameterLabel", "discDurationLabel",
                       "discDurationDiameterLabel", "discTimeSetup", "discStart", "discEnd", "discTimeConfirm", "positionLabel",
                       "positionCaptionLabel", "editMarkerButton", "addMarkerButton", "markerNoticeLabel", "discStartCaptionLabel",
                       "discEndCaptionLabel" } },
        { "discInfo", { "remainTimeCaptionLabel", "discCapacityLabel", "discSpanLabel", "usageCaptionLabel", "discConsumptionLabel" } },
        { "navigation", { "microscopeButton", "coarseModelButton", "modelProgressBar" } },
        { "turntable", { "turntable" } },
        { "preprocessors", { "preprocessorActiveButton", "excursionHPFActiveButton", "velocityAttackSlider", "velocityReleaseSlider",
                             "excursionReleaseLabel", "grMeterExcursion", "velocityLimitSlider", "velocityDynamicButton" } },
        { "latheColumn", { "inputCaptionLabel", "inputTrimSlider", "outputOverLED", "discCutCaptionLabel", "latheGainSlider",
                           "latheStereoSlider", "latheStereoMeter" } },
        { "latheButtons", { "modelConfigButton", "latheActiveButton", "latheCalibrationButton" } },
        // the block's background runs past the page's foot by design (clipped); its meters must not
        { "meterBlock", { "latheMeterPitch", "latheMeterVelocity", "latheMeterBoxTemp", "vuCutMeter", "outputLevelScale", "outputLevelMeter" } },
        { "monitor", { "monitorCaptionLabel", "bypassButton", "monitorEButton", "pickupDeltaButton", "defectsActiveButton", "defectsEditButton" } },
        { "previewBuffer", { "previewBufferLabel" } },
    };
    // Zero and two sides are the two ends of the side group's width, so one side needs no run of
    // its own.
    for (float scale : { 1.0f, 1.25f, 1.5f })
        for (int sides : { 0, 2 })
            for (bool setup : { false, true })
            {
                const auto layout = layoutFor (scale, sides, setup);
                std::map<juce::String, Rect> boxes;
                for (const auto& [group, names] : groups)
                    for (const auto& n : names)
                    {
                        const auto* p = layout.find (n);
                        if (p == nullptr)
                        {
                            // Only the side buttons may be missing, as they are with zero sides. A
                            // misspelt or removed name in the groups fails here instead of quietly
                            // leaving its group smaller.
                            EXPECT_TRUE (n.startsWith ("discSideButton")) << n;
                            continue;
                        }
                        // Children of the meter block are placed relative to its background, so
                        // its position is added to bring them into the page's coordinates, where
                        // groups can be compared.
                        const auto origin = p->frame == ProductEditorLayout::Frame::meterBlock ? layout["mainMeterBackground"].getPosition()
                                                                                                : juce::Point<int>();
                        // A new entry starts as an empty rectangle, and the union of that with a
                        // child is the child itself. The finished box also spans the gaps between
                        // its children, so another group may not sit inside those either.
                        boxes[group] = boxes[group].getUnion (p->bounds + origin);
                    }
                for (auto a = boxes.begin(); a != boxes.end(); ++a)
                {
                    // The page is rebuilt at 0, 0 because its own bounds start below the toolbar,
                    // while its children count from its corner.
                    EXPECT_TRUE (Rect (0, 0, layout["lathePage"].getWidth(), layout["lathePage"].getHeight()).contains (a->second))
                        << a->first << " leaves the page at " << scale;
                    // Starting after a compares each pair once and no group with itself. Boxes
                    // that merely share an edge do not intersect.
                    for (auto b = std::next (a); b != boxes.end(); ++b)
                        EXPECT_FALSE (a->second.intersects (b->second)) << a->first << " and " << b->first << " at " << scale
                                                                         << ", sides " << sides << ", setup " << setup;
                }
            }
}
