/*
 * Keeps one value in two matched forms, the plain value and its 0..1 position, and converts
 * between these, display text and snap points. A setter stores both forms first and raises change
 * bits afterwards; readers find out through testAndClearFlags. The stored value may lie outside
 * the current limits, because getValue and getNormalisedValue clamp when they read. Both
 * conversion directions share the optional curve and the inverted flag, so a change to one needs
 * its mirror in the other. Snap points are kept as plain values, filled by parseSnapList or
 * buildDefaultSnapList and searched by position.
 */
#include "framework/Parameter.h"

#include "framework/NumberText.h"

#include <cmath>

// An ID argument of the form "id|short" carries a short name after the first bar; without a bar
// the short name stays empty.
Parameter::Parameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& unitArgument,
                      double minimumArgument, double maximumArgument, double defaultArgument, int decimalsArgument,
                      const juce::String& specialTexts, juce::uint32 typeFlagsArgument)
{
    const int bar = idArgument.indexOfChar ('|');
    if (bar >= 0)
    {
        id = idArgument.substring (0, bar);
        shortName = idArgument.substring (bar + 1);
    }
    else
    {
        id = idArgument;
    }

    name = nameArgument.isEmpty() ? idArgument : nameArgument;
    unit = unitArgument;
    minimum = minimumArgument;
    maximum = maximumArgument;
    limitedMinimum = minimumArgument;
    limitedMaximum = maximumArgument;
    centre = (minimum + maximum) * 0.5;
    defaultValue = markerValue = defaultArgument;
    // Only the starting value is clamped; the default and the marker keep the number as it was
    // given.
    value = juce::jmin (maximum.load(), juce::jmax (minimum.load(), defaultArgument));
    decimals = decimalsArgument;
    typeFlags = typeFlagsArgument;

    // The number of texts decides their places: one goes to the minimum, two to minimum and
    // maximum, three to minimum, centre and maximum. With more than three, none of the three
    // places is filled and only the list holds them.
    if (specialTexts.isNotEmpty())
    {
        specialTextList.addTokens (specialTexts, "|", "\"");
        if (specialTextList.size() == 1)
        {
            textAtMinimum = specialTextList[0];
        }
        else if (specialTextList.size() == 2)
        {
            textAtMinimum = specialTextList[0];
            textAtMaximum = specialTextList[1];
        }
        else if (specialTextList.size() == 3)
        {
            textAtMinimum = specialTextList[0];
            textAtCentre = specialTextList[1];
            textAtMaximum = specialTextList[2];
        }
    }

    // The constructor uses the linear mapping; kinds with their own mapping recompute this.
    normalisedValue = Parameter::valueToNormalised (value);
}

Parameter::~Parameter() = default;

namespace
{
    // Shared by every instance and thread: writes are dropped so it always reads as constructed.
    class InvalidParameter final : public Parameter
    {
    public:
        // The range 0..1 with value 0 is what a caller reads. The overrides below also catch
        // indirect writes: setValueFromText ends in setValue, and setRangeKeepingValue works
        // through setRange and setChangeFlags.
        InvalidParameter() : Parameter ("invalid", {}, {}, 0.0, 1.0, 0.0, 0) {}
        void setNormalisedValue (float, bool, int) override {}
        void setRangeAndDefault (double, double, double, int, bool) override {}
        void setLimitedRange (double, double, double, int) override {}
        void setRange (double, double) override {}
        void setValue (double, bool) override {}
        double setDefaultNormalised (float) override { return 0.0; }
        void setDefault (double) override {}
        void setChangeFlags (int) override {}
    };
}

Parameter& Parameter::getInvalid()
{
    static InvalidParameter invalid;
    return invalid;
}

juce::String Parameter::getTypeName() const { return typeName; }
juce::String Parameter::getID() const { return id; }
bool Parameter::hasShortName() const { return shortName.isNotEmpty(); }
juce::String Parameter::getShortName() const { return shortName; }
juce::String Parameter::getName() const { return name; }
juce::String Parameter::getUnit() const { return unit; }
juce::uint32 Parameter::getTypeFlags() const { return typeFlags; }

