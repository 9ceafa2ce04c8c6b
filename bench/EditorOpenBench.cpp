// Opening the product editor the way a host does. The processor is made and prepared first (a host loads the
// plug-in long before anyone opens its window); one open is createEditorIfNeeded, the editor put into a window
// on the desktop, and the message loop run until that window's first frame has been painted. Each open reports
// its phases, in milliseconds from the call to createEditorIfNeeded:
//   construct   the editor constructed;
//   firstFrame  the window's first frame painted (the benchmark's time);
//   uncovered   the first frame painted after the start-up curtain went (four refreshes, 160 ms at 25 fps, are
//               the floor of this one);
// and close, the time to take the window down and delete the editor. The message thread's CPU time up to the
// first frame and up to the uncovered one is reported too (firstFrameCpuMs, uncoveredCpuMs): on a loaded
// machine it moves far less than the wall clock.
//
// Cold opens are the first open in a fresh process: every sample runs this executable again as a child
// ("--open-once product|bare HOME"), which brings up the GUI, makes and prepares a processor, opens once,
// closes and prints its phases. Warm opens are later opens in this process, each after JUCE's image cache let
// go of what nobody uses (as it does a few seconds after a window closed). The reference is a bare editor (an
// editor that only fills itself) opened the same way on the same processor: what any window costs here.
//
// Needs an X display (xvfb-run -a -s "-screen 0 1920x1080x24"); HOME is pointed at a fresh folder.
#include "bench/BenchSupport.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;

    double msSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** CPU time of the calling thread, ms. */
    double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1e3 + (double) t.tv_nsec * 1e-6;
    }

    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    /** An editor that draws nothing but black: the reference. */
    struct BareEditor : juce::AudioProcessorEditor
    {
        explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            setOpaque (true);
            setSize (VekSulcatoCvAudioProcessorEditor::designWidth, VekSulcatoCvAudioProcessorEditor::designHeight + 28);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    /** Laid over the whole window, transparent, last child: its paint runs at the end of every frame the
        window paints, after the editor and all of its children. */
    struct FrameProbe : juce::Component
    {
        FrameProbe() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override
        {
            if (onFrame)
                onFrame();
        }
        std::function<void()> onFrame;
    };

    /** The host's side: a desktop window holding the editor, as JUCE's plug-in wrappers do. */
    struct HostWindow : juce::Component
    {
        explicit HostWindow (std::unique_ptr<juce::AudioProcessorEditor> e) : editor (std::move (e))
        {
            addAndMakeVisible (*editor);
            addAndMakeVisible (probe);
            setSize (editor->getWidth(), editor->getHeight());
        }
        ~HostWindow() override { removeChildComponent (editor.get()); }
        void resized() override { probe.setBounds (getLocalBounds()); }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        FrameProbe probe;
    };

    struct Phases
    {
        double construct = 0, firstFrame = 0, uncovered = 0, close = 0, firstFrameCpu = 0, uncoveredCpu = 0;
    };

    /** Runs the message loop until done() says so (or a minute passed, which counts as a failure). */
    template <typename Done>
    bool runMessagesUntil (Done&& done)
    {
        const auto start = Clock::now();
        while (! done())
        {
            if (msSince (start) > 60000.0)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        return true;
    }

    /** The start-up curtain is gone (a bare editor has none). */
    bool isUncovered (juce::AudioProcessorEditor& editor)
    {
        if (auto* product = dynamic_cast<VekSulcatoCvAudioProcessorEditor*> (&editor))
            return product->getCurtain().getParentComponent() == nullptr;
        return true;
    }

    /** One open and close; false when a frame never came. */
    bool openOnce (VekSulcatoCvAudioProcessor& processor, bool bare, Phases& phases)
    {
        bool painted = false, uncovered = false;
        const auto start = Clock::now();
        const auto startCpu = threadCpuMs();

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        if (bare)
            editor = std::make_unique<BareEditor> (processor);
        else
            editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        phases.construct = msSince (start);

        auto window = std::make_unique<HostWindow> (std::move (editor));
        auto& shown = *window->editor;
        window->probe.onFrame = [&]
        {
            if (! painted)
            {
                painted = true;
                phases.firstFrame = msSince (start);
                phases.firstFrameCpu = threadCpuMs() - startCpu;
            }
            if (! uncovered && isUncovered (shown))
            {
                uncovered = true;
                phases.uncovered = msSince (start);
                phases.uncoveredCpu = threadCpuMs() - startCpu;
            }
        };
        window->addToDesktop (0);
        window->setVisible (true);

        // A curtain lifted between two frames shows at the next one: ask for it.
        const bool ok = runMessagesUntil ([&] {
            if (! uncovered && painted && isUncovered (shown))
                window->probe.repaint();
            return painted && uncovered;
        });

        const auto closing = Clock::now();
        window->probe.onFrame = nullptr;
        window.reset();
        phases.close = msSince (closing);
        return ok;
    }

    /** A processor as a host has it before the window opens. */
    std::unique_ptr<VekSulcatoCvAudioProcessor> preparedProcessor()
    {
        auto processor = std::make_unique<VekSulcatoCvAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        return processor;
    }

    /** The child of a cold sample: GUI, processor, one open; prints the phases. */
    int openOnceInThisProcess (bool bare, const char* home)
    {
        setenv ("HOME", home, 1);
        juce::JUCEApplicationBase::createInstance = &noApplication;
        Phases phases;
        bool ok = false;
        {
            juce::ScopedJuceInitialiser_GUI gui;
            juce::Desktop::getInstance(); // a host shows windows of its own long before
            {
                auto processor = preparedProcessor();
                ok = openOnce (*processor, bare, phases);
            }
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }
        if (! ok)
            return 1;
        std::printf ("%.3f %.3f %.3f %.3f %.3f %.3f\n", phases.construct, phases.firstFrame, phases.uncovered, phases.close,
                     phases.firstFrameCpu, phases.uncoveredCpu);
        return 0;
    }

    void report (benchmark::State& state, const Phases& sum, int opens)
    {
        const double n = opens > 0 ? opens : 1;
        state.counters["constructMs"] = sum.construct / n;
        state.counters["firstFrameMs"] = sum.firstFrame / n;
        state.counters["uncoveredMs"] = sum.uncovered / n;
        state.counters["closeMs"] = sum.close / n;
        state.counters["firstFrameCpuMs"] = sum.firstFrameCpu / n;
        state.counters["uncoveredCpuMs"] = sum.uncoveredCpu / n;
    }

    void add (Phases& sum, const Phases& p)
    {
        sum.construct += p.construct;
        sum.firstFrame += p.firstFrame;
        sum.uncovered += p.uncovered;
        sum.close += p.close;
        sum.firstFrameCpu += p.firstFrameCpu;
        sum.uncoveredCpu += p.uncoveredCpu;
    }

    juce::String executablePath, homePath;

    /** Each iteration is a fresh process; its first frame is the iteration's time. */
    void coldOpen (benchmark::State& state, bool bare)
    {
        Phases sum;
        int opens = 0;
        for (auto _ : state)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { executablePath, "--open-once", bare ? "bare" : "product", homePath }))
            {
                state.SkipWithError ("cannot start the child process");
                return;
            }
            const auto output = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            juce::StringArray fields;
            fields.addTokens (output.trim(), " ", {});
            if (child.getExitCode() != 0 || fields.size() != 6)
            {
                state.SkipWithError ("the child process did not open the editor");
                return;
            }
            const Phases p { fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(),
                             fields[3].getDoubleValue(), fields[4].getDoubleValue(), fields[5].getDoubleValue() };
            state.SetIterationTime (p.firstFrame / 1000.0);
            add (sum, p);
            ++opens;
        }
        report (state, sum, opens);
    }

    /** Opens in this process after one open that is not counted. */
    void warmOpen (benchmark::State& state, bool bare)
    {
        auto processor = preparedProcessor();
        Phases p;
        if (! openOnce (*processor, bare, p))
        {
            state.SkipWithError ("no frame");
            return;
        }

        Phases sum;
        int opens = 0;
        for (auto _ : state)
        {
            // JUCE's image cache lets go of images nobody used for a few seconds: a user opening the window
            // again finds none of them decoded.
            juce::ImageCache::releaseUnusedImages();
            if (! openOnce (*processor, bare, p))
            {
                state.SkipWithError ("no frame");
                return;
            }
            state.SetIterationTime (p.firstFrame / 1000.0);
            add (sum, p);
            ++opens;
        }
        report (state, sum, opens);
    }

    void registerAll()
    {
        for (const bool bare : { false, true })
        {
            const std::string subject = bare ? "bare" : "product";
            benchmark::RegisterBenchmark (("EditorOpen/cold/" + subject).c_str(), coldOpen, bare)
                ->UseManualTime()
                ->Iterations (8)
                ->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark (("EditorOpen/warm/" + subject).c_str(), warmOpen, bare)
                ->UseManualTime()
                ->Iterations (20)
                ->Unit (benchmark::kMillisecond);
        }
    }

    void summary (const benchsupport::Timings& timings)
    {
        std::printf ("\nEditor open, mean ms from createEditorIfNeeded (reference: a bare editor opened the same way):\n");
        std::printf ("%-6s %-15s %9s %9s %7s\n", "open", "phase", "product", "bare", "ratio");
        for (const char* kind : { "cold", "warm" })
            for (const char* phase : { "constructMs", "firstFrameMs", "uncoveredMs", "closeMs", "firstFrameCpuMs", "uncoveredCpuMs" })
            {
                const auto iterations = std::string (kind) == "cold" ? "8" : "20";
                const auto counter = [&] (const char* subject) {
                    return benchsupport::timingOf (timings, std::string ("EditorOpen/") + kind + "/" + subject + "/iterations:"
                                                                + iterations + "/manual_time#" + phase);
                };
                const double product = counter ("product"), bare = counter ("bare");
                if (product < 0)
                    continue;
                std::printf ("%-6s %-15s %9.1f %9.1f %7.1f\n", kind, phase, product, bare,
                             bare > 0 ? product / bare : 0.0);
            }
    }
}

int main (int argc, char** argv)
{
    if (argc == 4 && std::string (argv[1]) == "--open-once")
        return openOnceInThisProcess (std::string (argv[2]) == "bare", argv[3]);

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "EditorOpenBench opens windows: run it with an X display (xvfb-run -a)\n");
        return 1;
    }

    // A fresh settings folder: the first open writes the product's files, later processes read them.
    const auto home = juce::File::createTempFile ("sulcato-bench-home");
    home.createDirectory();
    homePath = home.getFullPathName();
    setenv ("HOME", homePath.toRawUTF8(), 1);
    executablePath = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    int result = 0;
    juce::JUCEApplicationBase::createInstance = &noApplication;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::Desktop::getInstance();
        preparedProcessor(); // writes the settings files a user already has
        registerAll();
        result = benchsupport::runWithSummary (argc, argv, summary);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    home.deleteRecursively();
    return result;
}
