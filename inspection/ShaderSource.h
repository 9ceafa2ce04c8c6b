#pragma once

#include <juce_core/juce_core.h>

/** The embedded text of one shader program: a vertex stage after a line holding "#vertex___" and a fragment
    stage after a line holding "#fragment___". Lines before the first marker belong to neither stage. */
namespace ShaderSource
{
    enum class Stage
    {
        vertex,
        fragment
    };

    /** The lines of one stage, each with its line feed (a carriage return before it stays). A text without
        the stage's marker gives an empty stage. */
    juce::String split (const juce::String& text, Stage stage);

    /** Names removed from core-profile GLSL that Mesa and glslangValidator still accept. */
    const juce::StringArray& removedNames();

    /** Checks one stage against what a core-profile compiler must be given: the first line is exactly
        "#version 330 core" and no removed name (removedNames) appears as a word. Returns an empty string when
        the stage passes, else what is wrong. */
    juce::String check (const juce::String& stageText);

    /** The embedded source of a program, by resource file name (e.g. "GrooveShader.shader"); empty when no
        such resource exists. */
    juce::String embedded (const char* fileName);
}
