#pragma once

#include "dsp/AlignedBlock64.h"
#include "dsp/RealFftSetup.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// The passes are written with small generic lambdas; flattening each pass inlines them into plain loops.
#if defined(__GNUC__)
 #define SULCATO_REALFFT_FLATTEN __attribute__ ((flatten))
#else
 #define SULCATO_REALFFT_FLATTEN
#endif

/** One butterfly at a time: loads and stores of single elements of type E (double, or a two-channel value);
    the lane strides are ignored. Tag only keeps apart the instantiations made for different instruction sets. */
template <typename E, typename Tag = void>
struct RealFftScalarLanes
{
    static constexpr int width = 1;
    static constexpr int groupedTable = -1;   // which RealFftSetup::grouped table the form reads; -1: none
    using V = E;

    static V broadcast (const E& x) noexcept { return x; }
    static V load (const E* p, std::ptrdiff_t) noexcept { return *p; }
    static void store (E* p, std::ptrdiff_t, const V& v) noexcept { *p = v; }
    static void loadComplex (const E* p, std::ptrdiff_t, V& re, V& im) noexcept { re = p[0]; im = p[1]; }
    static void storeComplex (E* p, std::ptrdiff_t, const V& re, const V& im) noexcept { p[0] = re; p[1] = im; }
    static void loadGrouped (const E* p, V& re, V& im) noexcept { loadComplex (p, 2, re, im); }
    static void loadPair (const E* p, std::ptrdiff_t, V& a, V& b) noexcept { a = p[0]; b = p[1]; }
    static void storePair (E* p, std::ptrdiff_t, const V& a, const V& b) noexcept { p[0] = a; p[1] = b; }
};

/** The mixed-radix (2, 3, 4, 5) real FFT of FFTPACK (rffti1, rfftf1, rfftb1 and the radf / radb passes),
    written once over an element type E so that one pass can compute one transform (E = double) or two
    independent transforms side by side (E = a two-lane value with lane-wise arithmetic), and over a lane type
    L that computes L::width independent butterflies of one pass at once (RealFftScalarLanes: one).

    Every butterfly is the same sequence of operations whatever the width, so every form gives the same bits:
    a group of L::width butterflies lies along a row (i, i + 2, ...) where the row holds that many, otherwise
    across rows (k, k + 1, ...); the rest of a row or of the rows runs one at a time. L gives a vector type V
    (V + V, V - V, V * V, V * double) and loads and stores of width elements or (re, im) pairs, lane l at
    p + l x stride (a stride of 0 broadcasts one value, as for a twiddle shared by a group across rows), and
    of two neighbouring elements in lane order (loadPair, storePair: a row's last element and the next
    row's first, which the passes' edges read or write together).

    E needs copy, +, -, E * E and E * double. Twiddles are stored as E, so a two-lane form reads the same
    value in both lanes. Only RealFft and StereoRealFft use this; it has no state of its own.

    Layout conventions of the passes (0-based): a forward pass reads cc(i, k, j) = cc[i + ido (k + l1 j)] and
    writes ch(i, j, k) = ch[i + ido (j + ip k)]; a backward pass reads the second form and writes the first.
    Inside a row, element 0 is real, then (re, im) pairs at (i - 1, i) for even i, and the last element of an
    even row is real.
*/
/** Whether a lane type can load and store width rows of three or five neighbouring elements as one tile
    (loadRows3, storeRows3: lane l's elements 0, 1, 2 at p + 3 l + 0, 1, 2; loadRows5, storeRows5 alike), and rows of
    R elements from and to an array of R vectors (loadRows<R>, storeRows<R>; R = 9 and 25 are used). */
template <typename L, typename = void>
struct RealFftHasRowTiles : std::false_type {};

template <typename L>
struct RealFftHasRowTiles<L, std::void_t<decltype (&L::loadRows3), decltype (&L::storeRows3), decltype (&L::loadRows5),
                                         decltype (&L::storeRows5), decltype (&L::template loadRows<9>),
                                         decltype (&L::template storeRows<9>), decltype (&L::template loadRows<25>),
                                         decltype (&L::template storeRows<25>)>> : std::true_type {};

template <typename E, typename L = RealFftScalarLanes<E>>
struct RealFftAlgorithm
{
    static constexpr int width = L::width;

    /** What the butterflies left over from the groups run with. */
    using Scalar = std::conditional_t<width == 1, L, RealFftScalarLanes<E, L>>;

    //==============================================================================================
    /** Splits n into the radices 4, 2, 3, 5 (tried in that order, each as often as it divides); a 2 that is
        not the first factor moves to the front. Returns the product of the factors found. */
    static int factorise (int n, int* factors) noexcept
    {
        static const int radices[] = { 4, 2, 3, 5 };
        int left = n, count = 0, product = 1;

        for (int radix : radices)
        {
            while (left != 1 && left % radix == 0 && count < 13)
            {
                factors[2 + count++] = radix;
                left /= radix;
                product *= radix;

                if (radix == 2 && count != 1)
                {
                    for (int i = count - 1; i > 0; --i)
                        factors[2 + i] = factors[2 + i - 1];

                    factors[2] = 2;
                }
            }
        }

        factors[0] = n;
        factors[1] = count;
        return product;
    }

    /** The rffti1 twiddle table: per factor but the last, per sub-transform j, cos and sin pairs. */
    static void initTwiddles (int n, const int* factors, E* wa) noexcept
    {
        const double argh = 2.0 * 3.14159265358979323846 / (double) n;
        const int nf = factors[1];
        int is = 0, l1 = 1;

        for (int k1 = 0; k1 < nf - 1; ++k1)
        {
            const int ip = factors[2 + k1];
            const int l2 = l1 * ip;
            const int ido = n / l2;
            int ld = 0;

            for (int j = 1; j < ip; ++j)
            {
                ld += l1;
                const double argld = (double) ld * argh;

                for (int fi = 1; fi <= (ido - 1) / 2; ++fi)
                {
                    wa[is + 2 * (fi - 1)] = broadcast (std::cos ((double) fi * argld));
                    wa[is + 2 * (fi - 1) + 1] = broadcast (std::sin ((double) fi * argld));
                }

                is += ido;
            }

            l1 = l2;
        }
    }

    /** Allocates and fills a setup for n, or returns null when n is not a positive product of 2, 3 and 5. */
    static RealFftSetup* createSetup (int n)
    {
        if (n <= 0)
            return nullptr;

        auto* setup = new (std::nothrow) RealFftSetup();

        if (setup == nullptr)
            return nullptr;

        setup->N = n;
        setup->half = n / 2;
        setup->data = allocateAligned64 ((std::size_t) n * sizeof (E));

        if (setup->data == nullptr || factorise (n, setup->factors) != n)
        {
            destroySetup (setup);
            return nullptr;
        }

        initTwiddles (n, setup->factors, static_cast<E*> (setup->data));
        return setup;
    }

    static void destroySetup (RealFftSetup* setup) noexcept
    {
        if (setup == nullptr)
            return;

        freeAligned64 (setup->data);
        freeAligned64 (setup->grouped[0]);
        freeAligned64 (setup->grouped[1]);
        delete setup;
    }

