#pragma once

// Kernels behind VectorOps.h, written once against xsimd and compiled once per
// instruction set (VectorOpsSse2.cpp, VectorOpsAvx2.cpp). Only those files and
// VectorOps.cpp include this header.
//
// All floating-point code here is a member of VectorKernels<Arch>, so each
// build emits its own Arch-specific symbols and the linker never has to pick
// between an SSE2 and an AVX2 copy of one inline function (xsimd's own
// non-template helpers are kept apart in VectorOpsAvx2.cpp). For the same
// reason the tails of the transcendental operations reuse the batch code
// rather than calling scalar <cmath> functions.

#include "dsp/vector/VectorOps.h"

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vec
{
// Transposed direct form II: the delay line is {s1, s2} with
//   y = b0 x + s1,  s1' = (b1 x + s2) - a1 y,  s2' = b2 x - a2 y.
// The recursion is the chain y -> a1 y -> s1' -> y': b1 x + s2 is summed off
// that chain, and with FMA (the AVX2 build) the chain is two fused steps.
struct BiquadSection
{
    float b0, b1, b2, a1, a2;
    float s1, s2;
};
} // namespace vec

namespace vec::detail
{
// One implementation of every buffer operation.
struct KernelTable
{
    void (*set) (float value, float* out, size_t count);
    void (*copy) (const float* in, float* out, size_t count);
    bool (*copySignal) (const float* in, float* out, size_t count);

    void (*multiplyConstant) (const float* a, float k, float* out, size_t count);
    void (*addConstant) (const float* a, float k, float* out, size_t count);
    void (*divideConstant) (const float* a, float k, float* out, size_t count);

    void (*multiply) (const float* a, const float* b, float* out, size_t count);
    void (*multiplyAdd) (const float* a, const float* b, const float* c, float* out, size_t count);
    void (*add) (const float* a, const float* b, float* out, size_t count);
    void (*subtract) (const float* a, const float* b, float* out, size_t count);
    void (*square) (float* inOut, size_t count);
    void (*minimum) (const float* a, const float* b, float* out, size_t count);

    void (*slope) (float offset, float step, float* out, size_t count);
    void (*phaseRamp) (float offset, float step, float* out, size_t count);

    void (*clampAbove) (const float* in, float level, float* out, size_t count);
    void (*clampBelow) (const float* in, float level, float* out, size_t count);
    void (*replaceAbove) (const float* in, float level, float value, float* out, size_t count);
    void (*replaceBelow) (const float* in, float level, float value, float* out, size_t count);

    void (*exp) (const float* in, float* out, size_t count);
    void (*log) (const float* in, float* out, size_t count);
    void (*sin) (const float* in, float* out, size_t count);
    void (*cosTurns) (const float* in, float scale, float* out, size_t count);
    void (*cosTurnsOfSum) (const float* a, const float* b, float scale, float* out, size_t count);
    void (*swingCosTurns) (const float* a, const float* const* shifts, const float* swing, const float* centre,
                           float* const* out, size_t signals, size_t count);
    void (*swingCosTurnsStereo) (const float* a, const float* offsets, float offset, const float* const* shifts,
                                 const float* const* swings, const float* centre, float* const* out, size_t signals,
                                 size_t count);
    void (*tanh) (const float* in, float* out, size_t count);
    bool (*tanhSum) (const float* const* in, size_t inputs, float gain, float* out, size_t count);
    bool (*tanhSumMix) (const float* const* in, size_t inputs, float gain, const float* dry, const MixGains& gains,
                        float* out, size_t count);
    void (*power) (const float* base, const float* exponent, float* out, size_t count);

    void (*fractionalPart) (const float* in, float* out, size_t count);
    void (*truncate) (const float* in, float* out, size_t count);

    void (*ringRead) (const RingRead& ring, const float* delaySeconds, float* out, size_t count);
    void (*ringChunk) (const RingChunk& chunk, float* const* taps, size_t count);

    void (*biquadFilter) (BiquadSection* section, float* samples, size_t count);
    void (*biquadFilterPair) (BiquadSection* first, float* firstSamples, BiquadSection* second, float* secondSamples,
                              size_t count);
    bool (*biquadFilterPairFrom) (BiquadSection* first, const float* firstIn, float* firstOut, BiquadSection* second,
                                  const float* secondIn, float* secondOut, float gain, size_t count);
};

// Defined in VectorOpsSse2.cpp and VectorOpsAvx2.cpp; both are constant-
// initialised, so they are usable during static initialisation.
extern const KernelTable sse2Kernels;
extern const KernelTable avx2Kernels;

template <class Arch>
struct VectorKernels
{
    using Batch = xsimd::batch<float, Arch>;
    static constexpr size_t width = Batch::size;
    static constexpr size_t alignment = Arch::alignment();

    static Batch load (const float* p) noexcept { return Batch::load_unaligned (p); }

