// Help mode: the order of the help sources, the user file's limits, regions, tip sides and the screen fit,
// and the hover timing with an injected mouse.

#include "editor/DynamicHelpOverlay.h"
#include "tests/support/GuiTestSupport.h"

#include <functional>

#include <sys/stat.h>

namespace
{
    // Builds a help tree with a single entry. An empty title leaves the attribute out altogether,
    // which is how the missing headline case is made.
    std::unique_ptr<juce::XmlElement> xmlEntry (const juce::String& id, const juce::String& title)
    {
        auto root = std::make_unique<juce::XmlElement> ("helpResources");
        auto* e = root->createNewChildElement (id);
        if (title.isNotEmpty())
            e->setAttribute ("title", title);
        e->addTextElement ("xml text");
        return root;
    }

    // The second argument is inserted as raw JSON, so a caller passes a whole object and not just
    // a text.
    juce::var jsonEntry (const juce::String& id, const juce::String& json)
    {
        return juce::JSON::parse ("{\"help\":{\"" + id + "\":" + json + "}}");
    }

    struct HelpTest : testsupport::GuiTest
    {
        juce::TemporaryFile userFile { ".json" };
        juce::StringArray errors;
        // The fields from here to the display stand in for the real mouse, focus and screen. Tests
        // change them between ticks to play out a scene.
        juce::Point<int> mouse { 0, 0 };
        bool buttonDown = false, focused = true;
        // A running count and not a button state: the overlay notices a click by the number having
        // changed since it last looked.
        int clicks = 0;
        juce::Rectangle<int> display { 0, 0, 1000, 600 };
        juce::Component editor;

        // Creates the overlay on top of the fake environment. Any user file has to be written
        // before this call, since the tests expect the parsed entries and the error box as soon as
        // it returns.
        std::unique_ptr<DynamicHelpOverlay> make()
        {
            DynamicHelpOverlay::Environment env;
            // The functions capture the fixture and read its fields at each call, so a change made
            // after construction is seen on the next tick.
            env.hasFocus = [this] { return focused; };
            env.mousePosition = [this] { return mouse; };
            env.mouseButtonDown = [this] { return buttonDown; };
            env.clickCounter = [this] { return clicks; };
            env.wheelCounter = [] { return 0; };
            env.displayAreas = [this]
            {
                juce::Array<juce::Rectangle<int>> a;
                a.add (display);
                return a;
            };
            // Collects error boxes as "title: message" instead of opening them, which would block
            // the test.
            env.showError = [this] (juce::Component*, const juce::String& t, const juce::String& m) { errors.add (t + ": " + m); };
            env.userFile = userFile.getFile();
            env.tipOnDesktop = false;
            auto o = std::make_unique<DynamicHelpOverlay> (env);
            editor.setBounds (0, 0, 1000, 600);
            // The editor belongs to the fixture and outlives the overlay returned here, so the
            // parent stays valid while the overlay exists.
            editor.addAndMakeVisible (*o);
            o->setBounds (editor.getLocalBounds());
            return o;
        }
    };
}

