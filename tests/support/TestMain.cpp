// Every test process runs with HOME pointed at a fresh temporary folder: JUCE resolves the user's
// application-data folder ($HOME/.config) from it, so no test can read or damage real settings.
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    const char* realHome = std::getenv ("HOME");
    char pattern[] = "/tmp/sulcato-test-home-XXXXXX";
    const char* tempHome = mkdtemp (pattern);
    if (tempHome == nullptr)
    {
        std::fprintf (stderr, "cannot create a temporary HOME; refusing to run\n");
        return 2;
    }
    setenv ("HOME", tempHome, 1);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const juce::File temp (tempHome);
    if (! home.isAChildOf (temp.getParentDirectory()) || ! (appData == temp || appData.isAChildOf (temp))
        || (realHome != nullptr && juce::File (realHome) == home))
    {
        std::fprintf (stderr, "tests would touch the real home folder (%s); refusing to run\n", home.getFullPathName().toRawUTF8());
        return 2;
    }

    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    if (std::getenv ("SULCATO_KEEP_TEST_HOME") == nullptr)
        temp.deleteRecursively();
    return result;
}
