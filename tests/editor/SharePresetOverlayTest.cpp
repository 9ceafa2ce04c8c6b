/*
 * Exercises an overlay that shows a preset code as text and lets the user name, copy or mail it,
 * plus the unpacking of an array value into a small record. Where a test needs a code it calls
 * setCode first, enters a name, then compares getCode with what the code field shows. Buttons are
 * pressed by passing the overlay's own button to buttonClicked, so no mouse events are needed. The
 * record test reuses one record from call to call, so the order of its steps matters.
 */
#include "editor/RemoteRecord.h"
#include "editor/SharePresetOverlay.h"
#include "tests/editor/EditorTestKit.h"

namespace
{
    using SharePresetOverlayTest = testsupport::GuiTest;

    // Holds three attributes and no _preset_name. The expected strings and the attribute counts 3
    // and 4 in the naming test depend on this exact text.
    const juce::String stateCode { "<VEKSulcatoZAN Gain=\"1.5 dB\" Width=\"50\" Pitch=\"0.0\"/>" };

    void type (SharePresetOverlay& overlay, const juce::String& name)
    {
        // With false, JUCE sends no change message, so the callback is called by hand below and
        // the code is rebuilt before this helper returns. setText also bypasses the field's input
        // filter, which only insertTextAtCaret goes through.
        overlay.getNameField().setText (name, false);
        overlay.textEditorTextChanged (overlay.getNameField());
    }

    /** The attributes of a code, parsed as XML, in order. */
    juce::StringPairArray attributesOf (const juce::String& code, juce::String* tag = nullptr)
    {
        juce::StringPairArray result;
        auto xml = juce::parseXML (code);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. Hence the separate null check, which
        // hands back an empty array and leaves tag untouched.
        EXPECT_NE (xml, nullptr) << code;
        if (xml == nullptr)
            return result;
        if (tag != nullptr)
            *tag = xml->getTagName();
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            result.set (xml->getAttributeName (i), xml->getAttributeValue (i));
        return result;
    }
}

TEST_F (SharePresetOverlayTest, NameIsTheFirstAttributeReplacedWhenRetypedAndRemovedWhenCleared)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    overlay.setCode (stateCode);
    EXPECT_EQ (overlay.getCodeField().getText(), stateCode) << "no name: the code unchanged";
    EXPECT_EQ (overlay.getCode(), stateCode);

    struct Step
    {
        const char* name;
        const char* expected;
    };
    // The steps share one overlay and build on each other: insert a name, replace it, remove it,
    // then insert again after the removal. A name left over from the step before would show up in
    // the next comparison.
    for (auto s : { Step { "Loud Master", "<VEKSulcatoZAN _preset_name=\"Loud Master\" Gain=\"1.5 dB\" Width=\"50\" Pitch=\"0.0\"/>" },
                    { "Side B (2)", "<VEKSulcatoZAN _preset_name=\"Side B (2)\" Gain=\"1.5 dB\" Width=\"50\" Pitch=\"0.0\"/>" },
                    { "", "<VEKSulcatoZAN Gain=\"1.5 dB\" Width=\"50\" Pitch=\"0.0\"/>" },
                    { "x", "<VEKSulcatoZAN _preset_name=\"x\" Gain=\"1.5 dB\" Width=\"50\" Pitch=\"0.0\"/>" } })
    {
        type (overlay, s.name);
        EXPECT_EQ (overlay.getCode(), s.expected);
        EXPECT_EQ (overlay.getCodeField().getText(), s.expected);

        // Round trip: the code is valid XML with exactly the name (or none) and the state's own attributes.
        juce::String tag;
        auto attributes = attributesOf (overlay.getCode(), &tag);
        EXPECT_EQ (tag, "VEKSulcatoZAN");
        EXPECT_EQ (attributes.size(), juce::String (s.name).isEmpty() ? 3 : 4);
        // Looking up a missing key in a StringPairArray gives an empty string, so this line also
        // holds for the step without a name. The count above is what tells a missing attribute
        // from an empty one.
        EXPECT_EQ (attributes["_preset_name"], s.name);
        EXPECT_EQ (attributes["Gain"], "1.5 dB");
    }

    // A new code empties the field and carries no name.
    overlay.setCode (stateCode);
    // The field still held "x" from the last step, so this shows that setCode itself clears it.
    EXPECT_TRUE (overlay.getNameField().isEmpty());
    EXPECT_EQ (overlay.getCode(), stateCode);
}

TEST_F (SharePresetOverlayTest, NameFieldKeepsTheCodeValidXml)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    overlay.setCode (stateCode);
    auto& field = overlay.getNameField();
    // insertTextAtCaret runs the text through the input filter as typing does. The six characters
    // between A and B are dropped, including the underscore, which XML itself would allow in a
    // value.
    field.insertTextAtCaret ("A\"<&>'_B");
    EXPECT_EQ (field.getText(), "AB");
    field.clear();
    // One character over the limit: the surplus is cut off and the first 32 stay, instead of the
    // whole insertion being refused.
    field.insertTextAtCaret (juce::String::repeatedString ("n", 33));
    EXPECT_EQ (field.getText().length(), 32);
    EXPECT_EQ (field.getTextToShowWhenEmpty(), "Preset Name (optional)");
}