// Clamps to the limited range when reading, so the stored position survives a temporary limit and
// shows again once the limit is lifted.
float Parameter::getNormalisedValue() const
{
    float low = 0.0f, high = 1.0f;
    getLimitedRangeNormalised (low, high);
    return juce::jmin (high, juce::jmax (low, normalisedValue.load (std::memory_order_relaxed)));
}

// These are two separate relaxed stores, so a concurrent reader can briefly see one new and one
// old. Callers raise the change bits afterwards, never before, so that a reader reacting to a bit
// finds both.
void Parameter::storeValue (double x, float n)
{
    value.store (x, std::memory_order_relaxed);
    normalisedValue.store (n, std::memory_order_relaxed);
}

// Sets from a position and derives the plain value. Infinite or NaN positions are dropped. With
// force, the bits are raised even when nothing changed, which setRangeAndDefault needs after it
// has moved the range.
void Parameter::setNormalisedValue (float n, bool force, int bits)
{
    if (! std::isfinite (n))
        return;
    const double x = normalisedToValue (n);
    if (! force)
    {
        // Both forms must match: after a range change the same position can stand for another
        // value.
        if (n == normalisedValue.load (std::memory_order_relaxed) && x == value.load (std::memory_order_relaxed))
            return;
        // A stepped parameter that stays on its step takes the position silently.
        if (getNumSteps() != 0 && getValueAsInt() == (int) std::floor (x + 0.5))
            bits = 0;
    }
    storeValue (x, n);
    setChangeFlags (bits);
}

// Returns a convenient increment as a fraction of the full position range. For 0..100 with no
// decimals, 100 steps are halved to 50, which gives 0.02.
float Parameter::getNormalisedInterval (bool limited) const
{
    const double scale = std::pow (10.0, decimals);
    if (! limited)
        return (float) (1.0 / niceStepCount (scale * (maximum - minimum), minimum, maximum, 90.0));

    // The step is chosen for the limited range and then scaled back to the full one. Limits 0..50
    // within 0..100 give 50 steps, so 1/50 times 50/100 is 0.01.
    const double lo = getLimitedMinimum(), hi = getLimitedMaximum();
    double i = 1.0 / niceStepCount (scale * (hi - lo), lo, hi, 90.0);
    if (maximum != minimum)
        i *= (hi - lo) / (maximum - minimum);
    return (float) i;
}

// Halves round upwards: 1.25 at one decimal becomes floor(13.0) / 10 = 1.3. The rawValue flag
// switches rounding off for processing and for text alike.
double Parameter::roundToDecimals (double x, int d) const
{
    if ((typeFlags & rawValue) != 0)
        return x;
    const double scale = std::pow (10.0, d);
    return std::floor (scale * x + 0.5) / scale;
}

double Parameter::roundValue (double x) const { return roundToDecimals (x, decimals); }
int Parameter::getNumSteps() const { return 0; }

// Replaces range, default and decimals, and drops a limited range because setRange resets the
// limits. The flag keepValue picks what survives: value 50 in 0..100 moved to 0..200 either stays
// 50 at position 0.25, or stays at position 0.5 and becomes 100.
void Parameter::setRangeAndDefault (double newMinimum, double newMaximum, double newDefault, int newDecimals, bool keepValue)
{
    if (newMinimum == minimum && newMaximum == maximum && newDecimals == decimals && newDefault == markerValue)
        return;

    if (keepValue)
    {
        setRange (newMinimum, newMaximum);
        decimals = newDecimals;
        normalisedValue.store (valueToNormalised (getValue()), std::memory_order_relaxed);
        setChangeFlags (valueChangedBits);
    }
    else
    {
        // Read before setRange, since the old limits still have to clamp this position.
        const float n = getNormalisedValue();
        setRange (newMinimum, newMaximum);
        decimals = newDecimals;
        setNormalisedValue (n, true, valueChangedBits);
    }
    setChangeFlags (rangeChangedBit);
    defaultValue = markerValue = newDefault;
}

