#pragma once

#include "dsp/Biquad.h"
#include "dsp/BiquadCascade.h"
#include "dsp/StereoBiquadCascade.h"
#include "dsp/StereoFrame.h"
#include "dsp/StereoThirdOrder.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

/** Two mono sections run side by side over a block of frames, for the paired left/right chains of the pickup:
    the left lanes through first, the right lanes through second, each with its own coefficients and state.
    Each lane takes exactly the operations of Biquad::processSample in the same order (two-lane SSE2 arithmetic
    rounds each lane as the scalar form does), so the results are the same bits. Audio thread. */
namespace twolane
{
    inline void processSections (Biquad& first, Biquad& second, StereoFrame* io, int n) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const __m128d b0 = _mm_set_pd (second.b0, first.b0), b1 = _mm_set_pd (second.b1, first.b1);
        const __m128d b2 = _mm_set_pd (second.b2, first.b2), A1 = _mm_set_pd (second.A1, first.A1);
        const __m128d A2 = _mm_set_pd (second.A2, first.A2);
        __m128d x1 = _mm_set_pd (second.x1, first.x1), x2 = _mm_set_pd (second.x2, first.x2);
        __m128d y1 = _mm_set_pd (second.y1, first.y1), y2 = _mm_set_pd (second.y2, first.y2);
        auto* p = reinterpret_cast<double*> (io);

        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_load_pd (p + 2 * i);
            __m128d y = _mm_add_pd (_mm_mul_pd (x, b0), _mm_mul_pd (x1, b1));
            y = _mm_add_pd (y, _mm_mul_pd (x2, b2));
            y = _mm_add_pd (y, _mm_mul_pd (y1, A1));
            y = _mm_add_pd (y, _mm_mul_pd (y2, A2));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            _mm_store_pd (p + 2 * i, y);
        }

        double lanes[2];
        _mm_storeu_pd (lanes, x1); first.x1 = lanes[0]; second.x1 = lanes[1];
        _mm_storeu_pd (lanes, x2); first.x2 = lanes[0]; second.x2 = lanes[1];
        _mm_storeu_pd (lanes, y1); first.y1 = lanes[0]; second.y1 = lanes[1];
        _mm_storeu_pd (lanes, y2); first.y2 = lanes[0]; second.y2 = lanes[1];
#else
        for (int i = 0; i < n; ++i)
        {
            io[i].left = first.processSample (io[i].left);
            io[i].right = second.processSample (io[i].right);
        }
#endif
    }

    /** A stereo section (one coefficient set for both lanes) over a block of frames in place. */
    inline void processStereoSection (StereoBiquad& s, StereoFrame* io, int n) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const __m128d b0 = _mm_set1_pd (s.b0), b1 = _mm_set1_pd (s.b1), b2 = _mm_set1_pd (s.b2);
        const __m128d A1 = _mm_set1_pd (s.A1), A2 = _mm_set1_pd (s.A2);
        __m128d x1 = _mm_load_pd (&s.x1.left), x2 = _mm_load_pd (&s.x2.left);
        __m128d y1 = _mm_load_pd (&s.y1.left), y2 = _mm_load_pd (&s.y2.left);
        auto* p = reinterpret_cast<double*> (io);

        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_load_pd (p + 2 * i);
            __m128d y = _mm_add_pd (_mm_mul_pd (x, b0), _mm_mul_pd (x1, b1));
            y = _mm_add_pd (y, _mm_mul_pd (x2, b2));
            y = _mm_add_pd (y, _mm_mul_pd (y1, A1));
            y = _mm_add_pd (y, _mm_mul_pd (y2, A2));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            _mm_store_pd (p + 2 * i, y);
        }

        _mm_store_pd (&s.x1.left, x1);
        _mm_store_pd (&s.x2.left, x2);
        _mm_store_pd (&s.y1.left, y1);
        _mm_store_pd (&s.y2.left, y2);
#else
        s.processBlock (io, io, n);