    /** Fills grouped (n elements) from the twiddle table wa: every run of groupWidth (re, im) pairs that a
        vector group along a row reads becomes groupWidth real parts then groupWidth imaginary parts, register
        position l holding the pair order[l] of the run; the rest is copied as it is. */
    static void groupTwiddles (int n, const int* factors, const E* wa, E* grouped, int groupWidth, const int* order) noexcept
    {
        for (int i = 0; i < n; ++i)
            grouped[i] = wa[i];

        const int nf = factors[1];
        int is = 0, l1 = 1;

        for (int k1 = 0; k1 < nf - 1; ++k1)
        {
            const int ip = factors[2 + k1];
            const int l2 = l1 * ip;
            const int ido = n / l2;

            for (int j = 1; j < ip; ++j)
            {
                for (int i = 2; i + 2 * (groupWidth - 1) < ido; i += 2 * groupWidth)
                {
                    for (int l = 0; l < groupWidth; ++l)
                    {
                        grouped[is + i - 2 + l] = wa[is + i - 2 + 2 * order[l]];
                        grouped[is + i - 2 + groupWidth + l] = wa[is + i - 2 + 2 * order[l] + 1];
                    }
                }

                is += ido;
            }

            l1 = l2;
        }
    }

    //==============================================================================================
    /** rfftf1: runs the forward passes from the last factor to the first, ping-ponging between work1 and
        work2 (the first pass writes work2, or work1 when in is work2). Returns the buffer written last. */
    static E* forward (int n, const E* in, E* work1, E* work2, const E* wa, const E* grouped, const int* factors) noexcept
    {
        const E* src = in;
        E* dst = (in == work2 ? work1 : work2);
        const int nf = factors[1];
        int l2 = n, iw = n - 1;

        for (int k1 = nf - 1; k1 >= 0; --k1)
        {
            const int ip = factors[2 + k1];
            const int l1 = l2 / ip;
            const int ido = n / l2;
            iw -= (ip - 1) * ido;

            const Twiddles tw { wa + iw, grouped != nullptr ? grouped + iw : nullptr, ido };

            switch (ip)
            {
                case 4: radf4 (ido, l1, src, dst, tw); break;
                case 2: radf2 (ido, l1, src, dst, tw); break;
                case 3: radf3 (ido, l1, src, dst, tw); break;
                default: radf5 (ido, l1, src, dst, tw); break;
            }

            l2 = l1;
            src = dst;
            dst = (dst == work2 ? work1 : work2);
        }

        return const_cast<E*> (src);
    }

    /** rfftb1: the backward passes from the first factor to the last, buffers as in forward. */
    static E* backward (int n, const E* in, E* work1, E* work2, const E* wa, const E* grouped, const int* factors) noexcept
    {
        const E* src = in;
        E* dst = (in == work2 ? work1 : work2);
        const int nf = factors[1];
        int l1 = 1, iw = 0;

        for (int k1 = 0; k1 < nf; ++k1)
        {
            const int ip = factors[2 + k1];
            const int l2 = ip * l1;
            const int ido = n / l2;

            const Twiddles tw { wa + iw, grouped != nullptr ? grouped + iw : nullptr, ido };

            switch (ip)
            {
                case 4: radb4 (ido, l1, src, dst, tw); break;
                case 2: radb2 (ido, l1, src, dst, tw); break;
                case 3: radb3 (ido, l1, src, dst, tw); break;
                default: radb5 (ido, l1, src, dst, tw); break;
            }

            l1 = l2;
            iw += (ip - 1) * ido;
            src = dst;
            dst = (dst == work2 ? work1 : work2);
        }

        return const_cast<E*> (src);
    }

    /** The transform with PFFFT's buffer choice: the result lands in out without a copy whenever in is
        neither out nor work. work must not be null here. */
    static void transform (const RealFftSetup& setup, const E* in, E* out, E* work, bool backwardDirection, bool ordered) noexcept
    {
        const int n = setup.N;
        const auto* wa = static_cast<const E*> (setup.data);
        const E* grouped = nullptr;

        if constexpr (L::groupedTable >= 0)
            grouped = static_cast<const E*> (setup.grouped[L::groupedTable]);

        E* buffers[2] = { out, work };
        int ib = ((setup.factors[1] & 1) != 0) != ordered ? 1 : 0;

        if (! backwardDirection)
        {
            const E* result = forward (n, in, buffers[ib], buffers[1 - ib], wa, grouped, setup.factors);
            ib = (result == buffers[0] ? 0 : 1);

            if (ordered)
            {
                reorder (n, buffers[ib], buffers[1 - ib], false);
                ib = 1 - ib;
            }
        }
        else
        {
            if (in == buffers[ib])
                ib = 1 - ib;

            const E* input = in;

            if (ordered)
            {
                reorder (n, in, buffers[1 - ib], true);
                input = buffers[1 - ib];
            }

            const E* result = backward (n, input, buffers[ib], buffers[1 - ib], wa, grouped, setup.factors);
            ib = (result == buffers[0] ? 0 : 1);
        }

        if (buffers[ib] != out)
            for (int i = 0; i < n; ++i)
                out[i] = buffers[ib][i];
    }

    /** Internal (FFTPACK) order to canonical order (toInternal false), or back; works in place. */
    static void reorder (int n, const E* in, E* out, bool toInternal) noexcept
    {
        if (! toInternal)
        {
            const E nyquist = in[n - 1];
            out[0] = in[0];

            for (int k = n - 1; k >= 2; --k)
                out[k] = in[k - 1];

            out[1] = nyquist;
        }
        else
        {
            const E nyquist = in[1];
            out[0] = in[0];

            for (int k = 1; k <= n - 2; ++k)
                out[k] = in[k + 1];

            out[n - 1] = nyquist;
        }
    }

    /** ab += a x b x scale, bin by bin, on spectra in internal order. */
    SULCATO_REALFFT_FLATTEN static void convolveAccumulate (int n, const E* a, const E* b, E* ab, E scale) noexcept
    {
        ab[0] = ab[0] + a[0] * b[0] * scale;
        ab[n - 1] = ab[n - 1] + a[n - 1] * b[n - 1] * scale;

        auto bin = [&] (auto lanes, int i)
        {
            using G = decltype (lanes);
            typename G::V ar, ai, br, bi, cr, ci;
            G::loadComplex (a + i, 2, ar, ai);
            G::loadComplex (b + i, 2, br, bi);
            G::loadComplex (ab + i, 2, cr, ci);
            const auto s = G::broadcast (scale);
            G::storeComplex (ab + i, 2, cr + (ar * br - ai * bi) * s, ci + (ar * bi + ai * br) * s);
        };

        int i = 1;

        if constexpr (width > 1)
            for (; i + 2 * (width - 1) < n - 1; i += 2 * width)
                bin (L(), i);

        for (; i < n - 1; i += 2)
            bin (Scalar(), i);
    }

private:
    static E broadcast (double x) noexcept { return E (x); }

    // (re, im) times the conjugate of the twiddle (wr, wi): the forward passes' rotation.
    template <typename V>
    static void mulConj (V& re, V& im, const V& wr, const V& wi) noexcept
    {
        const V t = re * wi;
        re = re * wr + im * wi;
        im = im * wr - t;
    }

