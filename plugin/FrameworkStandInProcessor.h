#pragma once

#include "framework/QuorvaneLabsAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The framework's own small product: a gain, a tone filter and a bypass on parameters of every kind,
    with factory presets, so the plug-in loads, saves and processes before the lathe product takes over. */
class FrameworkStandInProcessor : public QuorvaneLabsAudioProcessor
{
public:
    enum Params { gain, tone, quality, smoothing, grooveWidth, monoBass, masterBypass, numParams };

    FrameworkStandInProcessor();

    static std::unique_ptr<ParamManager> createParameters();

    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void parameterChanged (int index) override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    std::atomic<double> gainTarget { 1.0 };
    double currentGain = 1.0;
    double toneCoefficient = 0.0;
    double toneState[2] {};
    std::atomic<bool> bypassParam { false };
};