TEST_F (HelpTest, LaterSourcesReplaceEarlierOnes)
{
    // Sources in order; each case keeps the first n of them.
    for (int n = 0; n <= 5; ++n)
    {
        HelpSources s;
        if (n >= 1) s.setProductXml (xmlEntry ("x", "product xml"));
        if (n >= 2) s.setFrameworkXml (xmlEntry ("x", "framework xml"));
        if (n >= 3) s.setProductJson (jsonEntry ("x", R"({"title":"product json","description":"d"})"));
        if (n >= 4) s.setFrameworkJson (jsonEntry ("x", R"({"title":"framework json","description":"d"})"));
        if (n >= 5) s.setUserJson (jsonEntry ("x", R"({"title":"user","description":"d"})"));
        // Indexed by the number of sources set: 0 finds nothing, and each further source wins over
        // the ones before it. With n = 3, for example, the product JSON hides both XML titles.
        const char* expected[] = { "", "product xml", "framework xml", "product json", "framework json", "user" };
        EXPECT_EQ (s.lookup ("x").title, expected[n]) << n;
    }

    HelpSources s;
    s.setProductXml (xmlEntry ("noTitle", {}));
    // Three malformed entries: one without a title, one without a description and one that is no
    // object. The first two show a text that names the missing part, while the third counts as
    // undefined.
    s.setProductJson (juce::JSON::parse (R"({"help":{"a":{"description":"d"},"b":{"title":"t"},"c":"not an object"}})"));
    EXPECT_EQ (s.lookup ("noTitle").title, "Warning: Missing headline");
    EXPECT_EQ (s.lookup ("noTitle").description, "xml text");
    EXPECT_EQ (s.lookup ("a").title, "Error: title");
    EXPECT_EQ (s.lookup ("b").description, "Error: description");
    EXPECT_EQ (s.lookup ("c").title, "");
    EXPECT_EQ (s.lookup ("").title, "");
}

TEST_F (HelpTest, EmbeddedTextsAgreeBetweenXmlAndJson)
{
    HelpSources json, xml;
    json.loadEmbedded();
    xml.loadEmbedded();
    // Clearing both JSON sources leaves only the XML ones in this object. Otherwise JSON would win
    // each lookup and the comparison would test it against itself.
    xml.setProductJson ({});
    xml.setFrameworkJson ({});
    for (auto id : { "abStates", "help", "presetManagement", "settings", "undoRedo" })
    {
        EXPECT_EQ (json.lookup (id).title, xml.lookup (id).title) << id;
        EXPECT_EQ (json.lookup (id).description, xml.lookup (id).description) << id;
    }
    EXPECT_EQ (json.lookup ("abStates").description,
               "A/B allows to switch between two parameter states, i.e. quickly compare alternative control settings.\n\r"
               "A>B or B<A copies one state to another.");
    EXPECT_EQ (json.lookup ("settings").title, "Preferences");
    EXPECT_EQ (json.lookup ("qualityButton").title, "Quality") << "the product's entries are in its JSON only";
    EXPECT_EQ (xml.lookup ("qualityButton").title, "");
}