    // (re, im) times the twiddle (wr, wi): the backward passes' rotation.
    template <typename V>
    static void mul (V& re, V& im, const V& wr, const V& wi) noexcept
    {
        const V t = re * wi;
        re = re * wr - im * wi;
        im = im * wr + t;
    }

    /** Calls f (lanes, k) for the rows k = 0 .. l1 - 1, width rows at a time while they last. */
    template <typename F>
    static void rows (int l1, F&& f) noexcept
    {
        int k = 0;

        if constexpr (width > 1)
            for (; k + width <= l1; k += width)
                f (L(), k);

        for (; k < l1; ++k)
            f (Scalar(), k);
    }

    /** The lane strides of a group of butterflies: along a row, lane l is butterfly i + 2 l, whose mirrored
        element ic = ido - i lies 2 l lower; across rows, lane l is row k + l, each at its row's distance. */
    struct Strides
    {
        std::ptrdiff_t in, inMirrored, out, outMirrored, twiddle;
    };

    /** Calls f (lanes, k, i, strides) for every butterfly (k, i = 2, 4, .. < ido) of a pass's inner loop: along
        a row where a row holds width butterflies, else across rows. rowIn and rowOut are the distances between
        rows of the pass's input and output. */
    template <typename F>
    static void butterflies (int ido, int l1, std::ptrdiff_t rowIn, std::ptrdiff_t rowOut, F&& f) noexcept
    {
        if (width == 1 || (ido - 1) / 2 >= width || l1 < width)
        {
            const Strides along { 2, -2, 2, -2, 2 };

            for (int k = 0; k < l1; ++k)
            {
                int i = 2;

                if constexpr (width > 1)
                    for (; i + 2 * (width - 1) < ido; i += 2 * width)
                        f (L(), k, i, along);

                for (; i < ido; i += 2)
                    f (Scalar(), k, i, along);
            }
        }
        else
        {
            const Strides across { rowIn, rowIn, rowOut, rowOut, 0 };

            for (int i = 2; i < ido; i += 2)
                rows (l1, [&] (auto lanes, int k) { f (lanes, k, i, across); });
        }
    }

    /** The twiddles of one pass: factor j's (1 .. ip - 1) at table + (j - 1) ido, and the same place in the
        grouped copy (RealFftSetup::grouped), if the form has one. */
    struct Twiddles
    {
        const E* table;
        const E* grouped;
        int ido;

        template <typename G, typename V>
        void load (int j, int i, const Strides& s, V& wr, V& wi) const noexcept
        {
            const int offset = (j - 1) * ido + i - 2;

            if constexpr (G::width > 1)
            {
                if (grouped != nullptr && s.twiddle != 0)
                {
                    G::loadGrouped (grouped + offset, wr, wi);
                    return;
                }
            }

            G::loadComplex (table + offset, s.twiddle, wr, wi);
        }
    };

