/*
 * Passes filter designs between the block thread and a worker through one channel per stage.
 * request publishes the settings under a new sequence number, designOne turns the newest settings
 * into a design in the copies, and takeResult moves it into the live filters. The channel's state
 * says who may touch the copies: the designing side while it is free, the block thread while it is
 * ready. Comparing the sequence numbers shows what is pending and which results are out of date.
 */
#include "engine/preprocessor/PreprocessorKernelDesigner.h"

#include "dsp/AudioMemory.h"

#include <chrono>
#include <new>
#include <system_error>

PreprocessorKernelDesigner::~PreprocessorKernelDesigner()
{
    // quit is set before the signal, so the woken worker sees it and leaves its loop; join then
    // waits for a design still in progress.
    quit.store (true);
    wakeSignal.signal();

    if (worker.joinable())
        worker.join();
}

void PreprocessorKernelDesigner::prepare (double baseRate)
{
    {
        // Waits for a design in progress; the thread starts no other while this is held.
        const std::lock_guard<std::mutex> lock (designLock);
        ellipticalCopy.prepare (baseRate);
        lowPassCopy.prepare (baseRate);

        for (auto& channel : channels)
        {
            // Making all the sequence numbers equal drops what was outstanding: if request 7 was
            // waiting, it now counts as designed and applied, and hasPending returns false.
            const auto newest = channel.requestSequence.load (std::memory_order_relaxed);
            channel.designedSequence = newest;
            channel.ownSequence = newest;
            channel.appliedSequence = newest;
            channel.state.store (resultFree, std::memory_order_release);
        }
    }

    // Later calls keep the running thread; if starting it failed, the next prepare tries again.
    if (! worker.joinable())
    {
        try
        {
            worker = std::thread ([this] { run(); });
        }
        catch (const std::system_error&)
        {
            // No thread: applyFinished designs on the block thread instead.
        }
    }
}

