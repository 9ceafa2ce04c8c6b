#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

/** Opens a web page, a "mailto:" address or a folder with the desktop's default handler: "xdg-open" started
    directly with the target as its one argument (no shell, so quotes, "$(" and blanks in the target stay
    text), by posix_spawn, so that a host's audio thread never waits for a copy of the process. Finished
    openers are reaped on the next call and when the object goes. Message thread. */
class SystemOpener
{
public:
    using Function = std::function<bool (const juce::String& target)>;

    SystemOpener();
    ~SystemOpener();

    /** False when the target is empty or the opener could not be started. */
    bool open (const juce::String& target);

    /** The program and arguments open() starts for a target. */
    static juce::StringArray commandFor (const juce::String& target);

private:
    void reapFinished();

    std::vector<pid_t> running;

    JUCE_DECLARE_NON_COPYABLE (SystemOpener)
};
