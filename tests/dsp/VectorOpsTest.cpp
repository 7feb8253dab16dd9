#include "dsp/vector/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr size_t maxCount = 4096;
// Floats of untouched memory on either side of every buffer; 16 floats keeps
// the first element 64-byte aligned.
constexpr size_t guard = 16;
constexpr float sentinel = -12345.678f;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr double floatEpsilon = 1.0 / (1 << 23);

// Spacing of floats at |value|'s binade; the denormal spacing below FLT_MIN.
double ulp (double value)
{
    const float f = static_cast<float> (std::fabs (value));
    if (f < std::numeric_limits<float>::min())
        return std::numeric_limits<float>::denorm_min();
    return std::ldexp (1.0, std::ilogb (f) - 23);
}

// ---------------------------------------------------------------------------
// Inputs: random values from a distribution plus edge values that are mixed
// in at every third (first operand) or second (second operand) element, so
// that they land in the vector body and in the tails of every count.

using Random = float (*) (std::mt19937&);

float uniform (std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); }

// Random sign, magnitude log-uniform over 10^-6 .. 10^6.
float anyMagnitude (std::mt19937& rng)
{
    const float magnitude = std::pow (10.0f, uniform (rng, -6.0f, 6.0f));
    return (rng() & 1) != 0 ? magnitude : -magnitude;
}

struct Operand
{
    Random random = nullptr;
    const float* edges = nullptr;
    size_t edgeCount = 0;
};

template <size_t N>
Operand operand (Random random, const float (&edges)[N])
{
    return { random, edges, N };
}

constexpr float generalEdges[] { 0.0f,  -0.0f,  1.0f,    -1.0f,    0.5f,           -2.5f,      1e-40f,       -1e-40f,
                                 1e30f, -1e30f, 3.4e38f, -3.4e38f, 1.17549435e-38f, 8388609.0f, -16777216.0f };
constexpr float expEdges[] { 0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 1e-7f, -87.0f, 88.0f, 1e30f, -1e30f };
constexpr float logEdges[] { 1.0f,    0.0f, -0.0f,       -1.0f,       1e-45f, 1e-40f, 1.17549435e-38f,
                             3.4e38f, inf,  0.99999994f, 1.00000012f, 2.0f,   0.5f };
constexpr float sinEdges[] { 0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 1e-20f, 3.14159274f, -1.57079637f, 6.28318548f, 200.0f };
constexpr float turnEdges[] { 0.0f, -0.0f, 0.25f, 0.5f, -0.5f, 0.75f, 1.0f, 1e-40f, 0.125f, -2.875f, 8388607.5f, 1e30f };
constexpr float tanhEdges[] { 0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 0.625f, -0.625f, 20.0f, -20.0f, 1e30f, -3.4e38f };
constexpr float baseEdges[] { 0.0f, -0.0f, 1.0f, 2.0f, -2.0f, 0.5f, 10.0f, -1.0f };
constexpr float exponentEdges[] { 0.0f, 1.0f, -1.0f, 2.0f, 3.0f, -3.0f, 0.5f };

const Operand general = operand (anyMagnitude, generalEdges);
const Operand unused {};

// ---------------------------------------------------------------------------
// The table. `run` calls the operation with its constants on (a, b) -> out;
// `reference` is the exact result in double; `bound` is the allowed absolute
// error against it, where 0 means the result must equal the reference rounded
// to float. A NaN or infinite reference must be matched exactly.

struct OpCase
{
    const char* name;
    int inputs; // 0, 1 or 2
    void (*run) (const float* a, const float* b, float* out, size_t count);
    double (*reference) (double a, double b, size_t n);
    double (*bound) (double a, double b, size_t n, double expected);
    Operand a = unused;
    Operand b = unused;
};

double exact (double, double, size_t, double) { return 0.0; }

constexpr float slopeOffset = 0.3f, slopeStep = -0.0137f;

