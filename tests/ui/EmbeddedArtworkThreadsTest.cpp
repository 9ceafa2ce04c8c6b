// Artwork decoded ahead on the decoder thread while other threads ask for it: one copy for everyone.
#include "ui/EmbeddedArtwork.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (EmbeddedArtworkThreads, DecodingAheadWhileOtherThreadsAskGivesEveryoneTheSameCopy)
{
    const char* const names[] { "background2125_png", "discConicalGradient_png", "discConicalGradientBright_png", "led150_png" };
    // Sized before the threads start, so the references they hold stay valid and each thread
    // appends only to its own list.
    std::vector<std::vector<juce::Image>> seen (4);
    {
        std::vector<std::thread> askers;
        for (size_t t = 0; t < seen.size(); ++t)
            askers.emplace_back ([&names, &out = seen[t], t]
            {
                // Only the first thread requests decoding ahead; the others ask without waiting
                // for it.
                if (t == 0)
                    EmbeddedArtwork::decodeAhead ({ names[0], names[1], names[2], names[3] });
                // Each thread starts at a different name: thread 1 asks for 1, 2, 3, then 0.
                for (size_t i = 0; i < 4; ++i)
                    out.push_back (EmbeddedArtwork::getImage (names[(i + t) % 4]));
            });
        // Joining makes the lists complete and safe to read below.
        for (auto& asker : askers)
            asker.join();
    }

    for (size_t t = 0; t < seen.size(); ++t)
        for (size_t i = 0; i < 4; ++i)
        {
            // The same rotation recovers the name behind each stored image.
            const auto& image = seen[t][i];
            ASSERT_TRUE (image.isValid());
            EXPECT_TRUE (image == EmbeddedArtwork::getImage (names[(i + t) % 4])) << names[(i + t) % 4];
        }
}
