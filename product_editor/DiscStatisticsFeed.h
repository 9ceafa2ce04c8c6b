#pragma once

#include "disc/CoarsePlacementModel.h"
#include "disc/DiscStatsRecord.h"
#include "ui/HeatScale.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** The disc statistics of a side: one DiscStatsRecord per coarse-model slot, the four-channel heat buffer the
    overview draws (excursion, width, velocity, land, one sample per slot) and the heat scales of the
    width, land and excursion channels. Built completely from a model and two parameter values on every
    call. Message thread. */
class DiscStatisticsFeed
{
public:
    static constexpr double slotRate = 195.0;
    static constexpr int numHeatChannels = 4;

    /** Smallest top of the excursion scale: a silent side (largest excursion 0) would otherwise put all
        five thresholds at 0 and paint itself in the high colour. Metres. */
    static constexpr double minimumExcursionTop = 1e-6;

    struct Output
    {
        /** Shared with the views that draw them; a new vector on every build, so a view that still holds
            the previous one keeps valid data. */
        std::shared_ptr<std::vector<DiscStatsRecord>> records;
        juce::AudioBuffer<float> heat;

        // What the page and the microscope are given (metres).
        double minWidth = 0.0, nominalWidth = 0.0, maxWidth = 0.0;
        double nominalLand = 0.0;
        double maxExcursion = minimumExcursionTop;

        HeatScale widthScale, landScale, excursionScale;
    };

    /** Empties the output: no records, a heat buffer of four channels and no samples. */
    static void clear (Output& out);

    /** Fills the output from a model; initialGrooveWidthUm and landUm are the parameter values in
        micrometres. The land to the neighbouring revolution uses the model's own disc speed (the one it
        was computed for), or speedChoiceRpm when the model has none. */
    static void build (const CoarsePlacementModel& model, double initialGrooveWidthUm, double landUm,
                       double speedChoiceRpm, Output& out);

    /** floor (60 / rpm x 195 + 0.5); 0 for an rpm that is not positive and finite. */
    static int slotsPerRevolution (double rpm) noexcept;

    /** The width scale: 10 um steps below and above the smallest, nominal and largest width (a value on a
        step counts as on it, whatever its last bits); range peach, near black, range blue. */
    static HeatScale widthScale (double minWidth, double nominalWidth, double maxWidth);
    /** The land scale: nominal land, then four times max (1e-5, 2 x land); range pink, near black twice. */
    static HeatScale landScale (double nominalLand);
    /** The excursion scale: 0, three times top / 2, top; near black twice, lilac. */
    static HeatScale excursionScale (double top);

    /** Metres in whole 10 um steps, down or up; a value within 1e-9 of a step is that step. */
    static double floorToStep (double metres) noexcept;
    static double ceilToStep (double metres) noexcept;
};
