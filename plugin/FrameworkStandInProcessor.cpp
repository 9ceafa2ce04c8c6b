/*
 * Runs stereo or mono audio through a one-pole low-pass and a smoothed gain, both driven by
 * framework parameters. The constructor hands the base class a parameter set with its factory
 * presets and marks each parameter changed. parameterChanged turns parameter values into the
 * targets and coefficients that processBlockDouble reads, so the audio loop looks up no parameters
 * itself.
 */
#include "plugin/FrameworkStandInProcessor.h"

#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/DistanceParameter.h"
#include "framework/MeasureUnit.h"
#include "framework/FrequencyParameter.h"
#include "framework/TimeParameter.h"

namespace
{
const char* factoryPresets = R"(<presets>
  <preset _Name_="Default"><QuorvaneLabs Gain="0" Tone="20000" Quality="Precise" Smoothing="20" MonoBass="off" MasterBypass="off"/></preset>
  <preset _Name_="Louder"><QuorvaneLabs _Partial_="1" Gain="6"/></preset>
  <preset _Name_="Dark"><QuorvaneLabs _Partial_="1" Tone="4000"/></preset>
</presets>)";
}

// Static because the constructor calls it for the base class's argument, before this object's own
// members exist.
std::unique_ptr<ParamManager> FrameworkStandInProcessor::createParameters()
{
    auto pm = std::make_unique<ParamManager> (numParams, 3, 20);
    pm->setParameter (gain, std::make_unique<DecibelParameter> ("Gain", "Gain", "dB", -24.0, 24.0, 0.0, 1));
    pm->setParameter (tone, std::make_unique<FrequencyParameter> ("Tone", "Tone", 200.0, 20000.0, 20000.0, 0));
    pm->setParameter (quality, std::make_unique<DiscreteParameter> ("Quality", "Quality", "", 0, 2, 1, "Eco|Precise|Insane"));
    pm->setParameter (smoothing, std::make_unique<TimeParameter> ("Smoothing", "Smoothing", 0.0, 500.0, 20.0));
    pm->setParameter (grooveWidth, std::make_unique<DistanceParameter> ("GrooveWidth", "Groove Width", micrometres, 20.0, 200.0, 65.0, 0));
    pm->setParameter (monoBass, std::make_unique<BooleanParameter> ("MonoBass", "Mono Bass", "", false, "off|on"));
    pm->setParameter (masterBypass, std::make_unique<BooleanParameter> ("MasterBypass", "Bypass", "", false, "off|on", Parameter::bypassParameter | Parameter::noUndo));
    pm->initialisePresetSlots();
    // If the text does not parse, the manager is still returned, just without these presets.
    if (auto xml = juce::parseXML (factoryPresets))
        pm->loadPresetsXml (*xml);
    return pm;
}

FrameworkStandInProcessor::FrameworkStandInProcessor()
    : QuorvaneLabsAudioProcessor (createParameters(), {},
                                  BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                  {})
{
    // Until parameterChanged runs, the members hold their initialisers: a tone coefficient of 0,
    // for example, passes the input unfiltered.
    for (int i = 0; i < numParams; ++i)
        getStateManager().markParameterChanged (i);
}

bool FrameworkStandInProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Mono to stereo and stereo to mono are refused, as processing works in place, channel by
    // channel.
    return in == out && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

void FrameworkStandInProcessor::parameterChanged (int index)
{
    auto& state = getStateManager();
    switch (index)
    {
        case gain:
            gainTarget = state.getParameterRoundedValue (gain);
            break;
        case tone:
            // The pole of the low-pass: 4000 Hz at 48 kHz gives exp(-0.524), about 0.59. A lower
            // tone moves it towards 1 and darkens the sound.
            toneCoefficient = std::exp (-2.0 * juce::MathConstants<double>::pi * state.getParameterRoundedValue (tone) / getPreparedSampleRate());
            break;
        case masterBypass:
            bypassParam = state.getParameterBool (masterBypass);
            break;
        // The remaining parameters have no effect on the sound here.
        default:
            break;
    }
}

void FrameworkStandInProcessor::processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed)
{
    const int channels = std::min (2, buffer.getNumChannels());
    for (int start = 0; start < buffer.getNumSamples(); start += subBlockSize)
    {
        const int n = std::min (subBlockSize, buffer.getNumSamples() - start);
        // Bypass leaves the samples as they are and freezes the gain and filter state; parameter
        // changes are still processed below.
        if (! bypassed && ! bypassParam)
        {
            const double target = gainTarget;
            for (int i = 0; i < n; ++i)
            {
                // Moves 0.2 % of the remaining way per frame, about 63 % in 500 frames, and once
                // for both channels so they share one gain.
                currentGain += (target - currentGain) * 0.002;
                for (int ch = 0; ch < channels; ++ch)
                {
                    auto& x = buffer.getWritePointer (ch)[start + i];
                    auto& s = toneState[ch];
                    s = x + toneCoefficient * (s - x);
                    // A NaN would otherwise stay in the recursion for good.
                    if (! std::isfinite (s))
                        s = 0.0;
                    x = s * currentGain;
                }
            }
        }
        processParameterChanges (n);
    }
}

juce::AudioProcessorEditor* FrameworkStandInProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