const std::vector<OpCase>& cases()
{
    static const std::vector<OpCase> table {
        { "set", 0, [] (const float*, const float*, float* out, size_t n) { vec::set (-1.25f, out, n); },
          [] (double, double, size_t) { return -1.25; }, exact },
        { "zero", 0, [] (const float*, const float*, float* out, size_t n) { vec::zero (out, n); },
          [] (double, double, size_t) { return 0.0; }, exact },
        { "copy", 1, [] (const float* a, const float*, float* out, size_t n) { vec::copy (a, out, n); },
          [] (double a, double, size_t) { return a; }, exact, general },
        { "multiplyConstant", 1, [] (const float* a, const float*, float* out, size_t n) { vec::multiplyConstant (a, -1.7f, out, n); },
          [] (double a, double, size_t) { return a * double (-1.7f); }, exact, general },
        { "addConstant", 1, [] (const float* a, const float*, float* out, size_t n) { vec::addConstant (a, 0.3f, out, n); },
          [] (double a, double, size_t) { return a + double (0.3f); }, exact, general },
        { "divideConstant", 1, [] (const float* a, const float*, float* out, size_t n) { vec::divideConstant (a, 3.0f, out, n); },
          [] (double a, double, size_t) { return a / 3.0; }, exact, general },
        { "multiply", 2, [] (const float* a, const float* b, float* out, size_t n) { vec::multiply (a, b, out, n); },
          [] (double a, double b, size_t) { return a * b; }, exact, general, general },
        // One rounding (fused) or two; the third operand is a fixed pattern.
        { "multiplyAdd", 2,
          [] (const float* a, const float* b, float* out, size_t n) {
              std::vector<float> c (n);
              for (size_t i = 0; i < n; ++i)
                  c[i] = 0.75f - 0.125f * float (i % 13);
              vec::multiplyAdd (a, b, c.data(), out, n);
          },
          [] (double a, double b, size_t i) { return a * b + double (0.75f - 0.125f * float (i % 13)); },
          [] (double a, double b, size_t, double expected) { return ulp (a * b) / 2 + ulp (expected) / 2; }, general, general },
        { "add", 2, [] (const float* a, const float* b, float* out, size_t n) { vec::add (a, b, out, n); },
          [] (double a, double b, size_t) { return a + b; }, exact, general, general },
        { "subtract", 2, [] (const float* a, const float* b, float* out, size_t n) { vec::subtract (a, b, out, n); },
          [] (double a, double b, size_t) { return b - a; }, exact, general, general },
        // In place by signature: squares a copy of `a` held in `out`.
        { "square", 1,
          [] (const float* a, const float*, float* out, size_t n) {
              vec::copy (a, out, n);
              vec::square (out, n);
          },
          [] (double a, double, size_t) { return a * a; }, exact, general },
        { "minimum", 2, [] (const float* a, const float* b, float* out, size_t n) { vec::minimum (a, b, out, n); },
          [] (double a, double b, size_t) { return std::min (a, b); }, exact, general, general },
        // Two roundings (or one with fma) of terms no larger than |offset| + |step n|.
        { "slope", 0, [] (const float*, const float*, float* out, size_t n) { vec::slope (slopeOffset, slopeStep, out, n); },
          [] (double, double, size_t n) { return double (slopeOffset) + double (slopeStep) * double (n); },
          [] (double, double, size_t n, double) { return ulp (std::fabs (slopeOffset) + std::fabs (slopeStep * double (n))); } },
        // The slope's fractional parts: its rounding, and none more.
        { "phaseRamp", 0, [] (const float*, const float*, float* out, size_t n) { vec::phaseRamp (slopeOffset, slopeStep, out, n); },
          [] (double, double, size_t n) {
              const double x = double (slopeOffset) + double (slopeStep) * double (n);
              return x - std::trunc (x);
          },
          [] (double, double, size_t n, double) { return ulp (std::fabs (slopeOffset) + std::fabs (slopeStep * double (n))); } },
        { "clampAbove", 1, [] (const float* a, const float*, float* out, size_t n) { vec::clampAbove (a, 0.5f, out, n); },
          [] (double a, double, size_t) { return std::min (a, 0.5); }, exact, general },
        { "clampBelow", 1, [] (const float* a, const float*, float* out, size_t n) { vec::clampBelow (a, -0.25f, out, n); },
          [] (double a, double, size_t) { return std::max (a, -0.25); }, exact, general },
        // The levels are edge values too, so "above" and "below" must be strict.
        { "replaceAbove", 1, [] (const float* a, const float*, float* out, size_t n) { vec::replaceAbove (a, 1.0f, -3.0f, out, n); },
          [] (double a, double, size_t) { return a > 1.0 ? -3.0 : a; }, exact, general },
        { "replaceBelow", 1, [] (const float* a, const float*, float* out, size_t n) { vec::replaceBelow (a, -1.0f, 7.0f, out, n); },
          [] (double a, double, size_t) { return a < -1.0 ? 7.0 : a; }, exact, general },
        // Finite, normal results over [-87, 88]. xsimd returns inf from 88.38
        // and 0 below -88.38, so beyond that only ±1e30 (inf and 0) is checked.
        { "exp", 1, [] (const float* a, const float*, float* out, size_t n) { vec::exp (a, out, n); },
          [] (double a, double, size_t) { return std::exp (a); },
          [] (double, double, size_t, double expected) { return 2.0 * ulp (expected); },
          operand ([] (std::mt19937& rng) { return uniform (rng, -87.0f, 88.0f); }, expEdges) },
        // Every positive float including denormals, within 1 ulp; 0 gives -inf,
        // negatives NaN.
        { "log", 1, [] (const float* a, const float*, float* out, size_t n) { vec::log (a, out, n); },
          [] (double a, double, size_t) { return std::log (a); },
          [] (double, double, size_t, double expected) { return ulp (expected); },
          operand ([] (std::mt19937& rng) { return std::pow (10.0f, uniform (rng, -44.0f, 38.0f)); }, logEdges) },
        // 2 ulp, or 2^-24 absolute near the zeros, over ±256 rad: a few dozen
        // cycles of a phase argument, and past 64π, where xsimd switches to
        // its slower exact reduction.
        { "sin", 1, [] (const float* a, const float*, float* out, size_t n) { vec::sin (a, out, n); },
          [] (double a, double, size_t) { return std::sin (a); },
          [] (double, double, size_t, double expected) { return std::max (2.0 * ulp (expected), floatEpsilon / 2); },
          operand ([] (std::mt19937& rng) { return uniform (rng, -256.0f, 256.0f); }, sinEdges) },
        // Whole cycles of the phase drop out exactly, in the reference too;
        // the bound is 4 × 2^-24, absolute.
        { "cosTurns", 1, [] (const float* a, const float*, float* out, size_t n) { vec::cosTurns (a, -0.75f, out, n); },
          [] (double a, double, size_t) { return -0.75 * std::cos (2.0 * M_PI * (a - std::trunc (a))); },
          [] (double, double, size_t, double) { return 2.0 * floatEpsilon; },
          operand ([] (std::mt19937& rng) { return uniform (rng, -3.0f, 3.0f); }, turnEdges) },
        // The same bound on the sum rounded to float (computed so here too).
        { "cosTurnsOfSum", 2, [] (const float* a, const float* b, float* out, size_t n) { vec::cosTurnsOfSum (a, b, -1.0f, out, n); },
          [] (double a, double b, size_t) {
              const double x = double (float (a + b));
              return -std::cos (2.0 * M_PI * (x - std::trunc (x)));
          },
          [] (double, double, size_t, double) { return 2.0 * floatEpsilon; },
          operand ([] (std::mt19937& rng) { return uniform (rng, 0.0f, 1.0f); }, turnEdges),
          operand ([] (std::mt19937& rng) { return uniform (rng, -1.0f, 1.0f); }, turnEdges) },
        // The cosine's bound scaled by |swing| (up to 2 here), plus the final
        // rounding of a result up to 3 in size.
        { "swingCosTurns", 2,
          [] (const float* a, const float* b, float* out, size_t n) {
              std::vector<float> swing (n), centre (n);
              for (size_t i = 0; i < n; ++i)
                  swing[i] = -2.0f + 0.37f * float (i % 11), centre[i] = 0.25f * float (i % 5) - 0.5f;
              const float* shifts[] { b };
              float* outs[] { out };
              vec::swingCosTurns (a, shifts, swing.data(), centre.data(), outs, 1, n);
          },
          [] (double a, double b, size_t i) {
              const double x = double (float (a + b));
              const double swing = double (-2.0f + 0.37f * float (i % 11)), centre = double (0.25f * float (i % 5) - 0.5f);
              return centre + swing * std::cos (2.0 * M_PI * (x - std::trunc (x)));
          },
          [] (double, double, size_t, double) { return 2.0 * 2.0 * floatEpsilon + 2.0 * floatEpsilon; },
          operand ([] (std::mt19937& rng) { return uniform (rng, 0.0f, 1.0f); }, turnEdges),
          operand ([] (std::mt19937& rng) { return uniform (rng, -1.0f, 1.0f); }, turnEdges) },
        { "tanh", 1, [] (const float* a, const float*, float* out, size_t n) { vec::tanh (a, out, n); },
          [] (double a, double, size_t) { return std::tanh (a); },
          [] (double, double, size_t, double expected) { return 2.0 * ulp (expected); },
          operand ([] (std::mt19937& rng) { return uniform (rng, -12.0f, 12.0f); }, tanhEdges) },
        // Computed as exp(y log|x|) in float: rounding y log|x| costs up to
        // about 2.6 |y log x| ulp of the result (3.4e-6 relative at the
        // domain's |y log x| <= 41). The edges cover 0^-y = ±inf, x^0 = 1 and
        // negative bases (NaN unless y is an integer).
        { "power", 2, [] (const float* a, const float* b, float* out, size_t n) { vec::power (a, b, out, n); },
          [] (double a, double b, size_t) { return std::pow (a, b); },
          [] (double a, double b, size_t, double expected) {
              const double exponent = (a == 0.0 || b == 0.0) ? 0.0 : std::fabs (b * std::log (std::fabs (a)));
              return (2.0 + 3.0 * exponent) * ulp (expected);
          },
          operand ([] (std::mt19937& rng) { return std::pow (10.0f, uniform (rng, -3.0f, 3.0f)); }, baseEdges),
          operand ([] (std::mt19937& rng) { return uniform (rng, -6.0f, 6.0f); }, exponentEdges) },
        { "fractionalPart", 1, [] (const float* a, const float*, float* out, size_t n) { vec::fractionalPart (a, out, n); },
          [] (double a, double, size_t) { return a - std::trunc (a); }, exact, general },
        { "truncate", 1, [] (const float* a, const float*, float* out, size_t n) { vec::truncate (a, out, n); },
          [] (double a, double, size_t) { return std::trunc (a); }, exact, general },
    };
    return table;
}

