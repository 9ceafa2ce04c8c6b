/*
 * Gives tests scratch folders, reference signals with their measurements, generated XML, and
 * control over signals, hangs and child processes. Scratch files go below whatever HOME names at
 * the time, so HOME must be redirected before the first call. The watchdog and the signal guard
 * change process-wide state: handlers placed on one signal must come off in reverse order, or the
 * wrong one is put back. The fork helper leaves waiting for its child to exitOfChild.
 */
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
juce::File temporaryHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File makeTemporaryFolder (const juce::String& prefix)
{
    auto folder = temporaryHome().getChildFile ("tests").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

static juce::JUCEApplicationBase* noApplication() { return nullptr; }

ScopedGuiInit::ScopedGuiInit()
{
    // The factory must be in place before the initialiser starts JUCE; it stays set after this
    // object ends.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

ScopedGuiInit::~ScopedGuiInit() = default;

std::vector<double> sine (double frequencyHz, double sampleRate, int numSamples, double amplitude, double phase)
{
    std::vector<double> out ((size_t) numSamples);
    // The phase comes from the sample index, so rounding does not build up: 1000 Hz at 48000 Hz
    // first crests at i = 12, a quarter turn.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * std::sin (2.0 * M_PI * frequencyHz * (double) i / sampleRate + phase);
    return out;
}

std::vector<double> impulse (int numSamples, int position, double amplitude)
{
    std::vector<double> out ((size_t) numSamples, 0.0);
    if (position >= 0 && position < numSamples)
        out[(size_t) position] = amplitude;
    return out;
}

std::vector<double> sweep (double f0, double f1, double sampleRate, int numSamples, double amplitude)
{
    std::vector<double> out ((size_t) numSamples);
    const double duration = numSamples / sampleRate;
    // The frequency at t is f0 * exp (k * t / duration), and the sine takes its integral: 20 to
    // 20000 Hz gives k = 6.91 and about 632 Hz halfway. f0 and f1 must be positive and differ,
    // since k = 0 divides by zero.
    const double k = std::log (f1 / f0);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        out[i] = amplitude * std::sin (2.0 * M_PI * f0 * duration / k * (std::exp (t / duration * k) - 1.0));
    }
    return out;
}

double rms (const std::vector<double>& x, size_t begin, size_t end)
{
    // The clamp makes the default end mean the whole sequence; an empty range returns before the
    // division.
    end = std::min (end, x.size());
    if (end <= begin)
        return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / (double) (end - begin));
}

