#pragma once

#include "editor/QuorvaneLabsEditor.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "framework/SettingsFiles.h"
#include "tests/support/GuiTestSupport.h"

#include <memory>

namespace editortest
{
/** A processor base with two parameters, three factory presets ("Default", "Warm", "Hot") and four user
    slots; its own editor (createEditorIfNeeded) is a base editor whose timer thread stays stopped. */
struct Processor : QuorvaneLabsAudioProcessor
{
    enum { gain, mode, count };

    static std::unique_ptr<ParamManager> params()
    {
        auto pm = std::make_unique<ParamManager> (count, 3, 4);
        pm->setParameter (gain, std::make_unique<DecibelParameter> ("Gain", "Gain", "dB", -24.0, 24.0, 0.0, 1));
        pm->setParameter (mode, std::make_unique<DiscreteParameter> ("Mode", "Mode", "", 0, 2, 0, "A|B|C"));
        pm->initialisePresetSlots();
        pm->loadPresetsXml (*juce::parseXML (R"(<presets>
            <preset _Name_="Default"><QuorvaneLabs Gain="0.0" Mode="A"/></preset>
            <preset _Name_="Warm"><QuorvaneLabs Gain="3.0" Mode="B"/></preset>
            <preset _Name_="Hot"><QuorvaneLabs Gain="6.0" Mode="C"/></preset></presets>)"));
        return pm;
    }

    Processor()
        : QuorvaneLabsAudioProcessor (params(), {},
                                      BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()),
                                      {})
    {
    }

    void parameterChanged (int) override {}
    juce::AudioProcessorEditor* createEditor() override { return new QuorvaneLabsEditor (*this, stoppedServices()); }

    static EditorServices stoppedServices()
    {
        EditorServices s;
        s.runTimerThread = false;
        s.opener = [] (const juce::String&) { return false; };
        // Help mode and the settings dialog show and launch nothing.
        s.help.tipOnDesktop = false;
        s.help.hasFocus = [] { return false; };
        s.help.showError = [] (juce::Component*, const juce::String&, const juce::String&) {};
        s.help.userFile = juce::File();
        s.settings.showBox = [] (const SettingsOverlay::Box&, std::function<void (int)>) {};
        s.settings.chooseFile = [] (const juce::String&, const juce::File&, const juce::String&, bool, std::function<void (const juce::File&)>) {};
        return s;
    }
};

/** Keeps the default look-and-feel the GUI test kit installed across tests that open and close editors. */
class EditorTest : public testsupport::GuiTest
{
protected:
    void SetUp() override
    {
        previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
        // Presets and settings of earlier tests stay out of this one, and so does what they did to them.
        settingsFolder().deleteRecursively();
        takeSettingsNotices();
    }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (previousDefault); }

    std::unique_ptr<QuorvaneLabsEditor> makeEditor (Processor& p, std::vector<juce::String>* opened = nullptr,
                                                    std::function<juce::int64()> clock = {})
    {
        auto services = Processor::stoppedServices();
        if (opened != nullptr)
            services.opener = [opened] (const juce::String& target) { opened->push_back (target); return true; };
        if (clock)
            services.clock = std::move (clock);
        return std::make_unique<QuorvaneLabsEditor> (p, services);
    }

    juce::LookAndFeel* previousDefault = nullptr;
};
} // namespace editortest
