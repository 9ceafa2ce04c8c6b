#pragma once

#include "product_editor/MeterColourZones.h"
#include "ui/LookAndFeelLargeLabel.h"
#include "ui/LookAndFeelList.h"
#include "ui/LookAndFeelSmallLabel.h"
#include "ui/ScalableComp.h"

/** The base of the lathe page's small read-outs (BoxMeter, TempBoxMeter, LinearMeter): one or two channel
    values, the held range each has covered, a caption, a value text and a unit.

    Values move every refresh tick (setMonoValue / setStereoValue, which repaint only what they move); texts
    change when the owner flushes: feedMono / feedStereo keep the largest value since the last flush and print
    it then, so a text shows the peak of its interval while markers follow every tick. Values are compared
    exactly; an unchanged value does nothing.

    The colour zones, when set, are the owner's record (not copied): it must outlive the meter. Clicks go to
    the listeners: a left-button release is meterClicked, a right-button press meterMenuRequested, last-added
    listener first. Message thread only. */
class GenericMeter : public ScalableComp, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A left-button release on the meter. */
        virtual void meterClicked (GenericMeter*) {}
        /** A right-button press on the meter. */
        virtual void meterMenuRequested (const juce::MouseEvent&, GenericMeter*) {}
    };

    GenericMeter();
    ~GenericMeter() override;

    /** Relays out at the new scale and writes it into the meter's three looks. */
    void setScale (float s) override;

    virtual void setStereoValue (float first, float second) = 0;
    virtual void setMonoValue (float value) = 0;
    virtual void setStereoText (float first, float second) = 0;
    virtual void setMonoText (float value) = 0;
    /** Two channels shown (LinearMeter); lays out again. */
    virtual void setStereo (bool shouldBeStereo);
    /** Full scale of the thermometer; must be positive for a column to show. No repaint. */
    virtual void setMaximum (float newMaximum);
    /** The level from which two-value box texts turn pink. No repaint. */
    virtual void setWarningLevel (float level);
    /** Collapses both held ranges to the current values (they stay started); repaints all when asked. */
    virtual void resetRange (bool repaintNow);
    /** Sets both labels' texts without notification. */
    virtual void setCaptionAndUnit (const juce::String& caption, const juce::String& unit);
    /** The scale of a LinearMeter: marks and labels at values between min and max. Other meters ignore it. */
    virtual void setScaleMarks (const juce::Array<float>& minorMarks, const juce::Array<float>& majorMarks,
                                const juce::Array<float>& labelPositions, const juce::StringArray& labelTexts, float min, float max);
    /** As setScaleMarks with the range taken from the marks. Other meters than LinearMeter ignore it. */
    virtual void setScaleMarksAutoRange (const juce::Array<float>& minorMarks, const juce::Array<float>& majorMarks,
                                         const juce::Array<float>& labelPositions, const juce::StringArray& labelTexts);

    /** Adds a listener (not owned) unless it is null or already there. */
    void addListener (Listener*);
    void removeListener (Listener*);

    /** Zones that colour the value text (BoxMeter, the mercury of a TempBoxMeter) or the markers (LinearMeter);
        null turns them off. The record is not copied. */
    void setColourZones (const MeterColourZones* zones);
    /** From now on a value text for exactly `value` reads `text` (the editor shows "..." for 1000). */
    void setValueText (float value, const juce::String& text);
    void setMaximumAndWarning (float value);

    /** The value of this tick; prints the largest value since the previous flush when flush is set. */
    void feedMono (float value, bool flush);
    /** As feedMono, each channel keeping its own largest value. */
    void feedStereo (float first, float second, bool flush);
    /** Widens the held ranges to include the values; no repaint. */
    void extendRanges (float first, float second);

    /** `value` with `decimals` decimals ("-0.0" reads "0.0"), or the value text when one is set for it. */
    juce::String formatValue (float value, int decimals) const;

    float getFirstValue() const noexcept { return firstValue; }
    float getSecondValue() const noexcept { return secondValue; }
    juce::Range<float> getFirstRange() const noexcept { return firstRange; }
    juce::Range<float> getSecondRange() const noexcept { return secondRange; }
    bool isRangeInitialised() const noexcept { return rangeInitialised; }
    bool isStereo() const noexcept { return stereo; }
    float getMaximum() const noexcept { return maximum; }
    float getWarningLevel() const noexcept { return warningLevel; }

    juce::Label& getCaptionLabel() noexcept { return captionLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    juce::Label& getUnitLabel() noexcept { return unitLabel; }

    void buttonClicked (juce::Button*) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    /** Absorbs a channel's previous value into its range before storing the new one; starts both ranges on the
        first change. Returns which channels changed (bit 0 first, bit 1 second). */
    int storeValues (float first, float second, bool setSecond);
    void startRangesIfNeeded();
    /** Writes the scale into the three looks only. */
    void scaleLooks (float s);

    bool rangeInitialised = false;
    juce::Range<float> firstRange, secondRange;
    float firstValue = 0.0f, secondValue = 0.0f;
    float heldFirst = std::numeric_limits<float>::lowest(), heldSecond = std::numeric_limits<float>::lowest();
    float maximum = 100.0f;
    float warningLevel = 100.0f;
    bool valueTextEnabled = false;
    float valueTextValue = -100.0f;
    juce::String valueText;
    bool stereo = false;
    const MeterColourZones* colourZones = nullptr;

    // Declared before the labels so that the labels go first.
    LookAndFeelList listLook;
    LookAndFeelLargeLabel largeLabelLook;
    LookAndFeelSmallLabel smallLabelLook;
    juce::Label captionLabel, valueLabel, unitLabel;

    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericMeter)
};