double peak (const std::vector<double>& x, size_t begin, size_t end)
{
    end = std::min (end, x.size());
    double p = 0.0;
    for (size_t i = begin; i < end; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

double maxAbsDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}

std::string caseName (const std::string& description)
{
    std::string name;
    // A separator is only remembered, then written before the next kept character, so none leads
    // or trails: "-6 dB, 48 kHz" becomes "minus6_dB_48_kHz". Different words can give one name ("a
    // b" and "a/b"), which gtest rejects within a suite.
    bool separated = false;
    for (size_t i = 0; i < description.size(); ++i)
    {
        const auto c = (unsigned char) description[i];
        if (std::isalnum (c))
        {
            if (separated && ! name.empty())
                name += '_';
            name += (char) c;
            separated = false;
        }
        else if ((c == '-' || c == '+') && i + 1 < description.size() && std::isdigit ((unsigned char) description[i + 1]))
        {
            if (! name.empty())
                name += '_';
            name += c == '-' ? "minus" : "plus";
            separated = false;
        }
        else
        {
            separated = true;
        }
    }
    return name.empty() ? "Empty" : name;
}

::testing::AssertionResult isClose (double expected, double actual, double relTol, double absTol)
{
    const double diff = std::abs (expected - actual);
    if (diff <= absTol || diff <= relTol * std::abs (expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual << " (diff " << diff << ")";
}

::testing::AssertionResult parsesAsStrictHtml (const juce::String& html)
{
    const auto file = makeTemporaryFolder ("html").getChildFile ("document.html");
    if (! file.replaceWithText (html, false, false, "\n"))
        return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();

    juce::ChildProcess checker;
    if (! checker.start (juce::StringArray { SULCATO_PYTHON3, SULCATO_HTML_CHECK_SCRIPT, file.getFullPathName() }))
        return ::testing::AssertionFailure() << "cannot start " << SULCATO_PYTHON3;

    // Read before waiting: a checker that filled the pipe would block while nobody emptied it.
    // Reading lasts until the output closes, so the 60 s cover only the exit after it.
    const auto output = checker.readAllProcessOutput();
    checker.waitForProcessToFinish (60000);
    if (checker.getExitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "HTML parse errors:\n" << output;
}

juce::String xmlAdding (XmlWork what, size_t count)
{
    juce::MemoryOutputStream text;
    const auto repeat = [&text] (const char* piece, size_t times) {
        for (size_t i = 0; i < times; ++i)
            text << piece;
    };
    switch (what)
    {
        case XmlWork::elements:
            repeat ("<a/>", count);
            break;
        case XmlWork::attributes:
            // Names start again at n0 only with a new element, since XML forbids a repeated name
            // within one: 2500 gives elements of 1000, 1000 and 500 attributes.
            for (size_t i = 0; i < count; ++i)
                text << (i % 1000 == 0 ? (i == 0 ? "<a" : "/><a") : "") << " n" << (int) (i % 1000) << "=\"\"";
            if (count > 0)
                text << "/>";
            break;
        case XmlWork::references:
            repeat ("&amp;", count);
            break;
        case XmlWork::valueCopies:
        {
            // Each reference copies the value so far: a run of `run` bytes, then 64 references of 5 bytes,
            // copy 64 * run + 5 * (0 + 1 + ... + 63) bytes; the second value's one reference copies the rest.
            const size_t references = 64, afterRun = 5 * references * (references - 1) / 2;
            jassert (count >= 2 * afterRun + references * references * 5);
            // afterRun is 10080, so the least count is 40640, which also keeps these unsigned
            // subtractions from wrapping. For 64000, run is 680 and the first value copies 64 *
            // 680 + 10080 = 53600; the second run is the other 10400. It also takes up what the
            // division by 64 drops.
            const size_t run = count / references - 5 * references;
            text << "<a v=\"";
            repeat ("x", run);
            repeat ("&amp;", references);
            text << "\" w=\"";
            repeat ("x", count - references * run - afterRun);
            text << "&amp;\"/>";
            break;
        }
    }
    return text.toString();
}

juce::String elementsWithDistinctAttributeNames (int names)
{
    juce::MemoryOutputStream text;
    // The name uses i itself, not its remainder, so 1001 names end with n1000 alone on a second
    // element.
    for (int i = 0; i < names; ++i)
        text << (i % 1000 == 0 ? (i == 0 ? "<a" : "/><a") : "") << " n" << i << "=\"1\"";
    if (names > 0)
        text << "/>";
    return text.toString();
}

namespace
{
    const char* hangDescribed = "";

    // Uses only calls allowed in a signal handler, as the hung thread may hold the heap's or
    // stdio's lock; _exit skips exit handlers and static destructors, which could hang too.
    extern "C" void endHungTest (int)
    {
        const char prefix[] = "FAILED (hung): ";
        (void) ! write (STDERR_FILENO, prefix, sizeof (prefix) - 1);
        (void) ! write (STDERR_FILENO, hangDescribed, std::strlen (hangDescribed));
        (void) ! write (STDERR_FILENO, "\n", 1);
        _exit (1);
    }
}

ScopedHangWatchdog::ScopedHangWatchdog (unsigned seconds, const char* what)
{
    // Text and handler come before the alarm, so that it cannot fire without them. The pointer is
    // kept, not the text, which must outlive the watchdog; 0 seconds sets no alarm.
    hangDescribed = what;
    struct sigaction ending {};
    ending.sa_handler = endHungTest;
    sigemptyset (&ending.sa_mask);
    sigaction (SIGALRM, &ending, nullptr);
    alarm (seconds);
}

ScopedHangWatchdog::~ScopedHangWatchdog()
{
    // Cancelled first: under the default action a late SIGALRM would kill the process.
    alarm (0);
    signal (SIGALRM, SIG_DFL);
}

ScopedSignalHandler::ScopedSignalHandler (int signal, void (*handler) (int)) : number (signal)
{
    struct sigaction handling {};
    handling.sa_handler = handler;
    sigemptyset (&handling.sa_mask);
    EXPECT_EQ (sigaction (signal, &handling, &before), 0);
}

ScopedSignalHandler::~ScopedSignalHandler() { sigaction (number, &before, nullptr); }

// A signal sent to the whole process could land on another thread.
void ScopedSignalHandler::raiseHere() const { pthread_kill (pthread_self(), number); }

long pageFaultsWritingEveryPage (unsigned char* block, std::size_t bytes)
{
    const auto faults = []
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    const auto before = faults();
    for (std::size_t i = 0; i < bytes; i += 4096)
        block[i] = (unsigned char) (block[i] + 1);
    // A block that does not start on a page boundary can end in a page the steps miss. bytes must
    // not be 0, which would index before the block.
    block[bytes - 1] = (unsigned char) (block[bytes - 1] + 1);
    return faults() - before;
}

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

int exitOfChild (pid_t child, std::chrono::seconds limit)
{
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // A child ended by SIGSEGV (11) gives 139.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

int exitOfChildForkedWhileHeld (const std::function<void()>& enter, const std::function<void()>& exit,
                                const std::function<int()>& work, std::chrono::seconds limit)
{
    // held delays the fork until enter has returned; ended keeps the holder in place until the
    // child has ended.
    std::promise<void> held, ended;
    std::thread holder ([&] {
        enter();
        held.set_value();
        ended.get_future().wait();
        exit();
    });
    held.get_future().wait();
    // Only the forking thread exists in the child, so what the holder took stays taken there with
    // nobody to release it. _exit keeps the child from running the parent's exit handlers or
    // flushing its copied stdio buffers.
    const pid_t child = fork();
    if (child == 0)
        _exit (work());
    const int exitCode = exitOfChild (child, limit);
    ended.set_value();
    holder.join();
    return exitCode;
}

juce::int64 inputCounted (const char* field, int pid)
{
    const auto io = juce::File (pid == 0 ? juce::String ("/proc/thread-self/io") : "/proc/" + juce::String (pid) + "/io").loadFileAsString();
    if (! io.contains (field))
        return -1;
    // field needs its colon: the number is read from the start of what follows it and stops at the
    // line's end.
    return io.fromFirstOccurrenceOf (field, false, false).trim().getLargeIntValue();
}
}
