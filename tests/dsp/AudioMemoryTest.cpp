#include "dsp/AudioMemory.h"
#include "dsp/Prefault.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <csignal>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
 #define LEAKS_CHECKED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
  #define LEAKS_CHECKED 1
 #endif
#endif
#if LEAKS_CHECKED
 #include <sanitizer/lsan_interface.h>
#endif

namespace
{
/** How many of the process's mappings hold the given addresses. */
int mappingsHolding (const std::vector<unsigned char*>& addresses)
{
    std::ifstream maps ("/proc/self/maps");
    int holding = 0;
    for (std::string line; std::getline (maps, line);)
    {
        const auto dash = line.find ('-');
        const auto from = std::stoull (line.substr (0, dash), nullptr, 16);
        const auto to = std::stoull (line.substr (dash + 1, line.find (' ') - dash - 1), nullptr, 16);
        holding += std::any_of (addresses.begin(), addresses.end(), [&] (auto* a) { return (std::uintptr_t) a >= from && (std::uintptr_t) a < to; }) ? 1 : 0;
    }
    return holding;
}

/** Forks a child that runs `inChild` and exits with what it returns (0 for what it expected); returns that. */
template <typename InChild>
int exitOfAChild (InChild&& inChild)
{
    const pid_t child = fork();
    if (child == 0)
        _exit (inChild());
    int status = 0;
    waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

/** The smaps figures of the mapping that holds `address`: its kilobytes of huge pages and its flags. */
std::pair<long, std::string> hugePagesAndFlagsAt (const void* address)
{
    std::ifstream smaps ("/proc/self/smaps");
    bool inside = false;
    long hugeKilobytes = -1;
    for (std::string line; std::getline (smaps, line);)
    {
        if (const auto dash = line.find ('-'); dash != std::string::npos && line.find (' ') > dash && std::isxdigit ((unsigned char) line[0]))
        {
            const auto from = std::stoull (line.substr (0, dash), nullptr, 16);
            const auto to = std::stoull (line.substr (dash + 1, line.find (' ') - dash - 1), nullptr, 16);
            inside = (std::uintptr_t) address >= from && (std::uintptr_t) address < to;
        }
        else if (inside && line.rfind ("AnonHugePages:", 0) == 0)
        {
            hugeKilobytes = std::stol (line.substr (14));
        }
        else if (inside && line.rfind ("VmFlags:", 0) == 0)
        {
            return { hugeKilobytes, line + " " };
        }
    }
    return { -1, {} };
}

/** A figure of /proc/vmstat; -1 where there is none. */
long vmstatFigure (const std::string& name)
{
    std::ifstream vmstat ("/proc/vmstat");
    for (std::string key, value; vmstat >> key >> value;)
        if (key == name)
            return std::stol (value);
    return -1;
}
}

TEST (AudioMemory, BlocksAreZeroFilledSixtyFourByteAlignedAndWhollyWritable)
{
    for (std::size_t bytes : { std::size_t (0), std::size_t (1), std::size_t (4095), std::size_t (100000) })
    {
        auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
        ASSERT_NE (block, nullptr) << bytes;
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % AudioMemory::alignment, 0u);
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ (block[i], 0) << i;
        if (bytes > 0)
            block[bytes - 1] = 1;
        AudioMemory::release (block);
    }
    AudioMemory::release (nullptr);
    EXPECT_EQ (AudioMemory::allocate (SIZE_MAX - 10), nullptr);

    AudioVector<double> values (1000);
    values.push_back (2.0);
    EXPECT_EQ (values.front(), 0.0);
    EXPECT_EQ (values.back(), 2.0);
    AudioMemory::Array<float> array (16);
    ASSERT_TRUE (array);
    EXPECT_EQ (array[15], 0.0f);
}

// What a child's fork handler asks before it follows a pointer its parent may have written after the fork.
TEST (AudioMemory, HoldsMemoryAtTellsMappedFromUnmapped)
{
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (1 << 20));
    ASSERT_NE (block, nullptr);
    EXPECT_TRUE (AudioMemory::holdsMemoryAt (block, 1 << 20));
    EXPECT_TRUE (AudioMemory::holdsMemoryAt (block + 4095, 2));
    EXPECT_FALSE (AudioMemory::holdsMemoryAt (nullptr, 8));
    AudioMemory::release (block);
    EXPECT_FALSE (AudioMemory::holdsMemoryAt (block + 8192, 8)); // a large block's pages go with it
}

