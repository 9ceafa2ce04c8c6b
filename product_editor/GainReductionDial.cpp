#include "product_editor/GainReductionDial.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float startDegrees = 45.0f, sweepDegrees = 90.0f, widthMargin = 28.0f, heightMargin = 24.0f, labelGap = 12.0f,
                    fontHeight = 14.0f, dotRadius = 1.5f;
    constexpr float singleInner = 0.51f, firstInner = 0.75f, secondInner = 0.65f, secondOuter = 0.72f;

    struct LabelSet
    {
        float fullScale, step;
    };
    constexpr LabelSet labelSets[] = { { 2, 1 }, { 3, 1 }, { 4, 2 }, { 6, 2 }, { 8, 2 }, { 9, 3 }, { 12, 4 }, { 18, 6 }, { 24, 8 }, { 32, 8 } };
    constexpr float smallScaleLimit = 8.0f;

    float stepFor (float fullScale)
    {
        for (const auto& set : labelSets)
            if (set.fullScale == fullScale)
                return set.step;
        return fullScale / 4.0f;
    }
}

GainReductionDial::GainReductionDial()
{
    setRange (-fullScale, 0.0f);
}

void GainReductionDial::setFullScale (float dB)
{
    if (! std::isfinite (dB) || dB <= 0.0f || dB == fullScale)
        return;
    fullScale = dB;
    setRange (-fullScale, 0.0f);
}

void GainReductionDial::setStereo (bool shouldBeStereo)
{
    if (stereo == shouldBeStereo)
        return;
    stereo = shouldBeStereo;
    repaint();
}

void GainReductionDial::setMirrored (bool shouldBeMirrored)
{
    if (mirrored == shouldBeMirrored)
        return;
    mirrored = shouldBeMirrored;
    repaint();
}

std::vector<float> GainReductionDial::labelValuesFor (float fullScale)
{
    std::vector<float> values;
    const float step = stepFor (fullScale);
    if (! (step > 0.0f) || ! std::isfinite (fullScale))
        return values;
    for (int i = 0; (float) i * step <= fullScale + 1.0e-4f; ++i)
        values.push_back ((float) i * step);
    return values;
}

float GainReductionDial::dotStepFor (float fullScale)
{
    return fullScale <= smallScaleLimit ? stepFor (fullScale) * 0.5f : 0.0f;
}

float GainReductionDial::angleOf (float value) const noexcept
{
    const float fraction = std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value / fullScale);
    const float degrees = startDegrees + sweepDegrees * fraction;
    return mirrored ? -degrees : degrees;
}

juce::Point<float> GainReductionDial::getCentre() const noexcept
{
    return { mirrored ? (float) getWidth() : 0.0f, (float) getHeight() * 0.5f };
}

float GainReductionDial::getRadius() const noexcept
{
    const auto s = scale;
    const float r = juce::jmin ((float) (getWidth() - scaledPx (widthMargin, s)),
                                (float) (getHeight() - scaledPx (heightMargin, s)) / juce::MathConstants<float>::sqrt2);
    return juce::jmax (0.0f, r);
}

void GainReductionDial::paint (juce::Graphics& g)
{
    const auto s = scale;
    const auto centre = getCentre();
    const float radius = getRadius();
    if (radius <= 0.0f)
        return;

    auto ring = [&] (float outer, float inner, float fromDegrees, float toDegrees)
    {
        juce::Path p;
        p.addPieSegment (centre.x - outer, centre.y - outer, 2.0f * outer, 2.0f * outer, juce::degreesToRadians (fromDegrees),
                         juce::degreesToRadians (toDegrees), inner);
        return p;
    };

    struct Ring
    {
        float outer, inner;
    };
    const Ring rings[2] = { { radius, stereo ? firstInner : singleInner }, { radius * secondOuter, secondInner } };
    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
    {
        const auto& r = rings[channel];
        g.setColour (trackColour);
        g.fillPath (ring (r.outer, r.inner, angleOf (0.0f), angleOf (fullScale)));
        const float value = getValue (channel);
        if (value > 0.0f)
        {
            g.setColour (barColour);
            g.fillPath (ring (r.outer, r.inner, angleOf (0.0f), angleOf (value)));
        }
    }

    // Labels and dots outside the arc.
    const float labelRadius = radius + (float) scaledPx (labelGap, s);
    auto pointAt = [&] (float value)
    {
        const float a = juce::degreesToRadians (angleOf (value));
        return centre + juce::Point<float> (std::sin (a), -std::cos (a)) * labelRadius;
    };
    g.setColour (textColour);
    g.setFont (EmbeddedFonts::getBoldFont (fontHeight * s));
    const int box = scaledPx (fontHeight * 2.0f, s);
    for (const float value : labelValuesFor (fullScale))
    {
        const auto p = pointAt (value).toInt();
        g.drawText (juce::String (juce::roundToInt (value)), p.x - box / 2, p.y - box / 2, box, box, juce::Justification::centred, false);
    }
    if (const float dotStep = dotStepFor (fullScale); dotStep > 0.0f)
        for (float value = dotStep; value < fullScale; value += 2.0f * dotStep)
        {
            const auto p = pointAt (value);
            g.fillEllipse (p.x - dotRadius * s, p.y - dotRadius * s, 2.0f * dotRadius * s, 2.0f * dotRadius * s);
        }
}
