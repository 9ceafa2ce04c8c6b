/*
 * Binds shader attributes to interleaved float vertices. Each derived constructor fills a table
 * through add. enable and disable then walk that table and skip the names the program lacks.
 */
#include "inspection/Attributes.h"

#include <atomic>

using namespace juce::gl;

static uint64_t nextAttributesSerial()
{
    static std::atomic<uint64_t> counter { 0 };
    return ++counter;
}

Attributes::Attributes (const juce::OpenGLShaderProgram& programToUse, int vertexStride)
    : program (programToUse)
    , stride (vertexStride)
    , serial (nextAttributesSerial())
{
}

Attributes::~Attributes() = default;

void Attributes::add (Attribute& member, const char* name, int components, int byteOffset)
{
    // The location is -1 for a name the linked program does not use; the member then stays null.
    if (glGetAttribLocation (program.getProgramID(), name) >= 0)
        member = std::make_unique<juce::OpenGLShaderProgram::Attribute> (program, name);
    // The table keeps the member's address, so the object must stay where it was built.
    fields.push_back ({ &member, components, byteOffset });
}

void Attributes::enable() const
{
    for (const auto& field : fields)
    {
        if (*field.member == nullptr)
            continue;
        const auto location = (*field.member)->attributeID;
        // With a buffer bound, the pointer argument is a byte offset into it.
        glVertexAttribPointer (location, field.components, GL_FLOAT, GL_FALSE, stride, (const void*) (size_t) field.byteOffset);
        glEnableVertexAttribArray (location);
    }
}

void Attributes::disable() const
{
    for (const auto& field : fields)
        if (*field.member != nullptr)
            glDisableVertexAttribArray ((*field.member)->attributeID);
}

StandardAttributes::StandardAttributes (const juce::OpenGLShaderProgram& p) : Attributes (p, 24)
{
    add (aPosition, "aPosition", 3, 0);
    add (aNormal, "aNormal", 3, 12);
}

TextureAttributes::TextureAttributes (const juce::OpenGLShaderProgram& p) : Attributes (p, 32)
{
    add (aPosition, "aPosition", 3, 0);
    add (aNormal, "aNormal", 3, 12);
    add (aUV, "aUV", 2, 24);
}

// 28 bytes are 3 + 4 floats of 4 bytes.
CoarseModelAttributes::CoarseModelAttributes (const juce::OpenGLShaderProgram& p) : Attributes (p, 28)
{
    add (aPosition, "aPosition", 3, 0);
    add (aDiscEDV, "aDiscEDV", 4, 12);
}