    // Whole batches, then the remainder one element at a time. `scalar` must
    // compute exactly what `vector` computes per lane.
    template <class Vector, class Scalar>
    static void map (const float* in, float* out, size_t count, Vector vector, Scalar scalar) noexcept
    {
        size_t i = 0;
        for (; i + width <= count; i += width)
            vector (load (in + i)).store_unaligned (out + i);
        for (; i < count; ++i)
            out[i] = scalar (in[i]);
    }

    template <class Vector, class Scalar>
    static void map (const float* a, const float* b, float* out, size_t count, Vector vector, Scalar scalar) noexcept
    {
        size_t i = 0;
        for (; i + width <= count; i += width)
            vector (load (a + i), load (b + i)).store_unaligned (out + i);
        for (; i < count; ++i)
            out[i] = scalar (a[i], b[i]);
    }

    // Whole batches, then the remainder as one batch padded with 1.0 (a valid
    // input for every operation), so the last few elements get the same
    // approximation as the rest.
    template <class Vector>
    static void mapPadded (const float* in, float* out, size_t count, Vector vector) noexcept
    {
        size_t i = 0;
        for (; i + width <= count; i += width)
            vector (load (in + i)).store_unaligned (out + i);

        const size_t rest = count - i;
        if (rest == 0)
            return;

        alignas (alignment) float buffer[width];
        for (size_t j = 0; j < width; ++j)
            buffer[j] = j < rest ? in[i + j] : 1.0f;
        vector (Batch::load_aligned (buffer)).store_aligned (buffer);
        for (size_t j = 0; j < rest; ++j)
            out[i + j] = buffer[j];
    }

    template <class Vector>
    static void mapPadded (const float* a, const float* b, float* out, size_t count, Vector vector) noexcept
    {
        size_t i = 0;
        for (; i + width <= count; i += width)
            vector (load (a + i), load (b + i)).store_unaligned (out + i);

        const size_t rest = count - i;
        if (rest == 0)
            return;

        alignas (alignment) float bufferA[width];
        alignas (alignment) float bufferB[width];
        for (size_t j = 0; j < width; ++j)
        {
            bufferA[j] = j < rest ? a[i + j] : 1.0f;
            bufferB[j] = j < rest ? b[i + j] : 1.0f;
        }
        vector (Batch::load_aligned (bufferA), Batch::load_aligned (bufferB)).store_aligned (bufferA);
        for (size_t j = 0; j < rest; ++j)
            out[i + j] = bufferA[j];
    }

    static void set (float value, float* out, size_t count) noexcept
    {
        const Batch v (value);
        size_t i = 0;
        for (; i + width <= count; i += width)
            v.store_unaligned (out + i);
        for (; i < count; ++i)
            out[i] = value;
    }

    static void copy (const float* in, float* out, size_t count) noexcept
    {
        map (in, out, count, [] (Batch x) { return x; }, [] (float x) { return x; });
    }

    // |x| <= limit is false for NaN: ordered comparisons on every ISA.
    static bool usable (float x) noexcept { return std::fabs (x) <= signalLimit; }

    static bool copySignal (const float* in, float* out, size_t count) noexcept
    {
        const Batch zero (0.0f), limit (signalLimit);
        auto allUsable = zero == zero;
        size_t i = 0;
        for (; i + width <= count; i += width)
        {
            const Batch x = load (in + i);
            const auto ok = xsimd::abs (x) <= limit;
            xsimd::select (ok, x, zero).store_unaligned (out + i);
            allUsable = allUsable && ok;
        }
        bool replaced = ! xsimd::all (allUsable);
        for (; i < count; ++i)
        {
            const float x = in[i];
            const bool ok = usable (x);
            out[i] = ok ? x : 0.0f;
            replaced = replaced || ! ok;
        }
        return replaced;
    }

    static void multiplyConstant (const float* a, float k, float* out, size_t count) noexcept
    {
        const Batch kv (k);
        map (a, out, count, [kv] (Batch x) { return x * kv; }, [k] (float x) { return x * k; });
    }

    static void addConstant (const float* a, float k, float* out, size_t count) noexcept
    {
        const Batch kv (k);
        map (a, out, count, [kv] (Batch x) { return x + kv; }, [k] (float x) { return x + k; });
    }

    // A true division: multiplying by 1/k would be off by an ulp for most k.
    static void divideConstant (const float* a, float k, float* out, size_t count) noexcept
    {
        const Batch kv (k);
        map (a, out, count, [kv] (Batch x) { return x / kv; }, [k] (float x) { return x / k; });
    }

    static void multiply (const float* a, const float* b, float* out, size_t count) noexcept
    {
        map (a, b, out, count, [] (Batch x, Batch y) { return x * y; }, [] (float x, float y) { return x * y; });
    }

