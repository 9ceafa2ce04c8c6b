/*
 * Drives the preset dialogs without a real editor: each overlay sits in a Host that collects the
 * action messages it sends, and the tests call its listener methods directly. An accepted dialog
 * sends its action first and "<close>" second, while cancelling sends just "<close>". The chosen
 * name or index is not in the message but stays in the overlay's public fields, so it has to be
 * read from there. Painting is checked through a recording graphics context, and layout by
 * comparing bounds after setScale.
 */
#include "editor/PresetOverlays.h"
#include "editor/VEKDialog.h"
#include "tests/editor/EditorTestKit.h"
#include "tests/support/RecordingGraphicsContext.h"

using editortest::Host;
using testsupport::RecordingGraphicsContext;

namespace
{
    using PresetOverlaysTest = editortest::StateTest;

    // Setting the text with false sends no change message, so the listener is called by hand and
    // the confirm button is up to date on return. setText also bypasses the field's input filter,
    // so names reach the overlay exactly as written in the cases.
    void type (AddUserPresetOverlay& overlay, const juce::String& text)
    {
        overlay.getNameField().setText (text, false);
        overlay.textEditorTextChanged (overlay.getNameField());
    }

    struct NameCase
    {
        const char* typed;
        bool enabled;
    };
}

TEST_F (PresetOverlaysTest, CreateOverlayOpensEmptyAndEnablesOnlyNewNonBlankNames)
{
    state->renamePreset (1, "Bass");
    AddUserPresetOverlay overlay ("CREATE USER PRESET", *state);
    EXPECT_TRUE (overlay.getNameField().isEmpty());
    EXPECT_FALSE (overlay.getConfirmButton().isEnabled());
    EXPECT_EQ (overlay.getConfirmButton().getButtonText(), "Create preset");
    EXPECT_EQ (overlay.getNameField().getName(), "presetNameEditor");

    Host host (overlay);
    // The refused names cover blanks, a name in use, the same name in other case and with outer
    // spaces, and "Default", which is taken without this test creating it. The overlay has to trim
    // before comparing: " Bass " becomes "Bass" and is refused, while "  Mastering (loud)  "
    // passes as "Mastering (loud)".
    for (auto c : { NameCase { "", false }, { "   ", false }, { "Bass", false }, { "bASS", false }, { " Bass ", false }, { "Default", false },
                    { "Bass 2", true }, { "  Mastering (loud)  ", true } })
    {
        type (overlay, c.typed);
        EXPECT_EQ (overlay.getConfirmButton().isEnabled(), c.enabled) << "'" << c.typed << "'";

        // Return follows the same rule and accepts the trimmed name.
        overlay.textEditorReturnKeyPressed (overlay.getNameField());
        // take() hands over the messages and empties the list, so each case sees just its own. It
        // has to be called for refused names too.
        auto received = host.take();
        if (c.enabled)
        {
            EXPECT_EQ (received, juce::StringArray ("addUserPresetOverlay_add", "<close>")) << c.typed;
            EXPECT_EQ (overlay.presetName, juce::String (c.typed).trim());
        }
        else
        {
            EXPECT_TRUE (received.isEmpty()) << "Return accepted '" << c.typed << "'";
        }
    }

    // Removes the name left by the last accepted case, so "Lead" can have come from nothing but
    // the button click.
    overlay.presetName.clear();
    type (overlay, "Lead");
    overlay.buttonClicked (&overlay.getConfirmButton());
    EXPECT_EQ (host.take(), juce::StringArray ("addUserPresetOverlay_add", "<close>"));
    EXPECT_EQ (overlay.presetName, "Lead");
    overlay.buttonClicked (&overlay.getCancelButton());
    EXPECT_EQ (host.take(), juce::StringArray ("<close>"));
}

TEST_F (PresetOverlaysTest, NameFieldRefusesA33rdCharacterAndCharactersOutsideTheSet)
{
    AddUserPresetOverlay overlay ("CREATE USER PRESET", *state);
    auto& field = overlay.getNameField();
    // insertTextAtCaret goes through the field's input filter, unlike setText, so the limits have
    // to be tested this way. The 33rd letter is dropped and the first 32 stay.
    field.insertTextAtCaret (juce::String::repeatedString ("a", 33));
    EXPECT_EQ (field.getText().length(), 32);
    field.clear();
    // Six of the 22 characters go: underscore, full stop, slash, quote, less-than and ampersand.
    // Brackets, minus, plus and comma stay, leaving 16.
    field.insertTextAtCaret ("a_b.c/d\"e<f&g(h)-i+j,k");
    EXPECT_EQ (field.getText(), "abcdefg(h)-i+j,k");
}

