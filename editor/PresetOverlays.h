#pragma once

#include "editor/WindowOverlay.h"
#include "ui/BetterTextEditor.h"

class ParamStateManager;

/** Asks for the name of a new global user preset. The confirm button is enabled while the trimmed name is
    not empty and no preset has it in any letter case; Return obeys the same rule. On confirm the trimmed
    name goes into presetName, then "addUserPresetOverlay_add" and a change message (close me) are sent.
    "Cancel" only sends the change message. Message thread only. */
class AddUserPresetOverlay : public WindowOverlay,
                             public juce::ChangeListener,
                             public juce::TextEditor::Listener
{
public:
    AddUserPresetOverlay (const juce::String& title, ParamStateManager& stateManager);
    ~AddUserPresetOverlay() override;

    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** The accepted name; the dispatcher reads it when the action message arrives. */
    juce::String presetName;

    juce::TextEditor& getNameField() { return nameField; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

protected:
    AddUserPresetOverlay (const juce::String& title, ParamStateManager& stateManager, const juce::String& actionPrefix,
                          const juce::String& confirmText, const juce::String& question);

    /** The name rule behind the confirm button and Return, on the trimmed text. */
    virtual bool isNameAcceptable (const juce::String& name) const;
    void accept();

    BetterTextEditor nameField { "presetNameEditor" };
    juce::TextButton confirmButton, cancelButton { "Cancel" };
    juce::String actionPrefix;
    juce::String question;
    ParamStateManager& stateManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddUserPresetOverlay)
};

/** Overwrites (and may rename) the user preset it was opened for. The host calls setPreset with the
    preset's index and name; the dispatcher acts only while that preset is still current under that name.
    The confirm button is enabled while the trimmed name is not empty and either no preset has it or it is
    the preset's own name (exactly). Sends "overwriteUserPresetOverlay_add". */
class OverwriteUserPresetOverlay : public AddUserPresetOverlay
{
public:
    OverwriteUserPresetOverlay (const juce::String& title, ParamStateManager& stateManager);

    /** Shows name in the field without a change notification; the confirm button is enabled. */
    void setPresetName (const juce::String& name);
    /** The preset the dialog is for: stores index and name and shows the name (setPresetName). */
    void setPreset (int index, const juce::String& name);

    int presetIndex = -1;
    juce::String originalName;

protected:
    bool isNameAcceptable (const juce::String& name) const override;
};

/** Confirms saving the current state as the Default preset: "overwriteDefaultPresetOverlay_overwrite". */
class OverwriteDefaultPresetOverlay : public WindowOverlay, public juce::ChangeListener
{
public:
    explicit OverwriteDefaultPresetOverlay (const juce::String& title);
    ~OverwriteDefaultPresetOverlay() override;
    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    juce::TextButton confirmButton { "Yes, overwrite" }, cancelButton { "Cancel" };
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteDefaultPresetOverlay)
};

/** Confirms reverting the Default preset to the factory setting: "revertDefaultPresetOverlay_revert". */
class RevertDefaultPresetOverlay : public WindowOverlay
{
public:
    explicit RevertDefaultPresetOverlay (const juce::String& title);
    ~RevertDefaultPresetOverlay() override;
    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    juce::TextButton confirmButton { "Yes, Delete" }, cancelButton { "Cancel" };
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RevertDefaultPresetOverlay)
};

/** Confirms deleting the user preset it was opened for (index and name, given by setPreset; the
    dispatcher acts only while that preset is still current under that name): "deleteUserPresetOverlay_delete". */
class DeleteUserPresetOverlay : public WindowOverlay
{
public:
    explicit DeleteUserPresetOverlay (const juce::String& title);
    ~DeleteUserPresetOverlay() override;
    void setPreset (int index, const juce::String& name);
    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    int presetIndex = -1;
    juce::String presetName;

private:
    juce::TextButton confirmButton { "Yes, Delete" }, cancelButton { "Cancel" };
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteUserPresetOverlay)
};

/** Shown in place of the name entry when every user preset slot is in use; "Ok" only closes it. */
class CannotCreatePresetOverlay : public WindowOverlay
{
public:
    explicit CannotCreatePresetOverlay (const juce::String& title);
    ~CannotCreatePresetOverlay() override;
    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getOkButton() { return okButton; }

private:
    juce::TextButton okButton { "Ok" };
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CannotCreatePresetOverlay)
};
