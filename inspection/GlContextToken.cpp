/*
 * Ties a reference-counted object to the current OpenGL context. current() fetches the object or
 * makes it, and isCurrent() compares a held one by address.
 */
#include "inspection/GlContextToken.h"

static constexpr const char* tokenName = "sulcato.contextToken";

namespace
{
    struct Token : juce::ReferenceCountedObject
    {
    };
}

GlContextToken::Ptr GlContextToken::current()
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr)
        return nullptr;

    Ptr token (context->getAssociatedObject (tokenName));
    if (token == nullptr)
    {
        token = new Token();
        // The context holds a reference too, so the token outlives this Ptr.
        context->setAssociatedObject (tokenName, token.get());
    }
    return token;
}

bool GlContextToken::isCurrent (const Ptr& token)
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    return token != nullptr && context != nullptr && context->getAssociatedObject (tokenName) == token.get();
}
