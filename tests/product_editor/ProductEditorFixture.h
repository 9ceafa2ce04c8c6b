#pragma once

#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"
#include "tests/product_editor/ScriptedProcessor.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

/** A product editor on a scripted processor, its timer thread stopped and its clock in the test's hands:
    each `tick()` is one refresh. */
class ProductEditorTest : public testsupport::GuiTest
{
protected:
    static EditorServices services (juce::int64* clock)
    {
        EditorServices s;
        s.runTimerThread = false;
        s.opener = [] (const juce::String&) { return false; };
        s.help.tipOnDesktop = false;
        s.help.hasFocus = [] { return false; };
        s.help.showError = [] (juce::Component*, const juce::String&, const juce::String&) {};
        s.help.userFile = juce::File();
        s.settings.showBox = [] (const SettingsOverlay::Box&, std::function<void (int)>) {};
        s.settings.chooseFile = [] (const juce::String&, const juce::File&, const juce::String&, bool,
                                    std::function<void (const juce::File&)>) {};
        s.clock = [clock] { return *clock; };
        return s;
    }

    VekSulcatoCvAudioProcessorEditor& open()
    {
        editor = std::make_unique<VekSulcatoCvAudioProcessorEditor> (processor, services (&clockMs));
        return *editor;
    }

    /** One refresh, the clock moved on by ms first. */
    void tick (int ms = 40)
    {
        clockMs += ms;
        editor->timerTick();
    }

    void setParameter (int index, double value)
    {
        auto& state = processor.getStateManager();
        state.setParameterNormalised (index, (float) state.valueToNormalised (index, value));
    }

    juce::Component& child (const juce::String& name)
    {
        auto* c = editor->findChild (name);
        if (c == nullptr)
            throw std::runtime_error (("no child " + name).toStdString());
        return *c;
    }

    juce::int64 clockMs = 1000000;
    ScriptedProcessor processor;
    std::unique_ptr<VekSulcatoCvAudioProcessorEditor> editor;
};