TEST_F (HelpTest, TheUserFileOverridesOrIsRefusedWithAnErrorBox)
{
    struct Case
    {
        const char* name;
        juce::String content;
        // A refused file must raise one error box and leave the built-in help in place. An
        // accepted file raises none, even when it overrides nothing.
        bool refused;
    } cases[] = {
        { "override", R"({"help":{"presetManagement":{"title":"Mine","description":"My text"}}})", false },
        { "broken", "{\"help\":{", true },
        { "huge", "{\"help\":{}, \"pad\":\"" + juce::String::repeatedString ("x", 300 * 1024) + "\"}", true },
        { "deep", juce::String::repeatedString ("[", 40) + juce::String::repeatedString ("]", 40), true },
        { "deep inside a string is text", "{\"help\":{}, \"s\":\"" + juce::String::repeatedString ("[", 40) + "\"}", false },
        // JUCE's JSON parser would overflow its 64-bit integer on these.
        { "long number", "{\"help\":{}, \"n\":12345678901234567890}", true },
        { "long negative number", "{\"help\":{}, \"n\":[-99999999999999999999]}", true },
        { "long digits in a string are text", "{\"help\":{}, \"s\":\"12345678901234567890\"}", false },
        { "minus before a letter", "{\"help\":{}, \"n\":[- M777777777777777]}", true },
        { "long exponent", "{\"help\":{}, \"n\":[2e2244444444444]}", true },
        { "long negative exponent", "{\"help\":{}, \"n\":[1.5E-12345678901]}", true },
        { "long fraction, longest integer and exponent", "{\"help\":{}, \"n\":[1.12345678901234567890e+999999999, - 999999999999999999]}", false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        errors.clear();
        ASSERT_TRUE (userFile.getFile().replaceWithText (c.content));
        auto overlay = make();
        // Reading happens while the overlay is constructed, so the error must already be there.
        EXPECT_EQ (errors.size(), c.refused ? 1 : 0);
        if (c.refused)
        {
            EXPECT_TRUE (errors[0].startsWith ("Help.json Error: "));
        }
        const auto entry = overlay->getSources().lookup ("presetManagement");
        // Only the override case defines this id. The others show the built-in title, whether the
        // file was refused or merely had no entry for it.
        EXPECT_EQ (entry.title, juce::String (c.name) == "override" ? "Mine" : "Preset management");
    }
}

TEST_F (HelpTest, AnEmptyTitleInTheUserFileKeepsTheBuiltInTitleOrGivesNothing)
{
    // {"title":""} gave a description without a title: the built-in tip of that id was gone for good, and
    // the help fuzz target aborted on its own rule.
    struct Case
    {
        const char* name;
        // The last case uses an id no other source knows, so there is no title to fall back on.
        const char* id;
        const char* entry;
        // What the lookup must return. An empty title means the entry is dropped as a whole, its
        // description included.
        juce::String title, description;
    } cases[] = {
        { "a description of the user's under the built-in title", "presetManagement", R"({"title":"","description":"My text"})",
          "Preset management", "My text" },
        { "no description", "presetManagement", R"({"title":""})", "Preset management", "Error: description" },
        { "a null title", "presetManagement", R"({"title":null,"description":"My text"})", "Preset management", "My text" },
        { "an id nothing else defines", "mine", R"({"title":"","description":"My text"})", "", "" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        errors.clear();
        // The id and the entry are pasted into the JSON unescaped, so each entry has to be a
        // complete object.
        ASSERT_TRUE (userFile.getFile().replaceWithText ("{\"help\":{\"" + juce::String (c.id) + "\":" + c.entry + "}}"));
        auto o = make();
        EXPECT_TRUE (errors.isEmpty());
        const auto entry = o->getSources().lookup (c.id);
        EXPECT_EQ (entry.title, c.title);
        EXPECT_EQ (entry.description, c.description);

        o->addHelpRegion ({ 100, 100, 50, 30 }, c.id, 0);
        mouse = { 110, 110 };
        // Ten ticks are more than the hover delay needs, so a tip still hidden after them is not
        // just late.
        for (int i = 0; i < 10; ++i)
            o->tick();
        // A tip appears only when a title was found, whatever the description says.
        EXPECT_EQ (o->getTip().isVisible(), c.title.isNotEmpty());
        EXPECT_EQ (o->getTip().title, c.title);
    }
}

TEST_F (HelpTest, TheUserFilesStringEscapesNeitherEndAStringEarlyNorLate)
{
    // What lies outside a string is checked (depth, number lengths), what lies inside is text: an escaped
    // backslash right before a quote leaves the quote closing the string, an escaped quote does not close it.
    const juce::String deep = juce::String::repeatedString ("[", 40);
    struct Case
    {
        const char* name;
        juce::String content;
        bool refused;
        // The texts after decoding. A refused case leaves them empty, as they are not compared.
        juce::String title, description;
    } cases[] = {
        { "a long number after a text ending in a backslash",
          R"({"help":{"x":{"title":"C:\\","description":"d"}},"n":12345678901234567890})", true, {}, {} },
        { "deep nesting after a text ending in a backslash",
          R"({"help":{"x":{"title":"C:\\","description":"d"}},"n":)" + deep + juce::String::repeatedString ("]", 40) + "}", true, {}, {} },
        { "brackets in the text after one ending in a backslash",
          R"({"help":{"x":{"title":"C:\\","description":")" + deep + R"("}}})", false, "C:\\", deep },
        { "escaped quotes around brackets and digits",
          R"({"help":{"x":{"title":"Say \")" + deep + R"(\" twice","description":"\"12345678901234567890\" or \\\"{\\\""}}})", false,
          "Say \"" + deep + "\" twice", R"("12345678901234567890" or \"{\")" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        // Called directly on the bytes and their length, without a file or an overlay, so only the
        // check and the parser are under test.
        const auto json = HelpSources::parseUserHelp (c.content.toRawUTF8(), c.content.getNumBytesAsUTF8(), error);
        // A void result and an error message have to go together: one without the other would
        // either drop the file silently or report a file that was in fact read.
        EXPECT_EQ (json.isVoid(), c.refused) << error;
        EXPECT_EQ (error.isNotEmpty(), c.refused);
        if (c.refused)
            continue;
        HelpSources sources;
        sources.setUserJson (json);
        EXPECT_EQ (sources.lookup ("x").title, c.title);
        EXPECT_EQ (sources.lookup ("x").description, c.description);
    }
}