// Leaves the stored value untouched even when it falls outside the new range. Narrowing 0..100 to
// 0..50 makes a value of 80 read as 50, and widening it again brings back 80, as long as nothing
// was set in between.
void Parameter::setRangeKeepingValue (double newMinimum, double newMaximum)
{
    if (newMinimum == minimum.load() && newMaximum == maximum.load())
        return;

    setRange (newMinimum, newMaximum);
    normalisedValue.store (valueToNormalised (getValue()), std::memory_order_relaxed);
    setChangeFlags (valueChangedBits | rangeChangedBit);
}

// Narrows what readers see without touching the stored value or the full range; limits beyond the
// full range are cut to it. The position scale stays that of the full range.
void Parameter::setLimitedRange (double low, double high, double marker, int newDecimals)
{
    const double v = getValue();
    const float m = getNormalisedValue();
    setChangeFlags (limitedRangeChangedBit);
    decimals = newDecimals;
    markerValue = marker;
    limitedMaximum = juce::jmin (maximum.load(), high);
    limitedMinimum = juce::jmax (minimum.load(), low);
    // The value bits are raised only if the new limits move the value or position as read. With
    // value 80, an upper limit of 60 raises them and one of 90 does not.
    if (getValue() != v || getNormalisedValue() != m)
        setChangeFlags (valueChangedBits);
}

// Resets the limits to the full range but raises no bit and leaves the position as it was. Callers
// in this class therefore recompute the position or value and raise the bits themselves.
void Parameter::setRange (double newMinimum, double newMaximum)
{
    minimum = newMinimum;
    maximum = newMaximum;
    limitedMinimum = newMinimum;
    limitedMaximum = newMaximum;
}

// Stores x unclamped while the position is computed from the clamped x; getValue applies the
// limits later. Infinite or NaN values are ignored.
void Parameter::setValue (double x, bool force)
{
    if (! std::isfinite (x))
        return;
    const float n = valueToNormalised (x);
    if (! force && x == value.load (std::memory_order_relaxed) && n == normalisedValue.load (std::memory_order_relaxed))
        return;
    storeValue (x, n);
    setChangeFlags (valueChangedBits);
}

double Parameter::getProcessingValue() const { return roundValue (getValue()); }
// Rounds to the nearest whole number with halves going up, so -2.5 becomes -2, where a plain cast
// would cut towards zero.
int Parameter::getValueAsInt() const { return (int) std::floor (getValue() + 0.5); }
bool Parameter::getValueAsBool() const { return getValue() >= 0.5; }

// The upper limit is applied last, so it wins should the limits ever cross.
double Parameter::getValue() const
{
    const double v = juce::jmax (getLimitedMinimum(), value.load (std::memory_order_relaxed));
    return juce::jmin (getLimitedMaximum(), v);
}

// These tests compare with the full range. A value held at a narrower limit does not count as
// being at the minimum or maximum.
bool Parameter::isMinimum (double x) const { return x <= minimum; }
bool Parameter::isAtMinimum() const { return getValue() <= minimum; }
bool Parameter::isMaximum (double x) const { return x >= maximum; }
bool Parameter::isAtMaximum() const { return getValue() >= maximum; }
double Parameter::getMinimum() const { return minimum; }
double Parameter::getMaximum() const { return maximum; }
double Parameter::getDefault() const { return defaultValue; }

// Changes the default only, not the current value, and returns the plain value that the position
// stands for.
double Parameter::setDefaultNormalised (float n)
{
    const double x = normalisedToValue (n);
    if (x != defaultValue)
    {
        setChangeFlags (defaultChangedBit);
        defaultValue = x;
    }
    return x;
}

void Parameter::setDefault (double x)
{
    if (x != defaultValue)
    {
        setChangeFlags (defaultChangedBit);
        defaultValue = x;
    }
}

int Parameter::getMinimumInt() const { return (int) std::floor (minimum + 0.5); }
int Parameter::getMaximumInt() const { return (int) std::floor (maximum + 0.5); }
int Parameter::getDefaultInt() const { return (int) std::floor (defaultValue + 0.5); }
juce::String Parameter::getText() const { return valueToText (getValue()); }
juce::String Parameter::getTextWithUnit() const { return valueToTextWithUnit (getValue()); }

