/*
 * Turns the server's text reply into a stored version, an update flag and a status message. The
 * settings are the shared state: a valid reply is written there first and the comparison reads it
 * back, so it can also run without a new request. Requests and banners have separate time stamps,
 * and the caller asks whether either is due, since starting a check does not test the daily limit
 * itself.
 */
#include "editor/UpdateCheck.h"

#include "editor/MakerAddresses.h"

UpdateCheck::UpdateCheck (ParamStateManager& s, std::function<juce::int64()> c)
    : state (s), clock (std::move (c)), baseUrl (makeraddresses::storeBase)
{
    if (clock == nullptr)
        clock = [] { return juce::Time::currentTimeMillis(); };

    loader.addListener (this);

    juce::String stored, recorded;
    state.getSetting ("last_update_check", "version", stored);
    state.getSetting ("current_version", "version", recorded);
    if (recorded != builtInVersion)
    {
        // An answer stored by another version of the plug-in compared against that version, not this one.
        state.setSetting ("current_version", "version", builtInVersion);
        state.setSetting ("last_update_check", "version", builtInVersion);
        stored = builtInVersion;
    }
    // Only the text is restored here; the update flag stays false until compareUpdateVersion runs.
    if (stored != builtInVersion && isVersionText (stored))
        latestVersion = stored;
}

UpdateCheck::~UpdateCheck() { loader.removeListener (this); }

juce::URL UpdateCheck::buildRequestUrl (const juce::String& base)
{
    return juce::URL (base + makeraddresses::versionPath).withParameter ("p", productName);
}

void UpdateCheck::startUpdateCheck()
{
    if (! loader.isBusy())
        loader.start (buildRequestUrl (baseUrl));
}

juce::int64 UpdateCheck::readTime (const juce::String& attribute) const
{
    juce::String t;
    const_cast<ParamStateManager&> (state).getSetting ("last_update_check", attribute, t);
    t = t.trim();
    // Up to 18 digits fit a signed 64-bit integer, whose largest value has 19. The -1 for missing
    // or unreadable text cannot be mistaken for a stored time, as a minus sign is rejected too.
    if (t.isEmpty() || ! t.containsOnly ("0123456789") || t.length() > 18)
        return -1;
    return t.getLargeIntValue();
}

bool UpdateCheck::isAutomaticCheckDue() const
{
    const auto last = readTime ("time");
    const auto elapsed = clock() - last;
    // A time in the future (a clock set back) counts as due, or the check would stop for that long.
    return last < 0 || elapsed >= dayMs || elapsed < 0;
}

bool UpdateCheck::isBannerDue() const
{
    const auto last = juce::jmax ((juce::int64) 0, readTime ("last_popup_time"));
    // A missing time counts as 0, which makes the banner due. Exactly 24 hours is not yet enough
    // here, unlike in the automatic check.
    return clock() - last > dayMs;
}

void UpdateCheck::noteBannerShown() { state.setSetting ("last_update_check", "last_popup_time", juce::String (clock())); }

bool UpdateCheck::isVersionText (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= maxVersionLength && text.containsOnly ("0123456789.")
           && text.containsAnyOf ("0123456789");
}

void UpdateCheck::compareUpdateVersion()
{
    juce::String stored;
    state.getSetting ("last_update_check", "version", stored);

    latestVersion = builtInVersion;
    updateAvailable = false;
    if (! isVersionText (stored))
        return;

    juce::StringArray fields, own;
    fields.addTokens (stored, ".", "");
    own.addTokens (builtInVersion, ".", "");
    // Compared as digit strings: a field of 20 digits does not fit an integer.
    auto number = [] (const juce::String& field)
    {
        // Without this, "05" would be longer than "5" and count as greater. Zero and an empty
        // field both become empty text and so compare equal.
        auto digits = field.trimCharactersAtStart ("0");
        return digits;
    };
    auto compare = [] (const juce::String& a, const juce::String& b)
    {
        // With leading zeros gone, the longer number is the greater: 10 beats 5 by length, and
        // only equal lengths need a character comparison.
        if (a.length() != b.length())
            return a.length() < b.length() ? -1 : 1;
        return a.compare (b);
    };
    for (int i = 0; i < fields.size(); ++i)
    {
        const auto order = compare (number (fields[i]), i < own.size() ? number (own[i]) : juce::String());
        if (order != 0)
        {
            updateAvailable = order > 0;
            latestVersion = stored;
            return;
        }
    }
}

void UpdateCheck::urlFinished (AsyncUrl*, const juce::String& reply)
{
    const auto text = reply.trim();
    if (text.isEmpty() || text == "Unknown")
    {
        // The stored version and its time stay as they were, so this reply does not postpone the
        // next automatic check.
        updateAvailable = false;
        if (onStatus)
            onStatus (noVersionStatus);
        return;
    }
    if (! isVersionText (text))
    {
        // Says nothing about versions: the stored answer and what it told stand.
        if (onStatus)
            onStatus (notVersionStatus);
        return;
    }
    // Stored before the comparison, which reads the setting; the status goes out last, so its
    // receiver sees the new flag.
    state.setSetting ("last_update_check", "version", text);
    state.setSetting ("last_update_check", "time", juce::String (clock()));
    compareUpdateVersion();
    if (onStatus)
        onStatus ({});
}

void UpdateCheck::urlFailed (AsyncUrl* source, const juce::String& statusText)
{
    if (! onStatus)
        return;
    const auto reason = source != nullptr ? source->getFailureReason() : juce::String();
    onStatus (reason.isNotEmpty() ? reason : "http error status: " + statusText);
}
