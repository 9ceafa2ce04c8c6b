#pragma once

#include "inspection/Attributes.h"
#include "inspection/ShaderUniforms.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>

/** One shader program of the microscope with the attribute set and the uniform set made from it. All three
    are present together or absent together. */
template <typename AttributesType, typename UniformsType>
struct MicroscopeProgramSlot
{
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::unique_ptr<AttributesType> attributes;
    std::unique_ptr<UniformsType> uniforms;

    bool isReady() const noexcept { return program != nullptr; }
};

/** The groove microscope's four GLSL programs, built from the embedded sources (ShaderSource) on the render
    thread: groove (disc body, groove, spindle), background (environment box), texture (label) and coarse
    model (disc-statistics ribbon).

    Everything here runs on the render thread with the owning context current. The owner calls `release`
    before the context goes (in its openGLContextClosing / shutdown); a set is not copied. */
class MicroscopeShaders
{
public:
    enum class Kind
    {
        groove,
        background,
        texture,
        coarseModel
    };

    explicit MicroscopeShaders (juce::OpenGLContext& context);
    ~MicroscopeShaders();

    /** Builds all four programs from their embedded sources, each replacing the one it had only when it
        compiles and links. The coarse-model program is built in either view mode, so the heat map draws after
        a switch from the microscope. Returns true when all four are ready. */
    bool createShaders();

    /** Builds one program from a source text holding both stages (ShaderSource::split). On success the new
        program replaces the old one and new attribute and uniform sets are made from it; on failure nothing
        changes and false is returned. */
    bool build (Kind kind, const juce::String& sourceText);

    /** Deletes every program with its sets. */
    void release();

    /** The resource file name of a program's source, e.g. "GrooveShader.shader". */
    static const char* resourceName (Kind kind);

    MicroscopeProgramSlot<StandardAttributes, GrooveUniforms> groove;
    MicroscopeProgramSlot<StandardAttributes, BackgroundUniforms> background;
    MicroscopeProgramSlot<TextureAttributes, TextureUniforms> texture;
    MicroscopeProgramSlot<CoarseModelAttributes, CoarseModelUniforms> coarseModel;

private:
    juce::OpenGLContext& context;

    JUCE_DECLARE_NON_COPYABLE (MicroscopeShaders)
};