    // The tail goes through a padded batch so that it is fused exactly as
    // the batches are.
    static void multiplyAdd (const float* a, const float* b, const float* c, float* out, size_t count) noexcept
    {
        size_t i = 0;
        for (; i + width <= count; i += width)
            xsimd::fma (load (a + i), load (b + i), load (c + i)).store_unaligned (out + i);
        const size_t rest = count - i;
        if (rest == 0)
            return;
        alignas (alignment) float lanes[3][width] {};
        for (size_t j = 0; j < rest; ++j)
            lanes[0][j] = a[i + j], lanes[1][j] = b[i + j], lanes[2][j] = c[i + j];
        xsimd::fma (Batch::load_aligned (lanes[0]), Batch::load_aligned (lanes[1]), Batch::load_aligned (lanes[2]))
            .store_aligned (lanes[0]);
        for (size_t j = 0; j < rest; ++j)
            out[i + j] = lanes[0][j];
    }

    static void add (const float* a, const float* b, float* out, size_t count) noexcept
    {
        map (a, b, out, count, [] (Batch x, Batch y) { return x + y; }, [] (float x, float y) { return x + y; });
    }

    static void subtract (const float* a, const float* b, float* out, size_t count) noexcept
    {
        map (a, b, out, count, [] (Batch x, Batch y) { return y - x; }, [] (float x, float y) { return y - x; });
    }

    static void square (float* inOut, size_t count) noexcept
    {
        map (inOut, inOut, count, [] (Batch x) { return x * x; }, [] (float x) { return x * x; });
    }

    // xsimd::min is minps, which returns its second operand unless the first is
    // smaller; the scalar form mirrors that (including for NaN and ±0).
    static void minimum (const float* a, const float* b, float* out, size_t count) noexcept
    {
        map (a, b, out, count, [] (Batch x, Batch y) { return xsimd::min (x, y); }, [] (float x, float y) { return x < y ? x : y; });
    }

    // offset + step × n at every n, handed through `vector` (whole batches)
    // or `scalar` (the rest), which must compute the same per lane.
    template <class Vector, class Scalar>
    static void mapSlope (float offset, float step, float* out, size_t count, Vector vector, Scalar scalar) noexcept
    {
        alignas (alignment) float lanes[width];
        for (size_t j = 0; j < width; ++j)
            lanes[j] = static_cast<float> (j);

        // Indices stay exact in float up to 2^24, far beyond any block size.
        Batch n = Batch::load_aligned (lanes);
        const Batch offsetV (offset), stepV (step), widthV (static_cast<float> (width));
        size_t i = 0;
        for (; i + width <= count; i += width, n += widthV)
            vector (xsimd::fma (stepV, n, offsetV)).store_unaligned (out + i);
        for (; i < count; ++i)
            out[i] = scalar (offset + step * static_cast<float> (i));
    }

    static void slope (float offset, float step, float* out, size_t count) noexcept
    {
        mapSlope (offset, step, out, count, [] (Batch x) { return x; }, [] (float x) { return x; });
    }

    // slope, then fractionalPart (x − trunc x is exact, so the last few need
    // no padded batch).
    static void phaseRamp (float offset, float step, float* out, size_t count) noexcept
    {
        mapSlope (offset, step, out, count, [] (Batch x) { return x - xsimd::trunc (x); },
                  [] (float x) { return x - std::trunc (x); });
    }

    static void clampAbove (const float* in, float level, float* out, size_t count) noexcept
    {
        const Batch l (level);
        map (in, out, count, [l] (Batch x) { return xsimd::min (x, l); }, [level] (float x) { return x < level ? x : level; });
    }

    static void clampBelow (const float* in, float level, float* out, size_t count) noexcept
    {
        const Batch l (level);
        map (in, out, count, [l] (Batch x) { return xsimd::max (x, l); }, [level] (float x) { return x > level ? x : level; });
    }

    static void replaceAbove (const float* in, float level, float value, float* out, size_t count) noexcept
    {
        const Batch l (level), v (value);
        map (in, out, count,
             [l, v] (Batch x) { return xsimd::select (x > l, v, x); },
             [level, value] (float x) { return x > level ? value : x; });
    }

    static void replaceBelow (const float* in, float level, float value, float* out, size_t count) noexcept
    {
        const Batch l (level), v (value);
        map (in, out, count,
             [l, v] (Batch x) { return xsimd::select (x < l, v, x); },
             [level, value] (float x) { return x < level ? value : x; });
    }

    static void exp (const float* in, float* out, size_t count) noexcept
    {
        mapPadded (in, out, count, [] (Batch x) { return xsimd::exp (x); });
    }

    static void log (const float* in, float* out, size_t count) noexcept
    {
        mapPadded (in, out, count, [] (Batch x) { return xsimd::log (x); });
    }

    static void sin (const float* in, float* out, size_t count) noexcept
    {
        mapPadded (in, out, count, [] (Batch x) { return xsimd::sin (x); });
    }