// A large block's first writes take a fault for each small page, which costs a virtual machine about 2 ms a megabyte:
// the whole huge pages inside it are mapped as huge pages, where the system has them, and the system is then told to
// gather none later (which would take the pages away from the audio thread for a while).
TEST (AudioMemory, LargeBlocksAreMappedWithHugePagesThatTheSystemLeavesAlone)
{
    std::string enabled;
    std::getline (std::ifstream ("/sys/kernel/mm/transparent_hugepage/enabled"), enabled);
    if (enabled.empty() || enabled.find ("[never]") != std::string::npos)
    {
        GTEST_SKIP() << "the system has no transparent huge pages";
    }

    const auto fallbacks = vmstatFigure ("thp_fault_fallback");
    constexpr std::size_t bytes = std::size_t (12) << 20;
    const auto systemHadThem = hugePagesFree (bytes);
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
    ASSERT_NE (block, nullptr);
    const auto [hugeKilobytes, flags] = hugePagesAndFlagsAt (block + bytes / 2);
    const auto systemHadNone = vmstatFigure ("thp_fault_fallback") > fallbacks;
    AudioMemory::release (block);

    EXPECT_NE (flags.find (" nh "), std::string::npos) << flags;
    EXPECT_EQ (flags.find (" hg "), std::string::npos) << flags;
    if (systemHadThem && ! systemHadNone)
    {
        EXPECT_GE (hugeKilobytes, 8 * 1024) << "12 MB mapped with no huge page, though the system gave every one asked for";
    }
}

// Huge pages are asked for only where the free lists hold them: a system short of them compacts its memory on the
// faulting thread, seconds for a large state. Blocks of a higher order hold as many huge pages as they are larger.
TEST (AudioMemory, FreeHugePagesAreCountedFromTheSystemsFreeLists)
{
    const struct
    {
        const char* text;
        int hugeOrder;
        std::size_t free;
    } cases[] = {
        { "", 9, 0 },
        { "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
          "Node 0, zone    DMA32   2325   1963   1950   1241    646    456    333    198    139    139    540 \n"
          "Node 0, zone   Normal  99552 115235  87088  55288  29840  13814   6234   3525   1777   1740    663 \n",
          9, (1 + 2 * 3) + (139 + 2 * 540) + (1740 + 2 * 663) },
        { "Node 0, zone   Normal      5      4      3      2      1      0      0      0      0      0      7 \n", 10, 7 },
        { "Node 0, zone   Normal      5      4      3      2      1      0      0      0      0      0      7 \n", 0,
          5 + 8 + 12 + 16 + 16 + 1024 * 7 },
        // Two nodes, a zone with more orders than usual, and a last line cut short without its end of line.
        { "Node 0, zone   Normal  1 1 1 1 1 1 1 1 1 4 0 0 2\nNode 1, zone   Normal  0 0 0 0 0 0 0 0 0 3 1", 9,
          (4 + 8 * 2) + (3 + 2) },
        // What is not a zone's line, or not a figure, counts nothing.
        { "something else 9 9 9 9 9 9 9 9 9 9 9\nNode 0, zone   Normal  0 0 0 0 0 0 0 0 0 x 5\n", 9, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (freeHugePagesIn (c.text, c.hugeOrder), c.free) << c.text;
}

// A process may hold only so many mappings, a fork copies each one's entry, and the kernel merges no two of
// them: an engine's hundreds of blocks, small and large, share a few, and what is released goes back to the system.
TEST (AudioMemory, BlocksShareMappingsGiveTheirMemoryBackAndComeZeroedAgain)
{
    std::vector<unsigned char*> blocks, large;
    blocks.reserve (1000);
    for (int i = 0; i < 1000; ++i)
    {
        auto* block = static_cast<unsigned char*> (AudioMemory::allocate (1 + (std::size_t) i % 300, i % 2 == 0 ? AudioMemory::InChild::copied
                                                                                                                : AudioMemory::InChild::zeroed));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % AudioMemory::alignment, 0u);
        std::memset (block, 0xff, 1 + (std::size_t) i % 300);
        blocks.push_back (block);
    }
    for (int i = 0; i < 100; ++i)
    {
        large.push_back (static_cast<unsigned char*> (AudioMemory::allocate (200000, i % 2 == 0 ? AudioMemory::InChild::copied
                                                                                                 : AudioMemory::InChild::zeroed)));
        ASSERT_NE (large.back(), nullptr);
        std::memset (large.back(), 0xff, 200000);
    }
    std::vector<unsigned char*> all (blocks);
    all.insert (all.end(), large.begin(), large.end());
    EXPECT_LE (mappingsHolding (all), 2) << "blocks took mappings of their own (one for each kind is enough)";
    const auto held = testsupport::residentKilobytes();
    for (auto* block : blocks)
        AudioMemory::release (block);
    for (auto* block : large)
        AudioMemory::release (block);
    EXPECT_LT (testsupport::residentKilobytes(), held - 15000) << "released blocks kept their memory";

    for (int i = 0; i < 1000; ++i)
    {
        const auto bytes = 1 + (std::size_t) i % 300;
        auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes, i % 3 == 0 ? AudioMemory::InChild::copied
                                                                                             : AudioMemory::InChild::zeroed));
        ASSERT_NE (block, nullptr);
        for (std::size_t b = 0; b < bytes; ++b)
            ASSERT_EQ (block[b], 0) << i;
        blocks[(size_t) i] = block;
    }
    for (auto* block : blocks)
        AudioMemory::release (block);
}

