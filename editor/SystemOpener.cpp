#include "editor/SystemOpener.h"

SystemOpener::SystemOpener() = default;

SystemOpener::~SystemOpener() { reapFinished(); }

juce::StringArray SystemOpener::commandFor (const juce::String& target) { return { "xdg-open", target }; }

bool SystemOpener::open (const juce::String& target)
{
    reapFinished();
    if (target.trim().isEmpty())
        return false;
    auto process = std::make_unique<juce::ChildProcess>();
    // The argument-list form execs the program without a shell.
    if (! process->start (commandFor (target), 0))
        return false;
    running.push_back (std::move (process));
    return true;
}

void SystemOpener::reapFinished()
{
    // isRunning collects the exit status of a finished child, so it leaves no zombie behind.
    running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& p) { return ! p->isRunning(); }), running.end());
}
