/*
 * Compiles the microscope's shader programs and swaps them into their slots. createShaders feeds
 * each kind's embedded source to build, which makes a program apart from the slots and hands it to
 * install only after it links. A failed build therefore leaves the earlier program in use.
 */
#include "inspection/MicroscopeShaders.h"

#include "inspection/ShaderSource.h"

MicroscopeShaders::MicroscopeShaders (juce::OpenGLContext& contextToUse) : context (contextToUse) {}

MicroscopeShaders::~MicroscopeShaders()
{
    // The owner releases on the render thread; this is only the last resort.
    release();
}

const char* MicroscopeShaders::resourceName (Kind kind)
{
    switch (kind)
    {
        case Kind::groove:
            return "GrooveShader.shader";
        case Kind::background:
            return "BackgroundShader.shader";
        case Kind::texture:
            return "StickerShader.shader";
        case Kind::coarseModel:
            return "CoarseShader.shader";
    }
    return "";
}

bool MicroscopeShaders::createShaders()
{
    bool allReady = true;
    // build stands before the && so that it runs for each kind: if the groove program fails, the
    // other three are still built and only the result turns false.
    for (auto kind : { Kind::groove, Kind::background, Kind::texture, Kind::coarseModel })
        allReady = build (kind, ShaderSource::embedded (resourceName (kind))) && allReady;
    return allReady;
}

// Needs a linked, non-null program, as the sets are made from it. The set types are read from the
// slot itself, so one template serves all four slots.
template <typename Slot>
static void install (Slot& slot, std::unique_ptr<juce::OpenGLShaderProgram> program)
{
    using AttributesType = typename decltype (slot.attributes)::element_type;
    using UniformsType = typename decltype (slot.uniforms)::element_type;

    // The old sets go before the program they were made from.
    slot.attributes.reset();
    slot.uniforms.reset();
    slot.program = std::move (program);
    slot.attributes = std::make_unique<AttributesType> (*slot.program);
    slot.uniforms = std::make_unique<UniformsType> (*slot.program);
}

bool MicroscopeShaders::build (Kind kind, const juce::String& sourceText)
{
    auto program = std::make_unique<juce::OpenGLShaderProgram> (context);

    const bool built = program->addVertexShader (ShaderSource::split (sourceText, ShaderSource::Stage::vertex))
                    && program->addFragmentShader (ShaderSource::split (sourceText, ShaderSource::Stage::fragment))
                    && program->link();
    // The local unique_ptr deletes the failed program here, before any slot was touched.
    if (! built)
        return false;

    switch (kind)
    {
        case Kind::groove:
            install (groove, std::move (program));
            break;
        case Kind::background:
            install (background, std::move (program));
            break;
        case Kind::texture:
            install (texture, std::move (program));
            break;
        case Kind::coarseModel:
            install (coarseModel, std::move (program));
            break;
    }
    return true;
}

template <typename Slot>
static void clear (Slot& slot)
{
    slot.attributes.reset();
    slot.uniforms.reset();
    slot.program.reset();
}

// Resetting an empty slot does nothing, so a second call, such as the destructor's after the
// owner's, is harmless.
void MicroscopeShaders::release()
{
    clear (groove);
    clear (background);
    clear (texture);
    clear (coarseModel);
}