// Objects in audio memory own heap memory (an engine's vectors): a leak check, which a sanitizer runs at exit and a
// fuzzer after any input whose allocations outlive it, must read those blocks as it reads the heap, or it reports
// everything they own as lost.
TEST (AudioMemory, HeapMemoryHeldOnlyFromBlocksIsNoLeak)
{
#if ! LEAKS_CHECKED
    GTEST_SKIP() << "only a leak checker's build tells";
#else
    auto** small = static_cast<int**> (AudioMemory::allocate (sizeof (int*)));
    auto** large = static_cast<int**> (AudioMemory::allocate (std::size_t (1) << 20));
    ASSERT_NE (small, nullptr);
    ASSERT_NE (large, nullptr);
    // Made on a thread that ends: no copy of the pointers stays on this thread's stack or in its registers.
    std::thread ([&] {
        small[0] = new int[1000];
        large[1000] = new int[1000];
    }).join();

    EXPECT_EQ (__lsan_do_recoverable_leak_check(), 0) << "heap memory held from audio memory was reported lost";

    delete[] small[0];
    delete[] large[1000];
    AudioMemory::release (small);
    AudioMemory::release (large);
#endif
}

// A fork anywhere in the host copies the page tables of the private mappings the child inherits while it holds
// the process's mappings, and write-protects those pages for the next write: the audio thread writing them
// would sleep in a page fault during the fork and fault once per page afterwards. The blocks are left
// writable; the child gets copies of its own (a display's zeroed blocks zeroed), at the same addresses, and
// what it writes there stays its own.
TEST (AudioMemory, AForkLeavesTheBlocksWritableAndGivesTheChildCopiesOfItsOwn)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes first writes of its own";
#else
    constexpr std::size_t bytes = std::size_t (8) << 20;
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes, AudioMemory::InChild::copied));
    auto* display = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
    ASSERT_NE (block, nullptr);
    ASSERT_NE (display, nullptr);
    // Heap memory as the control: the same writes after a fork fault once per page.
    std::vector<unsigned char> heap (bytes, 1);
    for (std::size_t i = 0; i < bytes; ++i)
        block[i] = display[i] = (unsigned char) (i * 7 + 1);
    testsupport::pageFaultsWritingEveryPage (heap.data(), bytes);

    EXPECT_EQ (exitOfAChild ([&] {
                   for (std::size_t i = 0; i < bytes; i += 4093)
                       if (block[i] != (unsigned char) (i * 7 + 1) || display[i] != 0)
                           return 1;
                   std::memset (block, 0xee, bytes);
                   std::memset (display, 0xee, bytes);
                   return 0;
               }),
               0);
    for (std::size_t i = 0; i < bytes; i += 4093)
        ASSERT_EQ (block[i], (unsigned char) (i * 7 + 1)) << "the child wrote its parent's block at " << i;

    EXPECT_EQ (testsupport::pageFaultsWritingEveryPage (block, bytes), 0);
    EXPECT_GE (testsupport::pageFaultsWritingEveryPage (heap.data(), bytes), (long) (bytes / 4096) / 2);
    AudioMemory::release (display);
    AudioMemory::release (block);
