#include "editor/SystemOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

SystemOpener::SystemOpener() = default;

SystemOpener::~SystemOpener() { reapFinished(); }

juce::StringArray SystemOpener::commandFor (const juce::String& target) { return { "xdg-open", target }; }

bool SystemOpener::open (const juce::String& target)
{
    reapFinished();
    if (target.trim().isEmpty())
        return false;

    // posix_spawn, not a fork: a fork write-protects every page of the host process while it copies the
    // page tables, and every thread that writes memory meanwhile, a host's audio thread too, waits for it.
    // The program is started directly (no shell), the target its one argument; its output goes nowhere.
    std::vector<std::string> words;
    for (const auto& word : commandFor (target))
        words.push_back (word.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init (&actions) != 0)
        return false;
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return false;
    running.push_back (pid);
    return true;
}

void SystemOpener::reapFinished()
{
    // Collecting a finished opener's exit status leaves no zombie behind.
    running.erase (std::remove_if (running.begin(), running.end(), [] (pid_t pid) {
                       int status = 0;
                       return waitpid (pid, &status, WNOHANG) != 0;
                   }),
                   running.end());
}