    static void tanh (const float* in, float* out, size_t count) noexcept
    {
        mapPadded (in, out, count, [] (Batch x) { return xsimd::tanh (x); });
    }

    // The rest goes through batches padded with 1.0, as in mapPadded. A sum
    // counts as finite when x − x is 0, which is false for NaN and ±infinity
    // (ordered equality on every ISA).
    // The sum of tanh over `inputs` arrays at one batch, scaled; `rest` lanes
    // (all when zero) read from the arrays, the others a padding of 1.
    static Batch scaledTanhSum (const float* const* in, size_t inputs, size_t i, size_t rest, Batch scale) noexcept
    {
        if (rest == 0)
        {
            Batch sum = xsimd::tanh (load (in[0] + i));
            for (size_t k = 1; k < inputs; ++k)
                sum = sum + xsimd::tanh (load (in[k] + i));
            return sum * scale;
        }
        alignas (alignment) float lanes[width];
        Batch sum;
        for (size_t k = 0; k < inputs; ++k)
        {
            for (size_t j = 0; j < width; ++j)
                lanes[j] = j < rest ? in[k][i + j] : 1.0f;
            const Batch t = xsimd::tanh (Batch::load_aligned (lanes));
            sum = k == 0 ? t : sum + t;
        }
        return sum * scale;
    }

    // `count` samples of the scaled tanh sum, non-finite ones as 0, handed to
    // `put (i, rest, wet)` batch by batch (`rest` 0 for a whole batch, else the
    // number of valid lanes of the last); returns whether any was replaced.
    template <class Put>
    static bool forTanhSum (const float* const* in, size_t inputs, float gain, size_t count, Put put) noexcept
    {
        inputs = inputs < 1 ? 1 : (inputs > 8 ? 8 : inputs);
        const Batch zero (0.0f), scale (gain);
        auto allFinite = zero == zero;
        size_t i = 0;
        for (; i + width <= count; i += width)
        {
            const Batch sum = scaledTanhSum (in, inputs, i, 0, scale);
            const auto finite = (sum - sum) == zero;
            put (i, 0, xsimd::select (finite, sum, zero));
            allFinite = allFinite && finite;
        }
        bool replaced = ! xsimd::all (allFinite);
        const size_t rest = count - i;
        if (rest != 0)
        {
            // Only the lanes that hold samples count; the padding is left out.
            const Batch sum = scaledTanhSum (in, inputs, i, rest, scale);
            alignas (alignment) float lanes[width];
            sum.store_aligned (lanes);
            for (size_t j = 0; j < rest; ++j)
            {
                const bool finite = (lanes[j] - lanes[j]) == 0.0f;
                lanes[j] = finite ? lanes[j] : 0.0f;
                replaced = replaced || ! finite;
            }
            put (i, rest, Batch::load_aligned (lanes));
        }
        return replaced;
    }

    static bool tanhSum (const float* const* in, size_t inputs, float gain, float* out, size_t count) noexcept
    {
        return forTanhSum (in, inputs, gain, count, [out] (size_t i, size_t rest, Batch wet)
        {
            if (rest == 0)
            {
                wet.store_unaligned (out + i);
                return;
            }
            alignas (alignment) float lanes[width];
            wet.store_aligned (lanes);
            for (size_t j = 0; j < rest; ++j)
                out[i + j] = lanes[j];
        });
    }

    static bool tanhSumMix (const float* const* in, size_t inputs, float gain, const float* dry, const MixGains& gains,
                            float* out, size_t count) noexcept
    {
        const Batch dryConstant (gains.dryConstant), wetConstant (gains.wetConstant);
        return forTanhSum (in, inputs, gain, count, [&] (size_t i, size_t rest, Batch wet)
        {
            if (rest == 0)
            {
                const Batch dryGain = gains.dry != nullptr ? load (gains.dry + i) : dryConstant;
                const Batch wetGain = gains.wet != nullptr ? load (gains.wet + i) : wetConstant;
                const Batch d = load (dry + i) * dryGain;
                const Batch w = wet * wetGain;
                (d + w).store_unaligned (out + i);
                return;
            }
            alignas (alignment) float lanes[width];
            wet.store_aligned (lanes);
            for (size_t j = 0; j < rest; ++j)
            {
                const float d = dry[i + j] * (gains.dry != nullptr ? gains.dry[i + j] : gains.dryConstant);
                const float w = lanes[j] * (gains.wet != nullptr ? gains.wet[i + j] : gains.wetConstant);
                out[i + j] = d + w;
            }
        });
    }