TEST_F (PresetOverlaysTest, OverwriteOverlayKeepsThePresetsOwnNameAndRefusesAnotherPresetsName)
{
    state->renamePreset (1, "Bass");
    state->renamePreset (2, "Drums");
    state->selectPreset (2);
    OverwriteUserPresetOverlay overlay ("OVERWRITE USER PRESET", *state);
    // Fills the field and enables the button at once, since keeping the preset's own name is a
    // valid choice.
    overlay.setPreset (2, "Drums");
    EXPECT_EQ (overlay.getNameField().getText(), "Drums");
    EXPECT_TRUE (overlay.getConfirmButton().isEnabled());
    EXPECT_EQ (overlay.getConfirmButton().getButtonText(), "Overwrite preset");
    EXPECT_EQ (overlay.presetIndex, 2);

    Host host (overlay);
    // The preset's own name passes only in its exact spelling after trimming: " Drums " is
    // accepted, but "drums" is refused like any name already in use.
    for (auto c : { NameCase { "Drums", true }, { " Drums ", true }, { "drums", false }, { "Bass", false }, { "", false }, { "Drums 2", true } })
    {
        type (overlay, c.typed);
        EXPECT_EQ (overlay.getConfirmButton().isEnabled(), c.enabled) << "'" << c.typed << "'";
        overlay.textEditorReturnKeyPressed (overlay.getNameField());
        // Two messages mean the action and the close; a refused name sends neither.
        EXPECT_EQ (host.take().size(), c.enabled ? 2 : 0) << "'" << c.typed << "'";
    }
    // Each accepted Return replaces presetName, so the last accepted case remains, while
    // originalName still holds what setPreset was given.
    EXPECT_EQ (overlay.presetName, "Drums 2");
    EXPECT_EQ (overlay.originalName, "Drums") << "the preset the dialog is for stays known";
}

TEST_F (PresetOverlaysTest, ConfirmationOverlaysSendTheirActionThenClose)
{
    struct Case
    {
        std::unique_ptr<WindowOverlay> overlay;
        // Both pointers refer to buttons inside the overlay owned by the same Case. Moving the
        // unique_ptr leaves the overlay where it is, so they stay valid; cancel is null for a
        // dialog with a single button.
        juce::Button* confirm;
        juce::Button* cancel;
        juce::String confirmText, action;
    };
    auto defaults = std::make_unique<OverwriteDefaultPresetOverlay> ("OVERWRITE DEFAULT PRESET");
    auto revert = std::make_unique<RevertDefaultPresetOverlay> ("REVERT DEFAULT PRESET");
    auto remove = std::make_unique<DeleteUserPresetOverlay> ("DELETE USER PRESET");
    auto full = std::make_unique<CannotCreatePresetOverlay> ("ALL USER PRESET SLOTS IN USE");
    std::vector<Case> cases;
    // The overlay is moved in afterwards because braced initialisers run left to right: moving it
    // in the first field would leave defaults null before its buttons are asked for.
    cases.push_back ({ nullptr, &defaults->getConfirmButton(), &defaults->getCancelButton(), "Yes, overwrite", "overwriteDefaultPresetOverlay_overwrite" });
    cases.back().overlay = std::move (defaults);
    cases.push_back ({ nullptr, &revert->getConfirmButton(), &revert->getCancelButton(), "Yes, Delete", "revertDefaultPresetOverlay_revert" });
    cases.back().overlay = std::move (revert);
    cases.push_back ({ nullptr, &remove->getConfirmButton(), &remove->getCancelButton(), "Yes, Delete", "deleteUserPresetOverlay_delete" });
    cases.back().overlay = std::move (remove);
    cases.push_back ({ nullptr, &full->getOkButton(), nullptr, "Ok", {} });
    cases.back().overlay = std::move (full);

    for (auto& c : cases)
    {
        Host host (*c.overlay);
        EXPECT_EQ (c.confirm->getButtonText(), c.confirmText);
        c.overlay->buttonClicked (c.confirm);
        // An empty action stands for a dialog that merely informs, whose button closes it and
        // sends nothing else.
        auto expected = c.action.isEmpty() ? juce::StringArray ("<close>") : juce::StringArray (c.action, "<close>");
        EXPECT_EQ (host.take(), expected) << c.overlay->getTitle();
        if (c.cancel != nullptr)
        {
            EXPECT_EQ (c.cancel->getButtonText(), "Cancel");
            c.overlay->buttonClicked (c.cancel);
            EXPECT_EQ (host.take(), juce::StringArray ("<close>"));
        }
    }
}

TEST_F (PresetOverlaysTest, DeleteOverlayCarriesThePresetItWasOpenedForAndNamesIt)
{
    DeleteUserPresetOverlay overlay ("DELETE USER PRESET");
    EXPECT_EQ (overlay.presetIndex, -1);
    // This name has 32 characters, the most the name field accepts, so it is the widest case by
    // length for the question text.
    overlay.setPreset (9, "Quiet Master With A Long Name 32");
    EXPECT_EQ (overlay.presetIndex, 9);
    EXPECT_EQ (overlay.presetName, "Quiet Master With A Long Name 32");

    for (float s : { 1.0f, 1.5f })
    {
        overlay.setScale (s);
        RecordingGraphicsContext recorder;
        {
            // The Graphics object lives in its own block, so it is gone before the recording is
            // read.
            juce::Graphics g (recorder);
            overlay.paint (g);
        }
        juce::String text;
        float right = 0, firstBaseline = -1;
        for (auto& run : recorder.glyphRuns())
            if (run.fill.colour == juce::Colours::black)
            {
                text += run.text();
                for (auto& p : run.positions)
                {
                    // Tracks the largest glyph start, not its right edge. The limit below leaves a
                    // margin for the last glyph: at 1.5 the dialog is 480 wide and the limit is
                    // 465.
                    right = std::max (right, p.x);
                    if (firstBaseline < 0)
                        firstBaseline = p.y;
                }
            }
        // Spaces are removed so that the comparison doesn't depend on where the lines break.
        EXPECT_EQ (text.removeCharacters (" "), "Youareabouttodelete\"QuietMasterWithALongName32\",areyousure?");
        EXPECT_LT (right, (float) overlay.getWidth() - 10.0f * s) << "the question wraps inside the dialog at " << s;
        // The first baseline is expected at 30 for both scales; it does not grow with the dialog.
        EXPECT_FLOAT_EQ (firstBaseline, 30.0f);
    }
}