TEST_F (HelpTest, WhatCannotBeReadSafelyIsRefusedWithAnErrorBoxAndTheOtherSourcesStay)
{
    const auto path = userFile.getFile();
    // Returns a function that writes the file later. The table is built before the loop runs, and
    // each case must only touch the path when its turn comes.
    const auto text = [path] (const juce::String& content) {
        return [path, content] { ASSERT_TRUE (path.replaceWithText (content)); };
    };
    // The outer object is level 1, so depth - 1 brackets follow. For the limit of 32 that makes 31
    // brackets, and for 33 it makes 32. An array opened in the before text adds one more level.
    const auto nested = [] (int depth, const juce::String& before = {}, const juce::String& after = {}) {
        return "{\"help\":{}, \"x\":" + before + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1)
               + after + "}";
    };
    struct Case
    {
        const char* name;
        // Puts something at the user file's path. This is a function because some cases need a
        // pipe, a link or a folder there instead of text.
        std::function<void()> put;
        const char* error; // empty: read
    };
    const Case cases[] = {
        // Opening a named pipe blocked the editor for good; /dev/zero was read until memory ran out.
        { "a named pipe", [path] { ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0600), 0); },
          "The help file is a named pipe, not a regular file." },
        { "a link to /dev/zero", [path] { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (path, true)); },
          "The help file is a device, not a regular file." },
        // JUCE's JSON parser recurses once per level.
        { "30,000 levels", text (nested (30000)), "The help file nests deeper than 32 levels." },
        { "40,000 levels", text (nested (40000)), "The help file nests deeper than 32 levels." },
        { "one level over the limit", text (nested (HelpSources::maxNesting + 1)), "The help file nests deeper than 32 levels." },
        { "at the limit", text (nested (HelpSources::maxNesting)), "" },
        // A double quote inside a single-quoted string opens no string.
        { "30,000 levels after a quote in single quotes", text (nested (30000, "['\"', ", ", '\"']")),
          "The help file nests deeper than 32 levels." },
        { "a long number after a quote in single quotes", text ("{\"help\":{}, \"x\":['\"', 12345678901234567890, '\"']}"),
          "The help file holds a number too long to read." },
        // Not a file at all: no override, no error.
        { "a folder", [path] { ASSERT_TRUE (path.createDirectory().wasOk()); }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        errors.clear();
        // The case before may have left a pipe, a link or a folder. mkfifo fails on an existing
        // path, and writing text needs the path to be free of such things too.
        path.deleteRecursively();
        c.put();
        // Must return in every case. A pipe has no writer here, so opening it for reading in the
        // ordinary way would wait without end.
        auto overlay = make();
        if (juce::String (c.error).isEmpty())
        {
            EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
        }
        else
        {
            ASSERT_EQ (errors.size(), 1);
            EXPECT_EQ (errors[0], juce::String ("Help.json Error: ") + c.error);
        }
        // Whatever was found at the path, the built-in entry has to be unaffected.
        EXPECT_EQ (overlay->getSources().lookup ("presetManagement").title, "Preset management");
    }
    // The last case leaves a folder behind, which a plain file deletion might not be enough for
    // once it has contents.
    path.deleteRecursively();
}