    // xsimd::pow works as exp(y log|x|) and returns 0 for every power of zero,
    // and NaN for inf^0; those cases are set right here.
    static Batch pow (Batch x, Batch y) noexcept
    {
        const Batch zero (0.0f);
        const Batch infinity (std::numeric_limits<float>::infinity());

        Batch result = xsimd::pow (x, y);
        const auto poleAtZero = (x == zero) & (y < zero);
        const Batch pole = xsimd::select (xsimd::is_odd (y), xsimd::copysign (infinity, x), infinity);
        result = xsimd::select (poleAtZero, pole, result);
        return xsimd::select (y == zero, Batch (1.0f), result);
    }

    // The phase's fraction a = |x − trunc x| (exact) folds to min (a, 1 − a)
    // in [0, ½] (exact), and cos 2πa = sin 2πt with t = ¼ − a in [−¼, ¼]:
    // the Taylor series of sin 2πt through t¹³ is within 7e-10 there.
    static Batch cosineOfTurns (Batch x, Batch scale) noexcept
    {
        const Batch one (1.0f), quarter (0.25f);
        const Batch c1 (6.28318530717958648f), c3 (-41.3417022403997548f), c5 (81.6052492760750436f);
        const Batch c7 (-76.7058597530613586f), c9 (42.0586939448976566f), c11 (-15.0946425768229839f);
        const Batch c13 (3.81995258484828024f);
        const Batch a = xsimd::abs (x - xsimd::trunc (x));
        const Batch t = quarter - xsimd::min (a, one - a);
        const Batch t2 = t * t;
        Batch p = xsimd::fma (c13, t2, c11);
        p = xsimd::fma (p, t2, c9);
        p = xsimd::fma (p, t2, c7);
        p = xsimd::fma (p, t2, c5);
        p = xsimd::fma (p, t2, c3);
        p = xsimd::fma (p, t2, c1);
        return (p * t) * scale;
    }

    static void cosTurns (const float* in, float scale, float* out, size_t count) noexcept
    {
        const Batch k (scale);
        mapPadded (in, out, count, [k] (Batch x) { return cosineOfTurns (x, k); });
    }

    static void cosTurnsOfSum (const float* a, const float* b, float scale, float* out, size_t count) noexcept
    {
        const Batch k (scale);
        mapPadded (a, b, out, count, [k] (Batch x, Batch y) { return cosineOfTurns (x + y, k); });
    }

    // Every output is written after all inputs of its batch are read, so an
    // output may be one of the inputs.
    static void swingCosTurns (const float* a, const float* const* shifts, const float* swing, const float* centre,
                               float* const* out, size_t signals, size_t count) noexcept
    {
        signals = signals < 1 ? 1 : (signals > 8 ? 8 : signals);
        const Batch one (1.0f);
        size_t i = 0;
        for (; i + width <= count; i += width)
        {
            const Batch phase = load (a + i), s = load (swing + i), c = load (centre + i);
            Batch results[8];
            for (size_t k = 0; k < signals; ++k)
                results[k] = xsimd::fma (s, cosineOfTurns (phase + load (shifts[k] + i), one), c);
            for (size_t k = 0; k < signals; ++k)
                results[k].store_unaligned (out[k] + i);
        }

        // The rest as batches padded with zeros, for the same arithmetic.
        const size_t rest = count - i;
        if (rest == 0)
            return;
        alignas (alignment) float lanes[3][width] {};
        alignas (alignment) float results[8][width];
        for (size_t j = 0; j < rest; ++j)
            lanes[0][j] = a[i + j], lanes[1][j] = swing[i + j], lanes[2][j] = centre[i + j];
        const Batch phase = Batch::load_aligned (lanes[0]), s = Batch::load_aligned (lanes[1]), c = Batch::load_aligned (lanes[2]);
        for (size_t k = 0; k < signals; ++k)
        {
            alignas (alignment) float shift[width] {};
            for (size_t j = 0; j < rest; ++j)
                shift[j] = shifts[k][i + j];
            xsimd::fma (s, cosineOfTurns (phase + Batch::load_aligned (shift), one), c).store_aligned (results[k]);
        }
        for (size_t k = 0; k < signals; ++k)
            for (size_t j = 0; j < rest; ++j)
                out[k][i + j] = results[k][j];
    }