std::vector<float> makeInput (const Operand& operand, size_t edgeStride, std::mt19937& rng)
{
    std::vector<float> values (maxCount);
    for (size_t i = 0; i < maxCount; ++i)
        values[i] = (i % edgeStride == 0 && operand.edgeCount > 0) ? operand.edges[(i / edgeStride) % operand.edgeCount]
                                                                    : operand.random (rng);
    return values;
}

// Where the operands live: element offsets from a 64-byte boundary, and
// whether the output is one of the inputs.
enum class Alias
{
    none,
    outIsA,
    outIsB
};

struct Layout
{
    const char* name;
    size_t offsetA, offsetB, offsetOut;
    Alias alias;
};

constexpr Layout layouts[] {
    { "aligned", 0, 0, 0, Alias::none },
    { "unaligned", 1, 2, 3, Alias::none },
    { "in place on a", 0, 2, 0, Alias::outIsA },
    { "in place on b", 3, 1, 1, Alias::outIsB },
};

constexpr size_t counts[] { 0, 1, 7, 8, 9, maxCount };

// A buffer from vec::allocate with `guard` sentinels on both sides.
struct GuardedBuffer
{
    GuardedBuffer() : memory (static_cast<float*> (vec::allocate ((maxCount + 2 * guard) * sizeof (float)))) {}
    ~GuardedBuffer() { vec::release (memory); }
    GuardedBuffer (const GuardedBuffer&) = delete;
    GuardedBuffer& operator= (const GuardedBuffer&) = delete;

