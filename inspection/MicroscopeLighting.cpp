/*
 * Derives lights and materials from a few base colours. Each light is its base colour times fixed
 * factors per channel, and a key colour also reaches the lacquer and spindle materials as their
 * rim. The constructor sets only what does not depend on the key colours, so setKeyLightColours
 * must run before lights 0 and 1 give any light.
 */
#include "inspection/MicroscopeLighting.h"

namespace
{
    using Rgb = MicroscopeLighting::Rgb;

    Rgb scaled (const Rgb& c, float r, float g, float b) { return { c[0] * r, c[1] * g, c[2] * b }; }

    MicroscopeLighting::Light keyLight (const Rgb& c)
    {
        return { scaled (c, 0.35f, 0.34f, 0.33f), scaled (c, 1.0f, 0.928f, 0.8925f), c, 1.5f };
    }

    MicroscopeLighting::Light fillLight (const Rgb& c)
    {
        return { scaled (c, 0.45f, 0.43f, 0.4f), scaled (c, 0.74f, 0.71f, 0.68f), scaled (c, 0.94f, 0.92f, 0.9f), 2.5f };
    }
}

MicroscopeLighting::MicroscopeLighting()
{
    setDefaultFillAndMaterials();
}

Rgb MicroscopeLighting::toRgb (juce::Colour c) noexcept
{
    return { c.getRed() / 255.0f, c.getGreen() / 255.0f, c.getBlue() / 255.0f };
}

void MicroscopeLighting::setKeyLightColours (juce::Colour a, juce::Colour b)
{
    keyA = toRgb (a);
    keyB = toRgb (b);
    updateKeyLights();

    // Read after updateKeyLights, or the rim would keep the previous key colour. A white A gives a
    // rim of 0.35, 0.34, 0.33.
    const Rgb rim = lights[0].ambient;
    presets[lacquer] = { { 0.005f, 0.005f, 0.004f }, { 0.013f, 0.013f, 0.012f }, { 0.29f, 0.29f, 0.29f }, 64.0f, 0.06f, rim, 0.9f, 0.1f };
    presets[spindle] = { { 0.25f, 0.25f, 0.25f }, { 0.4f, 0.4f, 0.4f }, { 0.8f, 0.8f, 0.8f }, 64.0f, 0.65f, rim, 0.6f, 0.6f };
}

void MicroscopeLighting::updateKeyLights()
{
    lights[0] = keyLight (keyA);
    lights[1] = keyLight (keyB);
}

void MicroscopeLighting::setFillLightColour (juce::Colour c)
{
    fillC = toRgb (c);
    lights[2] = lights[3] = fillLight (fillC);
}

void MicroscopeLighting::setDefaultFillAndMaterials()
{
    setFillLightColour (juce::Colour::fromRGB (130, 120, 120));
    // The zeros at the end replace the struct's rim defaults of 0.9 and 0.1.
    presets[label] = { { 0.2f, 0.2f, 0.2f }, { 0.1f, 0.1f, 0.1f }, { 0.001f, 0.001f, 0.001f }, 1.0f, 0.0f, {}, 0.0f, 0.0f };
    presets[environment] = { { 0.06f, 0.06f, 0.06f }, { 0.06f, 0.06f, 0.06f }, { 0.01f, 0.01f, 0.01f }, 1.0f, 0.0f, {}, 0.0f, 0.0f };
}
