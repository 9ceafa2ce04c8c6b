/*
 * Races eight threads for their first font and checks that they all end up with typefaces from one
 * EmbeddedFonts set. Each round deletes the set, holds the threads at a shared flag, releases them
 * together and compares their fonts with the surviving instance after joining.
 */
#include "ui/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// First requests racing from several threads must build exactly one set: a second set would hand some
// threads typefaces that no other font shares.
TEST (EmbeddedFontsThreads, ConcurrentFirstRequestsBuildOneSet)
{
    // The outcome depends on thread timing, so the race is repeated, each time from a deleted set.
    for (int round = 0; round < 3; ++round)
    {
        EmbeddedFonts::deleteInstance();

        constexpr int numThreads = 8;
        std::atomic<bool> go { false };
        // One slot per thread exists beforehand, so no thread resizes the vector or writes to
        // another's element.
        std::vector<juce::Font> fonts (numThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < numThreads; ++i)
            threads.emplace_back ([&, i]
                                  {
                                      // Waiting here keeps early threads from finishing the
                                      // construction before the later ones have started.
                                      while (! go.load())
                                          std::this_thread::yield();
                                      fonts[(size_t) i] = i % 2 == 0 ? EmbeddedFonts::getRegularFont (12.0f)
                                                                     : EmbeddedFonts::getBoldFont (12.0f);
                                  });
        go = true;
        for (auto& t : threads)
            t.join();

        // Read after the joins, so this is the set the race left behind; a font from any other set
        // would fail the comparison.
        auto* set = EmbeddedFonts::getInstance();
        ASSERT_NE (set, nullptr);
        for (int i = 0; i < numThreads; ++i)
            EXPECT_EQ (fonts[(size_t) i].getTypefacePtr(), i % 2 == 0 ? set->regular : set->bold) << "round " << round << ", thread " << i;
    }
    EmbeddedFonts::deleteInstance();
}
