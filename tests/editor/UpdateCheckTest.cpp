// Version bookkeeping, comparison, reply validation and the once-a-day rules of the update check.

#include "editor/UpdateCheck.h"
#include "tests/editor/EditorTestKit.h"

namespace
{
    // Gives each test its own settings state and a clock it can move by hand, so that the daily
    // rules run without waiting and replies are fed in without a network.
    struct UpdateCheckTest : editortest::StateTest
    {
        juce::String setting (const char* element, const char* attribute)
        {
            juce::String v;
            state->getSetting (element, attribute, v);
            return v;
        }
        // Starts well past zero because a missing time reads as 0 and has to lie more than a day
        // back. With a clock near 0, a check that never ran would not look due.
        juce::int64 clockNow = 10 * UpdateCheck::dayMs;
        std::unique_ptr<UpdateCheck> make()
        {
            // The clock is read through this on every call, so a test can change clockNow after
            // make() and the same object sees the new time. The check must not outlive the
            // fixture.
            return std::make_unique<UpdateCheck> (*state, [this] { return clockNow; });
        }
    };
}

TEST_F (UpdateCheckTest, RepliesAreComparedWithTheBuiltInVersion)
{
    const juce::String noVersion = UpdateCheck::noVersionStatus, notVersion = UpdateCheck::notVersionStatus;
    struct Case
    {
        // Twenty nines exceed any 64-bit integer and still compare as newer, so a field's size
        // must not be limited by an integer type. Thirty digits are refused as no version.
        const char* reply;
        bool update;
        // A reply that differs in some field becomes the latest text even when it is older, as
        // 1.0.4 does. The reply 1.0 agrees in both of its fields, so the built-in 1.0.5 stays the
        // latest, although 1.0 is what gets stored.
        const char* latest;
        const char* stored; // what last_update_check/version holds afterwards
        juce::String status; // what the settings page is told; empty after a stored answer
    } cases[] = {
        { "1.0.6", true, "1.0.6", "1.0.6", {} },
        { "1.0.5", false, "1.0.5", "1.0.5", {} },
        { "1.0.4", false, "1.0.4", "1.0.4", {} },
        { "1.1", true, "1.1", "1.1", {} },
        { "1.0", false, "1.0.5", "1.0", {} },
        { "1.0.5.1", true, "1.0.5.1", "1.0.5.1", {} },
        // Fields are numbers: 10 > 5 although "10" sorts before "5" as text; 10 > 1 and 2 > 1 in the first field.
        { "1.0.10", true, "1.0.10", "1.0.10", {} },
        { "10.0", true, "10.0", "10.0", {} },
        { "2", true, "2", "2", {} },
        { "0.9.9", false, "0.9.9", "0.9.9", {} },
        { "1.0.4.9", false, "1.0.4.9", "1.0.4.9", {} },
        // Equal field by field (a missing built-in field is 0, a leading zero changes no number, an empty
        // field is 0): no update, and the latest text stays the built-in one.
        { "1.0.5.0", false, "1.0.5", "1.0.5.0", {} },
        { "1.0.05", false, "1.0.5", "1.0.05", {} },
        { "1..6", true, "1..6", "1..6", {} },
        { "1.0.6\r\n", true, "1.0.6", "1.0.6", {} },
        { "99999999999999999999", true, "99999999999999999999", "99999999999999999999", {} },
        // No version: nothing stored, no update, and the page is told why.
        { "Unknown", false, "1.0.5", "1.0.5", noVersion },
        { "", false, "1.0.5", "1.0.5", noVersion },
        { "<html>", false, "1.0.5", "1.0.5", notVersion },
        { "1.0.6abc", false, "1.0.5", "1.0.5", notVersion },
        { "123456789012345678901234567890", false, "1.0.5", "1.0.5", notVersion },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        // All rows share one state, so the stored version and time are put back before each. The
        // blank time makes it visible whether the reply wrote one.
        state->setSetting ("last_update_check", "version", "1.0.5");
        state->setSetting ("last_update_check", "time", "");
        // A fresh object per row, so that an update found by an earlier reply cannot carry over
        // into this one.
        auto check = make();
        juce::StringArray told;
        check->onStatus = [&] (const juce::String& e) { told.add (e); };
        check->urlFinished (&check->getLoader(), c.reply);
        EXPECT_EQ (check->isUpdateAvailable(), c.update);
        EXPECT_EQ (check->getLatestVersion(), c.latest);
        EXPECT_EQ (setting ("last_update_check", "version"), c.stored);
        // Messages are collected and joined, so a status sent twice would read "a|a" and fail,
        // which keeping only the last message would hide.
        EXPECT_EQ (told.joinIntoString ("|"), c.status);
        // Only an accepted reply stamps the time. A refused one leaves it blank, and so does not
        // use up the day's automatic check.
        EXPECT_EQ (setting ("last_update_check", "time"), c.status.isEmpty() ? juce::String (clockNow) : juce::String());
    }
}

