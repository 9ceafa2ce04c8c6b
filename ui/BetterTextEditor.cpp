/*
 * Thin layer over juce::TextEditor that requests no repaints for mouse activity and hands each
 * focus event's cause on unchanged.
 */
#include "ui/BetterTextEditor.h"

BetterTextEditor::BetterTextEditor (const juce::String& name) : juce::TextEditor (name, 0)
{
    setRepaintsOnMouseActivity (false);
}

BetterTextEditor::~BetterTextEditor() = default;

void BetterTextEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
}

void BetterTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
}