#endif
}

// A host forks while other threads of it make and release blocks (engines built, instances made), with file
// descriptors to spare or none: the child's book of blocks and its copies are one picture, whatever those threads
// were doing, so the child gives back what the fork found in use, and what it takes next is no block it still
// uses. A block is published to the rest of the process (here: a slot the child reads) under a lock the fork takes
// before it copies, as the instances' list is: what the child finds published it finds whole. Sample history starts
// silent there.
TEST (AudioMemory, AChildForkedWhileOtherThreadsTakeAndReleaseBlocksGetsAWholeCopy)
{
    // What the churning thread holds, where a child finds it as the fork found it (static memory is copied as
    // the heap is): a block, its size and the kind of copy a child gets.
    struct Held
    {
        std::atomic<unsigned char*> block { nullptr };
        std::size_t bytes = 0;
        unsigned tag = 0; // one of its own for each block made, whatever its address
    };
    static Held held[48];
    static std::mutex publishing;
    static const bool publishingHeldByForks = pthread_atfork ([] { publishing.lock(); }, [] { publishing.unlock(); },
                                                              [] { AudioMemory::remakeInChild (publishing); }) == 0;
    ASSERT_TRUE (publishingHeldByForks);
    const auto pattern = [] (unsigned tag, std::size_t i) { return (unsigned char) (tag + i * 13 + 1); };
    const auto sizeOf = [] (int slot) { return slot % 3 == 0 ? std::size_t (200000) : (std::size_t) (8 + slot * 37); };
    const auto kindOf = [] (int slot) { return slot % 6 == 0 || slot % 7 == 0 ? AudioMemory::InChild::zeroed : AudioMemory::InChild::copied; };

    std::atomic<bool> stop { false };
    std::atomic<int> claimed[48] {};
    const auto churning = [&] (unsigned n) {
        for (; ! stop.load(); n = n * 1103515245u + 12345u)
        {
            const int slot = (int) ((n >> 8) % 48);
            if (claimed[slot].exchange (1) != 0)
                continue;
            if (auto* block = held[slot].block.exchange (nullptr))
            {
                AudioMemory::release (block);
            }
            else
            {
                const auto bytes = sizeOf (slot);
                if (auto* made = static_cast<unsigned char*> (AudioMemory::allocate (bytes, kindOf (slot))))
                {
                    const std::lock_guard<std::mutex> published (publishing);
                    held[slot].tag = n >> 16;
                    for (std::size_t i = 0; i < bytes; i += 61)
                        made[i] = pattern (held[slot].tag, i);
                    held[slot].bytes = bytes;
                    held[slot].block.store (made);
                }
            }
            claimed[slot] = 0;
        }
    };
    std::thread churn (churning, 1u), moreChurn (churning, 77u);

    for (const bool descriptorsToSpare : { true, false })
    {
        SCOPED_TRACE (descriptorsToSpare ? "descriptors to spare" : "no descriptor to spare");
        rlimit before {};
        ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &before), 0);
        if (! descriptorsToSpare)
        {
            rlimit none = before;
            none.rlim_cur = 0; // no new one, whatever its number
            ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &none), 0);
        }
        int failed = 0;
        for (int fork = 0; fork < 60; ++fork)
        {
            const int code = exitOfAChild ([&] {
                // Each block as it was written (sample history may be silent instead, but never a mixture),
                // then given back.
                for (int slot = 0; slot < 48; ++slot)
                {
                    auto* block = held[slot].block.load();
                    if (block == nullptr)
                        continue;
                    const bool silent = kindOf (slot) == AudioMemory::InChild::zeroed && block[0] == 0;
                    for (std::size_t i = 0; i < held[slot].bytes; i += 61)
                        if (block[i] != (silent ? 0 : pattern (held[slot].tag, i)))
                            return 2;
                    AudioMemory::release (block);
                }
                // New blocks: zeroed, and none of them overlaps another.
                std::vector<unsigned char*> mine;
                for (int i = 0; i < 100; ++i)
                {
                    const auto bytes = sizeOf (i % 48);
                    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (bytes, kindOf (i % 48)));
                    if (block == nullptr || block[0] != 0 || block[bytes - 1] != 0)
                        return 3;
                    std::memset (block, i & 0xff, bytes);
                    mine.push_back (block);
                }
                for (int i = 0; i < 100; ++i)
                    if (mine[(size_t) i][0] != (i & 0xff) || mine[(size_t) i][sizeOf (i % 48) - 1] != (i & 0xff))
                        return 4;
                for (auto* block : mine)
                    AudioMemory::release (block);
                return 0;
            });
            failed += code != 0 ? 1 : 0;
            if (code != 0)
                ADD_FAILURE() << "child " << fork << " ended with " << code;
        }
        EXPECT_EQ (setrlimit (RLIMIT_NOFILE, &before), 0);
        EXPECT_EQ (failed, 0);
    }
    stop = true;
    churn.join();
    moreChurn.join();
    for (auto& h : held)
        AudioMemory::release (h.block.exchange (nullptr));
}

