/*
 * Sends most vec operations through a table of kernel function pointers that is picked once per
 * process. The AVX2 table is used when xsimd reports AVX2 and FMA and the operating system also
 * saves the AVX register state; otherwise the SSE2 table is used. The choice lives in one atomic
 * pointer: `initialise` fills it by compare-exchange so the first choice wins, `forceIsa`
 * overwrites it, and any operation that runs before either calls `initialise` itself. The file
 * also provides 64-byte aligned allocation with a matching release, and builds biquad sections in
 * caller memory.
 */
#include "VectorOps.h"

#include "VectorOpsImpl.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif
#ifdef _WIN32
#include <malloc.h>
#endif

namespace vec
{
namespace
{
    using detail::KernelTable;

    // Null until `initialise` or `forceIsa` picks a table; never changes
    // afterwards except through `forceIsa`.
    std::atomic<const KernelTable*> chosen { nullptr };

    // xsimd reports what the processor implements; AVX registers are also
    // only usable when the operating system saves their upper halves on
    // context switches (OSXSAVE and XCR0 bits 1 and 2), which xsimd 8.1 does
    // not check. It also reads CPUID leaf 7 without checking that it exists.
    bool operatingSystemSupportsAvx() noexcept
    {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // A processor whose highest standard CPUID leaf is below 7 is refused here, so the xsimd
        // query never reads a leaf that is absent.
        if (__get_cpuid_max (0, nullptr) < 7)
            return false;
        // The OSXSAVE bit of leaf 1 ECX tells whether the operating system has enabled XGETBV;
        // when it is clear, the xgetbv below must not run.
        if (! __get_cpuid (1, &eax, &ebx, &ecx, &edx) || (ecx & bit_OSXSAVE) == 0)
            return false;
        unsigned xcr0Low = 0, xcr0High = 0;
        // ECX = 0 selects XCR0. When only the SSE state is saved, xcr0Low & 0x6 is 0x2, and the
        // check fails.
        __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
        return (xcr0Low & 0x6u) == 0x6u;
#else
        // On other compilers or processors the operating-system check is skipped, and the answer
        // rests on xsimd's report alone.
        return true;
#endif
    }

    bool avx2Supported() noexcept
    {
        const auto available = xsimd::available_architectures();
        // All three conditions must hold. If any one is false, `initialise` falls back to the SSE2
        // table.
        return available.avx2 && available.fma3_avx2 && operatingSystemSupportsAvx();
    }

    const KernelTable& tableFor (Isa isa) noexcept
    {
        // Every value other than avx2 maps to the SSE2 table.
        return isa == Isa::avx2 ? detail::avx2Kernels : detail::sse2Kernels;
    }

