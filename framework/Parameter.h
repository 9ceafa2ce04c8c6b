#pragma once

#include "dsp/AudioMemory.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/** One adjustable value of the plug-in: a product parameter, a global setting or an editor's own control.

    The value is kept as a plain number in its own unit and converted to a normalised position (0..1), to
    text and to snapped positions. Change bits record which consumers have not yet seen the latest change.

    Threads: value reads (getValue, getNormalisedValue, getProcessingValue, getValueAsInt/Bool) and the
    change-bit operations may run on any thread, including the audio thread, and never allocate. Values are
    set under the owner's lock or on the owning thread. Text, snap and range operations allocate and run on
    the message thread only. */
class Parameter : public AudioMemory::CopiedObject // the host's automation and the deliveries write it on the audio thread
{
public:
    /** Fixed properties given to the constructor. */
    enum TypeFlags : juce::uint32
    {
        rawValue = 0x1,          ///< roundValue returns the value unchanged
        notAutomatable = 0x4,
        sampleRateDependent = 0x8,
        noUndo = 0x10,
        inverted = 0x20,         ///< normalised 0 is the maximum (linear mapping only)
        notInPresets = 0x100,
        metaParameter = 0x200,
        notStored = 0x400,       ///< left out of settings files and preset XML
        bypassParameter = 0x1000
    };

    /** Change bits: every value change sets all of valueChangedBits; each consumer clears only its own. */
    enum ChangeBits : int
    {
        processorBit = 0x1,
        editorBit = 0x2,
        hostBit = 0x4,
        valueChangedBits = 0xffff,
        rangeChangedBit = 0x10000,
        limitedRangeChangedBit = 0x20000,
        defaultChangedBit = 0x40000
    };

    /** id may be "ID|short"; an empty name takes the id argument as given. specialTexts are split at "|"
        (quotes protect a "|"): one token is the text at the minimum, two at minimum and maximum, three at
        minimum, centre and maximum. */
    Parameter (const juce::String& id, const juce::String& name, const juce::String& unit,
               double minimum, double maximum, double defaultValue, int decimals,
               const juce::String& specialTexts = {}, juce::uint32 typeFlags = 0);
    virtual ~Parameter();

    virtual juce::String getTypeName() const;
    virtual juce::String getID() const;
    virtual bool hasShortName() const;
    virtual juce::String getShortName() const;
    virtual juce::String getName() const;
    virtual juce::String getUnit() const;
    virtual juce::uint32 getTypeFlags() const;

    /** Cached normalised position, clamped into the normalised limited range. Any thread. */
    virtual float getNormalisedValue() const;
    /** Sets from a normalised position. Unless forced, a stepped parameter that stays on its step takes
        the position without change bits. A non-finite position is ignored. */
    virtual void setNormalisedValue (float n, bool force, int bits);
    /** The step of one increment as a fraction of the full range. */
    virtual float getNormalisedInterval (bool limited) const;
    virtual double roundToDecimals (double x, int decimals) const;
    virtual double roundValue (double x) const;
    /** 0 for a continuous parameter. */
    virtual int getNumSteps() const;
    virtual void setRangeAndDefault (double newMinimum, double newMaximum, double newDefault, int newDecimals, bool keepValue);
    /** Moves the range to (newMinimum, newMaximum), keeping the plain value; raises the value change bits and
        rangeChangedBit when the range changes. Any thread, no allocation: the range is kept in atomics, so
        readers (an editor, the audio thread) may read it meanwhile. */
    void setRangeKeepingValue (double newMinimum, double newMaximum);
    virtual void setLimitedRange (double low, double high, double marker, int newDecimals);
    virtual void setRange (double newMinimum, double newMaximum);
    /** Stores x as given (readers clamp); sets all value change bits unless nothing changed and !force.
        A non-finite x is ignored. */
    virtual void setValue (double x, bool force);
    /** The value the audio processing uses. Any thread. */
    virtual double getProcessingValue() const;
    virtual int getValueAsInt() const;
    virtual bool getValueAsBool() const;
    /** The value clamped into the limited range. Any thread. */
    virtual double getValue() const;
    virtual bool isMinimum (double x) const;
    virtual bool isAtMinimum() const;
    virtual bool isMaximum (double x) const;
    virtual bool isAtMaximum() const;
    virtual double getMinimum() const;
    virtual double getMaximum() const;
    virtual double getDefault() const;
    virtual double setDefaultNormalised (float n);
    virtual void setDefault (double x);
    virtual int getMinimumInt() const;
    virtual int getMaximumInt() const;
    virtual int getDefaultInt() const;
    virtual juce::String getText() const;
    virtual juce::String getTextWithUnit() const;
    /** Reads a text and sets the value (clamped into the full range) with all value change bits; a text
        that does not read leaves the value and returns false. */
    virtual bool setValueFromText (const juce::String& text);
    virtual double normalisedToValue (float n) const;
    virtual float valueToNormalised (double x) const;
    virtual juce::String normalisedToText (float n) const;
    virtual juce::String normalisedToTextWithUnit (float n) const;
    virtual juce::String valueToText (double x) const;
    virtual juce::String valueToTextWithUnit (double x) const;
    /** Reads a number (comma or point as decimal mark) or a special text. Non-finite numbers do not read. */
    virtual bool textToValue (const juce::String& text, double& x) const;
    virtual bool textWithUnitToValue (const juce::String& text, double& x) const;
    virtual bool textToNormalised (const juce::String& text, float& n) const;
    virtual bool textWithUnitToNormalised (const juce::String& text, float& n) const;

