#pragma once

#include <juce_opengl/juce_opengl.h>

/** Identifies one life of an OpenGL context. A juce::OpenGLContext object outlives its native contexts (it
    is detached and attached again as its component is hidden and shown), and a native context's address can
    come back after it was destroyed, so neither tells whether a GL name still belongs to the context that is
    current. The token lives in the context's associated objects, which JUCE clears when the context shuts
    down; whoever holds a token keeps it from being reused.

    Render thread, with a context current. */
class GlContextToken
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject>;

    /** The current context's token, made on first use; nullptr when no context is current. */
    static Ptr current();

    /** True when a context is current and the token is its token. */
    static bool isCurrent (const Ptr& token);
};
