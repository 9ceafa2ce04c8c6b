#pragma once

#include "engine/preprocessor/EllipticalFilter.h"
#include "engine/preprocessor/VelocityLowPass.h"
#include "framework/WakeSignal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

/** Designs the preprocessor's FFT kernels (the elliptical filter's sections and phase kernel, the
    velocity low-pass kernel) on a thread of its own, so that a knob move never designs a kernel on the
    audio thread: the audio thread posts a request and, at the start of a later block, takes the finished
    design into the live filters (sections copied, kernel spectra exchanged: O(1) for the side path and the
    low-pass, one copy for the elliptical key path).

    The newest request of a stage wins. A finished design takes effect at the first block after it is
    done (a few milliseconds after the request in real time); offline rendering waits for it at the next
    block, so offline renders are the same as designing in the setter. Designs made directly (before the
    first block after prepare or reset, when nothing runs) supersede the requests before them.

    Threads: prepare under the product's model lock (allocates, starts the thread on the first call);
    request, supersede and applyFinished on the thread that processes blocks (no allocation, no lock: the
    worker is woken by a WakeSignal, which never holds up the thread that signals, with a short timed wait
    as a safety net).
*/
class PreprocessorKernelDesigner
{
public:
    enum Stage
    {
        elliptical = 0,
        velocityLowPass = 1,
        numStages = 2
    };

    PreprocessorKernelDesigner() = default;
    ~PreprocessorKernelDesigner();

    PreprocessorKernelDesigner (const PreprocessorKernelDesigner&) = delete;
    PreprocessorKernelDesigner& operator= (const PreprocessorKernelDesigner&) = delete;

    /** Prepares the design copies for the base rate (Hz) and forgets every request and result not yet
        applied; starts the design thread on the first call. Never while a block runs. Allocates. */
    void prepare (double baseRate);

    /** Asks for a design of the stage: f = corner / base rate, slope index as the stage's design takes
        it. Block thread. */
    void request (Stage stage, double f, std::int32_t slopeIndex) noexcept;

    /** A design made directly on the live filters: requests made before it are dropped. Block thread. */
    void supersede (Stage stage) noexcept;

    /** Whether a request of any stage has not been taken into the live filters yet. Block thread. */
    bool hasPending() const noexcept;

    /** Takes finished designs into the live filters: the elliptical design into both elliptical filters,
        the low-pass kernel into the low-pass. With waitForAll (offline rendering) it first waits until
        every request has been designed. Block thread, at the start of a block. */
    void applyFinished (EllipticalFilter& side, EllipticalFilter& key, VelocityLowPass& lowPass, bool waitForAll) noexcept;

    /** Requests designed on the design thread so far (for tests). */
    std::uint32_t getDesignCount() const noexcept { return designCount.load (std::memory_order_relaxed); }

private:
    enum ResultState : int
    {
        resultFree = 0,  // the design thread may design into its copies
        resultReady = 1  // a finished design waits for the block thread
    };

    struct Channel
    {
        // The request, written by the block thread under a sequence lock (guard odd while writing).
        std::atomic<std::uint32_t> guard { 0 };
        std::atomic<std::uint32_t> requestSequence { 0 };
        std::atomic<double> frequency { 0.0 };
        std::atomic<std::int32_t> slope { 0 };

        // The result handed from the design thread to the block thread.
        std::atomic<int> state { resultFree };
        std::uint32_t resultSequence = 0; // written before state becomes ready

        std::uint32_t designedSequence = 0; // design thread (or prepare, with the thread held)
        std::uint32_t ownSequence = 0;      // block thread: the last request made
        std::uint32_t appliedSequence = 0;  // block thread: the design the live filters hold
    };

    void run();
    void wake() noexcept;
    bool designOne (Channel& channel, Stage stage) noexcept;
    bool takeResult (Channel& channel, Stage stage, EllipticalFilter& side, EllipticalFilter& key, VelocityLowPass& lowPass) noexcept;

    std::array<Channel, numStages> channels;

    // The design copies, touched only by the design thread while it holds designLock (and by prepare,
    // which holds it too), or by the block thread while a result is ready.
    EllipticalFilter ellipticalCopy;
    VelocityLowPass lowPassCopy;
    std::mutex designLock;

    std::thread worker;
    WakeSignal wakeSignal;
    std::atomic<bool> quit { false };
    std::atomic<std::uint32_t> designCount { 0 };
};