TEST_F (PresetOverlaysTest, SizesAndButtonPlacesFollowTheScale)
{
    AddUserPresetOverlay add ("CREATE USER PRESET", *state);
    OverwriteDefaultPresetOverlay defaults ("OVERWRITE DEFAULT PRESET");
    RevertDefaultPresetOverlay revert ("REVERT DEFAULT PRESET");
    DeleteUserPresetOverlay remove ("DELETE USER PRESET");
    CannotCreatePresetOverlay full ("ALL USER PRESET SLOTS IN USE");
    EXPECT_EQ (defaults.getBounds(), juce::Rectangle<int> (0, 0, 360, 140)) << "first size before any scale";

    struct Case
    {
        WindowOverlay* overlay;
        double w, h;
    };
    // The checks after this loop rely on it ending at 1.5, which leaves each overlay at that
    // scale.
    for (float s : { 1.0f, 1.25f, 1.5f })
        for (auto c : { Case { &add, 360, 140 }, { &defaults, 330, 140 }, { &revert, 360, 140 }, { &remove, 320, 110 }, { &full, 320, 110 } })
        {
            c.overlay->setScale (s);
            // Half a unit is added before scaling and the product is cut to an integer: 330 at
            // 1.25 gives 413.125, so 413, and 320 at 1.5 gives 480.75, so 480.
            EXPECT_EQ (c.overlay->getWidth(), (int) ((c.w + 0.5) * s)) << c.overlay->getTitle() << " " << s;
            EXPECT_EQ (c.overlay->getHeight(), (int) ((c.h + 0.5) * s)) << c.overlay->getTitle() << " " << s;
        }

    // At 1.5: W 540 x 210, margin 21.
    EXPECT_EQ (add.getNameField().getBounds(), juce::Rectangle<int> (540 - 348 - 21, 99, 345, 30));
    EXPECT_FLOAT_EQ (add.getNameField().getFont().getHeight(), 21.0f);
    EXPECT_EQ (add.getConfirmButton().getBounds(), juce::Rectangle<int> (540 - 21 - 180, 210 - 38 - 20, 180, 39));
    // 339 is the confirm button's left edge from the line above (540 - 21 - 180); the cancel
    // button ends 3 pixels before it.
    EXPECT_EQ (add.getCancelButton().getBounds(), juce::Rectangle<int> (339 - 120 - 3, 152, 120, 39));
    // 480 x 165
    EXPECT_EQ (remove.getConfirmButton().getBounds(), juce::Rectangle<int> (480 - 158 - 21, 165 - 35 - 21, 165, 39));
    // 301 is the delete button's left edge, 480 - 158 - 21. That button is 165 wide, not 158, so
    // it reaches 466.
    EXPECT_EQ (remove.getCancelButton().getBounds(), juce::Rectangle<int> (301 - 120 - 3, 109, 120, 39));
    EXPECT_EQ (full.getOkButton().getBounds(), juce::Rectangle<int> (480 - 120 - 21, 165 - 33 - 21, 120, 33));

    // The buttons' look follows the scale (the delete overlay's too).
    for (juce::Component* b : { (juce::Component*) &add.getConfirmButton(), (juce::Component*) &remove.getConfirmButton() })
        EXPECT_EQ (dynamic_cast<juce::ScalableLookAndFeel&> (b->getLookAndFeel()).scale, 1.5f);
}

TEST_F (PresetOverlaysTest, NameEntryDrawsItsQuestionAndLabel)
{
    AddUserPresetOverlay overlay ("CREATE USER PRESET", *state);
    overlay.setScale (1.25f);
    RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        overlay.paint (g);
    }
    juce::StringArray black;
    for (auto& run : recorder.glyphRuns())
        if (run.fill.colour == juce::Colours::black)
            black.add (run.text());
    // The question and the label land in one list of black runs, possibly split, so the runs are
    // joined and searched for each text.
    EXPECT_TRUE (black.joinIntoString ("").removeCharacters (" ").contains ("Youareabouttocreateanewglobaluserpreset."));
    EXPECT_TRUE (black.joinIntoString ("").removeCharacters (" ").contains ("Newpresetname:"));
}
