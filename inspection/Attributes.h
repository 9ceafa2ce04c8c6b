#pragma once

#include <juce_opengl/juce_opengl.h>

#include <cstdint>
#include <memory>
#include <vector>

/** The vertex attributes of one shader program, each present only when the linked program has an active
    attribute of that name. `enable` points every present attribute into the bound GL_ARRAY_BUFFER with the
    layout's stride and offsets; `disable` switches them off again. Render thread, with the context current
    and the program linked. */
class Attributes
{
public:
    virtual ~Attributes();

    virtual void enable() const;
    virtual void disable() const;

    /** Distinct for every attribute set ever made, so a mesh knows when its vertex array was last pointed
        with this set (an address could be reused by a later set). */
    uint64_t getSerial() const noexcept { return serial; }

    /** Bytes from one vertex to the next. */
    int getStride() const noexcept { return stride; }

protected:
    using Attribute = std::unique_ptr<juce::OpenGLShaderProgram::Attribute>;

    Attributes (const juce::OpenGLShaderProgram& program, int vertexStride);

    /** Creates the member when the program has an active attribute called name, and registers it. */
    void add (Attribute& member, const char* name, int components, int byteOffset);

private:
    struct Field
    {
        const Attribute* member;
        int components;
        int byteOffset;
    };

    const juce::OpenGLShaderProgram& program;
    const int stride;
    const uint64_t serial;
    std::vector<Field> fields;
};

/** aPosition (vec3 at 0), aNormal (vec3 at 12); stride 24. Groove and background programs. */
class StandardAttributes : public Attributes
{
public:
    explicit StandardAttributes (const juce::OpenGLShaderProgram& program);

    Attribute aPosition, aNormal;
};

/** aPosition (vec3 at 0), aNormal (vec3 at 12), aUV (vec2 at 24); stride 32. Texture program. */
class TextureAttributes : public Attributes
{
public:
    explicit TextureAttributes (const juce::OpenGLShaderProgram& program);

    Attribute aPosition, aNormal, aUV;
};

/** aPosition (vec3 at 0), aDiscEDV (vec4 at 12); stride 28. Coarse-model program. */
class CoarseModelAttributes : public Attributes
{
public:
    explicit CoarseModelAttributes (const juce::OpenGLShaderProgram& program);

    Attribute aPosition, aDiscEDV;
};
