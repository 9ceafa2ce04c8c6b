#pragma once

/** What a plug-in format's entry holds of the toolkit's process-wide parts for each instance it makes (the
    plug-in's message thread, the toolkit itself), as the format's wrapper holds them too. A child made by fork
    never lets go of what an instance it inherited holds (QuorvaneLabsAudioProcessor::continueInChild): those
    parts' threads exist only in its parent, and letting the last hold go would wait for them for ever, or close
    the parent's connection to the display. */
struct ToolkitHold
{
    virtual ~ToolkitHold() = default;
};