    float* start() const { return memory + guard; }
    void fillSentinel() const { std::fill (memory, memory + maxCount + 2 * guard, sentinel); }

    float* const memory;
};

bool bitEqual (float x, float y) { return std::memcmp (&x, &y, sizeof x) == 0; }

class VectorOpsTest : public ::testing::TestWithParam<vec::Isa>
{
protected:
    void SetUp() override
    {
        if (! vec::isaSupported (GetParam()))
            GTEST_SKIP() << "instruction set not supported by this processor";
        vec::forceIsa (GetParam());
        ASSERT_EQ (vec::activeIsa(), GetParam());
    }
};

TEST_P (VectorOpsTest, EveryOperationMatchesDoubleReference)
{
    GuardedBuffer bufferA, bufferB, bufferOut;
    for (const GuardedBuffer* buffer : { &bufferA, &bufferB, &bufferOut })
        ASSERT_EQ (reinterpret_cast<uintptr_t> (buffer->start()) % 64, 0u);

    std::mt19937 rng (20240611);
    for (const OpCase& op : cases())
    {
        const std::vector<float> inputA = op.inputs >= 1 ? makeInput (op.a, 3, rng) : std::vector<float> (maxCount, 0.0f);
        const std::vector<float> inputB = op.inputs >= 2 ? makeInput (op.b, 2, rng) : std::vector<float> (maxCount, 0.0f);

        for (const Layout& layout : layouts)
        {
            if ((layout.alias == Alias::outIsA && op.inputs < 1) || (layout.alias == Alias::outIsB && op.inputs < 2))
                continue;

            for (const size_t count : counts)
            {
                SCOPED_TRACE (std::string (op.name) + ", " + layout.name + ", count " + std::to_string (count));

                for (const GuardedBuffer* buffer : { &bufferA, &bufferB, &bufferOut })
                    buffer->fillSentinel();
                float* const a = layout.alias == Alias::outIsA ? bufferOut.start() + layout.offsetA : bufferA.start() + layout.offsetA;
                float* const b = layout.alias == Alias::outIsB ? bufferOut.start() + layout.offsetB : bufferB.start() + layout.offsetB;
                float* const out = bufferOut.start() + layout.offsetOut;
                std::copy_n (inputA.begin(), count, a);
                std::copy_n (inputB.begin(), count, b);

                op.run (a, b, out, count);

                int failures = 0;
                for (size_t i = 0; i < count && failures < 5; ++i)
                {
                    const double expected = op.reference (inputA[i], inputB[i], i);
                    const float rounded = static_cast<float> (expected);
                    const double allowed = op.bound (inputA[i], inputB[i], i, expected);
                    const bool ok = std::isnan (expected) ? std::isnan (out[i])
                                    : (allowed == 0.0 || std::isinf (rounded)) ? out[i] == rounded
                                                                                : std::fabs (double (out[i]) - expected) <= allowed;
                    if (! ok)
                    {
                        ++failures;
                        ADD_FAILURE() << "element " << i << ": a = " << inputA[i] << ", b = " << inputB[i] << " gave " << out[i]
                                      << ", expected " << expected << " within " << allowed;
                    }
                }

                // Nothing outside [out, out + count) is written, and inputs
                // that are not the output are left as they were.
                const float* const outStart = out;
                for (size_t i = 0; i < maxCount + 2 * guard; ++i)
                {
                    const float* p = bufferOut.memory + i;
                    const bool inOutput = p >= outStart && p < outStart + count;
                    const bool inAliasedInput = (layout.alias == Alias::outIsA && p >= a && p < a + count)
                                                || (layout.alias == Alias::outIsB && p >= b && p < b + count);
                    if (! inOutput && ! inAliasedInput)
                    {
                        ASSERT_TRUE (bitEqual (*p, sentinel)) << "output buffer written at " << int (i - guard) - int (layout.offsetOut);
                    }
                }
                for (size_t i = 0; i < count; ++i)
                {
                    if (layout.alias != Alias::outIsA && op.inputs >= 1)
                    {
                        ASSERT_TRUE (bitEqual (a[i], inputA[i])) << "input a changed at " << i;
                    }
                    if (layout.alias != Alias::outIsB && op.inputs >= 2)
                    {
                        ASSERT_TRUE (bitEqual (b[i], inputB[i])) << "input b changed at " << i;
                    }
                }
            }
        }
    }
}