// A child's sample history is silent, never what the parent wrote there after the fork in part: a child reads the
// history of an instance it inherited exactly as a reset leaves it, whatever its parent does as fork returns.
TEST (AudioMemory, AChildFindsSampleHistorySilentWhateverItsParentWritesAsTheForkReturns)
{
    constexpr std::size_t bytes = std::size_t (32) << 20;
    auto* history = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
    auto* object = static_cast<unsigned char*> (AudioMemory::allocate (bytes, AudioMemory::InChild::copied));
    ASSERT_NE (history, nullptr);
    ASSERT_NE (object, nullptr);
    for (int fork = 0; fork < 5; ++fork)
    {
        std::memset (history, 0xaa, bytes);
        std::memset (object, 0xaa, bytes);
        const pid_t child = ::fork();
        if (child == 0)
        {
            for (std::size_t i = 0; i < bytes; ++i)
                if (history[i] != 0 || object[i] != 0xaa)
                    _exit (1);
            _exit (0);
        }
        // The parent's audio goes on at once.
        std::memset (history, 0x55, bytes);
        std::memset (object, 0x55, bytes);
        int status = 0;
        waitpid (child, &status, 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "fork " << fork << ": the child found a mixture";
    }
    AudioMemory::release (history);
    AudioMemory::release (object);
}

// Mapping a large block's pages takes a while (a display's history of hundreds of megabytes): a fork meanwhile
// (a host starting a helper program, JUCE's toolkit asking for the theme) waits for no lock of the allocator.
TEST (AudioMemory, AForkWaitsForNoBlockWhosePagesAreBeingMapped)
{
    if (! ScopedLargeAllocationHook::isAvailable())
        GTEST_SKIP() << "sanitized builds: no allocation hook to fork in the middle of an allocation";
    // Room for it made first: what the test holds up is the mapping of its pages.
    constexpr std::size_t bytes = std::size_t (64) << 20;
    AudioMemory::release (AudioMemory::allocate (bytes, AudioMemory::InChild::zeroed));
    std::mutex m;
    std::condition_variable changed;
    bool mapping = false, forked = false, forkedMeanwhile = false;
    std::thread::id maker;
    {
        // The hook runs on the allocating thread as it maps the block's first pages; it waits there for the
        // fork, or gives up after a while (the fork then waits for it, as it did).
        const ScopedLargeAllocationHook hook (1 << 20, [&] (std::size_t, bool isFree) {
            if (isFree || std::this_thread::get_id() != maker)
                return;
            std::unique_lock<std::mutex> l (m);
            if (std::exchange (mapping, true))
                return;
            changed.notify_all();
            forkedMeanwhile = changed.wait_for (l, std::chrono::seconds (10), [&] { return forked; });
        });
        std::thread making ([] { AudioMemory::release (AudioMemory::allocate (bytes, AudioMemory::InChild::zeroed)); });
        maker = making.get_id();
        {
            std::unique_lock<std::mutex> l (m);
            changed.wait (l, [&] { return mapping; });
        }
        const pid_t child = fork();
        if (child == 0)
            _exit (0);
        {
            const std::lock_guard<std::mutex> l (m);
            forked = true;
            changed.notify_all();
        }
        making.join();
        waitpid (child, nullptr, 0);
    }
    EXPECT_TRUE (forkedMeanwhile) << "the fork waited for the block's pages";
}

// A child may be stopped (a debugger holding new children, job control, a frozen cgroup) at once, or any time
// after: its parent's fork returns all the same, its hand-overs and forks go on, and memory it gives back goes
// back to the system; nothing of the parent waits for the child or is kept for it.
TEST (AudioMemory, AStoppedChildHoldsUpNothingOfItsParentAndKeepsNoMemoryOfIt)
{
    // Large enough that a child copying any of it would still be at it when it is stopped.
    constexpr std::size_t bytes = std::size_t (256) << 20;
    auto* history = static_cast<unsigned char*> (AudioMemory::allocate (bytes));
    auto* object = static_cast<unsigned char*> (AudioMemory::allocate (bytes, AudioMemory::InChild::copied));
    ASSERT_NE (history, nullptr);
    ASSERT_NE (object, nullptr);
    std::memset (history, 1, bytes);
    std::memset (object, 1, bytes);

    // Stops the forking thread's new child the moment it exists, and gives the fork all the time in the world
    // to return meanwhile before letting the child go on.
    const auto forker = gettid();
    std::atomic<bool> forkReturned { false }, continuedFirst { false };
    std::atomic<pid_t> stoppedChild { 0 };
    std::thread watcher ([&] {
        const auto children = "/proc/self/task/" + std::to_string (forker) + "/children";
        pid_t child = 0;
        while (child == 0 && ! forkReturned.load())
        {
            std::ifstream list (children);
            list >> child;
        }
        if (child == 0)
            return;
        kill (child, SIGSTOP);
        stoppedChild = child;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! forkReturned.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        if (! forkReturned.load())
        {
            continuedFirst = true;
            kill (child, SIGCONT);
        }
    });
    int goOn[2];
    ASSERT_EQ (pipe (goOn), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        char c = 0;
        _exit (read (goOn[0], &c, 1) == 1 && history[0] == 0 && object[0] == 1 ? 0 : 1);
    }
    forkReturned = true;
    watcher.join();
    EXPECT_FALSE (continuedFirst.load()) << "the fork returned only once its stopped child went on";
    if (stoppedChild.load() != child)
        kill (child, SIGSTOP); // stopped now, if not at once
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, WUNTRACED), child);
    ASSERT_TRUE (WIFSTOPPED (status));

    // With the child stopped: hand-overs and forks, and the memory of sample history given back.
    {
        const AudioMemory::ScopedChange change;
    }
    EXPECT_EQ (exitOfAChild ([] { return 0; }), 0);
    const auto held = testsupport::residentKilobytes();
    AudioMemory::release (history);
    EXPECT_LT (testsupport::residentKilobytes(), held - 200000) << "sample history given back was kept for the stopped child";

    EXPECT_EQ (write (goOn[1], "", 1), 1);
    kill (child, SIGCONT);
    ASSERT_EQ (waitpid (child, &status, 0), child);
    close (goOn[0]);
    close (goOn[1]);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    AudioMemory::release (object);
}