TEST_F (UpdateCheckTest, AnswerThatIsNoVersionLeavesTheLastAnswerStanding)
{
    auto check = make();
    check->urlFinished (&check->getLoader(), "1.0.6");
    const auto time = setting ("last_update_check", "time");
    // Moves the clock so that a time wrongly written again by a refused reply would differ from
    // the one saved above.
    clockNow += 1000;
    for (const char* reply : { "<html><body><form>Sign in</form></body></html>", "1234567890123456789012345" })
    {
        juce::String told;
        // Captures the told of this round by reference, so the callback has to be replaced before
        // each new reply; the previous one refers to a string that is gone.
        check->onStatus = [&] (const juce::String& e) { told = e; };
        check->urlFinished (&check->getLoader(), reply);
        EXPECT_EQ (told, UpdateCheck::notVersionStatus);
        EXPECT_TRUE (check->isUpdateAvailable()) << "refused with a message, nothing lost";
        EXPECT_EQ (check->getLatestVersion(), "1.0.6");
        EXPECT_EQ (setting ("last_update_check", "version"), "1.0.6");
        EXPECT_EQ (setting ("last_update_check", "time"), time);
    }
}

TEST_F (UpdateCheckTest, AnotherVersionsSettingsForgetTheStoredAnswer)
{
    state->setSetting ("current_version", "version", "1.0.3");
    state->setSetting ("last_update_check", "version", "1.0.9");
    auto check = make();
    // Constructing the check compares the stored version with the built-in 1.0.5. On a mismatch
    // both entries are rewritten, so the stored 1.0.9 is dropped even though it is the higher
    // number.
    EXPECT_EQ (setting ("current_version", "version"), "1.0.5");
    EXPECT_EQ (setting ("last_update_check", "version"), "1.0.5");
    EXPECT_EQ (check->getLatestVersion(), "1.0.5");

    // The same version keeps it (shown, but not an update until compared in this editor's life).
    state->setSetting ("last_update_check", "version", "1.0.9");
    auto second = make();
    EXPECT_EQ (second->getLatestVersion(), "1.0.9");
    // The stored text only fills getLatestVersion. The update flag comes from comparing a reply in
    // this object, and second has received none.
    EXPECT_FALSE (second->isUpdateAvailable());
}

TEST_F (UpdateCheckTest, FailuresStoreNothingAndNameTheStatus)
{
    auto check = make();
    juce::String told;
    check->onStatus = [&] (const juce::String& e) { told = e; };
    check->urlFailed (&check->getLoader(), "503");
    EXPECT_EQ (told, "http error status: 503");
    // With no time written, a failed request leaves the automatic check due instead of postponing
    // it by a day.
    EXPECT_TRUE (setting ("last_update_check", "time").isEmpty());
}

TEST_F (UpdateCheckTest, AutomaticCheckAndBannerAtMostOncePerDay)
{
    auto check = make();
    EXPECT_TRUE (check->isAutomaticCheckDue()); // never checked
    check->urlFinished (&check->getLoader(), "1.0.6");
    EXPECT_FALSE (check->isAutomaticCheckDue());
    // The two limits differ by one millisecond: the automatic check is due again at exactly dayMs
    // after the stored time, the banner only at dayMs + 1.
    clockNow += UpdateCheck::dayMs - 1;
    EXPECT_FALSE (check->isAutomaticCheckDue());
    clockNow += 1;
    EXPECT_TRUE (check->isAutomaticCheckDue());

    // The banner: due when its last showing lies more than a day back (never: a time of 0).
    EXPECT_TRUE (check->isBannerDue());
    check->noteBannerShown();
    EXPECT_EQ (setting ("last_update_check", "last_popup_time"), juce::String (clockNow));
    EXPECT_FALSE (check->isBannerDue());
    clockNow += UpdateCheck::dayMs;
    EXPECT_FALSE (check->isBannerDue()) << "exactly a day is not more than a day";
    clockNow += 1;
    EXPECT_TRUE (check->isBannerDue());

    // Garbled times count as never, without overflowing.
    for (const char* garbled : { "yesterday", "999999999999999999999999", "-5" })
    {
        // Covers text without digits, a number beyond 64 bits and a negative one. Both entries are
        // garbled because the check and the banner each read their own.
        state->setSetting ("last_update_check", "time", garbled);
        state->setSetting ("last_update_check", "last_popup_time", garbled);
        EXPECT_TRUE (check->isAutomaticCheckDue()) << garbled;
        EXPECT_TRUE (check->isBannerDue()) << garbled;
    }
}

TEST_F (UpdateCheckTest, OnlyHttpsOrAllowedLoopbackAddressesAreFetched)
{
    struct Case
    {
        const char* url;
        // The flag lifts the https rule only for http to the numeric address 127.0.0.1. The name
        // localhost and the ftp scheme stay refused with it set.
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