// The scaled sum of one to eight tanh signals, in place on the first one
// too: each tanh within 2 ulp, one rounding per addition and one for the
// gain. A NaN in the last input (at the last sample, in a batch or in the
// tail by count) comes out as 0 and is reported.
TEST_P (VectorOpsTest, TanhSumAddsTheSaturatedSignalsInOrder)
{
    std::mt19937 rng (77);
    std::vector<std::vector<float>> signals (8, std::vector<float> (maxCount));
    for (auto& signal : signals)
        for (auto& x : signal)
            x = uniform (rng, -6.0f, 6.0f);
    const float gain = 0.35355338f;

    for (size_t inputs : { 1u, 2u, 4u, 8u })
        for (const size_t count : counts)
            for (bool inPlace : { false, true })
            {
                SCOPED_TRACE (std::to_string (inputs) + " inputs, count " + std::to_string (count) + (inPlace ? ", in place" : ""));
                std::vector<std::vector<float>> copies (signals.begin(), signals.begin() + long (inputs));
                const size_t poisoned = inPlace && count > 0 ? count - 1 : maxCount;
                if (poisoned < count)
                    copies.back()[poisoned] = std::numeric_limits<float>::quiet_NaN();
                std::vector<const float*> in;
                for (const auto& copy : copies)
                    in.push_back (copy.data());
                std::vector<float> separate (maxCount + 1, 7.0f);
                float* out = inPlace ? copies[0].data() : separate.data();
                EXPECT_EQ (vec::tanhSum (in.data(), inputs, gain, out, count), poisoned < count);

                for (size_t i = 0; i < count; ++i)
                {
                    if (i == poisoned)
                    {
                        ASSERT_TRUE (bitEqual (out[i], 0.0f));
                        continue;
                    }
                    double expected = 0.0, bound = 0.0;
                    for (size_t k = 0; k < inputs; ++k)
                    {
                        const double t = std::tanh (double (signals[k][i]));
                        expected += t;
                        bound += 2.0 * ulp (t) + (k > 0 ? ulp (expected) / 2 : 0.0);
                    }
                    ASSERT_NEAR (out[i], gain * expected, gain * bound + ulp (gain * expected) / 2) << i;
                }
                if (! inPlace)
                {
                    EXPECT_EQ (separate[count], 7.0f);
                }
            }
}