// A host forks with its address space used up, with no descriptor to spare, or under a file-size limit (a render
// run under `ulimit -f`): the fork needs none of them, so it neither fails nor raises a signal in the parent, and
// the child has its copies all the same.
TEST (AudioMemory, AForkUnderLimitsGivesTheChildItsCopiesAndCostsTheParentNothing)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes address space of its own";
#else
    auto* block = static_cast<unsigned char*> (AudioMemory::allocate (1 << 20, AudioMemory::InChild::copied));
    ASSERT_NE (block, nullptr);
    block[0] = 42;
    const auto addressSpaceUsedUp = [] {
        std::ifstream processStatus ("/proc/self/status");
        long sizeKb = 0;
        for (std::string line; std::getline (processStatus, line);)
            if (line.rfind ("VmSize:", 0) == 0)
                sizeKb = std::stol (line.substr (7));
        return (rlim_t) (sizeKb + 16 * 1024) * 1024;
    };
    const std::tuple<const char*, int, std::function<rlim_t()>> limits[] {
        { "address space used up", RLIMIT_AS, addressSpaceUsedUp },
        { "no descriptor to spare", RLIMIT_NOFILE, [] { return rlim_t (0); } },
        { "a file-size limit of 1 kB", RLIMIT_FSIZE, [] { return rlim_t (1024); } },
    };
    for (const auto& [name, resource, value] : limits)
    {
        SCOPED_TRACE (name);
        // In a process of its own, which the limit ends if the fork breaks it (SIGXFSZ: 153).
        EXPECT_EQ (exitOfAChild ([&, resource = resource, value = value] {
                       rlimit limit {};
                       getrlimit (resource, &limit);
                       limit.rlim_cur = value();
                       if (setrlimit (resource, &limit) != 0)
                           return 10;
                       return exitOfAChild ([&] {
                           if (! AudioMemory::hasCopies() || block[0] != 42)
                               return 1;
                           block[0] = 7; // its own copy
                           auto* mine = static_cast<unsigned char*> (AudioMemory::allocate (4096, AudioMemory::InChild::copied));
                           if (mine == nullptr || mine[0] != 0)
                               return 2;
                           AudioMemory::release (mine);
                           return 0;
                       });
                   }),
                   0);
    }
    EXPECT_EQ (block[0], 42);
    EXPECT_TRUE (AudioMemory::hasCopies());
    AudioMemory::release (block);