// Text that cannot be read returns false and leaves the value alone. Readable numbers are clamped
// to the full range, and force raises the change bits even if the value is the same.
bool Parameter::setValueFromText (const juce::String& text)
{
    double x = 0.0;
    if (! textToValue (text, x))
        return false;
    // Set the plain value directly: a trip through the single-precision position would move values such
    // as 150 or 12345678 a little on every load of a settings file.
    setValue (juce::jmin (maximum.load(), juce::jmax (minimum.load(), x)), true);
    return true;
}

// Maps a linear proportion to a position. Each breakpoint holds the position first and the
// proportion second, both ascending, with 0 and 1 as implied ends. With the one breakpoint (0.5,
// 0.25), 0.125 gives 0.25 and 0.625 gives 0.75. Input outside 0..1 passes through unchanged.
float Parameter::curveForward (float p) const
{
    if (curve.empty())
        return p;
    const auto k = curve.size();
    // "<=" keeps a single breakpoint continuous: the point itself maps onto its position.
    if (p >= 0.0f && p <= curve[0].second && curve[0].second > 0.0f)
        return p / curve[0].second * curve[0].first;
    if (p > curve[k - 1].second && p <= 1.0f)
        return curve[k - 1].first + (p - curve[k - 1].second) / (1.0f - curve[k - 1].second) * (1.0f - curve[k - 1].first);
    // Interpolates between neighbouring breakpoints; two with the same proportion return the first
    // one's position, which avoids a division by zero.
    for (size_t i = 0; i + 1 < k; ++i)
    {
        const auto& a = curve[i];
        const auto& b = curve[i + 1];
        if (a.second <= p && p <= b.second)
            return b.second == a.second ? a.first : a.first + (p - a.second) / (b.second - a.second) * (b.first - a.first);
    }
    return p;
}

// The exact mirror of curveForward, with the roles of the pair members exchanged: with the
// breakpoint (0.5, 0.25), position 0.25 gives back 0.125.
float Parameter::curveInverse (float q) const
{
    if (curve.empty())
        return q;
    const auto k = curve.size();
    if (q >= 0.0f && q <= curve[0].first && curve[0].first > 0.0f)
        return q / curve[0].first * curve[0].second;
    if (q > curve[k - 1].first && q <= 1.0f)
        return curve[k - 1].second + (q - curve[k - 1].first) / (1.0f - curve[k - 1].first) * (1.0f - curve[k - 1].second);
    for (size_t i = 0; i + 1 < k; ++i)
    {
        const auto& a = curve[i];
        const auto& b = curve[i + 1];
        if (a.first <= q && q <= b.first)
            return b.first == a.first ? a.second : a.second + (q - a.first) / (b.first - a.first) * (b.second - a.second);
    }
    return q;
}