    static void swingCosTurnsStereo (const float* a, const float* offsets, float offset, const float* const* shifts,
                                     const float* const* swings, const float* centre, float* const* out, size_t signals,
                                     size_t count) noexcept
    {
        signals = signals < 1 ? 1 : (signals > 4 ? 4 : signals);
        const Batch one (1.0f), offsetV (offset);
        const float* left = swings[0];
        const float* right = swings[1];
        const auto swingBoth = [&] (Batch phase, Batch shifted, Batch sl, Batch sr, Batch c, const auto& shiftAt,
                                    const auto& store)
        {
            Batch results[8];
            for (size_t k = 0; k < signals; ++k)
            {
                const Batch shift = shiftAt (k);
                results[k] = xsimd::fma (sl, cosineOfTurns (phase + shift, one), c);
                results[signals + k] = xsimd::fma (sr, cosineOfTurns (shifted + shift, one), c);
            }
            for (size_t k = 0; k < 2 * signals; ++k)
                store (k, results[k]);
        };

        size_t i = 0;
        for (; i + width <= count; i += width)
        {
            const Batch phase = load (a + i);
            const Batch shifted = phase + (offsets != nullptr ? load (offsets + i) : offsetV);
            swingBoth (phase, shifted, load (left + i), load (right + i), load (centre + i),
                       [&] (size_t k) { return load (shifts[k] + i); },
                       [&] (size_t k, Batch r) { r.store_unaligned (out[k] + i); });
        }

        // The rest as batches padded with zeros, for the same arithmetic.
        const size_t rest = count - i;
        if (rest == 0)
            return;
        alignas (alignment) float lanes[5][width] {};
        for (size_t j = 0; j < rest; ++j)
        {
            lanes[0][j] = a[i + j], lanes[1][j] = left[i + j], lanes[2][j] = right[i + j], lanes[3][j] = centre[i + j];
            lanes[4][j] = offsets != nullptr ? offsets[i + j] : offset;
        }
        const Batch phase = Batch::load_aligned (lanes[0]);
        alignas (alignment) float shiftLanes[4][width] {};
        for (size_t k = 0; k < signals; ++k)
            for (size_t j = 0; j < rest; ++j)
                shiftLanes[k][j] = shifts[k][i + j];
        alignas (alignment) float results[8][width];
        swingBoth (phase, phase + Batch::load_aligned (lanes[4]), Batch::load_aligned (lanes[1]),
                   Batch::load_aligned (lanes[2]), Batch::load_aligned (lanes[3]),
                   [&] (size_t k) { return Batch::load_aligned (shiftLanes[k]); },
                   [&] (size_t k, Batch r) { r.store_aligned (results[k]); });
        for (size_t k = 0; k < 2 * signals; ++k)
            for (size_t j = 0; j < rest; ++j)
                out[k][i + j] = results[k][j];
    }

    static void power (const float* base, const float* exponent, float* out, size_t count) noexcept
    {
        mapPadded (base, exponent, out, count, [] (Batch x, Batch y) { return pow (x, y); });
    }

    static void fractionalPart (const float* in, float* out, size_t count) noexcept
    {
        mapPadded (in, out, count, [] (Batch x) { return x - xsimd::trunc (x); });
    }

    static void truncate (const float* in, float* out, size_t count) noexcept
    {
        mapPadded (in, out, count, [] (Batch x) { return xsimd::trunc (x); });
    }

    // The arithmetic of one lane of ringRead; T is a float batch or a float.
    template <class T>
    static T lagrange (T y0, T y1, T y2, T y3, T f, T g) noexcept
    {
        const T d = y2 - y1;
        T q = (y3 - y0) - T (3.0f) * d;
        q = q * f;
        const T e = (T (2.0f) * y0 + y3) - T (3.0f) * y1;
        q = (q + e) * g;
        q = d - q;
        return q * f + y1;
    }

    // Loads the four neighbouring taps of every lane (starting at each lane's
    // oldest tap, P − 3) with one 4-float load per lane and a transpose: far
    // cheaper than four gathers.
    static void loadTaps (const float* base, const int32_t* oldest, Batch& y0, Batch& y1, Batch& y2, Batch& y3) noexcept
    {
#if defined(__AVX2__)
        if constexpr (std::is_same_v<Arch, xsimd::avx2>)
        {
            __m256 rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (base + oldest[k])),
                                                _mm_loadu_ps (base + oldest[k + 4]), 1);
            const __m256 t0 = _mm256_unpacklo_ps (rows[0], rows[1]), t1 = _mm256_unpackhi_ps (rows[0], rows[1]);
            const __m256 t2 = _mm256_unpacklo_ps (rows[2], rows[3]), t3 = _mm256_unpackhi_ps (rows[2], rows[3]);
            y3 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            y2 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            y1 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            y0 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            return;
        }
#endif
        if constexpr (std::is_same_v<Arch, xsimd::sse2>)
        {
            __m128 r0 = _mm_loadu_ps (base + oldest[0]), r1 = _mm_loadu_ps (base + oldest[1]);
            __m128 r2 = _mm_loadu_ps (base + oldest[2]), r3 = _mm_loadu_ps (base + oldest[3]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            y3 = r0, y2 = r1, y1 = r2, y0 = r3;
        }
        else
        {
            alignas (alignment) float taps[4][width];
            for (size_t j = 0; j < width; ++j)
                for (int k = 0; k < 4; ++k)
                    taps[k][j] = base[oldest[j] + 3 - k];
            y0 = Batch::load_aligned (taps[0]), y1 = Batch::load_aligned (taps[1]);
            y2 = Batch::load_aligned (taps[2]), y3 = Batch::load_aligned (taps[3]);
        }
    }