    /** Change bits; atomic, any thread, never allocates. */
    virtual bool testChangeFlags (int mask) const;
    /** Atomically clears the bits of mask; true when any of them was set. */
    virtual bool testAndClearFlags (int mask);
    /** Atomically ORs mask into the change bits. */
    virtual void setChangeFlags (int mask);

    /** Replaces the snap points with evenly spaced values whose texts are round numbers. */
    virtual void buildDefaultSnapList();
    /** True when a value step in a snap specification steps the plain value, false for normalised steps. */
    virtual bool usesLinearSnapSteps() const;

    /** Most snap points a specification may produce; longer ones fall back to the default snap list. */
    static constexpr int maxSnapPoints = 1000;

    /** Replaces the snap points from a specification: ":from:to:step" (step "nS" = n equal parts, "xL" = a
        linear value step) or a comma list. A range specification that would never end or would produce
        more than maxSnapPoints points is refused: the default snap list is built instead and the result is
        false. Message thread. */
    bool parseSnapList (const juce::String& specification);
    const std::vector<double>& getSnapValues() const { return snapValues; }
    float nearestSnapNormalised (float n) const;
    int snapIndexForNormalised (float n) const;
    void getLimitedRangeNormalised (float& low, float& high) const;

    /** Number of "nice" steps (1, 2 or 5 times a power of ten) that cover high - low, starting from about
        count steps and never more than limit. Returns 1 for a zero or non-finite range or count. */
    static double niceStepCount (double count, double low, double high, double limit);

    /** Normalisation breakpoints (position, linear fraction); (0,0) and (1,1) are implicit. */
    void setCurve (std::vector<std::pair<float, float>> breakpoints);

    int getDecimals() const { return decimals; }
    double getCentre() const { return centre; }
    double getMarkerValue() const { return markerValue; }
    double getLimitedMinimum() const { return limitedMinimum.load (std::memory_order_relaxed); }
    double getLimitedMaximum() const { return limitedMaximum.load (std::memory_order_relaxed); }
    /** The stored value as last set, not clamped. */
    double getRawValue() const { return value.load (std::memory_order_relaxed); }
    const juce::StringArray& getSpecialTextList() const { return specialTextList; }
    int getChangeFlags() const { return changeFlags.load (std::memory_order_acquire); }
    /** How often the processor's bit was set so far (a value change, a delivery asked again): a part built from
        the values in the meantime takes again every parameter whose count moved since it read them, whatever
        value it ended on. Any thread. */
    std::uint32_t getProcessorChangeCount() const { return processorChanges.load (std::memory_order_acquire); }

    /** The process-wide parameter that every indexed access returns for a bad index: ID "invalid", range
        0 to 1. Nothing reads back what is written to it. */
    static Parameter& getInvalid();

protected:
    /** Linear fraction to position and back through the curve (single precision). */
    float curveForward (float p) const;
    float curveInverse (float q) const;
    void storeValue (double x, float n);
    juce::String specialTextFor (double x) const;
    bool readSpecialText (const juce::String& text, double& x) const;

    juce::String typeName { "Parameter" };
    juce::String id, shortName, name, unit;
    // Atomics: a range that follows another parameter moves while other threads read it.
    std::atomic<double> minimum { 0.0 }, maximum { 1.0 };
    double centre = 0.5, defaultValue = 0.0, markerValue = 0.0;
    std::atomic<double> limitedMinimum { 0.0 }, limitedMaximum { 1.0 };
    int decimals = 0;
    juce::StringArray specialTextList;
    juce::String textAtMinimum, textAtMaximum, textAtCentre;
    juce::uint32 typeFlags = 0;
    std::atomic<float> normalisedValue { 0.0f };
    std::atomic<int> changeFlags { 0 };
    std::atomic<std::uint32_t> processorChanges { 0 };
    std::vector<double> snapValues;
    std::vector<std::pair<float, float>> curve;
    std::atomic<double> value { 0.0 };

private:
    bool parseSnapRange (const juce::String& rest);

    JUCE_DECLARE_NON_COPYABLE (Parameter)
};