// The plain value stays and its position is recomputed for the new curve. No change bit is raised
// here.
void Parameter::setCurve (std::vector<std::pair<float, float>> breakpoints)
{
    curve = std::move (breakpoints);
    normalisedValue.store (valueToNormalised (value.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}

// Undoes the curve first and the inversion second, the reverse of the order in valueToNormalised.
double Parameter::normalisedToValue (float n) const
{
    float p = curveInverse (n);
    if ((typeFlags & inverted) != 0)
        p = 1.0f - p;
    // The ends return the exact bounds, so rounding cannot miss them and the comparisons in
    // isAtMinimum and specialTextFor hold. Positions outside 0..1 land on the ends too.
    if (p <= 0.0f)
        return minimum;
    if (p >= 1.0f)
        return maximum;
    return minimum + (maximum - minimum) * (double) p;
}

// Clamps to the full range, not the limited one. On an inverted 0..100 range without a curve, 25
// gives 0.75.
float Parameter::valueToNormalised (double x) const
{
    x = juce::jmin (maximum.load(), juce::jmax (minimum.load(), x));
    // A range of zero width counts as proportion 0 instead of dividing by zero.
    double p = maximum != minimum ? (x - minimum) / (maximum - minimum) : 0.0;
    if ((typeFlags & inverted) != 0)
        p = 1.0 - p;
    return curveForward ((float) p);
}

juce::String Parameter::normalisedToText (float n) const { return valueToText (normalisedToValue (n)); }
juce::String Parameter::normalisedToTextWithUnit (float n) const { return valueToTextWithUnit (normalisedToValue (n)); }

// Covers the two ends only, and also values beyond them; the centre text is matched in
// valueToText.
juce::String Parameter::specialTextFor (double x) const
{
    if (x <= minimum && textAtMinimum.isNotEmpty())
        return textAtMinimum;
    if (x >= maximum && textAtMaximum.isNotEmpty())
        return textAtMaximum;
    return {};
}

juce::String Parameter::valueToText (double x) const
{
    auto special = specialTextFor (x);
    if (special.isNotEmpty())
        return special;
    if (x == centre && textAtCentre.isNotEmpty())
        return textAtCentre;
    if (decimals != 0)
        return NumberText::fixed (roundValue (x), decimals);
    return NumberText::rounded (x);
}

// An end text stands alone without the unit, so a minimum named "Off" is not shown as "Off dB".
juce::String Parameter::valueToTextWithUnit (double x) const
{
    if (unit.isEmpty())
        return valueToText (x);
    auto special = specialTextFor (x);
    if (special.isNotEmpty())
        return special;
    return valueToText (x) + " " + unit;
}

// Ignores case and leaves x untouched when nothing matches, which textToValue relies on for its
// fallback.
bool Parameter::readSpecialText (const juce::String& text, double& x) const
{
    if (textAtMinimum.isNotEmpty() && text.equalsIgnoreCase (textAtMinimum))
        x = minimum;
    else if (textAtMaximum.isNotEmpty() && text.equalsIgnoreCase (textAtMaximum))
        x = maximum;
    else if (textAtCentre.isNotEmpty() && text.equalsIgnoreCase (textAtCentre))
        x = centre;
    else
        return false;
    return true;
}

// Numbers are tried before the special texts. On failure x holds the current value, so a caller
// that ignores the result still gets something in range.
bool Parameter::textToValue (const juce::String& text, double& x) const
{
    x = getValue();
    double number = 0.0;
    if (NumberText::read (text, number))
    {
        x = number;
        return true;
    }
    return readSpecialText (text, x);
}

bool Parameter::textWithUnitToValue (const juce::String& text, double& x) const { return textToValue (text, x); }

// Writes n even when it returns false; it is then the position of whatever textToValue left in x.
bool Parameter::textToNormalised (const juce::String& text, float& n) const
{
    double x = 0.0;
    const bool ok = textToValue (text, x);
    n = valueToNormalised (x);
    return ok;
}

bool Parameter::textWithUnitToNormalised (const juce::String& text, float& n) const
{
    double x = 0.0;
    const bool ok = textWithUnitToValue (text, x);
    n = valueToNormalised (x);
    return ok;
}

bool Parameter::testChangeFlags (int mask) const { return (changeFlags.load (std::memory_order_acquire) & mask) != 0; }

// Clears only the bits in mask and returns true if at least one was set. With several bits in the
// mask, the caller cannot tell which one it was.
bool Parameter::testAndClearFlags (int mask)
{
    // A cheap read spares the atomic write in the usual idle poll. The result comes from
    // fetch_and, so of two threads racing for one bit only one gets true.
    if ((changeFlags.load (std::memory_order_relaxed) & mask) == 0)
        return false;
    return (changeFlags.fetch_and (~mask, std::memory_order_acq_rel) & mask) != 0;
}

void Parameter::setChangeFlags (int mask)
{
    changeFlags.fetch_or (mask, std::memory_order_acq_rel);
    // After the value and the bit: a reader that sees the count sees both.
    if ((mask & processorBit) != 0)
        processorChanges.fetch_add (1, std::memory_order_release);
}

bool Parameter::usesLinearSnapSteps() const { return true; }

// Spreads about 15 or fewer steps evenly over the positions, though rounding to a nice step can
// give more. For 0..100 without decimals, 100 is halved to 12.5, the step of 8 becomes 10, and the
// points are 0, 10, 20 up to 100.
void Parameter::buildDefaultSnapList()
{
    double steps = niceStepCount (std::pow (10.0, decimals) * (maximum - minimum), minimum, maximum, 15.0);
    if (! std::isfinite (steps) || steps < 1.0)
        steps = 1.0;
    steps = juce::jmin (steps, (double) maxSnapPoints);

    juce::String text;
    // Going through the display text gives points at the precision the user sees; end names such
    // as "Off" are read back by textToValue.
    for (double q = 0.0; q <= 1.0; q += 1.0 / steps)
        text << normalisedToText ((float) q) << ",";
    text = text.dropLastCharacters (1);

    snapValues.clear();
    // The list form of these texts always ends; parse it directly so a refusal cannot recurse.
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "\"");
    bool first = true;
    for (auto& token : tokens)
    {
        double x = 0.0;
        if (! textToValue (token, x))
            continue;
        if (first && x != getMinimum())
            snapValues.push_back (minimum);
        first = false;
        snapValues.push_back (x);
    }
    // The step count may be fractional, so the last point can fall short of the maximum, which is
    // then added.
    if ((snapValues.empty() ? 0.0 : snapValues.back()) != getMaximum())
        snapValues.push_back (maximum);
}

// Accepts a comma-separated list of values, or a range after a leading colon. Only a refused range
// returns false, with the default list in place. Unreadable list items are skipped, and "10,20" in
// 0..100 becomes 0, 10, 20, 100.
bool Parameter::parseSnapList (const juce::String& specification)
{
    snapValues.clear();

    if (specification.startsWithChar (':'))
    {
        if (parseSnapRange (specification.substring (1)))
            return true;
        buildDefaultSnapList();
        return false;
    }

    juce::StringArray tokens;
    tokens.addTokens (specification, ",", "\"");
    bool first = true;
    for (int i = 0; i < tokens.size() && (int) snapValues.size() < maxSnapPoints; ++i)
    {
        double x = 0.0;
        if (! textToValue (tokens[i], x))
        {
            first = false;
            continue;
        }
        if (first && x != getMinimum())
            snapValues.push_back (minimum);
        first = false;
        snapValues.push_back (x);
    }
    if ((snapValues.empty() ? 0.0 : snapValues.back()) != getMaximum())
        snapValues.push_back (maximum);
    return true;
}

// Reads "from:to:step" and appends the points without adding the range ends: "0:100:30" gives 0,
// 30, 60, 90 when steps are linear. Each refusal happens before the first point is added.
bool Parameter::parseSnapRange (const juce::String& rest)
{
    juce::StringArray fields;
    fields.addTokens (rest, ":", "\"");

    // Empty or unreadable bounds keep the limited range as it is at the time of parsing.
    double from = getLimitedMinimum(), to = getLimitedMaximum();
    double x = 0.0;
    if (fields[0].isNotEmpty() && textToValue (fields[0], x))
        from = x;
    if (fields[1].isNotEmpty() && textToValue (fields[1], x))
        to = x;

    // A range that is empty, unbounded or of zero width would give nothing or never end.
    if (! std::isfinite (from) || ! std::isfinite (to) || ! (from < to))
        return false;

    const auto stepField = fields[2].trim();
    int count = 0;
    bool linear = false;
    double step = 1.0;
    // A trailing S makes the number a count of equal position steps, not a step size. "0:100:4S"
    // on a plain linear mapping gives 0, 25, 50, 75, 100; a missing or zero count means 10.
    if (stepField.endsWithChar ('S'))
    {
        count = stepField.getIntValue();
        if (count == 0)
            count = 10;
        if (count < 0 || count > maxSnapPoints)
            return false;
    }
    else if (stepField.isNotEmpty())
    {
        linear = stepField.endsWithChar ('L');
        double read = 0.0;
        if (NumberText::read (stepField, read))
            step = read;
        else
            step = 0.0;
        if (step == 0.0)
            step = 1.0;
    }

    // Equal steps in position follow the parameter's own mapping, so the values are unevenly
    // spaced wherever that mapping is curved.
    if (count > 0)
    {
        const float a = valueToNormalised (from), b = valueToNormalised (to);
        const float s = (b - a) / (float) count;
        if (! (s > 0.0f))
            return false;
        int added = 0;
        for (float q = a; q <= b && added <= maxSnapPoints; q += s, ++added)
            snapValues.push_back (normalisedToValue (q));
        return true;
    }

    // Steps of equal plain value, either because the kind asks for them or because a trailing L
    // does. The quotient is checked beforehand to bound the number of points.
    if (usesLinearSnapSteps() || linear)
    {
        if (! (step > 0.0) || (to - from) / step > (double) maxSnapPoints)
            return false;
        int added = 0;
        for (double v = from; v <= to && added <= maxSnapPoints; v += step, ++added)
            snapValues.push_back (v);
        return true;
    }

    // The step is turned into a position movement at the start of the range and that movement is
    // repeated. On a logarithmic mapping, from 100 with step 100 gives 100, 200, 400 and so on.
    const float a = valueToNormalised (from), b = valueToNormalised (to);
    const float s = valueToNormalised (from + step) - a;
    // A step that moves less than a representable fraction, or beyond the top so the position clamps
    // to zero movement, would repeat forever.
    if (! (s > 0.0f) || (b - a) / s > (float) maxSnapPoints)
        return false;
    int added = 0;
    for (float q = a; q <= b && added <= maxSnapPoints; q += s, ++added)
        snapValues.push_back (normalisedToValue (q));
    return true;
}

// Positions 0 and 1 are always candidates, even if the list lacks them. With points 25 and 50 in
// 0..100, 0.1 goes to 0 and 0.9 goes to 1. On a tie the earlier candidate stays.
float Parameter::nearestSnapNormalised (float n) const
{
    float best = 0.0f;
    float bestDistance = std::abs (n);
    for (double v : snapValues)
    {
        const float q = valueToNormalised (v);
        const float d = std::abs (q - n);
        if (d < bestDistance)
        {
            best = q;
            bestDistance = d;
        }
    }
    if (std::abs (1.0f - n) < bestDistance)
        best = 1.0f;
    return best;
}

// The exact float comparison works because the target came from the same valueToNormalised call on
// the same stored value.
int Parameter::snapIndexForNormalised (float n) const
{
    const float target = nearestSnapNormalised (n);
    for (size_t i = 0; i < snapValues.size(); ++i)
        if (valueToNormalised (snapValues[i]) == target)
            return (int) i;
    // Reached when the target is an end that is not in the list; the nearer half picks the first
    // or last index. An empty list returns 0, so callers must check the size before using it as an
    // index.
    if (n < 0.5f)
        return 0;
    return snapValues.empty() ? 0 : (int) snapValues.size() - 1;
}

// Inversion puts the minimum at the high position, so the two are swapped to keep low at or below
// high for the clamp in getNormalisedValue.
void Parameter::getLimitedRangeNormalised (float& low, float& high) const
{
    low = valueToNormalised (getLimitedMinimum());
    high = valueToNormalised (getLimitedMaximum());
    if ((typeFlags & inverted) != 0)
        std::swap (low, high);
}

// Turns a raw step count into one whose step is 1, 2, 5 or 10 times a power of ten. The limit
// applies before rounding, so the result can exceed it and need not be whole: 450 steps over
// 0..450 with limit 15 halve to 14.0625, the step of 32 becomes 20, and 22.5 is returned.
double Parameter::niceStepCount (double count, double low, double high, double limit)
{
    const double range = high - low;
    if (! std::isfinite (range) || range == 0.0 || ! std::isfinite (count) || count <= 0.0)
        return 1.0;
    if (! (limit >= 1.0))
        limit = 1.0;

    // Ends because the count is finite here and the limit is at least 1.
    while (count > limit)
        count *= 0.5;

    const double step = std::abs (range) / count;
    if (! std::isfinite (step) || step <= 0.0)
        return 1.0;
    double m = step;
    int exponent = 0;
    while (m >= 10.0)
    {
        m /= 10.0;
        ++exponent;
    }
    while (m < 1.0)
    {
        m *= 10.0;
        --exponent;
    }
    const double scale = std::pow (10.0, exponent);

    // The nearest candidate by plain distance wins and a tie keeps the smaller one. The 10 lets a
    // step such as 8 round up into the next decade.
    double nice = 1.0;
    for (double candidate : { 2.0, 5.0, 10.0 })
        if (std::abs (candidate - m) < std::abs (nice - m))
            nice = candidate;
    return range / (nice * scale);
}
