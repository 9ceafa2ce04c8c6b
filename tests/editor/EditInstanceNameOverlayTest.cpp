/*
 * Drives a rename overlay opened on an instance called "Bass" while a second one, "Drums", is
 * alive, so that there is another instance's name to clash with. The tests put text in the field,
 * call the overlay's listener callbacks directly and read the outcome from the button, the
 * instance's name and the messages the host recorded. Messages arrive asynchronously, so they are
 * read through Host::take(), which runs the message loop first and empties the record afterwards.
 */
#include "editor/EditInstanceNameOverlay.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "tests/editor/EditorTestKit.h"

using editortest::Host;

namespace
{
    struct Instance : QuorvaneLabsAudioProcessor
    {
        static std::unique_ptr<ParamManager> params()
        {
            auto pm = std::make_unique<ParamManager> (1, 1, 1);
            pm->setParameter (0, std::make_unique<Parameter> ("Gain", "Gain", "dB", -10.0, 10.0, 0.0, 1));
            pm->initialisePresetSlots();
            return pm;
        }
        explicit Instance (const juce::String& name)
            : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()), {})
        {
            setInstanceName (name, false);
        }
        void parameterChanged (int) override {}
    };

    struct EditInstanceNameOverlayTest : editortest::StateTest
    {
        // setText() with false sends no change notification, so the overlay's callback is called
        // by hand; the button can then be checked at once, without running the message loop.
        void type (const juce::String& text)
        {
            overlay->getNameField().setText (text, false);
            overlay->textEditorTextChanged (overlay->getNameField());
        }
        void SetUp() override
        {
            StateTest::SetUp();
            self = std::make_unique<Instance> ("Bass");
            other = std::make_unique<Instance> ("Drums");
            overlay = std::make_unique<EditInstanceNameOverlay> ("RENAME INSTANCE", self.get());
            host = std::make_unique<Host> (*overlay);
        }
        void TearDown() override
        {
            // The host's destructor unregisters from the overlay, and the overlay was given a raw
            // pointer to self, so each goes before what it points to.
            host.reset();
            overlay.reset();
            self.reset();
            other.reset();
            StateTest::TearDown();
        }
        std::unique_ptr<Instance> self, other;
        std::unique_ptr<EditInstanceNameOverlay> overlay;
        std::unique_ptr<Host> host;
    };
}

TEST_F (EditInstanceNameOverlayTest, OpensWithTheCurrentNameAndTheButtonDisabled)
{
    EXPECT_EQ (overlay->getNameField().getText(), "Bass");
    EXPECT_FALSE (overlay->getRenameButton().isEnabled());
    editortest::pump();
    EXPECT_FALSE (overlay->getRenameButton().isEnabled()) << "its own name is taken";
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 360, 140));
    overlay->setScale (1.5f);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 540, 210));
    EXPECT_EQ (overlay->getRenameButton().getBounds(), juce::Rectangle<int> (540 - 21 - 180, 152, 180, 39));
}

TEST_F (EditInstanceNameOverlayTest, NameRulesHoldForTheButtonAndForReturn)
{
    struct Case
    {
        const char* typed;
        bool accepted;
        const char* result;
    };
    // Spaces at the ends do not count but case does: " Drums " is refused as the other instance's
    // name, "drums" is accepted, and "  Lead Vox  " is stored as "Lead Vox".
    for (auto c : { Case { "", false, "Bass" }, { "   ", false, "Bass" }, { "Drums", false, "Bass" }, { " Drums ", false, "Bass" },
                    { "Bass", false, "Bass" }, { "drums", true, "drums" }, { "  Lead Vox  ", true, "Lead Vox" } })
    {
        // An accepted row renames the instance, so every row starts from "Bass" again.
        self->setInstanceName ("Bass", false);
        type (c.typed);
        EXPECT_EQ (overlay->getRenameButton().isEnabled(), c.accepted) << "'" << c.typed << "'";
        // Return does not pass through the button, so a disabled button alone would not stop a
        // refused name here.
        overlay->textEditorReturnKeyPressed (overlay->getNameField());
        EXPECT_EQ (self->getInstanceName(), c.result) << "'" << c.typed << "'";
        auto expected = c.accepted ? juce::StringArray ("editInstanceNamerOverlay_rename", "<close>") : juce::StringArray();
        EXPECT_EQ (host->take(), expected) << "'" << c.typed << "'";
    }

    overlay->buttonClicked (&overlay->getCancelButton());
    EXPECT_EQ (host->take(), juce::StringArray ("<close>"));
}

TEST_F (EditInstanceNameOverlayTest, NameFieldRefusesA33rdCharacterAndOtherCharacters)
{
    auto& field = overlay->getNameField();
    // The field opens with "Bass", which would use up four of the 32 characters.
    field.clear();
    field.insertTextAtCaret (juce::String::repeatedString ("7", 40));
    EXPECT_EQ (field.getText().length(), 32);
    field.clear();
    // The underscore, dot and slash are dropped one by one; the rest of the inserted text stays.
    field.insertTextAtCaret ("Mix_Bus.2/x");
    EXPECT_EQ (field.getText(), "MixBus2x");
}

TEST_F (EditInstanceNameOverlayTest, ANameTakenMeanwhileFollowsTheFrameworksRule)
{
    // The button was enabled for a free name; another instance takes it before the click.
    struct Case
    {
        const char* name;
        const char* result;
    };
    // A taken name is not stored as typed: "Bass 2" ends as "Bass (1)", while for "Keys" the
    // instance keeps "Bass".
    for (auto c : { Case { "Bass 2", "Bass (1)" }, { "Keys", "Bass" } })
    {
        self->setInstanceName ("Bass", false);
        other->setInstanceName ("Drums", false);
        type (c.name);
        ASSERT_TRUE (overlay->getRenameButton().isEnabled());
        // This has to follow type(): taken any earlier, the name would leave the button disabled
        // and the click would not meet the clash.
        other->setInstanceName (c.name, false);
        overlay->buttonClicked (&overlay->getRenameButton());
        EXPECT_EQ (self->getInstanceName(), c.result);
        EXPECT_EQ (host->take(), juce::StringArray ("editInstanceNamerOverlay_rename", "<close>"));
    }
}