void PreprocessorKernelDesigner::request (Stage stage, double f, std::int32_t slopeIndex) noexcept
{
    auto& channel = channels[(size_t) stage];
    const auto guard = channel.guard.load (std::memory_order_relaxed);
    // Only the block thread writes guard, so a plain load and store are enough. It goes from 4 to
    // 5 while the fields change and then to 6; the fence keeps a reader from seeing new fields
    // without also seeing the odd or later guard.
    channel.guard.store (guard + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    channel.frequency.store (f, std::memory_order_relaxed);
    channel.slope.store (slopeIndex, std::memory_order_relaxed);
    channel.requestSequence.store (++channel.ownSequence, std::memory_order_relaxed);
    channel.guard.store (guard + 2, std::memory_order_release);
    wake();
}

void PreprocessorKernelDesigner::supersede (Stage stage) noexcept
{
    auto& channel = channels[(size_t) stage];
    const auto guard = channel.guard.load (std::memory_order_relaxed);
    channel.guard.store (guard + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    // Frequency and slope keep their old values; only the number moves on, so any result still
    // under way is no newer than appliedSequence.
    channel.requestSequence.store (++channel.ownSequence, std::memory_order_relaxed);
    channel.guard.store (guard + 2, std::memory_order_release);
    // The design thread may still design it (it cannot tell); takeResult drops what is not newer.
    channel.appliedSequence = channel.ownSequence;
}

bool PreprocessorKernelDesigner::hasPending() const noexcept
{
    for (const auto& channel : channels)
        if (channel.ownSequence != channel.appliedSequence)
            return true;

    return false;
}

void PreprocessorKernelDesigner::wake() noexcept
{
    wakeSignal.signal();
}

// The caller holds designLock. Returns true only when a new design was made and marked ready.
bool PreprocessorKernelDesigner::designOne (Channel& channel, Stage stage) noexcept
{
    if (channel.state.load (std::memory_order_acquire) != resultFree)
        return false; // the block thread has not taken the last one yet

    double f = 0.0;
    std::int32_t slope = 0;
    std::uint32_t sequence = 0;

    for (;;)
    {
        const auto before = channel.guard.load (std::memory_order_acquire);

        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        f = channel.frequency.load (std::memory_order_relaxed);
        slope = channel.slope.load (std::memory_order_relaxed);
        sequence = channel.requestSequence.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        // An unchanged guard proves that the three values belong to one request; if it moved from
        // 6 to 8 meanwhile, they may be mixed and are read again.
        if (channel.guard.load (std::memory_order_relaxed) == before)
            break;
    }

    if (sequence == channel.designedSequence)
        return false;

    if (stage == elliptical)
    {
        ellipticalCopy.design (f, slope);
        ellipticalCopy.buildPhaseKernel();
    }
    else
    {
        lowPassCopy.setCutoff (f, slope);
        lowPassCopy.design();
        lowPassCopy.buildPhaseKernel();
    }

    channel.designedSequence = sequence;
    channel.resultSequence = sequence;
    // The release store comes after the copies and resultSequence are written, so the block thread
    // sees them complete once it reads ready.
    channel.state.store (resultReady, std::memory_order_release);
    designCount.fetch_add (1, std::memory_order_relaxed);
    return true;
}

void PreprocessorKernelDesigner::run()
{
    while (! quit.load())
    {
        wakeSignal.wait (25); // the timeout is a safety net

        if (quit.load())
            break;

        // Taken only after the wait, so prepare is never held up by a sleeping worker.
        const std::lock_guard<std::mutex> lock (designLock);

        for (int stage = 0; stage < numStages; ++stage)
            designOne (channels[(size_t) stage], (Stage) stage);
    }
}

bool PreprocessorKernelDesigner::takeResult (Channel& channel, Stage stage, EllipticalFilter& side, EllipticalFilter& key,
                                             VelocityLowPass& lowPass) noexcept
{
    if (channel.state.load (std::memory_order_acquire) != resultReady)
        return false;

    // Sequences only grow (modulo 2^32, far beyond any session), so an older result is dropped.
    if ((std::int32_t) (channel.resultSequence - channel.appliedSequence) > 0)
    {
        if (stage == elliptical)
        {
            // The key path copies first, because takeDesign swaps kernels and leaves the side
            // filter's old one in ellipticalCopy.
            key.copyDesign (ellipticalCopy);
            side.takeDesign (ellipticalCopy);
        }
        else
        {
            lowPass.takeKernel (lowPassCopy);
        }

        channel.appliedSequence = channel.resultSequence;
    }

    // From here the worker may overwrite the copies, so nothing after this line may read them.
    channel.state.store (resultFree, std::memory_order_release);

    if (channel.ownSequence != channel.appliedSequence)
        wake(); // a newer request waits for the copies to be free

    // True means the slot was emptied, even if the result was too old to be used.
    return true;
}

void PreprocessorKernelDesigner::applyFinished (EllipticalFilter& side, EllipticalFilter& key, VelocityLowPass& lowPass,
                                                bool waitForAll) noexcept
{
    for (int s = 0; s < numStages; ++s)
    {
        auto& channel = channels[(size_t) s];
        const auto stage = (Stage) s;

        // No design thread could be started: design here rather than never.
        const auto designHere = [&]
        {
            const std::lock_guard<std::mutex> lock (designLock);
            designOne (channel, stage);
        };

        // Without a worker the design is made here and taken by the call below, within the same
        // block.
        if (! worker.joinable() && channel.ownSequence != channel.appliedSequence)
            designHere();

        takeResult (channel, stage, side, key, lowPass);

        // Each pass takes a result, designs here, or wakes the worker and sleeps briefly. Without
        // waitForAll the loop is skipped and an unfinished design waits for a later block.
        while (waitForAll && channel.ownSequence != channel.appliedSequence)
        {
            if (takeResult (channel, stage, side, key, lowPass))
                continue;

            if (! worker.joinable())
            {
                designHere();
            }
            else
            {
                wake();
                std::this_thread::sleep_for (std::chrono::microseconds (50));
            }
        }
    }
}