    //==============================================================================================
    SULCATO_REALFFT_FLATTEN static void radf2 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        auto in = [=] (int i, int k, int j) { return cc + i + ido * (k + l1 * j); };
        auto out = [=] (int i, int j, int k) { return ch + i + ido * (j + 2 * k); };
        const std::ptrdiff_t rowIn = ido, rowOut = 2 * ido;

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a = G::load (in (0, k, 0), rowIn), b = G::load (in (0, k, 1), rowIn);
            G::store (out (0, 0, k), rowOut, a + b);
            G::store (out (ido - 1, 1, k), rowOut, a - b);
        });

        if (ido < 2)
            return;

        if (ido > 2)
        {
            butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
            {
                using G = decltype (lanes);
                const int ic = ido - i;
                typename G::V tr2, ti2, wr, wi, cr, ci;
                G::loadComplex (in (i - 1, k, 1), s.in, tr2, ti2);
                tw.template load<G> (1, i, s, wr, wi);
                mulConj (tr2, ti2, wr, wi);
                G::loadComplex (in (i - 1, k, 0), s.in, cr, ci);
                G::storeComplex (out (i - 1, 0, k), s.out, cr + tr2, ci + ti2);
                G::storeComplex (out (ic - 1, 1, k), s.outMirrored, cr - tr2, ti2 - ci);
            });

            if (ido % 2 == 1)
                return;
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            G::storePair (out (ido - 1, 0, k), rowOut, G::load (in (ido - 1, k, 0), rowIn),
                          G::load (in (ido - 1, k, 1), rowIn) * -1.0);   // and out (0, 1, k)
        });
    }

    SULCATO_REALFFT_FLATTEN static void radb2 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        auto in = [=] (int i, int j, int k) { return cc + i + ido * (j + 2 * k); };
        auto out = [=] (int i, int k, int j) { return ch + i + ido * (k + l1 * j); };
        const std::ptrdiff_t rowIn = 2 * ido, rowOut = ido;

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a = G::load (in (0, 0, k), rowIn), b = G::load (in (ido - 1, 1, k), rowIn);
            G::store (out (0, k, 0), rowOut, a + b);
            G::store (out (0, k, 1), rowOut, a - b);
        });

        if (ido < 2)
            return;

        if (ido > 2)
        {
            butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
            {
                using G = decltype (lanes);
                const int ic = ido - i;
                typename G::V ar, ai, br, bi, wr, wi;
                G::loadComplex (in (i - 1, 0, k), s.in, ar, ai);
                G::loadComplex (in (ic - 1, 1, k), s.inMirrored, br, bi);
                tw.template load<G> (1, i, s, wr, wi);
                G::storeComplex (out (i - 1, k, 0), s.out, ar + br, ai - bi);
                auto tr2 = ar - br;
                auto ti2 = ai + bi;
                mul (tr2, ti2, wr, wi);
                G::storeComplex (out (i - 1, k, 1), s.out, tr2, ti2);
            });

            if (ido % 2 == 1)
                return;
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            typename G::V a, b;
            G::loadPair (in (ido - 1, 0, k), rowIn, a, b);   // and in (0, 1, k)
            G::store (out (ido - 1, k, 0), rowOut, a + a);
            G::store (out (ido - 1, k, 1), rowOut, b * -2.0);
        });
    }

    //==============================================================================================
    static constexpr double taur = -0.5;
    static constexpr double taui = 0.866025403784439;
    static constexpr double tauiTwice = 1.732050807568878;

    SULCATO_REALFFT_FLATTEN static void radf3 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        auto in = [=] (int i, int k, int j) { return cc + i + ido * (k + l1 * j); };
        auto out = [=] (int i, int j, int k) { return ch + i + ido * (j + 3 * k); };
        const std::ptrdiff_t rowIn = ido, rowOut = 3 * ido;

        if constexpr (RealFftHasRowTiles<L>::value)
        {
            if ((ido == 1 || ido == 3) && l1 % width == 0)
            {
                radf3Tiled (ido, l1, cc, ch, tw);
                return;
            }
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a0 = G::load (in (0, k, 0), rowIn), a1 = G::load (in (0, k, 1), rowIn), a2 = G::load (in (0, k, 2), rowIn);
            const auto cr2 = a1 + a2;
            G::store (out (0, 0, k), rowOut, a0 + cr2);
            G::storePair (out (ido - 1, 1, k), rowOut, a0 + cr2 * taur, (a2 - a1) * taui);   // and out (0, 2, k)
        });

        if (ido == 1)
            return;

        butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
        {
            using G = decltype (lanes);
            using V = typename G::V;
            const int ic = ido - i;
            V dr2, di2, dr3, di3, w1r, w1i, w2r, w2i, c0r, c0i;
            G::loadComplex (in (i - 1, k, 1), s.in, dr2, di2);
            tw.template load<G> (1, i, s, w1r, w1i);
            mulConj (dr2, di2, w1r, w1i);
            G::loadComplex (in (i - 1, k, 2), s.in, dr3, di3);
            tw.template load<G> (2, i, s, w2r, w2i);
            mulConj (dr3, di3, w2r, w2i);
            G::loadComplex (in (i - 1, k, 0), s.in, c0r, c0i);

            const V cr2 = dr2 + dr3;
            const V ci2 = di2 + di3;
            G::storeComplex (out (i - 1, 0, k), s.out, c0r + cr2, c0i + ci2);
            const V tr2 = c0r + cr2 * taur;
            const V ti2 = c0i + ci2 * taur;
            const V tr3 = (di2 - di3) * taui;
            const V ti3 = (dr3 - dr2) * taui;
            G::storeComplex (out (i - 1, 2, k), s.out, tr2 + tr3, ti2 + ti3);
            G::storeComplex (out (ic - 1, 1, k), s.outMirrored, tr2 - tr3, ti3 - ti2);
        });
    }

    SULCATO_REALFFT_FLATTEN static void radb3 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        auto in = [=] (int i, int j, int k) { return cc + i + ido * (j + 3 * k); };
        auto out = [=] (int i, int k, int j) { return ch + i + ido * (k + l1 * j); };
        const std::ptrdiff_t rowIn = 3 * ido, rowOut = ido;

        if constexpr (RealFftHasRowTiles<L>::value)
        {
            if ((ido == 1 || ido == 3) && l1 % width == 0)
            {
                radb3Tiled (ido, l1, cc, ch, tw);
                return;
            }
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            typename G::V a, c;
            G::loadPair (in (ido - 1, 1, k), rowIn, a, c);   // and in (0, 2, k)
            const auto b = G::load (in (0, 0, k), rowIn);
            const auto tr2 = a + a;
            const auto cr2 = tr2 * taur + b;
            G::store (out (0, k, 0), rowOut, b + tr2);
            const auto ci3 = c * tauiTwice;
            G::store (out (0, k, 1), rowOut, cr2 - ci3);
            G::store (out (0, k, 2), rowOut, cr2 + ci3);
        });

        if (ido == 1)
            return;

        butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
        {
            using G = decltype (lanes);
            using V = typename G::V;
            const int ic = ido - i;
            V ar, ai, br, bi, cr, ci, w1r, w1i, w2r, w2i;
            G::loadComplex (in (i - 1, 2, k), s.in, ar, ai);
            G::loadComplex (in (ic - 1, 1, k), s.inMirrored, br, bi);
            G::loadComplex (in (i - 1, 0, k), s.in, cr, ci);
            tw.template load<G> (1, i, s, w1r, w1i);
            tw.template load<G> (2, i, s, w2r, w2i);

            const V tr2 = ar + br;
            const V cr2 = tr2 * taur + cr;
            const V ti2 = ai - bi;
            const V ci2 = ti2 * taur + ci;
            G::storeComplex (out (i - 1, k, 0), s.out, cr + tr2, ci + ti2);
            const V cr3 = (ar - br) * taui;
            const V ci3 = (ai + bi) * taui;
            V dr2 = cr2 - ci3, dr3 = cr2 + ci3;
            V di2 = ci2 + cr3, di3 = ci2 - cr3;
            mul (dr2, di2, w1r, w1i);
            G::storeComplex (out (i - 1, k, 1), s.out, dr2, di2);
            mul (dr3, di3, w2r, w2i);
            G::storeComplex (out (i - 1, k, 2), s.out, dr3, di3);
        });
    }

    /** radf3 on rows of one or three elements, width rows at a time (l1 a multiple of width): the rows of
        one sub-transform lie side by side in cc (three elements each when ido is 3) and so do the outputs
        of rows of one element, so those are loaded or stored as whole tiles instead of element by element.
        Each butterfly is radf3's, operation for operation. */
    static void radf3Tiled (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        using V = typename L::V;

        if (ido == 1)
        {
            for (int k = 0; k < l1; k += width)
            {
                const V a0 = L::load (cc + k, 1), a1 = L::load (cc + k + l1, 1), a2 = L::load (cc + k + 2 * l1, 1);
                const V cr2 = a1 + a2;
                L::storeRows3 (ch + 3 * k, a0 + cr2, a0 + cr2 * taur, (a2 - a1) * taui);
            }

            return;
        }

        // ido 3: element 0 of each row, then the one butterfly i = 2, whose twiddles every row shares.
        const V w1r = L::broadcast (tw.table[0]), w1i = L::broadcast (tw.table[1]);
        const V w2r = L::broadcast (tw.table[3]), w2i = L::broadcast (tw.table[4]);

        for (int k = 0; k < l1; k += width)
        {
            V a0, c0r, c0i, a1, dr2, di2, a2, dr3, di3;
            L::loadRows3 (cc + 3 * k, a0, c0r, c0i);
            L::loadRows3 (cc + 3 * (k + l1), a1, dr2, di2);
            L::loadRows3 (cc + 3 * (k + 2 * l1), a2, dr3, di3);
            V out[9];   // each row's nine outputs, side by side in ch

            const V hr2 = a1 + a2;
            out[0] = a0 + hr2;
            out[5] = a0 + hr2 * taur;
            out[6] = (a2 - a1) * taui;

            mulConj (dr2, di2, w1r, w1i);
            mulConj (dr3, di3, w2r, w2i);
            const V cr2 = dr2 + dr3;
            const V ci2 = di2 + di3;
            out[1] = c0r + cr2;
            out[2] = c0i + ci2;
            const V tr2 = c0r + cr2 * taur;
            const V ti2 = c0i + ci2 * taur;
            const V tr3 = (di2 - di3) * taui;
            const V ti3 = (dr3 - dr2) * taui;
            out[7] = tr2 + tr3;
            out[8] = ti2 + ti3;
            out[3] = tr2 - tr3;
            out[4] = ti3 - ti2;
            L::template storeRows<9> (ch + 9 * k, out);
        }
    }

    /** radb3 on rows of one or three elements, as radf3Tiled: the inputs of rows of one element and the
        outputs of each sub-transform's rows are whole tiles. */
    static void radb3Tiled (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        using V = typename L::V;

        if (ido == 1)
        {
            for (int k = 0; k < l1; k += width)
            {
                V b, a, c;
                L::loadRows3 (cc + 3 * k, b, a, c);
                const V tr2 = a + a;
                const V cr2 = tr2 * taur + b;
                L::store (ch + k, 1, b + tr2);
                const V ci3 = c * tauiTwice;
                L::store (ch + k + l1, 1, cr2 - ci3);
                L::store (ch + k + 2 * l1, 1, cr2 + ci3);
            }

            return;
        }

        const V w1r = L::broadcast (tw.table[0]), w1i = L::broadcast (tw.table[1]);
        const V w2r = L::broadcast (tw.table[3]), w2i = L::broadcast (tw.table[4]);

        for (int k = 0; k < l1; k += width)
        {
            V in[9];   // each row's nine inputs, side by side in cc
            L::template loadRows<9> (cc + 9 * k, in);
            const V ea = in[5], ec = in[6], eb = in[0];
            const V etr2 = ea + ea;
            const V ecr2 = etr2 * taur + eb;
            const V eci3 = ec * tauiTwice;

            const V ar = in[7], ai = in[8], br = in[3], bi = in[4], cr = in[1], ci = in[2];
            const V tr2 = ar + br;
            const V cr2 = tr2 * taur + cr;
            const V ti2 = ai - bi;
            const V ci2 = ti2 * taur + ci;
            const V cr3 = (ar - br) * taui;
            const V ci3 = (ai + bi) * taui;
            V dr2 = cr2 - ci3, dr3 = cr2 + ci3;
            V di2 = ci2 + cr3, di3 = ci2 - cr3;
            mul (dr2, di2, w1r, w1i);
            mul (dr3, di3, w2r, w2i);

            L::storeRows3 (ch + 3 * k, eb + etr2, cr + tr2, ci + ti2);
            L::storeRows3 (ch + 3 * (k + l1), ecr2 - eci3, dr2, di2);
            L::storeRows3 (ch + 3 * (k + 2 * l1), ecr2 + eci3, dr3, di3);
        }
    }

    //==============================================================================================
    SULCATO_REALFFT_FLATTEN static void radf4 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        constexpr double minusHalfSqrt2 = -0.7071067811865475;
        auto in = [=] (int i, int k, int j) { return cc + i + ido * (k + l1 * j); };
        auto out = [=] (int i, int j, int k) { return ch + i + ido * (j + 4 * k); };
        const std::ptrdiff_t rowIn = ido, rowOut = 4 * ido;

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a0 = G::load (in (0, k, 0), rowIn), a1 = G::load (in (0, k, 1), rowIn);
            const auto a2 = G::load (in (0, k, 2), rowIn), a3 = G::load (in (0, k, 3), rowIn);
            const auto tr1 = a1 + a3;
            const auto tr2 = a0 + a2;
            G::storePair (out (ido - 1, 1, k), rowOut, a0 - a2, a3 - a1);   // and out (0, 2, k)
            G::store (out (0, 0, k), rowOut, tr1 + tr2);
            G::store (out (ido - 1, 3, k), rowOut, tr2 - tr1);
        });

        if (ido < 2)
            return;

        if (ido > 2)
        {
            butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
            {
                using G = decltype (lanes);
                using V = typename G::V;
                const int ic = ido - i;
                V cr2, ci2, cr3, ci3, cr4, ci4, wr, wi, c0r, c0i;
                G::loadComplex (in (i - 1, k, 1), s.in, cr2, ci2);
                tw.template load<G> (1, i, s, wr, wi);
                mulConj (cr2, ci2, wr, wi);
                G::loadComplex (in (i - 1, k, 2), s.in, cr3, ci3);
                tw.template load<G> (2, i, s, wr, wi);
                mulConj (cr3, ci3, wr, wi);
                G::loadComplex (in (i - 1, k, 3), s.in, cr4, ci4);
                tw.template load<G> (3, i, s, wr, wi);
                mulConj (cr4, ci4, wr, wi);
                G::loadComplex (in (i - 1, k, 0), s.in, c0r, c0i);

                const V tr1 = cr2 + cr4;
                const V tr4 = cr4 - cr2;
                const V tr2 = c0r + cr3;
                const V tr3 = c0r - cr3;
                const V ti1 = ci2 + ci4;
                const V ti4 = ci2 - ci4;
                const V ti2 = c0i + ci3;
                const V ti3 = c0i - ci3;
                G::storeComplex (out (i - 1, 0, k), s.out, tr1 + tr2, ti1 + ti2);
                G::storeComplex (out (ic - 1, 3, k), s.outMirrored, tr2 - tr1, ti1 - ti2);
                G::storeComplex (out (i - 1, 2, k), s.out, ti4 + tr3, tr4 + ti3);
                G::storeComplex (out (ic - 1, 1, k), s.outMirrored, tr3 - ti4, tr4 - ti3);
            });

            if (ido % 2 == 1)
                return;
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a = G::load (in (ido - 1, k, 1), rowIn), b = G::load (in (ido - 1, k, 3), rowIn);
            const auto c = G::load (in (ido - 1, k, 0), rowIn), d = G::load (in (ido - 1, k, 2), rowIn);
            const auto ti1 = (a + b) * minusHalfSqrt2;
            const auto tr1 = (b - a) * minusHalfSqrt2;
            G::storePair (out (ido - 1, 0, k), rowOut, tr1 + c, ti1 - d);   // and out (0, 1, k)
            G::storePair (out (ido - 1, 2, k), rowOut, c - tr1, ti1 + d);   // and out (0, 3, k)
        });
    }

    SULCATO_REALFFT_FLATTEN static void radb4 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        constexpr double minusSqrt2 = -1.414213562373095;
        auto in = [=] (int i, int j, int k) { return cc + i + ido * (j + 4 * k); };
        auto out = [=] (int i, int k, int j) { return ch + i + ido * (k + l1 * j); };
        const std::ptrdiff_t rowIn = 4 * ido, rowOut = ido;

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a = G::load (in (0, 0, k), rowIn), b = G::load (in (ido - 1, 3, k), rowIn);
            typename G::V c, d;
            G::loadPair (in (ido - 1, 1, k), rowIn, d, c);   // and in (0, 2, k)
            const auto tr3 = d * 2.0;
            const auto tr2 = a + b;
            const auto tr1 = a - b;
            const auto tr4 = c * 2.0;
            G::store (out (0, k, 0), rowOut, tr2 + tr3);
            G::store (out (0, k, 2), rowOut, tr2 - tr3);
            G::store (out (0, k, 1), rowOut, tr1 - tr4);
            G::store (out (0, k, 3), rowOut, tr1 + tr4);
        });

        if (ido < 2)
            return;

        if (ido > 2)
        {
            butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
            {
                using G = decltype (lanes);
                using V = typename G::V;
                const int ic = ido - i;
                V p0r, p0i, p1r, p1i, p2r, p2i, p3r, p3i, wr, wi;
                G::loadComplex (in (i - 1, 0, k), s.in, p0r, p0i);
                G::loadComplex (in (ic - 1, 1, k), s.inMirrored, p1r, p1i);
                G::loadComplex (in (i - 1, 2, k), s.in, p2r, p2i);
                G::loadComplex (in (ic - 1, 3, k), s.inMirrored, p3r, p3i);

                const V tr1 = p0r - p3r;
                const V tr2 = p0r + p3r;
                const V ti4 = p2r - p1r;
                const V tr3 = p2r + p1r;
                V cr3 = tr2 - tr3;
                const V ti3 = p2i - p1i;
                const V tr4 = p2i + p1i;
                V cr2 = tr1 - tr4;
                V cr4 = tr1 + tr4;
                const V ti1 = p0i + p3i;
                const V ti2 = p0i - p3i;
                G::storeComplex (out (i - 1, k, 0), s.out, tr2 + tr3, ti2 + ti3);
                V ci3 = ti2 - ti3;
                V ci2 = ti1 + ti4;
                V ci4 = ti1 - ti4;
                tw.template load<G> (1, i, s, wr, wi);
                mul (cr2, ci2, wr, wi);
                G::storeComplex (out (i - 1, k, 1), s.out, cr2, ci2);
                tw.template load<G> (2, i, s, wr, wi);
                mul (cr3, ci3, wr, wi);
                G::storeComplex (out (i - 1, k, 2), s.out, cr3, ci3);
                tw.template load<G> (3, i, s, wr, wi);
                mul (cr4, ci4, wr, wi);
                G::storeComplex (out (i - 1, k, 3), s.out, cr4, ci4);
            });

            if (ido % 2 == 1)
                return;
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            typename G::V a, b, c, d;
            G::loadPair (in (ido - 1, 0, k), rowIn, c, a);   // and in (0, 1, k)
            G::loadPair (in (ido - 1, 2, k), rowIn, d, b);   // and in (0, 3, k)
            const auto tr1 = c - d;
            const auto tr2 = c + d;
            const auto ti1 = b + a;
            const auto ti2 = b - a;
            G::store (out (ido - 1, k, 0), rowOut, tr2 + tr2);
            G::store (out (ido - 1, k, 1), rowOut, (ti1 - tr1) * minusSqrt2);
            G::store (out (ido - 1, k, 2), rowOut, ti2 + ti2);
            G::store (out (ido - 1, k, 3), rowOut, (ti1 + tr1) * minusSqrt2);
        });
    }

    //==============================================================================================
    static constexpr double tr11 = 0.309016994374947;
    static constexpr double ti11 = 0.951056516295154;
    static constexpr double tr12 = -0.809016994374947;
    static constexpr double ti12 = 0.587785252292473;

    SULCATO_REALFFT_FLATTEN static void radf5 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        auto in = [=] (int i, int k, int j) { return cc + i + ido * (k + l1 * j); };
        auto out = [=] (int i, int j, int k) { return ch + i + ido * (j + 5 * k); };
        const std::ptrdiff_t rowIn = ido, rowOut = 5 * ido;

        if constexpr (RealFftHasRowTiles<L>::value)
        {
            if (ido == 5 && l1 % width == 0)
            {
                radf5Tiled (l1, cc, ch, tw);
                return;
            }

            // Rows of one element: each row's five outputs lie side by side, so width rows are one tile.
            if (ido == 1 && l1 % width == 0)
            {
                for (int k = 0; k < l1; k += width)
                {
                    const auto a0 = L::load (cc + k, 1), a1 = L::load (cc + k + l1, 1), a2 = L::load (cc + k + 2 * l1, 1);
                    const auto a3 = L::load (cc + k + 3 * l1, 1), a4 = L::load (cc + k + 4 * l1, 1);
                    const auto cr2 = a4 + a1;
                    const auto ci5 = a4 - a1;
                    const auto cr3 = a3 + a2;
                    const auto ci4 = a3 - a2;
                    L::storeRows5 (ch + 5 * k, a0 + (cr2 + cr3), a0 + (cr2 * tr11 + cr3 * tr12), ci5 * ti11 + ci4 * ti12,
                                   a0 + (cr2 * tr12 + cr3 * tr11), ci5 * ti12 - ci4 * ti11);
                }

                return;
            }
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a0 = G::load (in (0, k, 0), rowIn), a1 = G::load (in (0, k, 1), rowIn), a2 = G::load (in (0, k, 2), rowIn);
            const auto a3 = G::load (in (0, k, 3), rowIn), a4 = G::load (in (0, k, 4), rowIn);
            const auto cr2 = a4 + a1;
            const auto ci5 = a4 - a1;
            const auto cr3 = a3 + a2;
            const auto ci4 = a3 - a2;
            G::store (out (0, 0, k), rowOut, a0 + (cr2 + cr3));
            G::storePair (out (ido - 1, 1, k), rowOut, a0 + (cr2 * tr11 + cr3 * tr12), ci5 * ti11 + ci4 * ti12);   // and out (0, 2, k)
            G::storePair (out (ido - 1, 3, k), rowOut, a0 + (cr2 * tr12 + cr3 * tr11), ci5 * ti12 - ci4 * ti11);   // and out (0, 4, k)
        });

        if (ido == 1)
            return;

        butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
        {
            using G = decltype (lanes);
            using V = typename G::V;
            const int ic = ido - i;
            V dr2, di2, dr3, di3, dr4, di4, dr5, di5, wr, wi, c0r, c0i;
            G::loadComplex (in (i - 1, k, 1), s.in, dr2, di2);
            tw.template load<G> (1, i, s, wr, wi);
            mulConj (dr2, di2, wr, wi);
            G::loadComplex (in (i - 1, k, 2), s.in, dr3, di3);
            tw.template load<G> (2, i, s, wr, wi);
            mulConj (dr3, di3, wr, wi);
            G::loadComplex (in (i - 1, k, 3), s.in, dr4, di4);
            tw.template load<G> (3, i, s, wr, wi);
            mulConj (dr4, di4, wr, wi);
            G::loadComplex (in (i - 1, k, 4), s.in, dr5, di5);
            tw.template load<G> (4, i, s, wr, wi);
            mulConj (dr5, di5, wr, wi);
            G::loadComplex (in (i - 1, k, 0), s.in, c0r, c0i);

            const V cr2 = dr2 + dr5;
            const V ci5 = dr5 - dr2;
            const V cr5 = di2 - di5;
            const V ci2 = di2 + di5;
            const V cr3 = dr3 + dr4;
            const V ci4 = dr4 - dr3;
            const V cr4 = di3 - di4;
            const V ci3 = di3 + di4;
            G::storeComplex (out (i - 1, 0, k), s.out, c0r + (cr2 + cr3), c0i + (ci2 + ci3));
            const V tr2 = c0r + (cr2 * tr11 + cr3 * tr12);
            const V ti2 = c0i + (ci2 * tr11 + ci3 * tr12);
            const V tr3 = c0r + (cr2 * tr12 + cr3 * tr11);
            const V ti3 = c0i + (ci2 * tr12 + ci3 * tr11);
            const V tr5 = cr5 * ti11 + cr4 * ti12;
            const V ti5 = ci5 * ti11 + ci4 * ti12;
            const V tr4 = cr5 * ti12 - cr4 * ti11;
            const V ti4 = ci5 * ti12 - ci4 * ti11;
            G::storeComplex (out (i - 1, 2, k), s.out, tr2 + tr5, ti2 + ti5);
            G::storeComplex (out (ic - 1, 1, k), s.outMirrored, tr2 - tr5, ti5 - ti2);
            G::storeComplex (out (i - 1, 4, k), s.out, tr3 + tr4, ti3 + ti4);
            G::storeComplex (out (ic - 1, 3, k), s.outMirrored, tr3 - tr4, ti4 - ti3);
        });
    }

    SULCATO_REALFFT_FLATTEN static void radb5 (int ido, int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        auto in = [=] (int i, int j, int k) { return cc + i + ido * (j + 5 * k); };
        auto out = [=] (int i, int k, int j) { return ch + i + ido * (k + l1 * j); };
        const std::ptrdiff_t rowIn = 5 * ido, rowOut = ido;

        if constexpr (RealFftHasRowTiles<L>::value)
        {
            if (ido == 5 && l1 % width == 0)
            {
                radb5Tiled (l1, cc, ch, tw);
                return;
            }

            // Rows of one element: each row's five inputs lie side by side, so width rows are one tile.
            if (ido == 1 && l1 % width == 0)
            {
                for (int k = 0; k < l1; k += width)
                {
                    typename L::V a0, b1, a2, b3, a4;
                    L::loadRows5 (cc + 5 * k, a0, b1, a2, b3, a4);
                    const auto ti5 = a2 + a2;
                    const auto ti4 = a4 + a4;
                    const auto tr2 = b1 + b1;
                    const auto tr3 = b3 + b3;
                    L::store (ch + k, 1, a0 + (tr2 + tr3));
                    const auto cr2 = a0 + (tr2 * tr11 + tr3 * tr12);
                    const auto cr3 = a0 + (tr2 * tr12 + tr3 * tr11);
                    const auto ci5 = ti5 * ti11 + ti4 * ti12;
                    const auto ci4 = ti5 * ti12 - ti4 * ti11;
                    L::store (ch + k + l1, 1, cr2 - ci5);
                    L::store (ch + k + 2 * l1, 1, cr3 - ci4);
                    L::store (ch + k + 3 * l1, 1, cr3 + ci4);
                    L::store (ch + k + 4 * l1, 1, cr2 + ci5);
                }

                return;
            }
        }

        rows (l1, [&] (auto lanes, int k)
        {
            using G = decltype (lanes);
            const auto a0 = G::load (in (0, 0, k), rowIn);
            typename G::V a2, a4, b1, b3;
            G::loadPair (in (ido - 1, 1, k), rowIn, b1, a2);   // and in (0, 2, k)
            G::loadPair (in (ido - 1, 3, k), rowIn, b3, a4);   // and in (0, 4, k)
            const auto ti5 = a2 + a2;
            const auto ti4 = a4 + a4;
            const auto tr2 = b1 + b1;
            const auto tr3 = b3 + b3;
            G::store (out (0, k, 0), rowOut, a0 + (tr2 + tr3));
            const auto cr2 = a0 + (tr2 * tr11 + tr3 * tr12);
            const auto cr3 = a0 + (tr2 * tr12 + tr3 * tr11);
            const auto ci5 = ti5 * ti11 + ti4 * ti12;
            const auto ci4 = ti5 * ti12 - ti4 * ti11;
            G::store (out (0, k, 1), rowOut, cr2 - ci5);
            G::store (out (0, k, 2), rowOut, cr3 - ci4);
            G::store (out (0, k, 3), rowOut, cr3 + ci4);
            G::store (out (0, k, 4), rowOut, cr2 + ci5);
        });

        if (ido == 1)
            return;

        butterflies (ido, l1, rowIn, rowOut, [&] (auto lanes, int k, int i, Strides s)
        {
            using G = decltype (lanes);
            using V = typename G::V;
            const int ic = ido - i;
            V p0r, p0i, p1r, p1i, p2r, p2i, p3r, p3i, p4r, p4i, wr, wi;
            G::loadComplex (in (i - 1, 0, k), s.in, p0r, p0i);
            G::loadComplex (in (ic - 1, 1, k), s.inMirrored, p1r, p1i);
            G::loadComplex (in (i - 1, 2, k), s.in, p2r, p2i);
            G::loadComplex (in (ic - 1, 3, k), s.inMirrored, p3r, p3i);
            G::loadComplex (in (i - 1, 4, k), s.in, p4r, p4i);

            const V ti5 = p2i + p1i;
            const V ti2 = p2i - p1i;
            const V ti4 = p4i + p3i;
            const V ti3 = p4i - p3i;
            const V tr5 = p2r - p1r;
            const V tr2 = p2r + p1r;
            const V tr4 = p4r - p3r;
            const V tr3 = p4r + p3r;
            G::storeComplex (out (i - 1, k, 0), s.out, p0r + (tr2 + tr3), p0i + (ti2 + ti3));
            const V cr2 = p0r + (tr2 * tr11 + tr3 * tr12);
            const V ci2 = p0i + (ti2 * tr11 + ti3 * tr12);
            const V cr3 = p0r + (tr2 * tr12 + tr3 * tr11);
            const V ci3 = p0i + (ti2 * tr12 + ti3 * tr11);
            const V cr5 = tr5 * ti11 + tr4 * ti12;
            const V ci5 = ti5 * ti11 + ti4 * ti12;
            const V cr4 = tr5 * ti12 - tr4 * ti11;
            const V ci4 = ti5 * ti12 - ti4 * ti11;
            V dr3 = cr3 - ci4, dr4 = cr3 + ci4;
            V di3 = ci3 + cr4, di4 = ci3 - cr4;
            V dr5 = cr2 + ci5, dr2 = cr2 - ci5;
            V di5 = ci2 - cr5, di2 = ci2 + cr5;
            tw.template load<G> (1, i, s, wr, wi);
            mul (dr2, di2, wr, wi);
            G::storeComplex (out (i - 1, k, 1), s.out, dr2, di2);
            tw.template load<G> (2, i, s, wr, wi);
            mul (dr3, di3, wr, wi);
            G::storeComplex (out (i - 1, k, 2), s.out, dr3, di3);
            tw.template load<G> (3, i, s, wr, wi);
            mul (dr4, di4, wr, wi);
            G::storeComplex (out (i - 1, k, 3), s.out, dr4, di4);
            tw.template load<G> (4, i, s, wr, wi);
            mul (dr5, di5, wr, wi);
            G::storeComplex (out (i - 1, k, 4), s.out, dr5, di5);
        });
    }

    /** radf5 on rows of five elements, width rows at a time (l1 a multiple of width): each sub-transform's
        rows and each row's 25 outputs lie side by side, so both are loaded and stored as whole tiles. The
        butterflies i = 2 and 4 share their twiddles across rows. Each is radf5's, operation for operation. */
    static void radf5Tiled (int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        using V = typename L::V;

        auto twiddle = [&] (int j, int i, V& wr, V& wi)
        {
            const E* t = tw.table + (j - 1) * 5 + i - 2;
            wr = L::broadcast (t[0]);
            wi = L::broadcast (t[1]);
        };

        for (int k = 0; k < l1; k += width)
        {
            V x[5][5];   // x[j][m]: element m of the rows of sub-transform j

            #pragma GCC unroll 5
            for (int j = 0; j < 5; ++j)
                L::loadRows5 (cc + 5 * (k + l1 * j), x[j][0], x[j][1], x[j][2], x[j][3], x[j][4]);

            V out[25];

            {
                const V a0 = x[0][0], a1 = x[1][0], a2 = x[2][0], a3 = x[3][0], a4 = x[4][0];
                const V cr2 = a4 + a1;
                const V ci5 = a4 - a1;
                const V cr3 = a3 + a2;
                const V ci4 = a3 - a2;
                out[0] = a0 + (cr2 + cr3);
                out[9] = a0 + (cr2 * tr11 + cr3 * tr12);
                out[10] = ci5 * ti11 + ci4 * ti12;
                out[19] = a0 + (cr2 * tr12 + cr3 * tr11);
                out[20] = ci5 * ti12 - ci4 * ti11;
            }

            #pragma GCC unroll 2
            for (int i = 2; i < 5; i += 2)
            {
                const int ic = 5 - i, m = i - 1;
                V dr2 = x[1][m], di2 = x[1][m + 1], dr3 = x[2][m], di3 = x[2][m + 1];
                V dr4 = x[3][m], di4 = x[3][m + 1], dr5 = x[4][m], di5 = x[4][m + 1], wr, wi;
                twiddle (1, i, wr, wi);
                mulConj (dr2, di2, wr, wi);
                twiddle (2, i, wr, wi);
                mulConj (dr3, di3, wr, wi);
                twiddle (3, i, wr, wi);
                mulConj (dr4, di4, wr, wi);
                twiddle (4, i, wr, wi);
                mulConj (dr5, di5, wr, wi);
                const V c0r = x[0][m], c0i = x[0][m + 1];

                const V cr2 = dr2 + dr5;
                const V ci5 = dr5 - dr2;
                const V cr5 = di2 - di5;
                const V ci2 = di2 + di5;
                const V cr3 = dr3 + dr4;
                const V ci4 = dr4 - dr3;
                const V cr4 = di3 - di4;
                const V ci3 = di3 + di4;
                out[i - 1] = c0r + (cr2 + cr3);
                out[i] = c0i + (ci2 + ci3);
                const V tr2 = c0r + (cr2 * tr11 + cr3 * tr12);
                const V ti2 = c0i + (ci2 * tr11 + ci3 * tr12);
                const V tr3 = c0r + (cr2 * tr12 + cr3 * tr11);
                const V ti3 = c0i + (ci2 * tr12 + ci3 * tr11);
                const V tr5 = cr5 * ti11 + cr4 * ti12;
                const V ti5 = ci5 * ti11 + ci4 * ti12;
                const V tr4 = cr5 * ti12 - cr4 * ti11;
                const V ti4 = ci5 * ti12 - ci4 * ti11;
                out[10 + i - 1] = tr2 + tr5;
                out[10 + i] = ti2 + ti5;
                out[5 + ic - 1] = tr2 - tr5;
                out[5 + ic] = ti5 - ti2;
                out[20 + i - 1] = tr3 + tr4;
                out[20 + i] = ti3 + ti4;
                out[15 + ic - 1] = tr3 - tr4;
                out[15 + ic] = ti4 - ti3;
            }

            L::template storeRows<25> (ch + 25 * k, out);
        }
    }

    /** radb5 on rows of five elements, as radf5Tiled. */
    static void radb5Tiled (int l1, const E* cc, E* ch, const Twiddles& tw) noexcept
    {
        using V = typename L::V;

        auto twiddle = [&] (int j, int i, V& wr, V& wi)
        {
            const E* t = tw.table + (j - 1) * 5 + i - 2;
            wr = L::broadcast (t[0]);
            wi = L::broadcast (t[1]);
        };

        for (int k = 0; k < l1; k += width)
        {
            V in[25];   // each row's 25 inputs
            L::template loadRows<25> (cc + 25 * k, in);
            V out[5][5];   // out[j][m]: element m of the rows of sub-transform j

            {
                const V a0 = in[0], b1 = in[9], a2 = in[10], b3 = in[19], a4 = in[20];
                const V ti5 = a2 + a2;
                const V ti4 = a4 + a4;
                const V tr2 = b1 + b1;
                const V tr3 = b3 + b3;
                out[0][0] = a0 + (tr2 + tr3);
                const V cr2 = a0 + (tr2 * tr11 + tr3 * tr12);
                const V cr3 = a0 + (tr2 * tr12 + tr3 * tr11);
                const V ci5 = ti5 * ti11 + ti4 * ti12;
                const V ci4 = ti5 * ti12 - ti4 * ti11;
                out[1][0] = cr2 - ci5;
                out[2][0] = cr3 - ci4;
                out[3][0] = cr3 + ci4;
                out[4][0] = cr2 + ci5;
            }

            #pragma GCC unroll 2
            for (int i = 2; i < 5; i += 2)
            {
                const int ic = 5 - i, m = i - 1;
                const V p0r = in[i - 1], p0i = in[i];
                const V p1r = in[5 + ic - 1], p1i = in[5 + ic];
                const V p2r = in[10 + i - 1], p2i = in[10 + i];
                const V p3r = in[15 + ic - 1], p3i = in[15 + ic];
                const V p4r = in[20 + i - 1], p4i = in[20 + i];
                V wr, wi;

                const V ti5 = p2i + p1i;
                const V ti2 = p2i - p1i;
                const V ti4 = p4i + p3i;
                const V ti3 = p4i - p3i;
                const V tr5 = p2r - p1r;
                const V tr2 = p2r + p1r;
                const V tr4 = p4r - p3r;
                const V tr3 = p4r + p3r;
                out[0][m] = p0r + (tr2 + tr3);
                out[0][m + 1] = p0i + (ti2 + ti3);
                const V cr2 = p0r + (tr2 * tr11 + tr3 * tr12);
                const V ci2 = p0i + (ti2 * tr11 + ti3 * tr12);
                const V cr3 = p0r + (tr2 * tr12 + tr3 * tr11);
                const V ci3 = p0i + (ti2 * tr12 + ti3 * tr11);
                const V cr5 = tr5 * ti11 + tr4 * ti12;
                const V ci5 = ti5 * ti11 + ti4 * ti12;
                const V cr4 = tr5 * ti12 - tr4 * ti11;
                const V ci4 = ti5 * ti12 - ti4 * ti11;
                V dr3 = cr3 - ci4, dr4 = cr3 + ci4;
                V di3 = ci3 + cr4, di4 = ci3 - cr4;
                V dr5 = cr2 + ci5, dr2 = cr2 - ci5;
                V di5 = ci2 - cr5, di2 = ci2 + cr5;
                twiddle (1, i, wr, wi);
                mul (dr2, di2, wr, wi);
                twiddle (2, i, wr, wi);
                mul (dr3, di3, wr, wi);
                twiddle (3, i, wr, wi);
                mul (dr4, di4, wr, wi);
                twiddle (4, i, wr, wi);
                mul (dr5, di5, wr, wi);
                out[1][m] = dr2;
                out[1][m + 1] = di2;
                out[2][m] = dr3;
                out[2][m + 1] = di3;
                out[3][m] = dr4;
                out[3][m + 1] = di4;
                out[4][m] = dr5;
                out[4][m + 1] = di5;
            }

            #pragma GCC unroll 5
            for (int j = 0; j < 5; ++j)
                L::storeRows5 (ch + 5 * (k + l1 * j), out[j][0], out[j][1], out[j][2], out[j][3], out[j][4]);
        }
    }
};
