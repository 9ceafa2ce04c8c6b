#include "dsp/BlockStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
long pageFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** Writes `bytes` of stack below the caller, a page at a time, as an engine's calls do. */
__attribute__ ((noinline)) void writeStack (std::size_t bytes)
{
    volatile unsigned char frame[48 * 1024];
    for (std::size_t i = 0; i < bytes && i < sizeof (frame); i += 4096)
        frame[i] = (unsigned char) i;
}
}

TEST (BlockStack, RunsTheWorkOnAStackOfItsOwnOnTheCallingThreadAndGivesItsExceptionsBack)
{
    BlockStack stack;
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer follows a thread's calls by its stack: the work runs on the caller's";
#endif
    ASSERT_TRUE (stack.isMapped());
    pthread_attr_t attributes;
    ASSERT_EQ (pthread_getattr_np (pthread_self(), &attributes), 0);
    void* threadStack = nullptr;
    std::size_t threadStackBytes = 0;
    pthread_attr_getstack (&attributes, &threadStack, &threadStackBytes);
    pthread_attr_destroy (&attributes);
    const auto onThreadStack = [&] (const void* p) {
        return (std::uintptr_t) p >= (std::uintptr_t) threadStack && (std::uintptr_t) p < (std::uintptr_t) threadStack + threadStackBytes;
    };

    const pthread_t caller = pthread_self();
    int local = 0;
    bool sameThread = false, ownStack = false;
    stack.run ([&] {
        int here = 0;
        sameThread = pthread_equal (pthread_self(), caller) != 0;
        ownStack = ! onThreadStack (&here);
        writeStack (40 * 1024);
        local = 42;
    });
    EXPECT_TRUE (sameThread);
    EXPECT_TRUE (ownStack);
    EXPECT_EQ (local, 42);

    EXPECT_THROW (stack.run ([] { throw std::runtime_error ("from the block"); }), std::runtime_error);
    // And it runs again after one threw.
    local = 0;
    stack.run ([&] { local = 7; });
    EXPECT_EQ (local, 7);
}

// A fork anywhere in the host write-protects the audio thread's own stack; the block's calls on the instance's
// stack write none of it and take no page fault after the fork (on the thread's stack, the same calls do).
TEST (BlockStack, AForkLeavesItsPagesWritable)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer writes shadow memory of its own at every access, which a fork write-protects";
#else
    BlockStack stack;
    ASSERT_TRUE (stack.isMapped());
    stack.run ([] { writeStack (40 * 1024); });
    writeStack (40 * 1024);

    const pid_t child = fork();
    if (child == 0)
        _exit (0);
    ASSERT_GT (child, 0);
    waitpid (child, nullptr, 0);

    long faults = 0;
    stack.run ([&] {
        const long before = pageFaultsOfThisThread();
        writeStack (40 * 1024);
        faults = pageFaultsOfThisThread() - before;
    });
    EXPECT_EQ (faults, 0);
    const long before = pageFaultsOfThisThread();
    writeStack (40 * 1024);
    EXPECT_GE (pageFaultsOfThisThread() - before, 5) << "the thread's own stack, as the control";
#endif
}

// A child made by fork has none of the stack's memory: it forgets the stack, and its blocks run on its own
// stack.
TEST (BlockStack, AForkedChildRunsTheWorkOnItsOwnStack)
{
    static BlockStack stack;
    const pid_t child = fork();
    if (child == 0)
    {
        stack.forgetInChild();
        int ran = 0;
        stack.run ([&] {
            writeStack (40 * 1024);
            ran = 1;
        });
        _exit (ran == 1 && ! stack.isMapped() ? 0 : 1);
    }
    int status = 0;
    waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}