#endif
}

TEST (AudioMemory, AChildRunsTheHandlersOnceItsBlocksAreItsOwn)
{
    static unsigned char* block = nullptr;
    static int seen = -1;
    block = static_cast<unsigned char*> (AudioMemory::allocate (64, AudioMemory::InChild::copied));
    ASSERT_NE (block, nullptr);
    block[0] = 42;
    AudioMemory::addChildHandler ([] {
        if (block == nullptr) // the handler stays for the process's later forks
            return;
        seen = block[0];
        block[0] = 7; // its own copy
    });
    EXPECT_EQ (exitOfAChild ([] { return seen == 42 && block[0] == 7 ? 0 : 1; }), 0);
    EXPECT_EQ (block[0], 42);
    EXPECT_EQ (seen, -1);
    AudioMemory::release (std::exchange (block, nullptr));
}

namespace
{
// Where a signal finds the thread whose handler forks (a crash reporter's, a watchdog's).
enum class SignalMeets
{
    aChange,              // a hand-over of the thread's own: an edit standing in, a prepare's engine swap
    anAudioThreadsChange, // an edit the audio thread runs in its block
    aChangeAfterAFork,    // a hand-over that waited for another thread's fork and takes over from it
    theBook               // a block being made
};

struct SignalFork
{
    SignalMeets meets;
    bool childGoesOn; // from the handler; else it exits there at once
};

void PrintTo (const SignalFork& fork, std::ostream* out)
{
    const char* const meets[] { "a change", "an audio thread's change", "a change after a fork", "the book" };
    *out << meets[(int) fork.meets] << (fork.childGoesOn ? ", the child goes on" : ", the child exits");
}

// What the handler reaches: only what is global.
std::atomic<pid_t> handlersChild { 0 };
bool childGoesOn = false, childHasCopies = true;
unsigned char* parentsBlock = nullptr;

// A child that goes on from the handler: its copies as they should be, blocks of its own, and forks of its own
// whose children find them.
int childGoingOnFromTheHandler()
{
    if (AudioMemory::hasCopies() != childHasCopies || (childHasCopies && parentsBlock[0] != 42))
        return 1;
    auto* mine = static_cast<unsigned char*> (AudioMemory::allocate (100000, AudioMemory::InChild::copied));
    if (mine == nullptr || mine[0] != 0)
        return 2;
    mine[0] = 7;
    return exitOfAChild ([&] { return AudioMemory::hasCopies() && mine[0] == 7 ? 0 : 3; });
}

extern "C" void forkFromTheHandler (int)
{
    const pid_t child = fork();
    if (child == 0)
        _exit (childGoesOn ? childGoingOnFromTheHandler() : 0);
    handlersChild = child;
}

// A fork of another thread held up inside its prepare handler, where hand-overs wait for it (0: none held up).
std::atomic<int> heldUpFork { 0 }; // 1: to be held up, 2: held up, 3: let go
const bool forksHoldUp = (AudioMemory::addForkLock ([] {
                              int toHold = 1;
                              if (! heldUpFork.compare_exchange_strong (toHold, 2))
                                  return;
                              while (heldUpFork.load() != 3)
                                  std::this_thread::yield();
                          },
                                                    [] {}, [] {}),
                          true);

class AForkFromASignalHandler : public ::testing::TestWithParam<SignalFork>
{
};
}