// The mixed pass: dry × dry gain + wet × wet gain, wet being tanhSum's own
// result on the same instruction set, with gains per sample or constant, the
// output over the dry signal or apart, and a NaN in the wet sum.
TEST_P (VectorOpsTest, TanhSumMixMixesTheSumWithTheDrySignal)
{
    std::mt19937 rng (78);
    std::vector<std::vector<float>> signals (4, std::vector<float> (maxCount));
    std::vector<float> dry (maxCount), dryGains (maxCount), wetGains (maxCount);
    for (auto* v : { &signals[0], &signals[1], &signals[2], &signals[3], &dry })
        for (auto& x : *v)
            x = uniform (rng, -3.0f, 3.0f);
    for (size_t i = 0; i < maxCount; ++i)
        dryGains[i] = uniform (rng, 0.0f, 1.0f), wetGains[i] = uniform (rng, 0.0f, 1.0f);
    const float gain = 0.5f;

    for (const size_t inputs : { 1u, 4u })
        for (const size_t count : counts)
            for (const bool perSample : { false, true })
                for (const bool inPlace : { false, true })
                {
                    SCOPED_TRACE (std::to_string (inputs) + " inputs, count " + std::to_string (count)
                                  + (perSample ? ", per-sample gains" : ", constant gains") + (inPlace ? ", in place" : ""));
                    std::vector<std::vector<float>> copies (signals.begin(), signals.begin() + long (inputs));
                    const size_t poisoned = count > 1 ? count / 2 : maxCount;
                    if (poisoned < count)
                        copies.back()[poisoned] = std::numeric_limits<float>::quiet_NaN();
                    std::vector<const float*> in;
                    for (const auto& copy : copies)
                        in.push_back (copy.data());

                    std::vector<float> wet (maxCount);
                    const bool wetReplaced = vec::tanhSum (in.data(), inputs, gain, wet.data(), count);
                    const vec::MixGains gains = perSample ? vec::MixGains { dryGains.data(), wetGains.data(), 0.0f, 0.0f }
                                                          : vec::MixGains { nullptr, nullptr, 0.7f, 0.3f };
                    std::vector<float> dryCopy = dry, separate (maxCount + 1, 7.0f);
                    float* out = inPlace ? dryCopy.data() : separate.data();
                    EXPECT_EQ (vec::tanhSumMix (in.data(), inputs, gain, dryCopy.data(), gains, out, count), wetReplaced);
                    EXPECT_EQ (wetReplaced, poisoned < count);

                    for (size_t i = 0; i < count; ++i)
                    {
                        const double dg = perSample ? dryGains[i] : 0.7, wg = perSample ? wetGains[i] : 0.3;
                        const double d = double (float (dry[i] * float (dg))), w = double (float (wet[i] * float (wg)));
                        // Each product rounded, then the sum; a fused multiply-add may
                        // skip the rounding of either product.
                        ASSERT_NEAR (out[i], d + w, ulp (d + w) + ulp (d) + ulp (w)) << i;
                    }
                    if (! inPlace)
                    {
                        EXPECT_EQ (separate[count], 7.0f);
                    }
                }
}

// Several signals in one call: each the very samples a call of its own gives.
TEST_P (VectorOpsTest, SwingCosTurnsGivesEachSignalItsOwnShift)
{
    std::mt19937 rng (78);
    std::vector<float> phase (maxCount), swing (maxCount), centre (maxCount);
    std::vector<std::vector<float>> shifts (5, std::vector<float> (maxCount));
    for (size_t i = 0; i < maxCount; ++i)
    {
        phase[i] = uniform (rng, 0.0f, 1.0f), swing[i] = uniform (rng, -1.0f, 1.0f), centre[i] = uniform (rng, 0.0f, 0.1f);
        for (auto& shift : shifts)
            shift[i] = uniform (rng, 0.0f, 1.0f);
    }
    const float* shiftPointers[5];
    for (size_t k = 0; k < 5; ++k)
        shiftPointers[k] = shifts[k].data();

    for (const size_t count : counts)
    {
        SCOPED_TRACE (count);
        std::vector<std::vector<float>> together (5, std::vector<float> (maxCount)), alone = together;
        float* outs[5];
        for (size_t k = 0; k < 5; ++k)
            outs[k] = together[k].data();
        vec::swingCosTurns (phase.data(), shiftPointers, swing.data(), centre.data(), outs, 5, count);
        for (size_t k = 0; k < 5; ++k)
        {
            float* out = alone[k].data();
            vec::swingCosTurns (phase.data(), &shiftPointers[k], swing.data(), centre.data(), &out, 1, count);
            EXPECT_EQ (together[k], alone[k]) << k;
        }
    }
}

