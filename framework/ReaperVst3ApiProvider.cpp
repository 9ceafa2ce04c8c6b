/*
 * Obtains the host's interface once, in create, and forwards both lookups to it until the
 * destructor gives the reference back.
 */
#include "framework/ReaperVst3ApiProvider.h"

#include "framework/ReaperHostApplication.h"

std::unique_ptr<ReaperVst3ApiProvider> ReaperVst3ApiProvider::create (Steinberg::FUnknown* hostContext)
{
    if (hostContext == nullptr)
        return nullptr;

    void* object = nullptr;

    if (hostContext->queryInterface (ReaperHostApplicationId::iid, &object) != Steinberg::kResultOk)
        return nullptr; // a host that says no may still have written to object: never touch it

    if (object == nullptr)
        return nullptr;

    // A successful queryInterface has already added a reference, so the provider takes that one
    // over without an addRef; std::make_unique could not reach the private constructor.
    return std::unique_ptr<ReaperVst3ApiProvider> (
        new ReaperVst3ApiProvider (static_cast<IReaperHostApplication*> (object)));
}

ReaperVst3ApiProvider::ReaperVst3ApiProvider (IReaperHostApplication* hostInterfaceToUse)
    : hostInterface (hostInterfaceToUse)
{
}

ReaperVst3ApiProvider::~ReaperVst3ApiProvider()
{
    // Balances the reference gained in create, which never builds a provider around a null
    // pointer.
    hostInterface->release();
}

void* ReaperVst3ApiProvider::getApiFunction (const char* name)
{
    return hostInterface->getReaperApi (name);
}

void* ReaperVst3ApiProvider::getParent (Parent parent)
{
    return hostInterface->getReaperParent (static_cast<Steinberg::uint32> (parent));
}
