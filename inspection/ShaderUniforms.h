#pragma once

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

// The uniform sets of the microscope's four programs. Each member carries the GLSL name of its uniform and
// exists only when the linked program has that uniform active; the frame sets a uniform only when its member
// is present. The lists below are the single place where the names are written.

// Colours and reach of the four point lights: no suffix for the first light, 2, 3 and 4 for the others.
#define SULCATO_LIGHT_UNIFORMS(X)                                                                             \
    X (lightAmbientColour) X (lightDiffuseColour) X (lightSpecularColour) X (lightMaxDistance)                \
    X (lightAmbientColour2) X (lightDiffuseColour2) X (lightSpecularColour2) X (lightMaxDistance2)            \
    X (lightAmbientColour3) X (lightDiffuseColour3) X (lightSpecularColour3) X (lightMaxDistance3)            \
    X (lightAmbientColour4) X (lightDiffuseColour4) X (lightSpecularColour4) X (lightMaxDistance4)

#define SULCATO_GROOVE_UNIFORMS(X)                                                                            \
    X (projectionMatrix) X (viewMatrix) X (modelMatrix) X (normalMatrix) X (cameraPos)                        \
    X (lightPos) X (lightPos2) X (lightPos3) X (lightPos4) X (flatShading) X (resolution) X (isGroove)       \
    X (materialAmbientColour) X (materialDiffuseColour) X (materialSpecularColour) X (materialShininess)     \
    X (materialReflectivity) SULCATO_LIGHT_UNIFORMS (X) X (lightRimColour) X (lightRimThres) X (lightRimAmount)

#define SULCATO_BACKGROUND_UNIFORMS(X)                                                                        \
    X (projectionMatrix) X (viewMatrix) X (modelMatrix) X (normalMatrix) X (cameraPos)                        \
    X (lightPos) X (lightPos2) X (lightPos3) X (lightPos4) X (resolution)                                    \
    X (materialAmbientColour) X (materialDiffuseColour) X (materialSpecularColour) X (materialShininess)     \
    X (materialTex) X (reflectivityTex) X (diffuseTex) SULCATO_LIGHT_UNIFORMS (X)

#define SULCATO_TEXTURE_UNIFORMS(X)                                                                           \
    X (projectionMatrix) X (viewMatrix) X (modelMatrix) X (normalMatrix)                                      \
    X (lightPos) X (lightPos2) X (lightPos3) X (lightPos4) X (flatShading) X (normalsMode) X (resolution)    \
    X (materialAmbientColour) X (materialDiffuseColour) X (materialSpecularColour) X (materialShininess)     \
    X (materialTex) SULCATO_LIGHT_UNIFORMS (X)

#define SULCATO_COARSE_MODEL_UNIFORMS(X)                                                                      \
    X (projectionMatrix) X (viewMatrix) X (modelMatrix) X (resolution) X (coarseViewMode)                     \
    X (coldColour) X (normalColour) X (hotColour) X (coldHotThesholds)

using ShaderUniform = std::unique_ptr<juce::OpenGLShaderProgram::Uniform>;

/** Visits each member of a uniform set with its GLSL name, in declaration order. */
using ShaderUniformVisitor = std::function<void (const char* name, const ShaderUniform& member)>;

#define SULCATO_DECLARE_UNIFORM(name) ShaderUniform name;

// Built on the render thread from a linked program with the context current.
#define SULCATO_DECLARE_UNIFORM_SET(Type, LIST)                                                               \
    struct Type                                                                                               \
    {                                                                                                         \
        explicit Type (const juce::OpenGLShaderProgram& program);                                             \
        void forEach (const ShaderUniformVisitor& visit) const;                                               \
        LIST (SULCATO_DECLARE_UNIFORM)                                                                        \
    };

SULCATO_DECLARE_UNIFORM_SET (GrooveUniforms, SULCATO_GROOVE_UNIFORMS)
SULCATO_DECLARE_UNIFORM_SET (BackgroundUniforms, SULCATO_BACKGROUND_UNIFORMS)
SULCATO_DECLARE_UNIFORM_SET (TextureUniforms, SULCATO_TEXTURE_UNIFORMS)
SULCATO_DECLARE_UNIFORM_SET (CoarseModelUniforms, SULCATO_COARSE_MODEL_UNIFORMS)

#undef SULCATO_DECLARE_UNIFORM_SET
#undef SULCATO_DECLARE_UNIFORM
