/*
 * Keeps one function pointer in an atomic, so setting and running it need no lock.
 */
#include "framework/LastInstanceHook.h"

#include <atomic>

namespace
{
    std::atomic<void (*)()> installed { nullptr };
}

void LastInstanceHook::set (void (*hook)()) { installed.store (hook); }

void LastInstanceHook::run()
{
    if (auto* hook = installed.load())
        hook();
}
