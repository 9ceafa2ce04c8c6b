/*
 * Keeps one string, the state code, and rewrites the preset name inside it as the user types. The
 * host hands the code in through setCode; after that, an edit of the name field rebuilds the
 * string from its own last result, so the builder first has to take out the name put there before.
 * The read-only field shows the code, while the clipboard and the e-mail take the stored string
 * directly.
 */
#include "editor/SharePresetOverlay.h"

#include "framework/FrameworkInfo.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    // The leading blank separates the attribute from the root element's name and is part of the
    // text searched for.
    const juce::String nameAttribute { " _preset_name=\"" };
}

SharePresetOverlay::SharePresetOverlay (const juce::String& title) : WindowOverlay (title)
{
    addOverlayButton (copyButton);
    addOverlayButton (shareButton);

    codeField.setMultiLine (true, true);
    codeField.setReadOnly (true);
    codeField.setSelectAllWhenFocused (true);
    codeField.setLookAndFeel (&codeLookAndFeel);
    addAndMakeVisible (codeField);

    addNameField (nameField);
    nameField.setTextToShowWhenEmpty ("Preset Name (optional)", juce::Colour (0xff808080));
    nameField.addListener (this);

    setSize (scaled (440), scaled (370));
}

SharePresetOverlay::~SharePresetOverlay()
{
    nameField.removeListener (this);
    // JUCE expects no component to refer to a look-and-feel that is being destroyed, so the link
    // is cut first.
    codeField.setLookAndFeel (nullptr);
}

void SharePresetOverlay::setCode (const juce::String& newCode)
{
    code = newCode;
    // Emptied first, so the code shown never carries a name the field no longer holds.
    nameField.setText ({}, false);
    codeField.setText (buildCode(), true);
}

// Splits the code after its first word and puts the name between the halves. With the name X, <a
// b="1"/> becomes <a _preset_name="X" b="1"/>; built again from that with Y, the text up to the
// quote after X is dropped and Y takes its place. An empty name gives <a b="1"/> again.
juce::String SharePresetOverlay::buildCode() const
{
    const auto firstBlank = code.indexOfChar (' ');
    const auto firstWord = firstBlank < 0 ? juce::String() : code.substring (0, firstBlank);

    juce::String rest;
    if (! code.contains (nameAttribute))
    {
        rest = code.substring (firstWord.length());
    }
    else
    {
        // The first attribute is the name an earlier call put there: drop it up to its closing quote.
        const auto firstQuote = code.indexOfChar ('"');
        const auto secondQuote = firstQuote < 0 ? -1 : code.indexOfChar (firstQuote + 1, '"');
        rest = secondQuote < 0 ? code : code.substring (secondQuote + 1);
    }

    const auto name = nameField.getText();
    if (name.isEmpty())
        return firstWord + rest;
    return firstWord + nameAttribute + name + "\"" + rest;
}

juce::String SharePresetOverlay::buildMailTarget() const
{
    const auto product = FrameworkInfo::productName;
    const auto body = "This e-mail contains a " + product + " Preset. To load it, just copy and paste the code below into a " + product
                      + " instance.\n\n-------- copy code below this line --------\n\n" + code
                      + "\n\n-------- copy code above this line --------\n\n\n";
    // Passing true includes the parameters, percent-escaped, so line breaks, quotes and blanks of
    // the code survive in the address.
    return juce::URL ("mailto:").withParameter ("subject", product + " Preset").withParameter ("body", body).toString (true);
}

void SharePresetOverlay::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &nameField)
        return;
    code = buildCode();
    // The change message sent here starts no loop: this overlay listens to the name field only.
    codeField.setText (code, true);
}

void SharePresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &copyButton)
    {
        // The selection is only visible feedback; the clipboard text comes from the stored string.
        codeField.selectAll();
        juce::SystemClipboard::copyTextToClipboard (code);
    }
    else if (button == &shareButton)
    {
        if (opener)
            opener (buildMailTarget());
    }
}

void SharePresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (440), scaled (370));
    overlayLookAndFeel.scale = newScale;
    codeLookAndFeel.scale = newScale;
}

void SharePresetOverlay::paint (juce::Graphics& g)
{
    const juce::Colour ink (0xff000000);
    paintBox (g);
    drawShadowedText (g, "Copy & paste the following code to share or recall the current plug-in state.", scaled (15), scaled (30),
                      getWidth() - scaled (30), ink);
    drawShadowedText (g, "Optional: By specifying a preset name, this code will automatically try to create a user preset (when pasted).",
                      scaled (15), scaled (49), getWidth() - scaled (30), ink);
}

void SharePresetOverlay::resized()
{
    computeLayout();

    const int thickness = scaled (8);
    codeField.setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
    codeField.setFont (EmbeddedFonts::getRegularFont (13.0f * scale));
    // In JUCE setFont covers only text added later, so text already shown has to be converted as
    // well.
    codeField.applyFontToAllText (codeField.getFont());
    codeField.setBounds (scaled (12), scaled (104), getWidth() - scaled (24), scaled (215));

    nameField.setBounds (scaled (15), scaled (75), getWidth() - scaled (30), scaled (20));
    // Set in the same face and size as the other overlays' name fields, so it grows with the scale.
    nameField.setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
    nameField.applyFontToAllText (nameField.getFont());

    // Three gaps of 15 are taken off before halving. If the scaled values are unchanged at 1.0,
    // this gives (440 - 45) / 2 = 197, and the odd pixel stays at the right edge.
    const int buttonWidth = (getWidth() - scaled (45)) / 2;
    const int buttonY = getHeight() - scaled (41);
    copyButton.setBounds (scaled (15), buttonY, buttonWidth, scaled (26));
    shareButton.setBounds (copyButton.getRight() + scaled (15), buttonY, buttonWidth, scaled (26));
}
