/*
 * Checks that tests keep user data in a temporary home, and pins the product name without blanks.
 */
#include "framework/FrameworkInfo.h"
#include "tests/support/TestSupport.h"

TEST (TestEnvironment, HomeIsATemporaryFolder)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // isAChildOf is false for the folder itself, hence the second comparison.
    EXPECT_TRUE (appData.isAChildOf (testsupport::temporaryHome()) || appData == testsupport::temporaryHome());
    EXPECT_TRUE (testsupport::temporaryHome().getFullPathName().startsWith ("/tmp/sulcato-test-home-"));
}

TEST (FrameworkInfo, StateRootIsTheProductNameWithoutBlanks)
{
    EXPECT_EQ (FrameworkInfo::productNameWithoutBlanks(), "VEKSulcatoZAN");
}