    // Without an earlier `initialise`, the first operation makes the choice;
    // that one call may wait on the one-time static inside xsimd's CPU query.
    const KernelTable& kernels() noexcept
    {
        // The acquire load pairs with the stores in `initialise` and `forceIsa`.
        const KernelTable* table = chosen.load (std::memory_order_acquire);
        if (table == nullptr)
        {
            // Threads that race here may all call `initialise`. Only one compare-exchange
            // succeeds, so the reload gives every caller the same table.
            initialise();
            table = chosen.load (std::memory_order_acquire);
        }
        return *table;
    }
} // namespace

void initialise()
{
    // The first choice wins, so a forced ISA survives later calls.
    if (chosen.load (std::memory_order_acquire) != nullptr)
        return;
    const KernelTable* expected = nullptr;
    // The processor query runs before the exchange, so two racing threads may both query. They
    // compute the same table.
    const KernelTable* best = &tableFor (avx2Supported() ? Isa::avx2 : Isa::sse2);
    // If `forceIsa` or another thread stored first, the exchange fails and leaves that table in
    // place.
    chosen.compare_exchange_strong (expected, best, std::memory_order_acq_rel, std::memory_order_acquire);
}

Isa activeIsa()
{
    // The table is identified by its address, so any table other than avx2Kernels reports sse2.
    return &kernels() == &detail::avx2Kernels ? Isa::avx2 : Isa::sse2;
}

bool isaSupported (Isa isa)
{
    // SSE2 is always reported as supported. Only AVX2 needs the processor and operating-system
    // checks.
    return isa == Isa::sse2 || avx2Supported();
}

void forceIsa (Isa isa)
{
    // The check is an assert, so it only runs in debug builds. Release builds store the table
    // whatever the processor supports.
    assert (isaSupported (isa));
    // This plain store replaces any earlier choice. Later `initialise` calls then find a non-null
    // pointer and keep the forced table.
    chosen.store (&tableFor (isa), std::memory_order_release);
}

void* allocate (size_t bytes)
{
    constexpr size_t alignment = 64;
    // This guard stops the rounding below from wrapping: bytes = SIZE_MAX − 10 would otherwise
    // round to a tiny size.
    if (bytes > SIZE_MAX - alignment)
        return nullptr;
    // aligned_alloc wants a whole number of alignment units.
    const size_t rounded = bytes == 0 ? alignment : (bytes + alignment - 1) / alignment * alignment;
#ifdef _WIN32
    // The Windows C runtime has no aligned_alloc; its own aligned blocks
    // must go back through _aligned_free.
    return _aligned_malloc (rounded, alignment);
#else
    // For bytes = 100 the request is (100 + 63) / 64 × 64 = 128. For bytes = 0 it is 64, so even
    // an empty request gets a real block.
    return std::aligned_alloc (alignment, rounded);
#endif
}

void release (void* memory)
{
#ifdef _WIN32
    _aligned_free (memory);
#else
    // Memory from aligned_alloc is returned with free. On Windows it must use _aligned_free
    // instead, which is why release is paired with allocate.
    std::free (memory);
#endif
}

void set (float value, float* out, size_t count) { kernels().set (value, out, count); }
// zero reuses the set kernel with 0.0f rather than having a kernel of its own.
void zero (float* out, size_t count) { kernels().set (0.0f, out, count); }
void copy (const float* in, float* out, size_t count) { kernels().copy (in, out, count); }
bool copySignal (const float* in, float* out, size_t count) { return kernels().copySignal (in, out, count); }

void multiplyConstant (const float* a, float k, float* out, size_t count) { kernels().multiplyConstant (a, k, out, count); }
void addConstant (const float* a, float k, float* out, size_t count) { kernels().addConstant (a, k, out, count); }
void divideConstant (const float* a, float k, float* out, size_t count) { kernels().divideConstant (a, k, out, count); }

void multiply (const float* a, const float* b, float* out, size_t count) { kernels().multiply (a, b, out, count); }
void multiplyAdd (const float* a, const float* b, const float* c, float* out, size_t count)
{
    kernels().multiplyAdd (a, b, c, out, count);
}
void add (const float* a, const float* b, float* out, size_t count) { kernels().add (a, b, out, count); }
void subtract (const float* a, const float* b, float* out, size_t count) { kernels().subtract (a, b, out, count); }
void square (float* inOut, size_t count) { kernels().square (inOut, count); }
void minimum (const float* a, const float* b, float* out, size_t count) { kernels().minimum (a, b, out, count); }

void slope (float offset, float slope, float* out, size_t count) { kernels().slope (offset, slope, out, count); }
void phaseRamp (float offset, float slope, float* out, size_t count) { kernels().phaseRamp (offset, slope, out, count); }

void clampAbove (const float* in, float level, float* out, size_t count) { kernels().clampAbove (in, level, out, count); }
void clampBelow (const float* in, float level, float* out, size_t count) { kernels().clampBelow (in, level, out, count); }
void replaceAbove (const float* in, float level, float value, float* out, size_t count)
{
    kernels().replaceAbove (in, level, value, out, count);
}
void replaceBelow (const float* in, float level, float value, float* out, size_t count)
{
    kernels().replaceBelow (in, level, value, out, count);
}

void exp (const float* in, float* out, size_t count) { kernels().exp (in, out, count); }
void log (const float* in, float* out, size_t count) { kernels().log (in, out, count); }
void sin (const float* in, float* out, size_t count) { kernels().sin (in, out, count); }
void cosTurns (const float* in, float scale, float* out, size_t count) { kernels().cosTurns (in, scale, out, count); }
void cosTurnsOfSum (const float* a, const float* b, float scale, float* out, size_t count)
{
    kernels().cosTurnsOfSum (a, b, scale, out, count);
}
void swingCosTurns (const float* a, const float* const* shifts, const float* swing, const float* centre, float* const* out,
                    size_t signals, size_t count)
{
    // The kernels accept 1 to 8 signals, matching the header. The range is only checked in debug
    // builds.
    assert (signals >= 1 && signals <= 8);
    kernels().swingCosTurns (a, shifts, swing, centre, out, signals, count);
}

void swingCosTurnsStereo (const float* a, const float* offsets, float offset, const float* const* shifts,
                          const float* const* swings, const float* centre, float* const* out, size_t signals, size_t count)
{
    // The stereo form writes two channels per signal, into out[ch × signals + k], and allows at
    // most 4 signals.
    assert (signals >= 1 && signals <= 4);
    kernels().swingCosTurnsStereo (a, offsets, offset, shifts, swings, centre, out, signals, count);
}
void tanh (const float* in, float* out, size_t count) { kernels().tanh (in, out, count); }
bool tanhSum (const float* const* in, size_t inputs, float gain, float* out, size_t count)
{
    // The input count is checked only in debug builds. The return value reports whether any NaN or
    // infinity was replaced by 0.
    assert (inputs >= 1 && inputs <= 8);
    return kernels().tanhSum (in, inputs, gain, out, count);
}
bool tanhSumMix (const float* const* in, size_t inputs, float gain, const float* dry, const MixGains& gains, float* out,
                 size_t count)
{
    assert (inputs >= 1 && inputs <= 8);
    return kernels().tanhSumMix (in, inputs, gain, dry, gains, out, count);
}
void power (const float* base, const float* exponent, float* out, size_t count) { kernels().power (base, exponent, out, count); }

void fractionalPart (const float* in, float* out, size_t count) { kernels().fractionalPart (in, out, count); }
void truncate (const float* in, float* out, size_t count) { kernels().truncate (in, out, count); }

void ringRead (const RingRead& ring, const float* delaySeconds, float* out, size_t count)
{
    kernels().ringRead (ring, delaySeconds, out, count);
}

void ringChunk (const RingChunk& chunk, float* const* taps, size_t count)
{
    // This asserts the header's limits: 1 to 8 rings, and a count no longer than one ring.
    assert (chunk.rings >= 1 && chunk.rings <= 8 && count <= size_t (chunk.read.ringLength));
    kernels().ringChunk (chunk, taps, count);
}

size_t biquadStateSize()
{
    // This is the size of memory that `biquadInitialise` needs. Memory from allocate
    // (biquadStateSize()) also meets the alignment the assert below checks.
    return sizeof (BiquadSection);
}

BiquadSection* biquadInitialise (void* memory, const float taps[6], const float* delayLine)
{
    // The section is placement-constructed in caller memory. Misaligned memory is only caught in
    // debug builds.
    assert (reinterpret_cast<uintptr_t> (memory) % alignof (BiquadSection) == 0);
    // Every coefficient is divided by a0, so the recursion runs with a0 = 1. For example, taps {2,
    // 4, 2, 2, 1, 0.5} become b = {1, 2, 1}, a1 = 0.5, a2 = 0.25. When a0 is 0 the coefficients
    // become infinite or NaN.
    const float a0 = taps[3];
    auto* section = new (memory) BiquadSection;
    section->b0 = taps[0] / a0;
    section->b1 = taps[1] / a0;
    section->b2 = taps[2] / a0;
    section->a1 = taps[4] / a0;
    section->a2 = taps[5] / a0;
    // A given delay line restores earlier filter state; a null pointer starts the section at rest.
    section->s1 = delayLine != nullptr ? delayLine[0] : 0.0f;
    section->s2 = delayLine != nullptr ? delayLine[1] : 0.0f;
    return section;
}

void biquadDelayLine (const BiquadSection* section, float delayLine[2])
{
    // These two values can be passed to a later `biquadInitialise`, which keeps the filter's state
    // across a change of taps.
    delayLine[0] = section->s1;
    delayLine[1] = section->s2;
}

void biquadFilter (BiquadSection* section, float* samples, size_t count) { kernels().biquadFilter (section, samples, count); }

void biquadFilterPair (BiquadSection* first, float* firstSamples, BiquadSection* second, float* secondSamples, size_t count)
{
    kernels().biquadFilterPair (first, firstSamples, second, secondSamples, count);
}

bool biquadFilterPairFrom (BiquadSection* first, const float* firstIn, float* firstOut, BiquadSection* second,
                           const float* secondIn, float* secondOut, float gain, size_t count)
{
    return kernels().biquadFilterPairFrom (first, firstIn, firstOut, second, secondIn, secondOut, gain, count);
}
} // namespace vec
