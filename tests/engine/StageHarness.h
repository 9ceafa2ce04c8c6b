/*
 * Cuts a whole signal into short blocks, hands each to a callable that changes it in place, and
 * joins the results into an output as long as the input. The stereo and mono runners draw their
 * block lengths from the same fixed sequence, so repeated runs split a signal at the same places.
 * The other helpers make test signals or measure how far two results differ.
 */
#pragma once

#include "dsp/MonoBlock.h"
#include "dsp/StereoBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** Runs whole signals through engine stages in blocks of 1 to 32 frames, with irregular block sizes so
    that block boundaries land everywhere. */
namespace stageharness
{
    struct Stereo
    {
        std::vector<double> left, right;

        Stereo() = default;
        explicit Stereo (size_t n) : left (n, 0.0), right (n, 0.0) {}
        Stereo (std::vector<double> l, std::vector<double> r) : left (std::move (l)), right (std::move (r)) {}

        /* Reads left alone, so both channels must be equally long: the loops that use this size
           index right with it too. */
        size_t size() const noexcept { return left.size(); }

        /* With side() this is reversible: left is mid + side, right is mid - side. */
        std::vector<double> mid() const
        {
            std::vector<double> m (size());
            for (size_t i = 0; i < size(); ++i)
                m[i] = 0.5 * (left[i] + right[i]);
            return m;
        }

        std::vector<double> side() const
        {
            std::vector<double> s (size());
            for (size_t i = 0; i < size(); ++i)
                s[i] = 0.5 * (left[i] - right[i]);
            return s;
        }
    };

    /* The ten sizes add up to 216 frames and then repeat. */
    inline int blockSizeAt (size_t blockIndex) noexcept
    {
        static constexpr int sizes[] { 32, 7, 32, 1, 19, 32, 32, 5, 24, 32 };
        return sizes[blockIndex % (sizeof (sizes) / sizeof (sizes[0]))];
    }

    template <typename Process>
    Stereo runStereo (const Stereo& in, Process&& process)
    {
        Stereo out (in.size());
        size_t pos = 0;
        for (size_t b = 0; pos < in.size(); ++b)
        {
            StereoBlock block;
            /* The last block is cut to what remains: 40 frames run as 32, 7 and 1. */
            block.count = (int) std::min<size_t> ((size_t) blockSizeAt (b), in.size() - pos);
            for (int i = 0; i < block.count; ++i)
                block.frames[i] = { in.left[pos + (size_t) i], in.right[pos + (size_t) i] };
            /* The callable must leave count alone, because the copy back and the step to the next
               block read it afterwards. */
            process (block);
            for (int i = 0; i < block.count; ++i)
            {
                out.left[pos + (size_t) i] = block.frames[i].left;
                out.right[pos + (size_t) i] = block.frames[i].right;
            }
            pos += (size_t) block.count;
        }
        return out;
    }

    template <typename Process>
    std::vector<double> runMono (const std::vector<double>& in, Process&& process)
    {
        std::vector<double> out (in.size());
        size_t pos = 0;
        for (size_t b = 0; pos < in.size(); ++b)
        {
            MonoBlock block;
            block.count = (int) std::min<size_t> ((size_t) blockSizeAt (b), in.size() - pos);
            std::copy_n (in.begin() + (long) pos, block.count, block.samples);
            process (block);
            std::copy_n (block.samples, block.count, out.begin() + (long) pos);
            pos += (size_t) block.count;
        }
        return out;
    }

    /** x delayed by d samples (zeros in front), same length. */
    inline std::vector<double> delayed (const std::vector<double>& x, size_t d)
    {
        std::vector<double> y (x.size(), 0.0);
        /* A delay of x.size() or more skips the loop and leaves only zeros. */
        for (size_t i = d; i < x.size(); ++i)
            y[i] = x[i - d];
        return y;
    }

    inline double maxAbsDifference (const std::vector<double>& a, const std::vector<double>& b, size_t begin = 0)
    {
        double m = 0.0;
        /* Stops at the shorter length; with nothing to compare the result is 0. */
        for (size_t i = begin; i < std::min (a.size(), b.size()); ++i)
            m = std::max (m, std::abs (a[i] - b[i]));
        return m;
    }

    /** Sine tone bursts: on for onSamples, off for offSamples, repeated. */
    inline std::vector<double> bursts (double frequencyHz, double rate, size_t n, double amplitude, size_t onSamples, size_t offSamples)
    {
        std::vector<double> x (n, 0.0);
        /* The phase follows i through the gaps, so a later burst need not start at zero. */
        for (size_t i = 0; i < n; ++i)
            if (i % (onSamples + offSamples) < onSamples)
                x[i] = amplitude * std::sin (2.0 * M_PI * frequencyHz * (double) i / rate);
        return x;
    }
}
