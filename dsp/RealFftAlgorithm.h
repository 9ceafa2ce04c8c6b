#pragma once

#include "dsp/AlignedBlock64.h"
#include "dsp/RealFftSetup.h"

#include <cmath>
#include <cstring>
#include <new>

/** The mixed-radix (2, 3, 4, 5) real FFT of FFTPACK (rffti1, rfftf1, rfftb1 and the radf / radb passes),
    written once over an element type E so that one pass can compute one transform (E = double) or two
    independent transforms side by side (E = a two-lane value with lane-wise arithmetic).

    E needs copy, +, -, E * E and E * double. Twiddles are stored as E, so a two-lane form reads the same
    value in both lanes. Only RealFft and StereoRealFft use this; it has no state of its own.

    Layout conventions of the passes (0-based): a forward pass reads cc(i, k, j) = cc[i + ido (k + l1 j)] and
    writes ch(i, j, k) = ch[i + ido (j + ip k)]; a backward pass reads the second form and writes the first.
    Inside a row, element 0 is real, then (re, im) pairs at (i - 1, i) for even i, and the last element of an
    even row is real.
*/
template <typename E>
struct RealFftAlgorithm
{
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
        delete setup;
    }

    //==============================================================================================
    /** rfftf1: runs the forward passes from the last factor to the first, ping-ponging between work1 and
        work2 (the first pass writes work2, or work1 when in is work2). Returns the buffer written last. */
    static E* forward (int n, const E* in, E* work1, E* work2, const E* wa, const int* factors) noexcept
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

            switch (ip)
            {
                case 4: radf4 (ido, l1, src, dst, wa + iw, wa + iw + ido, wa + iw + 2 * ido); break;
                case 2: radf2 (ido, l1, src, dst, wa + iw); break;
                case 3: radf3 (ido, l1, src, dst, wa + iw, wa + iw + ido); break;
                default: radf5 (ido, l1, src, dst, wa + iw, wa + iw + ido, wa + iw + 2 * ido, wa + iw + 3 * ido); break;
            }

            l2 = l1;
            src = dst;
            dst = (dst == work2 ? work1 : work2);
        }

        return const_cast<E*> (src);
    }

    /** rfftb1: the backward passes from the first factor to the last, buffers as in forward. */
    static E* backward (int n, const E* in, E* work1, E* work2, const E* wa, const int* factors) noexcept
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

            switch (ip)
            {
                case 4: radb4 (ido, l1, src, dst, wa + iw, wa + iw + ido, wa + iw + 2 * ido); break;
                case 2: radb2 (ido, l1, src, dst, wa + iw); break;
                case 3: radb3 (ido, l1, src, dst, wa + iw, wa + iw + ido); break;
                default: radb5 (ido, l1, src, dst, wa + iw, wa + iw + ido, wa + iw + 2 * ido, wa + iw + 3 * ido); break;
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
        E* buffers[2] = { out, work };
        int ib = ((setup.factors[1] & 1) != 0) != ordered ? 1 : 0;

        if (! backwardDirection)
        {
            const E* result = forward (n, in, buffers[ib], buffers[1 - ib], wa, setup.factors);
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

            const E* result = backward (n, input, buffers[ib], buffers[1 - ib], wa, setup.factors);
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
    static void convolveAccumulate (int n, const E* a, const E* b, E* ab, E scale) noexcept
    {
        ab[0] = ab[0] + a[0] * b[0] * scale;
        ab[n - 1] = ab[n - 1] + a[n - 1] * b[n - 1] * scale;

        for (int i = 1; i < n - 1; i += 2)
        {
            const E ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
            ab[i] = ab[i] + (ar * br - ai * bi) * scale;
            ab[i + 1] = ab[i + 1] + (ar * bi + ai * br) * scale;
        }
    }

private:
    static E broadcast (double x) noexcept { return E (x); }

    // (re, im) times the conjugate of the twiddle (wr, wi): the forward passes' rotation.
    static void mulConj (E& re, E& im, const E& wr, const E& wi) noexcept
    {
        const E t = re * wi;
        re = re * wr + im * wi;
        im = im * wr - t;
    }

    // (re, im) times the twiddle (wr, wi): the backward passes' rotation.
    static void mul (E& re, E& im, const E& wr, const E& wi) noexcept
    {
        const E t = re * wi;
        re = re * wr - im * wi;
        im = im * wr + t;
    }

    //==============================================================================================
    static void radf2 (int ido, int l1, const E* cc, E* ch, const E* wa1) noexcept
    {
        auto in = [=] (int i, int k, int j) -> const E& { return cc[i + ido * (k + l1 * j)]; };
        auto out = [=] (int i, int j, int k) -> E& { return ch[i + ido * (j + 2 * k)]; };

        for (int k = 0; k < l1; ++k)
        {
            out (0, 0, k) = in (0, k, 0) + in (0, k, 1);
            out (ido - 1, 1, k) = in (0, k, 0) - in (0, k, 1);
        }

        if (ido < 2)
            return;

        if (ido > 2)
        {
            for (int k = 0; k < l1; ++k)
            {
                for (int i = 2; i < ido; i += 2)
                {
                    const int ic = ido - i;
                    E tr2 = in (i - 1, k, 1), ti2 = in (i, k, 1);
                    mulConj (tr2, ti2, wa1[i - 2], wa1[i - 1]);
                    out (i, 0, k) = in (i, k, 0) + ti2;
                    out (ic, 1, k) = ti2 - in (i, k, 0);
                    out (i - 1, 0, k) = in (i - 1, k, 0) + tr2;
                    out (ic - 1, 1, k) = in (i - 1, k, 0) - tr2;
                }
            }

            if (ido % 2 == 1)
                return;
        }

        for (int k = 0; k < l1; ++k)
        {
            out (0, 1, k) = in (ido - 1, k, 1) * -1.0;
            out (ido - 1, 0, k) = in (ido - 1, k, 0);
        }
    }

    static void radb2 (int ido, int l1, const E* cc, E* ch, const E* wa1) noexcept
    {
        auto in = [=] (int i, int j, int k) -> const E& { return cc[i + ido * (j + 2 * k)]; };
        auto out = [=] (int i, int k, int j) -> E& { return ch[i + ido * (k + l1 * j)]; };

        for (int k = 0; k < l1; ++k)
        {
            out (0, k, 0) = in (0, 0, k) + in (ido - 1, 1, k);
            out (0, k, 1) = in (0, 0, k) - in (ido - 1, 1, k);
        }

        if (ido < 2)
            return;

        if (ido > 2)
        {
            for (int k = 0; k < l1; ++k)
            {
                for (int i = 2; i < ido; i += 2)
                {
                    const int ic = ido - i;
                    out (i - 1, k, 0) = in (i - 1, 0, k) + in (ic - 1, 1, k);
                    E tr2 = in (i - 1, 0, k) - in (ic - 1, 1, k);
                    out (i, k, 0) = in (i, 0, k) - in (ic, 1, k);
                    E ti2 = in (i, 0, k) + in (ic, 1, k);
                    mul (tr2, ti2, wa1[i - 2], wa1[i - 1]);
                    out (i - 1, k, 1) = tr2;
                    out (i, k, 1) = ti2;
                }
            }

            if (ido % 2 == 1)
                return;
        }

        for (int k = 0; k < l1; ++k)
        {
            const E a = in (ido - 1, 0, k);
            out (ido - 1, k, 0) = a + a;
            out (ido - 1, k, 1) = in (0, 1, k) * -2.0;
        }
    }

    //==============================================================================================
    static constexpr double taur = -0.5;
    static constexpr double taui = 0.866025403784439;
    static constexpr double tauiTwice = 1.732050807568878;

    static void radf3 (int ido, int l1, const E* cc, E* ch, const E* wa1, const E* wa2) noexcept
    {
        auto in = [=] (int i, int k, int j) -> const E& { return cc[i + ido * (k + l1 * j)]; };
        auto out = [=] (int i, int j, int k) -> E& { return ch[i + ido * (j + 3 * k)]; };

        for (int k = 0; k < l1; ++k)
        {
            const E cr2 = in (0, k, 1) + in (0, k, 2);
            out (0, 0, k) = in (0, k, 0) + cr2;
            out (0, 2, k) = (in (0, k, 2) - in (0, k, 1)) * taui;
            out (ido - 1, 1, k) = in (0, k, 0) + cr2 * taur;
        }

        if (ido == 1)
            return;

        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                E dr2 = in (i - 1, k, 1), di2 = in (i, k, 1);
                mulConj (dr2, di2, wa1[i - 2], wa1[i - 1]);
                E dr3 = in (i - 1, k, 2), di3 = in (i, k, 2);
                mulConj (dr3, di3, wa2[i - 2], wa2[i - 1]);

                const E cr2 = dr2 + dr3;
                const E ci2 = di2 + di3;
                out (i - 1, 0, k) = in (i - 1, k, 0) + cr2;
                out (i, 0, k) = in (i, k, 0) + ci2;
                const E tr2 = in (i - 1, k, 0) + cr2 * taur;
                const E ti2 = in (i, k, 0) + ci2 * taur;
                const E tr3 = (di2 - di3) * taui;
                const E ti3 = (dr3 - dr2) * taui;
                out (i - 1, 2, k) = tr2 + tr3;
                out (ic - 1, 1, k) = tr2 - tr3;
                out (i, 2, k) = ti2 + ti3;
                out (ic, 1, k) = ti3 - ti2;
            }
        }
    }

    static void radb3 (int ido, int l1, const E* cc, E* ch, const E* wa1, const E* wa2) noexcept
    {
        auto in = [=] (int i, int j, int k) -> const E& { return cc[i + ido * (j + 3 * k)]; };
        auto out = [=] (int i, int k, int j) -> E& { return ch[i + ido * (k + l1 * j)]; };

        for (int k = 0; k < l1; ++k)
        {
            const E tr2 = in (ido - 1, 1, k) + in (ido - 1, 1, k);
            const E cr2 = tr2 * taur + in (0, 0, k);
            out (0, k, 0) = in (0, 0, k) + tr2;
            const E ci3 = in (0, 2, k) * tauiTwice;
            out (0, k, 1) = cr2 - ci3;
            out (0, k, 2) = cr2 + ci3;
        }

        if (ido == 1)
            return;

        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                const E tr2 = in (i - 1, 2, k) + in (ic - 1, 1, k);
                const E cr2 = tr2 * taur + in (i - 1, 0, k);
                out (i - 1, k, 0) = in (i - 1, 0, k) + tr2;
                const E ti2 = in (i, 2, k) - in (ic, 1, k);
                const E ci2 = ti2 * taur + in (i, 0, k);
                out (i, k, 0) = in (i, 0, k) + ti2;
                const E cr3 = (in (i - 1, 2, k) - in (ic - 1, 1, k)) * taui;
                const E ci3 = (in (i, 2, k) + in (ic, 1, k)) * taui;
                E dr2 = cr2 - ci3, dr3 = cr2 + ci3;
                E di2 = ci2 + cr3, di3 = ci2 - cr3;
                mul (dr2, di2, wa1[i - 2], wa1[i - 1]);
                out (i - 1, k, 1) = dr2;
                out (i, k, 1) = di2;
                mul (dr3, di3, wa2[i - 2], wa2[i - 1]);
                out (i - 1, k, 2) = dr3;
                out (i, k, 2) = di3;
            }
        }
    }

    //==============================================================================================
    static void radf4 (int ido, int l1, const E* cc, E* ch, const E* wa1, const E* wa2, const E* wa3) noexcept
    {
        constexpr double minusHalfSqrt2 = -0.7071067811865475;
        auto in = [=] (int i, int k, int j) -> const E& { return cc[i + ido * (k + l1 * j)]; };
        auto out = [=] (int i, int j, int k) -> E& { return ch[i + ido * (j + 4 * k)]; };

        for (int k = 0; k < l1; ++k)
        {
            const E a0 = in (0, k, 0), a1 = in (0, k, 1), a2 = in (0, k, 2), a3 = in (0, k, 3);
            const E tr1 = a1 + a3;
            const E tr2 = a0 + a2;
            out (ido - 1, 1, k) = a0 - a2;
            out (0, 2, k) = a3 - a1;
            out (0, 0, k) = tr1 + tr2;
            out (ido - 1, 3, k) = tr2 - tr1;
        }

        if (ido < 2)
            return;

        if (ido > 2)
        {
            for (int k = 0; k < l1; ++k)
            {
                for (int i = 2; i < ido; i += 2)
                {
                    const int ic = ido - i;
                    E cr2 = in (i - 1, k, 1), ci2 = in (i, k, 1);
                    mulConj (cr2, ci2, wa1[i - 2], wa1[i - 1]);
                    E cr3 = in (i - 1, k, 2), ci3 = in (i, k, 2);
                    mulConj (cr3, ci3, wa2[i - 2], wa2[i - 1]);
                    E cr4 = in (i - 1, k, 3), ci4 = in (i, k, 3);
                    mulConj (cr4, ci4, wa3[i - 2], wa3[i - 1]);

                    const E tr1 = cr2 + cr4;
                    const E tr4 = cr4 - cr2;
                    const E tr2 = in (i - 1, k, 0) + cr3;
                    const E tr3 = in (i - 1, k, 0) - cr3;
                    out (i - 1, 0, k) = tr1 + tr2;
                    out (ic - 1, 3, k) = tr2 - tr1;
                    const E ti1 = ci2 + ci4;
                    const E ti4 = ci2 - ci4;
                    out (i - 1, 2, k) = ti4 + tr3;
                    out (ic - 1, 1, k) = tr3 - ti4;
                    const E ti2 = in (i, k, 0) + ci3;
                    const E ti3 = in (i, k, 0) - ci3;
                    out (i, 0, k) = ti1 + ti2;
                    out (ic, 3, k) = ti1 - ti2;
                    out (i, 2, k) = tr4 + ti3;
                    out (ic, 1, k) = tr4 - ti3;
                }
            }

            if (ido % 2 == 1)
                return;
        }

        for (int k = 0; k < l1; ++k)
        {
            const E a = in (ido - 1, k, 1), b = in (ido - 1, k, 3);
            const E c = in (ido - 1, k, 0), d = in (ido - 1, k, 2);
            const E ti1 = (a + b) * minusHalfSqrt2;
            const E tr1 = (b - a) * minusHalfSqrt2;
            out (ido - 1, 0, k) = tr1 + c;
            out (ido - 1, 2, k) = c - tr1;
            out (0, 1, k) = ti1 - d;
            out (0, 3, k) = ti1 + d;
        }
    }

    static void radb4 (int ido, int l1, const E* cc, E* ch, const E* wa1, const E* wa2, const E* wa3) noexcept
    {
        constexpr double minusSqrt2 = -1.414213562373095;
        auto in = [=] (int i, int j, int k) -> const E& { return cc[i + ido * (j + 4 * k)]; };
        auto out = [=] (int i, int k, int j) -> E& { return ch[i + ido * (k + l1 * j)]; };

        for (int k = 0; k < l1; ++k)
        {
            const E a = in (0, 0, k), b = in (ido - 1, 3, k);
            const E c = in (0, 2, k), d = in (ido - 1, 1, k);
            const E tr3 = d * 2.0;
            const E tr2 = a + b;
            const E tr1 = a - b;
            const E tr4 = c * 2.0;
            out (0, k, 0) = tr2 + tr3;
            out (0, k, 2) = tr2 - tr3;
            out (0, k, 1) = tr1 - tr4;
            out (0, k, 3) = tr1 + tr4;
        }

        if (ido < 2)
            return;

        if (ido > 2)
        {
            for (int k = 0; k < l1; ++k)
            {
                for (int i = 2; i < ido; i += 2)
                {
                    const int ic = ido - i;
                    const E tr1 = in (i - 1, 0, k) - in (ic - 1, 3, k);
                    const E tr2 = in (i - 1, 0, k) + in (ic - 1, 3, k);
                    const E ti4 = in (i - 1, 2, k) - in (ic - 1, 1, k);
                    const E tr3 = in (i - 1, 2, k) + in (ic - 1, 1, k);
                    out (i - 1, k, 0) = tr2 + tr3;
                    E cr3 = tr2 - tr3;
                    const E ti3 = in (i, 2, k) - in (ic, 1, k);
                    const E tr4 = in (i, 2, k) + in (ic, 1, k);
                    E cr2 = tr1 - tr4;
                    E cr4 = tr1 + tr4;
                    const E ti1 = in (i, 0, k) + in (ic, 3, k);
                    const E ti2 = in (i, 0, k) - in (ic, 3, k);
                    out (i, k, 0) = ti2 + ti3;
                    E ci3 = ti2 - ti3;
                    E ci2 = ti1 + ti4;
                    E ci4 = ti1 - ti4;
                    mul (cr2, ci2, wa1[i - 2], wa1[i - 1]);
                    out (i - 1, k, 1) = cr2;
                    out (i, k, 1) = ci2;
                    mul (cr3, ci3, wa2[i - 2], wa2[i - 1]);
                    out (i - 1, k, 2) = cr3;
                    out (i, k, 2) = ci3;
                    mul (cr4, ci4, wa3[i - 2], wa3[i - 1]);
                    out (i - 1, k, 3) = cr4;
                    out (i, k, 3) = ci4;
                }
            }

            if (ido % 2 == 1)
                return;
        }

        for (int k = 0; k < l1; ++k)
        {
            const E c = in (ido - 1, 0, k), d = in (ido - 1, 2, k);
            const E a = in (0, 1, k), b = in (0, 3, k);
            const E tr1 = c - d;
            const E tr2 = c + d;
            const E ti1 = b + a;
            const E ti2 = b - a;
            out (ido - 1, k, 0) = tr2 + tr2;
            out (ido - 1, k, 1) = (ti1 - tr1) * minusSqrt2;
            out (ido - 1, k, 2) = ti2 + ti2;
            out (ido - 1, k, 3) = (ti1 + tr1) * minusSqrt2;
        }
    }

    //==============================================================================================
    static constexpr double tr11 = 0.309016994374947;
    static constexpr double ti11 = 0.951056516295154;
    static constexpr double tr12 = -0.809016994374947;
    static constexpr double ti12 = 0.587785252292473;

    static void radf5 (int ido, int l1, const E* cc, E* ch, const E* wa1, const E* wa2, const E* wa3, const E* wa4) noexcept
    {
        auto in = [=] (int i, int k, int j) -> const E& { return cc[i + ido * (k + l1 * j)]; };
        auto out = [=] (int i, int j, int k) -> E& { return ch[i + ido * (j + 5 * k)]; };

        for (int k = 0; k < l1; ++k)
        {
            const E cr2 = in (0, k, 4) + in (0, k, 1);
            const E ci5 = in (0, k, 4) - in (0, k, 1);
            const E cr3 = in (0, k, 3) + in (0, k, 2);
            const E ci4 = in (0, k, 3) - in (0, k, 2);
            out (0, 0, k) = in (0, k, 0) + (cr2 + cr3);
            out (ido - 1, 1, k) = in (0, k, 0) + (cr2 * tr11 + cr3 * tr12);
            out (0, 2, k) = ci5 * ti11 + ci4 * ti12;
            out (ido - 1, 3, k) = in (0, k, 0) + (cr2 * tr12 + cr3 * tr11);
            out (0, 4, k) = ci5 * ti12 - ci4 * ti11;
        }

        if (ido == 1)
            return;

        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                E dr2 = in (i - 1, k, 1), di2 = in (i, k, 1);
                mulConj (dr2, di2, wa1[i - 2], wa1[i - 1]);
                E dr3 = in (i - 1, k, 2), di3 = in (i, k, 2);
                mulConj (dr3, di3, wa2[i - 2], wa2[i - 1]);
                E dr4 = in (i - 1, k, 3), di4 = in (i, k, 3);
                mulConj (dr4, di4, wa3[i - 2], wa3[i - 1]);
                E dr5 = in (i - 1, k, 4), di5 = in (i, k, 4);
                mulConj (dr5, di5, wa4[i - 2], wa4[i - 1]);

                const E cr2 = dr2 + dr5;
                const E ci5 = dr5 - dr2;
                const E cr5 = di2 - di5;
                const E ci2 = di2 + di5;
                const E cr3 = dr3 + dr4;
                const E ci4 = dr4 - dr3;
                const E cr4 = di3 - di4;
                const E ci3 = di3 + di4;
                out (i - 1, 0, k) = in (i - 1, k, 0) + (cr2 + cr3);
                out (i, 0, k) = in (i, k, 0) + (ci2 + ci3);
                const E tr2 = in (i - 1, k, 0) + (cr2 * tr11 + cr3 * tr12);
                const E ti2 = in (i, k, 0) + (ci2 * tr11 + ci3 * tr12);
                const E tr3 = in (i - 1, k, 0) + (cr2 * tr12 + cr3 * tr11);
                const E ti3 = in (i, k, 0) + (ci2 * tr12 + ci3 * tr11);
                const E tr5 = cr5 * ti11 + cr4 * ti12;
                const E ti5 = ci5 * ti11 + ci4 * ti12;
                const E tr4 = cr5 * ti12 - cr4 * ti11;
                const E ti4 = ci5 * ti12 - ci4 * ti11;
                out (i - 1, 2, k) = tr2 + tr5;
                out (ic - 1, 1, k) = tr2 - tr5;
                out (i, 2, k) = ti2 + ti5;
                out (ic, 1, k) = ti5 - ti2;
                out (i - 1, 4, k) = tr3 + tr4;
                out (ic - 1, 3, k) = tr3 - tr4;
                out (i, 4, k) = ti3 + ti4;
                out (ic, 3, k) = ti4 - ti3;
            }
        }
    }

    static void radb5 (int ido, int l1, const E* cc, E* ch, const E* wa1, const E* wa2, const E* wa3, const E* wa4) noexcept
    {
        auto in = [=] (int i, int j, int k) -> const E& { return cc[i + ido * (j + 5 * k)]; };
        auto out = [=] (int i, int k, int j) -> E& { return ch[i + ido * (k + l1 * j)]; };

        for (int k = 0; k < l1; ++k)
        {
            const E ti5 = in (0, 2, k) + in (0, 2, k);
            const E ti4 = in (0, 4, k) + in (0, 4, k);
            const E tr2 = in (ido - 1, 1, k) + in (ido - 1, 1, k);
            const E tr3 = in (ido - 1, 3, k) + in (ido - 1, 3, k);
            out (0, k, 0) = in (0, 0, k) + (tr2 + tr3);
            const E cr2 = in (0, 0, k) + (tr2 * tr11 + tr3 * tr12);
            const E cr3 = in (0, 0, k) + (tr2 * tr12 + tr3 * tr11);
            const E ci5 = ti5 * ti11 + ti4 * ti12;
            const E ci4 = ti5 * ti12 - ti4 * ti11;
            out (0, k, 1) = cr2 - ci5;
            out (0, k, 2) = cr3 - ci4;
            out (0, k, 3) = cr3 + ci4;
            out (0, k, 4) = cr2 + ci5;
        }

        if (ido == 1)
            return;

        for (int k = 0; k < l1; ++k)
        {
            for (int i = 2; i < ido; i += 2)
            {
                const int ic = ido - i;
                const E ti5 = in (i, 2, k) + in (ic, 1, k);
                const E ti2 = in (i, 2, k) - in (ic, 1, k);
                const E ti4 = in (i, 4, k) + in (ic, 3, k);
                const E ti3 = in (i, 4, k) - in (ic, 3, k);
                const E tr5 = in (i - 1, 2, k) - in (ic - 1, 1, k);
                const E tr2 = in (i - 1, 2, k) + in (ic - 1, 1, k);
                const E tr4 = in (i - 1, 4, k) - in (ic - 1, 3, k);
                const E tr3 = in (i - 1, 4, k) + in (ic - 1, 3, k);
                out (i - 1, k, 0) = in (i - 1, 0, k) + (tr2 + tr3);
                out (i, k, 0) = in (i, 0, k) + (ti2 + ti3);
                const E cr2 = in (i - 1, 0, k) + (tr2 * tr11 + tr3 * tr12);
                const E ci2 = in (i, 0, k) + (ti2 * tr11 + ti3 * tr12);
                const E cr3 = in (i - 1, 0, k) + (tr2 * tr12 + tr3 * tr11);
                const E ci3 = in (i, 0, k) + (ti2 * tr12 + ti3 * tr11);
                const E cr5 = tr5 * ti11 + tr4 * ti12;
                const E ci5 = ti5 * ti11 + ti4 * ti12;
                const E cr4 = tr5 * ti12 - tr4 * ti11;
                const E ci4 = ti5 * ti12 - ti4 * ti11;
                E dr3 = cr3 - ci4, dr4 = cr3 + ci4;
                E di3 = ci3 + cr4, di4 = ci3 - cr4;
                E dr5 = cr2 + ci5, dr2 = cr2 - ci5;
                E di5 = ci2 - cr5, di2 = ci2 + cr5;
                mul (dr2, di2, wa1[i - 2], wa1[i - 1]);
                mul (dr3, di3, wa2[i - 2], wa2[i - 1]);
                mul (dr4, di4, wa3[i - 2], wa3[i - 1]);
                mul (dr5, di5, wa4[i - 2], wa4[i - 1]);
                out (i - 1, k, 1) = dr2;
                out (i, k, 1) = di2;
                out (i - 1, k, 2) = dr3;
                out (i, k, 2) = di3;
                out (i - 1, k, 3) = dr4;
                out (i, k, 3) = di4;
                out (i - 1, k, 4) = dr5;
                out (i, k, 4) = di5;
            }
        }
    }
};
