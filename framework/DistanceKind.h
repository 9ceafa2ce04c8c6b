/*
 * Lays an imperial view over a parameter whose range and value stay in the base's own unit. The
 * imperial flag selects how intervals, rounding and text are worked out; with it off, most calls
 * pass straight to Base. Text read as imperial is converted back before it is normalised, so the
 * two directions must use the same unitKind.
 */
#pragma once

#include "framework/BaseDistanceParameter.h"
#include "framework/NumberText.h"
#include "framework/Parameter.h"

#include <cmath>
#include <utility>

/** The behaviour shared by DistanceParameter (on Parameter) and LogDistanceParameter (on LogParameter):
    in imperial display the value rounds, steps and prints on the imperial grid ("0.039i"); a text ending
    in "i" reads as imperial in both display systems. Threads as Parameter. */
template <class Base>
class DistanceKind : public Base, public BaseDistanceParameter
{
public:
    template <typename... Args>
    explicit DistanceKind (int kind, Args&&... args)
        : Base (std::forward<Args> (args)...), BaseDistanceParameter (kind)
    {
    }

    ~DistanceKind() override = default;

    float getNormalisedInterval (bool limited) const override
    {
        if (! imperial)
            return Base::getNormalisedInterval (limited);

        const double fullLo = toImperialUnits (this->minimum, unitKind);
        const double fullHi = toImperialUnits (this->maximum, unitKind);
        const double lo = limited ? toImperialUnits (this->getLimitedMinimum(), unitKind) : fullLo;
        const double hi = limited ? toImperialUnits (this->getLimitedMaximum(), unitKind) : fullHi;
        const int d = imperialDecimals (unitKind, this->decimals);
        /* Counts steps of the last displayed digit: 0 to 4 imperial units at 2 decimals passes 400
           to niceStepCount. */
        double i = 1.0 / Parameter::niceStepCount (std::pow (10.0, d) * (hi - lo), lo, hi, 90.0);
        /* Rescales a step of the limited range to the full one: 2 units out of 8 turn 0.1 into
           0.025. The inequality test prevents a division by zero on an empty range. */
        if (limited && fullHi != fullLo)
            i *= (hi - lo) / (fullHi - fullLo);
        return (float) i;
    }

    double roundValue (double x) const override
    {
        if (! imperial)
            return Base::roundValue (x);
        return roundInImperialUnits (x, unitKind, this->decimals);
    }

    juce::String normalisedToTextWithUnit (float n) const override
    {
        return formatUnitValue (this->normalisedToValue (n), unitKind, this->decimals, imperial, true);
    }

    juce::String valueToText (double x) const override
    {
        if (! imperial)
            return Base::valueToText (x);
        return formatUnitValue (x, unitKind, this->decimals, true, false) + "i";
    }

    bool textToValue (const juce::String& text, double& x) const override
    {
        if (text.endsWithChar ('i'))
        {
            /* Parsing into a local leaves x untouched when the text before the "i" cannot be read. */
            double number = 0.0;
            if (! Base::textToValue (text.dropLastCharacters (1), number))
                return false;
            x = fromImperialUnits (number, unitKind);
            return true;
        }
        return Base::textToValue (text, x);
    }

    /** With imperial display a bare number reads as imperial; an "i" text is already converted. */
    bool textWithUnitToNormalised (const juce::String& text, float& n) const override
    {
        double x = this->getValue();
        const bool ok = this->textWithUnitToValue (text, x);
        if (ok && imperial && ! text.trim().endsWithChar ('i'))
            x = fromImperialUnits (x, unitKind);
        /* Written on failure too, from whatever x then holds, so callers must check the result
           before using n. */
        n = this->valueToNormalised (x);
        return ok;
    }

    void setImperial (bool shouldBeImperial) override
    {
        if (shouldBeImperial == imperial)
            return;
        /* Must be read before the flag flips: roundValue follows the flag, so the processing value
           can change although the stored value does not. Only a real difference raises the change
           flags. */
        const double before = this->getProcessingValue();
        imperial = shouldBeImperial;
        if (this->getProcessingValue() != before)
            this->setChangeFlags (Parameter::valueChangedBits);
    }
};
