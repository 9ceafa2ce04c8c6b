// Texture program: the disc label. The label's printed colours take the place of the material's diffuse
// colour.

#vertex___
#version 330 core

in vec3 aPosition;
in vec3 aNormal;
in vec2 aUV;

uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform mat4 normalMatrix;
uniform vec3 lightPos;
uniform vec3 lightPos2;
uniform vec3 lightPos3;
uniform vec3 lightPos4;

out vec2 uv;
out vec3 fragPos;
out vec3 viewNormal;
out vec3 viewBackNormal;
out vec3 viewLight1;
out vec3 viewLight2;
out vec3 viewLight3;
out vec3 viewLight4;

void main()
{
    vec4 position = vec4 (aPosition, 1.0);
    uv = aUV;
    fragPos = (viewMatrix * modelMatrix * position).xyz;
    viewNormal = mat3 (normalMatrix) * aNormal;
    viewBackNormal = mat3 (normalMatrix) * vec3 (0.0, 0.0, 1.0);
    viewLight1 = (viewMatrix * vec4 (lightPos, 1.0)).xyz;
    viewLight2 = (viewMatrix * vec4 (lightPos2, 1.0)).xyz;
    viewLight3 = (viewMatrix * vec4 (lightPos3, 1.0)).xyz;
    viewLight4 = (viewMatrix * vec4 (lightPos4, 1.0)).xyz;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * position;
}

#fragment___
#version 330 core

in vec2 uv;
in vec3 fragPos;
in vec3 viewNormal;
in vec3 viewBackNormal;
in vec3 viewLight1;
in vec3 viewLight2;
in vec3 viewLight3;
in vec3 viewLight4;

uniform bool flatShading;
uniform bool normalsMode;
uniform vec2 resolution;
uniform sampler2D materialTex;

uniform vec3 materialAmbientColour;
uniform vec3 materialDiffuseColour;
uniform vec3 materialSpecularColour;
uniform float materialShininess;

uniform vec3 lightAmbientColour;
uniform vec3 lightDiffuseColour;
uniform vec3 lightSpecularColour;
uniform float lightMaxDistance;
uniform vec3 lightAmbientColour2;
uniform vec3 lightDiffuseColour2;
uniform vec3 lightSpecularColour2;
uniform float lightMaxDistance2;
uniform vec3 lightAmbientColour3;
uniform vec3 lightDiffuseColour3;
uniform vec3 lightSpecularColour3;
uniform float lightMaxDistance3;
uniform vec3 lightAmbientColour4;
uniform vec3 lightDiffuseColour4;
uniform vec3 lightSpecularColour4;
uniform float lightMaxDistance4;

out vec4 fragColour;

// As the groove program's lights, without the material's diffuse colour: the label texture supplies it.
vec3 pointLight (vec3 lightViewPos, vec3 n, vec3 v, vec3 ambientColour, vec3 diffuseColour, vec3 specularColour, float maxDistance)
{
    vec3 toLight = lightViewPos - fragPos;
    vec3 l = normalize (toLight);
    vec3 h = normalize (l + v);
    vec3 ambient = ambientColour * materialAmbientColour;
    vec3 diffuse = max (dot (n, l), 0.0) * diffuseColour;
    vec3 specular = specularColour * materialSpecularColour * pow (max (dot (n, h), 0.0), materialShininess);
    return (ambient + diffuse + specular) * (maxDistance / length (toLight));
}

vec3 vignette (vec3 colour)
{
    vec2 p = gl_FragCoord.xy / resolution;
    float w = p.x * p.y * (1.0 - p.x) * (1.0 - p.y);
    return colour * (0.5 + 0.5 * smoothstep (0.0, pow (0.2, 5.0), w));
}

void main()
{
    vec3 n = gl_FrontFacing ? normalize (viewNormal) : normalize (viewBackNormal);
    vec3 v = normalize (-fragPos);
    vec3 colour;

    if (normalsMode)
    {
        colour = n * 0.5 + 0.5;
    }
    else if (flatShading)
    {
        colour = gl_FrontFacing ? vec3 (0.8, 0.8, 0.8) : vec3 (1.0, 0.5, 0.5);
    }
    else
    {
        vec3 lights = pointLight (viewLight1, n, v, lightAmbientColour, lightDiffuseColour, lightSpecularColour, lightMaxDistance)
                    + pointLight (viewLight2, n, v, lightAmbientColour2, lightDiffuseColour2, lightSpecularColour2, lightMaxDistance2)
                    + pointLight (viewLight3, n, v, lightAmbientColour3, lightDiffuseColour3, lightSpecularColour3, lightMaxDistance3)
                    + pointLight (viewLight4, n, v, lightAmbientColour4, lightDiffuseColour4, lightSpecularColour4, lightMaxDistance4);
        colour = lights * texture (materialTex, uv).rgb;
    }

    colour = pow (max (colour, vec3 (0.0)), vec3 (1.0 / 2.2));
    fragColour = vec4 (vignette (colour), 1.0);
}
