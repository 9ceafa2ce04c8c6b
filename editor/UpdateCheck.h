#pragma once

#include "editor/AsyncUrl.h"
#include "framework/ParamStateManager.h"

#include <functional>

/** The update check the editor base owns: asks the store server for the latest version, remembers the
    answer in the product settings ("last_update_check"), compares it with the built-in version and keeps
    the update-available flag. The automatic check and the update banner each run at most once a day.
    Message thread only. */
class UpdateCheck : public AsyncUrl::Listener
{
public:
    static constexpr const char* builtInVersion = "1.0.5";
    static constexpr const char* productName = "VEK Sulcato ZAN";
    static constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;
    /** A reply longer than this is no version. */
    static constexpr int maxVersionLength = 20;
    /** The status after a reply of "Unknown" (the server knows no version). */
    static constexpr const char* noVersionStatus = "the server gave no version";
    /** The status after a reply that is not a version (an error page, a captive portal). */
    static constexpr const char* notVersionStatus = "the answer is not a version";

    /** Runs the version bookkeeping of a new editor: a settings file last used by another version of the
        plug-in forgets its stored answer. clock: milliseconds since 1970 (null: the wall clock). */
    explicit UpdateCheck (ParamStateManager& state, std::function<juce::int64()> clock = {});
    ~UpdateCheck() override;

    /** Starts a request unless one runs. */
    void startUpdateCheck();
    /** The automatic check is due: no successful check within the last 24 hours. */
    bool isAutomaticCheckDue() const;
    /** The update banner's daily limit has passed: "last_popup_time" (0 when missing or unreadable) lies
        more than 24 hours before now. */
    bool isBannerDue() const;
    /** Records that the banner showed now ("last_popup_time"). */
    void noteBannerShown();

    /** Compares the stored answer with the built-in version field by field (missing built-in fields and
        non-numbers count as 0) and sets the flag and the latest version text. */
    void compareUpdateVersion();

    bool isUpdateAvailable() const { return updateAvailable; }
    const juce::String& getLatestVersion() const { return latestVersion; }

    /** Digits and dots only, 1 to 20 characters, at least one digit. */
    static bool isVersionText (const juce::String& text);
    /** base + "/api/version.php?p=VEK%20Sulcato%20ZAN". */
    static juce::URL buildRequestUrl (const juce::String& base);

    /** Replaces the store server (tests: a loopback server). */
    void setBaseUrl (const juce::String& base) { baseUrl = base; }
    AsyncUrl& getLoader() { return loader; }

    /** Told after every outcome: an empty text after a stored answer; otherwise what went wrong: the
        loader's failure reason, "http error status: N", or one of the statuses above. The editor forwards
        it to an open settings overlay. */
    std::function<void (const juce::String& error)> onStatus;

    juce::int64 now() const { return clock(); }

    /** The loader's answers (public for tests that feed replies without a server). */
    void urlFinished (AsyncUrl*, const juce::String& text) override;
    void urlFailed (AsyncUrl*, const juce::String& statusText) override;

private:
    juce::int64 readTime (const juce::String& attribute) const;

    ParamStateManager& state;
    std::function<juce::int64()> clock;
    juce::String baseUrl;
    juce::String latestVersion { builtInVersion };
    bool updateAvailable = false;
    AsyncUrl loader;
};