#endif
    }

    /** A stereo cascade over a block of frames in place (a cascade of no sections passes it through). */
    inline void processStereoCascade (StereoBiquadCascade& cascade, StereoFrame* io, int n) noexcept
    {
        for (int s = 0; s < cascade.getSectionCount(); ++s)
            processStereoSection (cascade[s], io, n);
    }

    /** A stereo third-order section over a block of frames in place. */
    inline void processThirdOrder (StereoThirdOrder& s, StereoFrame* io, int n) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const __m128d b0 = _mm_set1_pd (s.b0), b1 = _mm_set1_pd (s.b1), b2 = _mm_set1_pd (s.b2), b3 = _mm_set1_pd (s.b3);
        const __m128d A1 = _mm_set1_pd (s.A1), A2 = _mm_set1_pd (s.A2), A3 = _mm_set1_pd (s.A3);
        __m128d x1 = _mm_load_pd (&s.x1.left), x2 = _mm_load_pd (&s.x2.left), x3 = _mm_load_pd (&s.x3.left);
        __m128d y1 = _mm_load_pd (&s.y1.left), y2 = _mm_load_pd (&s.y2.left), y3 = _mm_load_pd (&s.y3.left);
        auto* p = reinterpret_cast<double*> (io);

        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_load_pd (p + 2 * i);
            __m128d y = _mm_add_pd (_mm_mul_pd (x, b0), _mm_mul_pd (x1, b1));
            y = _mm_add_pd (y, _mm_mul_pd (x2, b2));
            y = _mm_add_pd (y, _mm_mul_pd (x3, b3));
            y = _mm_add_pd (y, _mm_mul_pd (y1, A1));
            y = _mm_add_pd (y, _mm_mul_pd (y2, A2));
            y = _mm_add_pd (y, _mm_mul_pd (y3, A3));
            x3 = x2;
            x2 = x1;
            x1 = x;
            y3 = y2;
            y2 = y1;
            y1 = y;
            _mm_store_pd (p + 2 * i, y);
        }

        _mm_store_pd (&s.x1.left, x1);
        _mm_store_pd (&s.x2.left, x2);
        _mm_store_pd (&s.x3.left, x3);
        _mm_store_pd (&s.y1.left, y1);
        _mm_store_pd (&s.y2.left, y2);
        _mm_store_pd (&s.y3.left, y3);
#else
        for (int i = 0; i < n; ++i)
            io[i] = s.processFrame (io[i]);
#endif
    }

    /** Two event generators' filters side by side over n frames into out: fire (i, left, right) sets the
        frame's two inputs (0 when nothing fires) and returns true when either filter was re-designed. */
    template <typename Fire>
    inline void processEventPair (Biquad& first, Biquad& second, StereoFrame* out, int n, Fire&& fire) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        auto load = [] (double a, double b) { return _mm_set_pd (b, a); };
        __m128d b0 = load (first.b0, second.b0), b1 = load (first.b1, second.b1), b2 = load (first.b2, second.b2);
        __m128d A1 = load (first.A1, second.A1), A2 = load (first.A2, second.A2);
        __m128d x1 = load (first.x1, second.x1), x2 = load (first.x2, second.x2);
        __m128d y1 = load (first.y1, second.y1), y2 = load (first.y2, second.y2);
        auto* p = reinterpret_cast<double*> (out);

        for (int i = 0; i < n; ++i)
        {
            double inputs[2] = { 0.0, 0.0 };
            if (fire (i, inputs[0], inputs[1]))
            {
                b0 = load (first.b0, second.b0);
                b1 = load (first.b1, second.b1);
                b2 = load (first.b2, second.b2);
                A1 = load (first.A1, second.A1);
                A2 = load (first.A2, second.A2);
            }

            const __m128d x = _mm_loadu_pd (inputs);
            __m128d y = _mm_add_pd (_mm_mul_pd (x, b0), _mm_mul_pd (x1, b1));
            y = _mm_add_pd (y, _mm_mul_pd (x2, b2));
            y = _mm_add_pd (y, _mm_mul_pd (y1, A1));
            y = _mm_add_pd (y, _mm_mul_pd (y2, A2));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            _mm_store_pd (p + 2 * i, y);
        }

        double lanes[2];
        _mm_storeu_pd (lanes, x1); first.x1 = lanes[0]; second.x1 = lanes[1];
        _mm_storeu_pd (lanes, x2); first.x2 = lanes[0]; second.x2 = lanes[1];
        _mm_storeu_pd (lanes, y1); first.y1 = lanes[0]; second.y1 = lanes[1];
        _mm_storeu_pd (lanes, y2); first.y2 = lanes[0]; second.y2 = lanes[1];
#else
        for (int i = 0; i < n; ++i)
        {
            double left = 0.0, right = 0.0;
            fire (i, left, right);
            out[i] = { first.processSample (left), second.processSample (right) };
        }
#endif
    }

    /** One mono section over one lane of a block of frames (lane 0 left, 1 right). */
    inline void processLane (Biquad& s, StereoFrame* io, int lane, int n) noexcept
    {
        auto x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
        for (int i = 0; i < n; ++i)
        {
            double& v = lane == 0 ? io[i].left : io[i].right;
            const double x = v;
            const double y = x * s.b0 + x1 * s.b1 + x2 * s.b2 + y1 * s.A1 + y2 * s.A2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            v = y;
        }
        s.x1 = x1;
        s.x2 = x2;
        s.y1 = y1;
        s.y2 = y2;
    }

    /** Two cascades side by side: the sections both have run two-lane, the rest of the longer one on its lane. */
    inline void processCascades (BiquadCascade& first, BiquadCascade& second, StereoFrame* io, int n) noexcept
    {
        const int a = first.getSectionCount(), b = second.getSectionCount();
        const int common = std::min (a, b);

        for (int s = 0; s < common; ++s)
            processSections (first[s], second[s], io, n);
        for (int s = common; s < a; ++s)
            processLane (first[s], io, 0, n);
        for (int s = common; s < b; ++s)
            processLane (second[s], io, 1, n);
    }
}