// Two channels in one call, the second's phase shifted by an offset per
// sample or one for all: the very samples of one call per channel on the
// shifted phase.
TEST_P (VectorOpsTest, SwingCosTurnsStereoIsOneCallPerChannel)
{
    std::mt19937 rng (79);
    std::vector<float> phase (maxCount), offsets (maxCount), centre (maxCount);
    std::vector<std::vector<float>> swings (2, std::vector<float> (maxCount)), shifts (4, std::vector<float> (maxCount));
    for (size_t i = 0; i < maxCount; ++i)
    {
        phase[i] = uniform (rng, 0.0f, 1.0f), offsets[i] = uniform (rng, 0.0f, 0.5f), centre[i] = uniform (rng, 0.0f, 0.1f);
        for (auto* group : { &swings, &shifts })
            for (auto& v : *group)
                v[i] = uniform (rng, -1.0f, 1.0f);
    }
    const float* shiftPointers[4] { shifts[0].data(), shifts[1].data(), shifts[2].data(), shifts[3].data() };
    const float* swingPointers[2] { swings[0].data(), swings[1].data() };

    for (const size_t signals : { 1u, 4u })
        for (const size_t count : counts)
            for (const bool perSample : { false, true })
            {
                SCOPED_TRACE (std::to_string (signals) + " signals, count " + std::to_string (count)
                              + (perSample ? ", offset per sample" : ", one offset"));
                std::vector<std::vector<float>> together (2 * signals, std::vector<float> (maxCount, 7.0f));
                auto alone = together;
                std::vector<float*> outs, aloneOuts;
                for (size_t k = 0; k < 2 * signals; ++k)
                    outs.push_back (together[k].data()), aloneOuts.push_back (alone[k].data());
                vec::swingCosTurnsStereo (phase.data(), perSample ? offsets.data() : nullptr, 0.3125f, shiftPointers,
                                          swingPointers, centre.data(), outs.data(), signals, count);

                std::vector<float> shifted (maxCount);
                if (perSample)
                    vec::add (phase.data(), offsets.data(), shifted.data(), count);
                else
                    vec::addConstant (phase.data(), 0.3125f, shifted.data(), count);
                vec::swingCosTurns (phase.data(), shiftPointers, swings[0].data(), centre.data(), aloneOuts.data(), signals, count);
                vec::swingCosTurns (shifted.data(), shiftPointers, swings[1].data(), centre.data(), aloneOuts.data() + signals,
                                    signals, count);
                for (size_t k = 0; k < 2 * signals; ++k)
                    EXPECT_EQ (together[k], alone[k]) << k;
            }
}

// One bad sample at every position of every vector lane and of the scalar
// tail, in place and not: only that sample becomes 0, and only then is a
// replacement reported. The limit itself still counts as signal.
TEST_P (VectorOpsTest, CopySignalReplacesOnlySamplesBeyondTheLimit)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f,
                          std::nextafter (vec::signalLimit, 2.0f * vec::signalLimit), -std::numeric_limits<float>::max() };
    for (size_t count : { size_t (0), size_t (1), size_t (7), size_t (8), size_t (9), size_t (19), size_t (64) })
        for (int position = -1; position < int (count); ++position)
            for (float value : bad)
                for (bool inPlace : { false, true })
                {
                    std::vector<float> in (count), out (count, 7.0f);
                    for (size_t i = 0; i < count; ++i)
                        in[i] = i % 2 == 0 ? (i % 4 == 0 ? vec::signalLimit : -vec::signalLimit) : -1.0e-40f * float (i);
                    const auto original = in;
                    if (position >= 0)
                        in[size_t (position)] = value;
                    float* target = inPlace ? in.data() : out.data();
                    const bool replaced = vec::copySignal (in.data(), target, count);
                    EXPECT_EQ (replaced, position >= 0) << count << " " << position;
                    for (size_t i = 0; i < count; ++i)
                        ASSERT_TRUE (bitEqual (target[i], int (i) == position ? 0.0f : original[i])) << count << " " << i;
                }
}