TEST_F (SharePresetOverlayTest, CopySelectsTheWholeCodeAndPutsTheNamedCodeOnTheClipboard)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    overlay.setCode (stateCode);
    type (overlay, "Lacquer");
    overlay.buttonClicked (&overlay.getCopyButton());
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), overlay.getCode());
    // Comparing the clipboard with getCode alone would also pass if both lacked the name, so the
    // name is checked separately.
    EXPECT_TRUE (overlay.getCode().contains ("_preset_name=\"Lacquer\""));
    EXPECT_EQ (overlay.getCodeField().getHighlightedRegion(), juce::Range<int> (0, overlay.getCode().length()));
}

TEST_F (SharePresetOverlayTest, EmailReachesTheOpenerWithTheCodeBetweenTheCutLines)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    overlay.setCode (stateCode);
    // Blank and plus are the telling characters: removeEscapeChars turns a raw plus into a blank,
    // so the name survives the decoding below only if its plus was sent escaped.
    type (overlay, "Night + Day");

    juce::StringArray opened;
    overlay.setOpener ([&opened] (const juce::String& target) {
        opened.add (target);
        return true;
    });
    overlay.buttonClicked (&overlay.getShareButton());
    ASSERT_EQ (opened.size(), 1);
    const auto target = opened[0];
    ASSERT_TRUE (target.startsWith ("mailto:?")) << target;
    EXPECT_FALSE (target.containsAnyOf (" +\"<>\n")) << "every parameter is escaped, a blank as %20: " << target;

    juce::StringPairArray parameters;
    // Split at "&" and "=" first, unescape afterwards. The body contains the code with its own
    // equals signs, which must still be escaped while the separators are being looked for.
    for (auto& pair : juce::StringArray::fromTokens (target.fromFirstOccurrenceOf ("?", false, false), "&", {}))
        parameters.set (pair.upToFirstOccurrenceOf ("=", false, false),
                        juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));
    EXPECT_EQ (parameters["subject"], "VEK Sulcato ZAN Preset");
    EXPECT_EQ (parameters["body"], "This e-mail contains a VEK Sulcato ZAN Preset. To load it, just copy and paste the code below into a "
                                   "VEK Sulcato ZAN instance.\n\n-------- copy code below this line --------\n\n"
                                       + overlay.getCode() + "\n\n-------- copy code above this line --------\n\n\n");
    EXPECT_TRUE (overlay.getCode().contains ("_preset_name=\"Night + Day\""));

    // Without an opener nothing is launched and nothing breaks.
    overlay.setOpener (nullptr);
    overlay.buttonClicked (&overlay.getShareButton());
}

TEST_F (SharePresetOverlayTest, SizeAndLayoutFollowTheScale)
{
    SharePresetOverlay overlay ("SHARE PRESET");
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 440, 370));
    overlay.setScale (1.5f);
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 660, 555));
    EXPECT_EQ (overlay.getCodeField().getBounds(), juce::Rectangle<int> (18, 156, 660 - 36, 323));
    // Half pixels explain the odd figures: a margin of 22.5 becomes 23, while two of them take
    // exactly 45 off the width. For the buttons, three gaps of 22.5 round to 68, leaving (660 -
    // 68) / 2 = 296 each.
    EXPECT_EQ (overlay.getNameField().getBounds(), juce::Rectangle<int> (23, 113, 660 - 45, 30));
    EXPECT_EQ (overlay.getCopyButton().getBounds(), juce::Rectangle<int> (23, 555 - 62, (660 - 68) / 2, 39));
    EXPECT_EQ (overlay.getShareButton().getBounds(), juce::Rectangle<int> (23 + 296 + 23, 555 - 62, 296, 39));
    EXPECT_FLOAT_EQ (overlay.getCodeField().getFont().getHeight(), 19.5f);
    EXPECT_TRUE (overlay.getCodeField().isReadOnly());
    EXPECT_TRUE (overlay.getCodeField().isMultiLine());
}

TEST (RemoteRecord, ArraysFillTheRecordMissingElementsReadAsZeroOtherValuesChangeNothing)
{
    RemoteRecord record { 7.0, true, 3 };
    // A plain number is not an array, so the record keeps its values; the same goes for the void
    // var below.
    unpackRemoteRecord (record, juce::var (2.5));
    EXPECT_EQ (record.time, 7.0);
    unpackRemoteRecord (record, juce::var());
    EXPECT_EQ (record.integer, 3);

    unpackRemoteRecord (record, juce::Array<juce::var> { 12.25, false, 1 });
    EXPECT_EQ (record.time, 12.25);
    EXPECT_FALSE (record.flag);
    EXPECT_EQ (record.integer, 1);

    // A short array still overwrites the whole record: integer drops from 1 to 0. The flag was
    // already false here, so its reset is shown by the empty array further down, which starts from
    // true.
    unpackRemoteRecord (record, juce::Array<juce::var> { 4.0 });
    EXPECT_EQ (record.time, 4.0);
    EXPECT_FALSE (record.flag);
    EXPECT_EQ (record.integer, 0);

    record = { 1.0, true, 5 };
    unpackRemoteRecord (record, juce::Array<juce::var> {});
    EXPECT_EQ (record.time, 0.0);
    EXPECT_FALSE (record.flag);
    EXPECT_EQ (record.integer, 0);
}
