#pragma once

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport
{
    /** The temporary folder that HOME points at for this test process (made by the test main). */
    juce::File temporaryHome();

    /** A fresh, empty folder below the temporary HOME. */
    juce::File makeTemporaryFolder (const juce::String& prefix = "tmp");

    /** Brings up JUCE's message manager for tests that need one (timers, async callbacks, windows).
        Works without a JUCEApplication, so the first window on a bare Xvfb does not abort. */
    struct ScopedGuiInit
    {
        ScopedGuiInit();
        ~ScopedGuiInit();

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    };

    std::vector<double> sine (double frequencyHz, double sampleRate, int numSamples, double amplitude = 1.0, double phase = 0.0);
    std::vector<double> impulse (int numSamples, int position = 0, double amplitude = 1.0);
    /** Exponential sine sweep from f0 to f1 over numSamples. */
    std::vector<double> sweep (double f0, double f1, double sampleRate, int numSamples, double amplitude = 1.0);

    double rms (const std::vector<double>& x, size_t begin = 0, size_t end = SIZE_MAX);
    double peak (const std::vector<double>& x, size_t begin = 0, size_t end = SIZE_MAX);

    /** Largest absolute difference between two sequences of equal length. */
    double maxAbsDifference (const std::vector<double>& a, const std::vector<double>& b);

    /** Parses html with html5lib (tests/support/check_html_strict.py, Debian's python3-html5lib) and
        fails with the parser's messages when it reports any parse error. */
    ::testing::AssertionResult parsesAsStrictHtml (const juce::String& html);

    /** Elements "a" using `names` distinct attribute names in all (n0="1", n1="1", ..., at most 1000 on one),
        to put inside an outside document: what a name-pool bomb is made of. Empty for none. */
    juce::String elementsWithDistinctAttributeNames (int names);

    /** One of what the outside-XML guard counts in a document (OutsideXml::Sizes). */
    enum class XmlWork
    {
        elements,
        attributes,
        references,
        valueCopies
    };

    /** XML to put inside an element of an outside document that adds exactly `count` of one thing the guard
        counts, and little of the others:
        - elements: that many empty elements "a";
        - attributes: elements "a" holding that many attributes in all (at most 1000 on one, names used again);
        - references: one run of text of that many "&amp;" (a text element);
        - valueCopies: an element "a" whose two attribute values make the parser copy that many bytes (a run
          of text followed by 64 references, then another run and one reference; at least 40,000 bytes). */
    juce::String xmlAdding (XmlWork what, size_t count);

    /** Page faults the calling thread takes while it writes a byte in every page of a block (4 kB apart, and
        the last byte): none where the block's pages are mapped and writable already. */
    long pageFaultsWritingEveryPage (unsigned char* block, std::size_t bytes);

    /** Kilobytes of memory this process has in memory (VmRSS). */
    long residentKilobytes();

    /** What the system counts of the input so far (`field` of its io file: "rchar:" bytes read, "syscr:" read
        calls) of this thread, or of process pid where given; -1 where it does not count it. */
    juce::int64 inputCounted (const char* field, int pid = 0);

    /** The exit status of a child process, once it ended: one still running after `limit` is killed (-1), and
        the signal that ended one comes back as 128 + its number. */
    int exitOfChild (pid_t child, std::chrono::seconds limit = std::chrono::seconds (60));

    /** The exit status of a child forked while another thread holds what `enter` takes, which `work` runs in
        and returns its exit code from (the child then _exits); as exitOfChild. The thread lets it go by `exit`
        once the child has ended. */
    int exitOfChildForkedWhileHeld (const std::function<void()>& enter, const std::function<void()>& exit,
                                    const std::function<int()>& work, std::chrono::seconds limit = std::chrono::seconds (60));

    /** While it lives, a test process still running `seconds` from now ends there (SIGALRM), with `what` as its
        failure on stderr and exit code 1: a test of something that waited for ever on older code fails by itself,
        not by ctest's timeout. The time bounds only that failure; the test waits on its events. Children a fork
        makes meanwhile do not inherit it. One at a time. */
    class ScopedHangWatchdog
    {
    public:
        ScopedHangWatchdog (unsigned seconds, const char* what);
        ~ScopedHangWatchdog();

    private:
        ScopedHangWatchdog (const ScopedHangWatchdog&) = delete;
        ScopedHangWatchdog& operator= (const ScopedHangWatchdog&) = delete;
    };

    /** While it lives, `handler` handles `signal` in this process, as a host's own handler would (a crash
        reporter's, a watchdog's), and the handler before it is back afterwards. */
    class ScopedSignalHandler
    {
    public:
        ScopedSignalHandler (int signal, void (*handler) (int));
        ~ScopedSignalHandler();

        /** Sends the signal to the calling thread, which runs the handler before this returns. */
        void raiseHere() const;

    private:
        const int number;
        struct sigaction before {};

        ScopedSignalHandler (const ScopedSignalHandler&) = delete;
        ScopedSignalHandler& operator= (const ScopedSignalHandler&) = delete;
    };

    /** A block's bytes, to compare or print: JUCE's own comparison of two blocks hands memcmp the null pointer
        of an empty one. */
    inline std::string bytesOf (const juce::MemoryBlock& block)
    {
        return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    /** Relative-or-absolute closeness for golden-value tables. */
    ::testing::AssertionResult isClose (double expected, double actual, double relTol, double absTol = 0.0);

    /** A parameterised case's name from words that describe it: letters and digits kept, "-" and "+" before
        a digit as "minus" and "plus", every other run of characters as one "_"; "Empty" for none. Stable
        from build to build, unlike the bytes gtest prints for a parameter it cannot print. */
    std::string caseName (const std::string& description);

    /** Names every case of a parameterised suite by its printed form (give its type a PrintTo that says it
        in words): INSTANTIATE_TEST_SUITE_P (Table, Suite, ::testing::Values (...), testsupport::NameFromPrintTo()). */
    struct NameFromPrintTo
    {
        template <class Param>
        std::string operator() (const ::testing::TestParamInfo<Param>& tested) const
        {
            return caseName (::testing::PrintToString (tested.param));
        }
    };
}