INSTANTIATE_TEST_SUITE_P (Isas, VectorOpsTest, ::testing::Values (vec::Isa::sse2, vec::Isa::avx2),
                          [] (const ::testing::TestParamInfo<vec::Isa>& info) { return info.param == vec::Isa::avx2 ? "avx2" : "sse2"; });

// ---------------------------------------------------------------------------

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2] in double,
// switching to `after` taps at sample `switchAt`, with the state carried in
// transposed direct form II (the layout of the section's delay line).
std::vector<double> referenceBiquad (const std::vector<float>& input, const float (&before)[6], const float (&after)[6], size_t switchAt)
{
    std::vector<double> output (input.size());
    double s1 = 0.0, s2 = 0.0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        const float* t = n < switchAt ? before : after;
        const double x = input[n];
        const double y = t[0] * x + s1;
        s1 = t[1] * x - t[4] * y + s2;
        s2 = t[2] * x - t[5] * y;
        output[n] = y;
    }
    return output;
}

TEST (VectorBiquad, MatchesDoubleRecursionAcrossSplitCallsAndReinitialisation)
{
    // A resonant low-pass (f = 1 kHz at 48 kHz, Q = 4) and a high-pass.
    const float lowPass[6] { 0.0041405f, 0.0082810f, 0.0041405f, 1.0f, -1.9405745f, 0.9571365f };
    const float highPass[6] { 0.8953f, -1.7906f, 0.8953f, 1.0f, -1.7801f, 0.8011f };

    std::vector<float> impulse (1000, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> input (impulse);
    input[500] = -0.5f;

    void* memory = vec::allocate (vec::biquadStateSize());
    void* otherMemory = vec::allocate (vec::biquadStateSize());

    // Impulse response in one call.
    std::vector<float> whole (impulse);
    vec::biquadFilter (vec::biquadInitialise (memory, lowPass, nullptr), whole.data(), whole.size());
    const std::vector<double> expected = referenceBiquad (impulse, lowPass, lowPass, 0);
    for (size_t n = 0; n < whole.size(); ++n)
        ASSERT_NEAR (whole[n], expected[n], 1e-5) << "sample " << n;

    // The same response in uneven pieces, with the section rebuilt from its
    // own delay line (same taps) in other memory halfway through: identical.
    std::vector<float> pieces (impulse);
    vec::BiquadSection* section = vec::biquadInitialise (memory, lowPass, nullptr);
    size_t done = 0;
    for (const size_t length : { 1, 2, 7, 250 })
    {
        vec::biquadFilter (section, pieces.data() + done, length);
        done += length;
    }
    float delayLine[2];
    vec::biquadDelayLine (section, delayLine);
    section = vec::biquadInitialise (otherMemory, lowPass, delayLine);
    vec::biquadFilter (section, pieces.data() + done, pieces.size() - done);
    for (size_t n = 0; n < pieces.size(); ++n)
        ASSERT_EQ (pieces[n], whole[n]) << "sample " << n;

    // Switching taps at sample 300 keeps the delay line, including a
    // nonzero state that is still ringing.
    std::vector<float> switched (input);
    section = vec::biquadInitialise (memory, lowPass, nullptr);
    vec::biquadFilter (section, switched.data(), 300);
    vec::biquadDelayLine (section, delayLine);
    ASSERT_NE (delayLine[0], 0.0f);
    section = vec::biquadInitialise (memory, highPass, delayLine);
    vec::biquadFilter (section, switched.data() + 300, switched.size() - 300);
    const std::vector<double> expectedSwitched = referenceBiquad (input, lowPass, highPass, 300);
    for (size_t n = 0; n < switched.size(); ++n)
        ASSERT_NEAR (switched[n], expectedSwitched[n], 1e-5) << "sample " << n;

    vec::release (memory);
    vec::release (otherMemory);
}

// Lazy selection, initialise and the operations from several threads at once;
// meaningful mainly in the ThreadSanitizer build (VELMOR_SANITIZER=thread).
TEST (VectorOpsThreads, ConcurrentInitialiseAndUse)
{
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&wrong, t] {
            float a[37], b[37], out[37];
            for (int round = 0; round < 200; ++round)
            {
                if ((round + t) % 3 == 0)
                    vec::initialise();
                vec::set (float (t), a, 37);
                vec::slope (0.0f, 1.0f, b, 37);
                vec::add (a, b, out, 37);
                for (int i = 0; i < 37; ++i)
                    wrong += out[i] != float (t + i) ? 1 : 0;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (wrong.load(), 0);
}
} // namespace
