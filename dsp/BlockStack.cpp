#include "dsp/BlockStack.h"

#include "dsp/Prefault.h"

#include <cstdint>
#include <new>
#include <utility>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <ucontext.h>
 #include <unistd.h>
 #define BLOCK_STACK_SWITCHES 1
#endif

#if defined(__SANITIZE_THREAD__)
 #undef BLOCK_STACK_SWITCHES
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #undef BLOCK_STACK_SWITCHES
 #endif
#endif

// AddressSanitizer keeps a picture of each stack: it is told of every switch, as of a fiber's.
#if defined(__SANITIZE_ADDRESS__)
 #define BLOCK_STACK_ANNOUNCED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define BLOCK_STACK_ANNOUNCED 1
 #endif
#endif
#if BLOCK_STACK_ANNOUNCED
 #include <sanitizer/common_interface_defs.h>
#endif

#if BLOCK_STACK_SWITCHES

namespace
{
std::size_t pageBytes() noexcept
{
    static const auto bytes = (std::size_t) sysconf (_SC_PAGESIZE);
    return bytes;
}

/** One run on a block stack: what to call, and what it threw. */
struct Run
{
    void (*function) (void*) = nullptr;
    void* argument = nullptr;
    std::exception_ptr thrown;
#if BLOCK_STACK_ANNOUNCED
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};

/** What a switch writes (the contexts the system saves the registers and the signal mask into, the run), kept at
    the top of the stack's own memory: a fork under way during a block write-protects the caller's stack, and the
    switch back writes none of it. */
struct Switch
{
    ucontext_t caller {}, callee {};
    Run run;
};

constexpr std::size_t switchBytes = (sizeof (Switch) + 63) / 64 * 64;

// makecontext passes its function int arguments only: the run's address goes as two halves.
void entry (unsigned high, unsigned low)
{
    Run& run = *reinterpret_cast<Run*> (((std::uintptr_t) high << 32) | (std::uintptr_t) low);
#if BLOCK_STACK_ANNOUNCED
    __sanitizer_finish_switch_fiber (nullptr, &run.callerBottom, &run.callerSize);
#endif
    try
    {
        run.function (run.argument);
    }
    catch (...)
    {
        run.thrown = std::current_exception();
    }
#if BLOCK_STACK_ANNOUNCED
    // This stack's frames end here: back to the caller's for good.
    __sanitizer_start_switch_fiber (nullptr, run.callerBottom, run.callerSize);
#endif
    // Returning resumes the caller (uc_link).
}
}

BlockStack::BlockStack() noexcept
{
    const auto guard = pageBytes();
    void* const made = mmap (nullptr, guard + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (made == MAP_FAILED)
        return;
    mapping = static_cast<unsigned char*> (made);
    if (mprotect (mapping, guard, PROT_NONE) != 0 || madvise (mapping + guard, bytes, MADV_DONTFORK) != 0)
    {
        munmap (mapping, guard + bytes);
        mapping = nullptr;
        return;
    }
    madvise (mapping + guard, bytes, MADV_NOHUGEPAGE);
    stack = mapping + guard;
    prefaultPages (stack, bytes);
    new (stack + bytes - switchBytes) Switch();
}

BlockStack::~BlockStack()
{
    if (mapping == nullptr)
        return;
    reinterpret_cast<Switch*> (stack + bytes - switchBytes)->~Switch();
    munmap (mapping, pageBytes() + bytes);
}

void BlockStack::runFunction (void (*function) (void*), void* argument)
{
    if (stack == nullptr)
    {
        function (argument);
        return;
    }
    auto& at = *reinterpret_cast<Switch*> (stack + bytes - switchBytes);
    at.run = Run();
    at.run.function = function;
    at.run.argument = argument;
    getcontext (&at.callee);
    at.callee.uc_stack.ss_sp = stack;
    at.callee.uc_stack.ss_size = bytes - switchBytes;
    at.callee.uc_link = &at.caller;
    const auto address = (std::uintptr_t) &at.run;
    makecontext (&at.callee, (void (*)()) entry, 2, (unsigned) (address >> 32), (unsigned) (address & 0xffffffffu));
#if BLOCK_STACK_ANNOUNCED
    void* callerFakeStack = nullptr;
    __sanitizer_start_switch_fiber (&callerFakeStack, stack, bytes - switchBytes);
#endif
    swapcontext (&at.caller, &at.callee);
#if BLOCK_STACK_ANNOUNCED
    __sanitizer_finish_switch_fiber (callerFakeStack, nullptr, nullptr);
#endif
    if (at.run.thrown != nullptr)
        std::rethrow_exception (std::exchange (at.run.thrown, nullptr));
}

#else

// Elsewhere, and under ThreadSanitizer, the block runs on the caller's stack.
BlockStack::BlockStack() noexcept {}
BlockStack::~BlockStack() {}

void BlockStack::runFunction (void (*function) (void*), void* argument)
{
    function (argument);
}

#endif