    // The constants of one ring geometry, broadcast once for any number of
    // rings that share it.
    struct RingGeometry
    {
        using Index = xsimd::batch<int32_t, Arch>;

        explicit RingGeometry (const RingRead& r) noexcept
            : read (r), rate (r.rate), shortest (r.shortest), longest (r.longest), counter (r.counter),
              ringSize (static_cast<float> (r.ringLength)), lastOldest (r.storageLength - 4)
        {
            alignas (alignment) int32_t laneNumbers[width];
            for (size_t j = 0; j < width; ++j)
                laneNumbers[j] = static_cast<int32_t> (j);
            lanes = Index::load_aligned (laneNumbers);
        }

        const RingRead& read;
        Batch rate, shortest, longest, counter, ringSize;
        Index lastOldest, lanes;
    };

    static void readRing (const RingGeometry& geometry, const float* storage, const float* delaySeconds, float* out,
                          size_t count) noexcept
    {
        using Index = typename RingGeometry::Index;
        const RingRead& r = geometry.read;
        const Batch four (4.0f), zero (0.0f), minusSixth (-1.0f / 6.0f), sixth (1.0f / 6.0f);
        const Index first (0), three (3);

        size_t i = 0;
        for (; i + width <= count; i += width)
        {
            Batch delay = load (delaySeconds + i) * geometry.rate;
            delay = xsimd::select (delay < geometry.shortest, geometry.shortest, delay);
            delay = xsimd::select (delay > geometry.longest, geometry.longest, delay);
            const Batch whole = xsimd::to_float (xsimd::to_int (delay));
            const Batch f = delay - whole;
            const Batch g = f * minusSixth + sixth;

            Batch position = -(whole + load (r.ramp + i)) + geometry.counter;
            position = position + xsimd::select (position < four, geometry.ringSize, zero);
            // The four taps of each lane are neighbours: P, P − 1, P − 2, P − 3.
            alignas (alignment) int32_t oldest[width];
            const Index oldestTaps = xsimd::clip (xsimd::to_int (position) - three, first, geometry.lastOldest);
            oldestTaps.store_aligned (oldest);
            Batch y0, y1, y2, y3;
            if (xsimd::all (oldestTaps == Index (oldest[0]) + geometry.lanes))
            {
                // While the whole delay stays put and the ring does not wrap
                // within the batch, each lane's taps lie one sample on from
                // the previous lane's: four plain loads serve every lane.
                const float* taps = storage + oldest[0];
                y3 = load (taps), y2 = load (taps + 1), y1 = load (taps + 2), y0 = load (taps + 3);
            }
            else
            {
                loadTaps (storage, oldest, y0, y1, y2, y3);
            }
            lagrange (y0, y1, y2, y3, f, g).store_unaligned (out + i);
        }

        // Clamped like the batches: the four taps always lie inside the storage.
        auto oldestTap = [&r] (int p) { return p - 3 < 0 ? 0 : (p - 3 > r.storageLength - 4 ? r.storageLength - 4 : p - 3); };
        for (; i < count; ++i)
        {
            float delay = delaySeconds[i] * r.rate;
            delay = delay < r.shortest ? r.shortest : delay;
            delay = delay > r.longest ? r.longest : delay;
            const float whole = static_cast<float> (static_cast<int> (delay));
            const float f = delay - whole;
            const float g = f * (-1.0f / 6.0f) + 1.0f / 6.0f;
            float position = -(whole + r.ramp[i]) + r.counter;
            if (position < 4.0f)
                position += static_cast<float> (r.ringLength);
            const float* taps = storage + oldestTap (static_cast<int> (position));
            out[i] = lagrange (taps[3], taps[2], taps[1], taps[0], f, g);
        }
    }

    static void ringRead (const RingRead& r, const float* delaySeconds, float* out, size_t count) noexcept
    {
        readRing (RingGeometry (r), r.storage, delaySeconds, out, count);
    }

    // `count` samples of `input` (+ `feedback` × `delayed`, as multiplyAdd
    // computes it) into one ring from `at` on, in at most two runs.
    static void writeRing (float* storage, int ringLength, int at, const float* input, const float* feedback,
                           const float* delayed, size_t count) noexcept
    {
        const auto put = [feedback, input, delayed] (size_t from, size_t length, float* target)
        {
            if (feedback != nullptr)
            {
                multiplyAdd (delayed + from, feedback + from, input + from, target, length);
                return;
            }
            size_t i = 0;
            for (; i + width <= length; i += width)
                load (input + from + i).store_unaligned (target + i);
            for (; i < length; ++i)
                target[i] = input[from + i];
        };

        const size_t end = static_cast<size_t> (at) + count;
        const size_t ringEnd = static_cast<size_t> (ringLength) + 4;
        if (end <= ringEnd)
        {
            put (0, count, storage + at);
            return;
        }
        const size_t first = ringEnd - static_cast<size_t> (at);
        put (0, first, storage + at);
        put (first, count - first, storage + 4);
        for (int k = 0; k < 4; ++k)
            storage[k] = storage[ringLength + k];
    }