TEST_F (HelpTest, RegionsHoldTheirLeftAndTopEdgesOnly)
{
    auto o = make();
    o->addHelpRegion ({ 10, 10, 20, 20 }, "a", 0);
    o->addHelpRegion ({ 25, 10, 20, 20 }, "b", 0);
    // The first region covers x 10 to 29, as its right edge 30 is already outside, and the second
    // covers 25 to 44. At x 27 both match and the one added first wins, while x 30 belongs to the
    // second alone.
    const std::pair<juce::Point<int>, int> cases[] = {
        { { 10, 10 }, 0 }, { { 29, 29 }, 0 }, { { 30, 29 }, 1 }, { { 44, 29 }, 1 },
        { { 45, 10 }, -1 }, { { 10, 30 }, -1 }, { { 9, 10 }, -1 }, { { 27, 15 }, 0 },
    };
    for (auto& [p, expected] : cases)
        EXPECT_EQ (o->findRegionAt (p), expected) << p.toString();
}

TEST_F (HelpTest, TipSidesFollowThePreferenceAndFlipAtTheDisplaysEdge)
{
    auto o = make();
    auto& tip = o->getTip();
    // A fixed content size makes the placement depend only on the region, the side and the
    // display.
    tip.getEditor().setSize (200, 40);
    struct Case
    {
        juce::Rectangle<int> region;
        // The side asked for and the side the tip must end up on. They differ when the choice is
        // automatic or when there is no room.
        int side, placed;
        // Defaults to the size of the editor. The automatic cases replace it with a far larger
        // display, so that lack of room cannot influence the choice.
        juce::Rectangle<int> display { 0, 0, 1000, 600 };
    } cases[] = {
        // The plug-in window in the middle of a large display: automatic tips open towards its nearer edge.
        { { 50, 300, 20, 20 }, tipAutomatic, tipLeft, { -1000, -1000, 3000, 3000 } },
        { { 900, 300, 20, 20 }, tipAutomatic, tipRight, { -1000, -1000, 3000, 3000 } },
        { { 500, 100, 20, 20 }, tipAutomatic, tipAbove, { -1000, -1000, 3000, 3000 } },
        { { 500, 400, 20, 20 }, tipAutomatic, tipBelow, { -1000, -1000, 3000, 3000 } },
        // The window fills the display: tips that would leave it open on the other side.
        { { 10, 300, 20, 20 }, tipLeft, tipRight },         // no room on the left
        { { 960, 300, 20, 20 }, tipRight, tipLeft },
        { { 500, 580, 20, 20 }, tipBelow, tipAbove },       // no room below
        { { 500, 5, 20, 20 }, tipAbove, tipBelow },
        { { 500, 300, 20, 20 }, tipRight, tipRight },
    };
    for (auto& c : cases)
    {
        // computeBounds asks the environment for the display areas, so the display has to be set
        // before it is called.
        display = c.display;
        tip.region = c.region;
        tip.side = c.side;
        // Besides returning the bounds, this call sets placedSide and displayOffset. Both are
        // valid only after it and only for the region and side set above.
        const auto b = tip.computeBounds();
        EXPECT_EQ (tip.placedSide, c.placed) << c.region.toString();
        if (c.placed == tipLeft)
        {
            EXPECT_LT (b.getRight(), c.region.getX());
        }
        if (c.placed == tipRight)
        {
            EXPECT_GT (b.getX(), c.region.getRight());
        }
        if (c.placed == tipAbove)
        {
            // A tip above may reach one pixel into the region, while the other three sides are
            // checked as strictly apart from it.
            EXPECT_LE (b.getBottom(), c.region.getY() + 1);
        }
        if (c.placed == tipBelow)
        {
            EXPECT_GT (b.getY(), c.region.getBottom());
        }
        // Holds for each case, the flipped ones included: the tip lies wholly on the display.
        EXPECT_TRUE (c.display.contains (b)) << c.region.toString();
    }
    display = { 0, 0, 1000, 600 };

    // A tip below a region near the right edge moves left and its pointer moves back by as much.
    tip.region = { 980, 300, 20, 20 };
    tip.side = tipBelow;
    const auto b = tip.computeBounds();
    // The region ends at x 1000 and its middle is at 990. A body 200 px wide centred there would
    // reach 1090, so the tip is stopped at 1000 and the negative offset records the shift for the
    // pointer.
    EXPECT_EQ (b.getRight(), 1000);
    EXPECT_LT (tip.displayOffset.x, 0);
}