// A fork made by a signal handler runs on a thread that may be anywhere: inside a hand-over of its own, holding
// the lock a fork takes over as it returns, or inside the book of blocks. It waits for none of that thread's work,
// which goes on as the handler returns: the parent carries on as before, and its next hand-overs and forks as
// ever. The child never resumes that work: it exits in the handler, or goes on from there with its copies (none
// where the fork met the book halfway through a change, which it could not copy from) and blocks and forks of its
// own.
TEST_P (AForkFromASignalHandler, WaitsForNoWorkOfItsThreadAndLeavesAWholeChild)
{
    const auto [meets, goesOn] = GetParam();
    const bool byLock = meets == SignalMeets::aChangeAfterAFork || meets == SignalMeets::theBook;
    if (byLock && ! ScopedNextLockHook::isAvailable())
        GTEST_SKIP() << "sanitized builds: no hook to raise the signal as the thread takes a lock";
    ASSERT_TRUE (forksHoldUp);
    parentsBlock = static_cast<unsigned char*> (AudioMemory::allocate (64, AudioMemory::InChild::copied));
    ASSERT_NE (parentsBlock, nullptr);
    parentsBlock[0] = 42;
    childGoesOn = goesOn;
    childHasCopies = meets != SignalMeets::theBook;
    handlersChild = 0;
    const testsupport::ScopedSignalHandler handling (SIGUSR1, forkFromTheHandler);
    const auto signalHere = [&handling] { handling.raiseHere(); };
    {
        const testsupport::ScopedHangWatchdog watchdog (60, "a fork made by a signal handler waited for its own thread");
        if (meets == SignalMeets::aChange)
        {
            const AudioMemory::ScopedChange change;
            signalHere();
        }
        else if (meets == SignalMeets::anAudioThreadsChange)
        {
            const AudioMemory::ScopedChangeUnlessForking change;
            EXPECT_TRUE (change.began);
            signalHere();
        }
        else if (meets == SignalMeets::aChangeAfterAFork)
        {
            heldUpFork = 1;
            std::thread forking ([] { EXPECT_EQ (exitOfAChild ([] { return 0; }), 0); });
            while (heldUpFork.load() != 2)
                std::this_thread::yield();
            // The fork goes on as the change waits for it; the signal comes once the change has what it waited for.
            const ScopedNextLockHook hook ([] { heldUpFork = 3; }, signalHere);
            {
                const AudioMemory::ScopedChange change;
            }
            forking.join();
            heldUpFork = 0;
            EXPECT_TRUE (hook.hasRun());
        }
        else
        {
            const ScopedNextLockHook hook ({}, signalHere);
            AudioMemory::release (AudioMemory::allocate (64, AudioMemory::InChild::copied));
            EXPECT_TRUE (hook.hasRun());
        }
        ASSERT_GT (handlersChild.load(), 0) << "no fork";
        int status = -1;
        ASSERT_EQ (waitpid (handlersChild.load(), &status, 0), handlersChild.load());
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the child ended with " << status;

        EXPECT_EQ (parentsBlock[0], 42);
        int othersChild = -1;
        std::thread other ([&] {
            {
                const AudioMemory::ScopedChange change;
            }
            othersChild = exitOfAChild ([] { return AudioMemory::hasCopies() && parentsBlock[0] == 42 ? 0 : 1; });
        });
        other.join();
        EXPECT_EQ (othersChild, 0);
    }
    AudioMemory::release (parentsBlock);
}

INSTANTIATE_TEST_SUITE_P (AudioMemory, AForkFromASignalHandler,
                          ::testing::Values (SignalFork { SignalMeets::aChange, false }, SignalFork { SignalMeets::aChange, true },
                                             SignalFork { SignalMeets::anAudioThreadsChange, false },
                                             SignalFork { SignalMeets::anAudioThreadsChange, true },
                                             SignalFork { SignalMeets::aChangeAfterAFork, false },
                                             SignalFork { SignalMeets::aChangeAfterAFork, true },
                                             SignalFork { SignalMeets::theBook, false }, SignalFork { SignalMeets::theBook, true }),
                          testsupport::NameFromPrintTo());
