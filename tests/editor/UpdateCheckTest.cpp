// Version bookkeeping, comparison, reply validation and the once-a-day rules of the update check.

#include "editor/UpdateCheck.h"
#include "tests/editor/EditorTestKit.h"

namespace
{
    struct UpdateCheckTest : editortest::StateTest
    {
        juce::String setting (const char* element, const char* attribute)
        {
            juce::String v;
            state->getSetting (element, attribute, v);
            return v;
        }
        juce::int64 clockNow = 10 * UpdateCheck::dayMs;
        std::unique_ptr<UpdateCheck> make()
        {
            return std::make_unique<UpdateCheck> (*state, [this] { return clockNow; });
        }
    };
}

TEST_F (UpdateCheckTest, RepliesAreComparedWithTheBuiltInVersion)
{
    struct Case
    {
        const char* reply;
        bool update;
        const char* latest;
        const char* stored; // what last_update_check/version holds afterwards
    } cases[] = {
        { "1.0.6", true, "1.0.6", "1.0.6" },
        { "1.0.5", false, "1.0.5", "1.0.5" },
        { "1.0.4", false, "1.0.4", "1.0.4" },
        { "1.1", true, "1.1", "1.1" },
        { "1.0", false, "1.0.5", "1.0" },
        { "1.0.5.1", true, "1.0.5.1", "1.0.5.1" },
        { "1.0.6\r\n", true, "1.0.6", "1.0.6" },
        { "99999999999999999999", true, "99999999999999999999", "99999999999999999999" },
        // Not versions: nothing stored, no update.
        { "Unknown", false, "1.0.5", "1.0.5" },
        { "<html>", false, "1.0.5", "1.0.5" },
        { "1.0.6abc", false, "1.0.5", "1.0.5" },
        { "123456789012345678901234567890", false, "1.0.5", "1.0.5" },
        { "", false, "1.0.5", "1.0.5" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        state->setSetting ("last_update_check", "version", "1.0.5");
        state->setSetting ("last_update_check", "time", "");
        auto check = make();
        int told = 0;
        check->onStatus = [&] (const juce::String& e) { EXPECT_TRUE (e.isEmpty()); ++told; };
        check->urlFinished (&check->getLoader(), c.reply);
        EXPECT_EQ (check->isUpdateAvailable(), c.update);
        EXPECT_EQ (check->getLatestVersion(), c.latest);
        EXPECT_EQ (setting ("last_update_check", "version"), c.stored);
        const bool accepted = juce::String (c.stored) != "1.0.5" || juce::String (c.reply) == "1.0.5";
        EXPECT_EQ (told, accepted ? 1 : 0);
        EXPECT_EQ (setting ("last_update_check", "time"), accepted ? juce::String (clockNow) : juce::String());
    }
}

TEST_F (UpdateCheckTest, AnotherVersionsSettingsForgetTheStoredAnswer)
{
    state->setSetting ("current_version", "version", "1.0.3");
    state->setSetting ("last_update_check", "version", "1.0.9");
    auto check = make();
    EXPECT_EQ (setting ("current_version", "version"), "1.0.5");
    EXPECT_EQ (setting ("last_update_check", "version"), "1.0.5");
    EXPECT_EQ (check->getLatestVersion(), "1.0.5");

    // The same version keeps it (shown, but not an update until compared in this editor's life).
    state->setSetting ("last_update_check", "version", "1.0.9");
    auto second = make();
    EXPECT_EQ (second->getLatestVersion(), "1.0.9");
    EXPECT_FALSE (second->isUpdateAvailable());
}

TEST_F (UpdateCheckTest, FailuresStoreNothingAndNameTheStatus)
{
    auto check = make();
    juce::String told;
    check->onStatus = [&] (const juce::String& e) { told = e; };
    check->urlFailed (&check->getLoader(), "200");
    EXPECT_EQ (told, "http error status: 200");
    EXPECT_TRUE (setting ("last_update_check", "time").isEmpty());
}

TEST_F (UpdateCheckTest, AutomaticCheckAndBannerAtMostOncePerDay)
{
    auto check = make();
    EXPECT_TRUE (check->isAutomaticCheckDue()); // never checked
    check->urlFinished (&check->getLoader(), "1.0.6");
    EXPECT_FALSE (check->isAutomaticCheckDue());
    clockNow += UpdateCheck::dayMs - 1;
    EXPECT_FALSE (check->isAutomaticCheckDue());
    clockNow += 1;
    EXPECT_TRUE (check->isAutomaticCheckDue());

    EXPECT_TRUE (check->isBannerDue());
    check->noteBannerShown();
    EXPECT_FALSE (check->isBannerDue());
    clockNow += UpdateCheck::dayMs / 2;
    EXPECT_FALSE (check->isBannerDue());
    clockNow += UpdateCheck::dayMs / 2;
    EXPECT_TRUE (check->isBannerDue());

    // A garbled time counts as never.
    state->setSetting ("last_update_check", "time", "yesterday");
    EXPECT_TRUE (check->isAutomaticCheckDue());
}

TEST_F (UpdateCheckTest, OnlyHttpsOrAllowedLoopbackAddressesAreFetched)
{
    struct Case
    {
        const char* url;
        bool allowLoopback, expected;
    } cases[] = {
        { "https://store.quorvanelabs.example/api/version.php", false, true },
        { "http://store.quorvanelabs.example/api/version.php", false, false },
        { "http://127.0.0.1:8080/x", false, false },
        { "http://127.0.0.1:8080/x", true, true },
        { "http://localhost:8080/x", true, false },
        { "file:///etc/passwd", true, false },
        { "ftp://127.0.0.1/x", true, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (AsyncUrl::isAllowedAddress (juce::URL (c.url), c.allowLoopback), c.expected) << c.url;
}
