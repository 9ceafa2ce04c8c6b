// Coarse-model program: the disc-statistics ribbon, coloured by a heat map of one of the four disc
// values each vertex carries (excursion, width, velocity, land).

#vertex___
#version 330 core

in vec3 aPosition;
in vec4 aDiscEDV;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;

out vec4 discValues;

void main()
{
    discValues = aDiscEDV;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * vec4 (aPosition, 1.0);
}

#fragment___
#version 330 core

in vec4 discValues;

uniform vec2 resolution;
uniform int coarseViewMode;
uniform vec3 coldColour;
uniform vec3 normalColour;
uniform vec3 hotColour;
uniform vec4 coldHotThesholds; // t0, t1, t3, t4 of the channel's heat scale

out vec4 fragColour;

vec3 vignette (vec3 colour)
{
    vec2 p = gl_FragCoord.xy / resolution;
    float w = p.x * p.y * (1.0 - p.x) * (1.0 - p.y);
    return colour * (0.5 + 0.5 * smoothstep (0.0, pow (0.2, 5.0), w));
}

void main()
{
    float v = coarseViewMode == 0 ? discValues.x
            : coarseViewMode == 1 ? discValues.y
            : coarseViewMode == 2 ? discValues.z
                                  : discValues.w;
    vec4 t = coldHotThesholds;
    vec3 colour;

    if (v < t.x)
        colour = coldColour;
    else if (v < t.y)
        colour = mix (coldColour, normalColour, (v - t.x) / (t.y - t.x));
    else if (v < t.z)
        colour = normalColour;
    else if (v < t.w)
        colour = mix (normalColour, hotColour, (v - t.z) / (t.w - t.z));
    else
        colour = hotColour;

    colour = pow (max (vignette (colour), vec3 (0.0)), vec3 (1.0 / 2.2));
    fragColour = vec4 (colour, 1.0);
}
