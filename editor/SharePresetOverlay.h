#pragma once

#include "editor/WindowOverlay.h"
#include "ui/BetterTextEditor.h"
#include "ui/LfTextEditor.h"

#include <functional>

/** Shows the one-line state code for sharing, lets the user add an optional preset name to it (carried as
    the root element's first attribute, _preset_name), copies it to the clipboard or opens an e-mail that
    carries it between two cut lines. It never closes itself; its dialog's close button does.
    Message thread only. */
class SharePresetOverlay : public WindowOverlay, public juce::TextEditor::Listener
{
public:
    /** Opens a "mailto:" address (or a page, or a folder) with the desktop's handler; false when it failed.
        The editor base supplies it; tests record the target instead. */
    using Opener = std::function<bool (const juce::String& target)>;

    explicit SharePresetOverlay (const juce::String& title);
    ~SharePresetOverlay() override;

    void setOpener (Opener newOpener) { opener = std::move (newOpener); }

    /** Stores the state code, empties the name field and shows the code. The host calls it right after
        construction. */
    void setCode (const juce::String& newCode);
    /** The stored code with the name field's text as its preset name (no name attribute when empty). */
    juce::String buildCode() const;
    /** The code as last built: what Copy and the e-mail carry. */
    const juce::String& getCode() const { return code; }

    /** The "mailto:" address of the e-mail for the current code. */
    juce::String buildMailTarget() const;

    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    juce::TextEditor& getCodeField() { return codeField; }
    juce::TextEditor& getNameField() { return nameField; }
    juce::TextButton& getCopyButton() { return copyButton; }
    juce::TextButton& getShareButton() { return shareButton; }

private:
    LfTextEditor codeLookAndFeel;
    juce::TextButton copyButton { "Copy to Clipboard" }, shareButton { "Share via e-mail" };
    juce::TextEditor codeField;
    BetterTextEditor nameField { "presetNameEditor" };
    juce::String code;
    Opener opener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharePresetOverlay)
};