    static void ringChunk (const RingChunk& chunk, float* const* taps, size_t count) noexcept
    {
        const RingGeometry geometry (chunk.read);
        for (size_t k = 0; k < chunk.rings; ++k)
            readRing (geometry, chunk.storages[k], taps[k], taps[k], count);
        for (size_t k = 0; k < chunk.rings; ++k)
            writeRing (chunk.storages[k], chunk.read.ringLength, chunk.writeIndex, chunk.inputs[k], chunk.feedback, taps[k],
                       count);
    }

    static void biquadFilter (BiquadSection* section, float* samples, size_t count) noexcept
    {
        const float b0 = section->b0, b1 = section->b1, b2 = section->b2;
        const float a1 = section->a1, a2 = section->a2;
        float s1 = section->s1, s2 = section->s2;
        for (size_t i = 0; i < count; ++i)
        {
            const float x = samples[i];
            const float y = b0 * x + s1;
            s1 = (b1 * x + s2) - a1 * y;
            s2 = b2 * x - a2 * y;
            samples[i] = y;
        }
        section->s1 = s1;
        section->s2 = s2;
    }

    // Exactly the arithmetic of biquadFilter, on two sections whose
    // recursions overlap in time; `input (i, x, u)` gives sample i of each
    // signal.
    template <class Input>
    static void filterPair (BiquadSection* first, float* firstOut, BiquadSection* second, float* secondOut, size_t count,
                            Input input) noexcept
    {
        const float b0 = first->b0, b1 = first->b1, b2 = first->b2, a1 = first->a1, a2 = first->a2;
        const float c0 = second->b0, c1 = second->b1, c2 = second->b2, d1 = second->a1, d2 = second->a2;
        float s1 = first->s1, s2 = first->s2;
        float t1 = second->s1, t2 = second->s2;
        for (size_t i = 0; i < count; ++i)
        {
            float x, u;
            input (i, x, u);
            const float y = b0 * x + s1;
            const float v = c0 * u + t1;
            s1 = (b1 * x + s2) - a1 * y;
            t1 = (c1 * u + t2) - d1 * v;
            s2 = b2 * x - a2 * y;
            t2 = c2 * u - d2 * v;
            firstOut[i] = y;
            secondOut[i] = v;
        }
        first->s1 = s1;
        first->s2 = s2;
        second->s1 = t1;
        second->s2 = t2;
    }

    static void biquadFilterPair (BiquadSection* first, float* firstSamples, BiquadSection* second, float* secondSamples,
                                  size_t count) noexcept
    {
        filterPair (first, firstSamples, second, secondSamples, count, [=] (size_t i, float& x, float& u)
        {
            x = firstSamples[i];
            u = secondSamples[i];
        });
    }

    static bool biquadFilterPairFrom (BiquadSection* first, const float* firstIn, float* firstOut, BiquadSection* second,
                                      const float* secondIn, float* secondOut, float gain, size_t count) noexcept
    {
        // The check and the gain ride along with the recursion, whose chain
        // from sample to sample sets the pace; the input's loads and any
        // wait for them overlap with it too.
        bool allUsable = true;
        filterPair (first, firstOut, second, secondOut, count, [&] (size_t i, float& x, float& u)
        {
            x = firstIn[i];
            u = secondIn[i];
            const bool xUsable = usable (x), uUsable = usable (u);
            allUsable &= xUsable && uUsable;
            x = (xUsable ? x : 0.0f) * gain;
            u = (uUsable ? u : 0.0f) * gain;
        });
        return ! allUsable;
    }

    static constexpr KernelTable table() noexcept
    {
        return { &set,
                 &copy,
                 &copySignal,
                 &multiplyConstant,
                 &addConstant,
                 &divideConstant,
                 &multiply,
                 &multiplyAdd,
                 &add,
                 &subtract,
                 &square,
                 &minimum,
                 &slope,
                 &phaseRamp,
                 &clampAbove,
                 &clampBelow,
                 &replaceAbove,
                 &replaceBelow,
                 &exp,
                 &log,
                 &sin,
                 &cosTurns,
                 &cosTurnsOfSum,
                 &swingCosTurns,
                 &swingCosTurnsStereo,
                 &tanh,
                 &tanhSum,
                 &tanhSumMix,
                 &power,
                 &fractionalPart,
                 &truncate,
                 &ringRead,
                 &ringChunk,
                 &biquadFilter,
                 &biquadFilterPair,
                 &biquadFilterPairFrom };
    }
};
} // namespace vec::detail
