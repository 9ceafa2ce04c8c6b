/*
 * Opens an editor whose services are stubs, so a test meets no message box or file chooser from
 * the settings and no error box from the help. A test sets parameters or properties on the
 * processor, calls open() and then tick(), which moves the clock before it runs one refresh.
 * tick() and child() go through the editor pointer, so open() has to come first. computedModel()
 * stands apart: it runs a planner over made-up levels and needs no editor.
 */
#pragma once

#include "disc/SidePlanner.h"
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
        /* The pointer is captured, not the time, so each call reads the fixture's present value
           and a tick() reaches an editor that is already open. */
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
        /* Throwing ends the test at the misspelt or missing name, where a null reference would
           fail later and less clearly. */
        if (c == nullptr)
            throw std::runtime_error (("no child " + name).toStdString());
        return *c;
    }

    /** A computed model of a fully measured 12-inch side of the given length at 33 1/3 rpm. */
    static CoarsePlacementModel::Ptr computedModel (double seconds)
    {
        constexpr double rate = 19500.0;
        PlannerSettings s;
        s.outerRadius = 0.1463;
        s.innerRadius = 0.0532;
        s.initialGrooveWidth = 65e-6;
        s.minimalGrooveWidth = 40e-6;
        s.land = 12e-6;
        s.rpm = 100.0 / 3.0;
        SidePlanner planner;
        planner.setTimeline (0, (std::int64_t) (seconds * rate), s.rpm, s.lookaheadRevolutions, rate);
        planner.setSettings (s);
        {
            /* The levels are written under the store's lock, and this block releases it before
               refresh(): a juce::SpinLock is not re-entrant, so a refresh that took it here would
               wait for ever. */
            const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
            auto& store = planner.getLevelStore();
            LevelSlot level;
            level.lateralMin = -0.1f;
            level.lateralMax = 0.1f;
            for (std::int32_t i = 0; i < store.getSlotCount(); ++i)
                store.setSlot (i, level);
        }
        planner.refresh();
        return planner.acquireModel();
    }

    static juce::var pair (double a, double b) { return juce::var (juce::Array<juce::var> { a, b }); }
    static juce::var playhead (double seconds, bool playing = true) { return juce::var (juce::Array<juce::var> { seconds, playing, 1 }); }

    void setProjectTimes (const char* begin, const char* end)
    {
        processor.getStateManager().setProperty ("project_begin_time_sec", begin);
        processor.getStateManager().setProperty ("project_end_time_sec", end);
    }

    /* Members are destroyed in reverse order, so the editor goes first, while the processor and
       the clock it refers to still exist. Keep it declared last. */
    juce::int64 clockMs = 1000000;
    ScriptedProcessor processor;
    std::unique_ptr<VekSulcatoCvAudioProcessorEditor> editor;
};
