/*
 * Expands each name list into a constructor and a forEach, so both go through the same names in
 * the same order.
 */
#include "inspection/ShaderUniforms.h"

using namespace juce::gl;

static ShaderUniform makeUniform (const juce::OpenGLShaderProgram& program, const char* name)
{
    // A negative location means the program has no such active uniform; the empty pointer records
    // that.
    if (glGetUniformLocation (program.getProgramID(), name) < 0)
        return {};
    return std::make_unique<juce::OpenGLShaderProgram::Uniform> (program, name);
}

// #name makes the lookup string from the member's own identifier, so the two cannot drift apart.
#define SULCATO_INITIALISE_UNIFORM(name) name = makeUniform (program, #name);
#define SULCATO_VISIT_UNIFORM(name) visit (#name, name);

#define SULCATO_DEFINE_UNIFORM_SET(Type, LIST)                                                                \
    Type::Type (const juce::OpenGLShaderProgram& program) { LIST (SULCATO_INITIALISE_UNIFORM) }               \
    void Type::forEach (const ShaderUniformVisitor& visit) const { LIST (SULCATO_VISIT_UNIFORM) }

SULCATO_DEFINE_UNIFORM_SET (GrooveUniforms, SULCATO_GROOVE_UNIFORMS)
SULCATO_DEFINE_UNIFORM_SET (BackgroundUniforms, SULCATO_BACKGROUND_UNIFORMS)
SULCATO_DEFINE_UNIFORM_SET (TextureUniforms, SULCATO_TEXTURE_UNIFORMS)
SULCATO_DEFINE_UNIFORM_SET (CoarseModelUniforms, SULCATO_COARSE_MODEL_UNIFORMS)
