#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The groove microscope's lighting rig: two key lights (colours A and B), two fill lights (colour C) and
    four material presets (0 lacquer, 1 label, 2 metal spindle, 3 environment box). Colour components are
    floats 0..1.

    Plain data: the message thread sets colours on the view's copy, the render thread draws with its own. */
struct MicroscopeLighting
{
    using Rgb = std::array<float, 3>;

    struct Light
    {
        Rgb ambient {}, diffuse {}, specular {};
        float maxDistance = 0.0f; ///< the light's reach: its strength falls linearly with distance
    };

    /** Sixteen floats in the order the frame sends them. */
    struct MaterialPreset
    {
        Rgb ambient {}, diffuse {}, specular {};
        float shininess = 0.0f;
        float reflectivity = 0.0f;
        Rgb rimColour {};
        float rimThreshold = 0.9f;
        float rimAmount = 0.1f;
    };

    enum Preset
    {
        lacquer = 0,
        label,
        spindle,
        environment
    };

    /** Key lights black; fill lights and presets 1 and 3 at their defaults (fill colour red 130, green 120,
        blue 120); presets 0 and 2 zero but for rim threshold 0.9 and amount 0.1 until setKeyLightColours. */
    MicroscopeLighting();

    /** Stores A and B, makes lights 0 and 1 from them and writes presets 0 and 2, whose rim colour is light
        0's ambient colour. */
    void setKeyLightColours (juce::Colour a, juce::Colour b);

    /** Makes lights 0 and 1 again from the stored A and B. */
    void updateKeyLights();

    /** Makes the fill lights 2 and 3 from C. */
    void setFillLightColour (juce::Colour c);

    /** The fill lights of the default colour and presets 1 and 3. */
    void setDefaultFillAndMaterials();

    static Rgb toRgb (juce::Colour c) noexcept;

    Rgb keyA {}, keyB {}, fillC {};
    std::array<Light, 4> lights {};
    std::array<MaterialPreset, 4> presets {};
};