TEST_F (HelpTest, TipsShowAfterTheHoverDelayAndSwitchAtOnce)
{
    auto o = make();
    o->addHelpRegion ({ 100, 100, 50, 30 }, "settings", 0);
    // Starts exactly where the first region ends, at x 150, so the mouse can pass from one to the
    // other without a gap in which the tip would hide.
    o->addHelpRegion ({ 150, 100, 50, 30 }, "help", 0);
    o->addHelpRegion ({ 300, 100, 50, 30 }, "noSuchId", 0);
    auto& tip = o->getTip();

    // Idle long enough first, so the delay applies.
    for (int i = 0; i < 4; ++i)
        o->tick();
    mouse = { 110, 110 };
    int ticks = 0;
    // The cap of 20 ticks ends the loop if the tip never shows, and the exact count is checked
    // afterwards.
    while (! tip.isVisible() && ticks < 20)
    {
        o->tick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 7); // about 600 ms after the mouse came to rest
    EXPECT_EQ (tip.title, "Preferences");
    // The region spans y 100 to 129, so the tip has to start at 130 or lower.
    EXPECT_GT (tip.getY(), 130 - 1); // below the toolbar button

    mouse = { 160, 110 };
    // One tick is enough here. The delay applies before the first tip, and while one is showing
    // the next region takes over at once.
    o->tick();
    EXPECT_EQ (tip.title, "Inline Help Tooltips");
    EXPECT_EQ (o->getShownIndex(), 1);

    // A click hides the tip; it comes back only after the mouse moves onto a region again.
    ++clicks;
    // The tick sees the changed click count and hides the tip. The mouse then rests on the same
    // region for ten more ticks, longer than the delay, and the tip must stay away.
    o->tick();
    EXPECT_FALSE (tip.isVisible());
    for (int i = 0; i < 10; ++i)
        o->tick();
    EXPECT_FALSE (tip.isVisible());

    // An id no source defines shows nothing; leaving every region hides and forgets.
    mouse = { 310, 110 };
    for (int i = 0; i < 10; ++i)
        o->tick();
    EXPECT_FALSE (tip.isVisible());
    mouse = { 500, 500 };
    o->tick();
    // -1 stands for no region, the same value findRegionAt gives for a point outside them.
    EXPECT_EQ (o->getHoveredIndex(), -1);

    // Without the keyboard focus nothing shows.
    focused = false;
    // This is the spot where a tip came up earlier in the test, so the missing focus is what keeps
    // it hidden now.
    mouse = { 110, 110 };
    for (int i = 0; i < 10; ++i)
        o->tick();
    EXPECT_FALSE (tip.isVisible());
}

TEST_F (HelpTest, ABlindTitleShowsAnInvisibleTip)
{
    // The title is a marker that the overlay acts on and not a text to show. The empty description
    // is accepted without an error box.
    ASSERT_TRUE (userFile.getFile().replaceWithText (R"({"help":{"settings":{"title":"*BLIND*","description":""}}})"));
    auto o = make();
    o->addHelpRegion ({ 100, 100, 50, 30 }, "settings", 0);
    mouse = { 110, 110 };
    for (int i = 0; i < 10; ++i)
        o->tick();
    EXPECT_TRUE (o->getTip().isVisible());
    // The tip counts as visible but is fully transparent, so the usual path through hovering and
    // showing is still taken.
    EXPECT_EQ (o->getTip().getAlpha(), 0.0f);
    EXPECT_TRUE (errors.isEmpty());
}
