#include "chorus/ChorusDSPKernel.h"
#include "dsp/ParameterBufferList.h"
#include "dsp/Random.h"
#include "parameters/ParameterConversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// A kernel over the chorus parameter list that records unsmoothed changes.
class RecordingKernel : public DSPKernel
{
public:
    RecordingKernel()
    {
        setParameterList (new ChorusParameterList());
        pushDefaultValues();
    }

    void applyUnsmoothedParameter (int index, float value) override { unsmoothed.emplace_back (index, value); }
    void willChangeAllParameters() override { ++allChanging; }

    std::vector<float> fill (size_t numSamples, int index)
    {
        getParameterList()->fillBuffers (numSamples, buffers);
        const float* data = buffers.getBuffer (index);
        return data != nullptr ? std::vector<float> (data, data + numSamples) : std::vector<float> {};
    }

    ParameterRamp& ramp (int index) { return *getParameterList()->parameterAt (index)->valueState.getRamp(); }

    ParameterBufferList buffers { ChorusSlot::count };
    std::vector<std::pair<int, float>> unsmoothed;
    int allChanging = 0;
};
} // namespace

TEST (ParameterRamp, GlidesLinearlyAndHoldsTheEndValue)
{
    RecordingKernel kernel;
    kernel.rampSamples = 100;
    kernel.fill (64, ChorusSlot::dryWet);

    kernel.setParameterValue (ChorusSlot::dryWet, 100.0f, 0);
    auto first = kernel.fill (64, ChorusSlot::dryWet);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR (first[i], 50.0f + 0.5f * static_cast<float> (i), 1e-3f);

    // The second block runs past the end of the glide: it stops at the end value.
    auto second = kernel.fill (64, ChorusSlot::dryWet);
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR (second[i], std::min (100.0f, 82.0f + 0.5f * static_cast<float> (i)), 1e-3f);
    EXPECT_EQ (second.back(), 100.0f);
    EXPECT_EQ (kernel.ramp (ChorusSlot::dryWet).remainingSamples(), 0u);
}

TEST (ParameterRamp, RetargetContinuesFromTheValueReached)
{
    RecordingKernel kernel;
    kernel.rampSamples = 100;
    kernel.setParameterValue (ChorusSlot::dryWet, 100.0f, 0);
    auto first = kernel.fill (50, ChorusSlot::dryWet);
    EXPECT_NEAR (kernel.ramp (ChorusSlot::dryWet).currentValue(), 75.0f, 1e-3f);

    kernel.setParameterValue (ChorusSlot::dryWet, 0.0f, 0);
    auto second = kernel.fill (100, ChorusSlot::dryWet);
    EXPECT_NEAR (second.front(), 75.0f, 1e-3f);
    EXPECT_NEAR (second[50], 37.5f, 1e-3f);
    EXPECT_NEAR (second.back(), 0.75f, 1e-3f);

    // A longer requested glide wins over rampSamples; a shorter one does not.
    kernel.setParameterValue (ChorusSlot::dryWet, 100.0f, 400);
    kernel.fill (1, ChorusSlot::dryWet);
    EXPECT_EQ (kernel.ramp (ChorusSlot::dryWet).remainingSamples(), 399u);
    kernel.setParameterValue (ChorusSlot::dryWet, 0.0f, 10);
    kernel.fill (1, ChorusSlot::dryWet);
    EXPECT_EQ (kernel.ramp (ChorusSlot::dryWet).remainingSamples(), 99u);
}

TEST (ParameterRamp, FrequencyGlidesInSemitones)
{
    RecordingKernel kernel;
    kernel.rampSamples = 881;
    kernel.setParameterValue (ChorusSlot::inputFilterFrequency, 4000.0f, 0);
    auto glide = kernel.fill (881, ChorusSlot::inputFilterFrequency);
    const float slope = (107.2133f - 67.3501f) / 881.0f;
    EXPECT_NEAR (glide.front(), 67.35f, 0.01f);
    EXPECT_NEAR (glide.back(), 107.2133f - slope, 0.01f);
    for (size_t i = 1; i < glide.size(); ++i)
        EXPECT_NEAR (glide[i] - glide[i - 1], slope, 1e-3f);
    EXPECT_NEAR (kernel.fill (10, ChorusSlot::inputFilterFrequency).front(), frequencyToNote (4000.0f), 1e-4f);

    // Outside the range the target is clamped to the notes of the range ends.
    kernel.setParameterValue (ChorusSlot::inputFilterFrequency, 1.0e6f, 0);
    kernel.fill (881, ChorusSlot::inputFilterFrequency);
    EXPECT_NEAR (kernel.fill (1, ChorusSlot::inputFilterFrequency).front(), frequencyToNote (20000.0f), 1e-4f);
}

TEST (ParameterRamp, ImmediateWithoutRampAndBuffersReusedWhileConstant)
{
    RecordingKernel kernel; // rampSamples is 0 before any prepare
    kernel.setParameterValue (ChorusSlot::delayTime, 20.0f, 0);
    auto values = kernel.fill (32, ChorusSlot::delayTime);
    for (float v : values)
        EXPECT_EQ (v, 20.0f);

    auto& list = *kernel.getParameterList();
    auto& ramp = kernel.ramp (ChorusSlot::delayTime);
    EXPECT_FALSE (ramp.fill (32)); // same constant, same length: nothing to refill
    EXPECT_TRUE (ramp.fill (48));  // a longer block refills
    EXPECT_FALSE (ramp.fill (48));
    EXPECT_FALSE (ramp.fill (16)); // a shorter one is covered already, and so is the longer one after it
    EXPECT_FALSE (ramp.fill (48));
    EXPECT_EQ (std::vector<float> (ramp.data(), ramp.data() + 48), std::vector<float> (48, 20.0f));
    kernel.setParameterValue (ChorusSlot::delayTime, 20.0f, 0);
    EXPECT_TRUE (ramp.fill (48)); // an immediate change always refills

    // Only the newest of several requests between two blocks counts.
    kernel.rampSamples = 10;
    kernel.setParameterValue (ChorusSlot::delayTime, 5.0f, 0);
    kernel.setParameterValue (ChorusSlot::delayTime, 25.0f, 0);
    list.fillBuffers (10, kernel.buffers);
    EXPECT_EQ (kernel.buffers.getBuffer (ChorusSlot::delayTime)[0], 20.0f);
    EXPECT_FLOAT_EQ (kernel.buffers.getBuffer (ChorusSlot::delayTime)[9], 24.5f);

    // A buffer is marked constant only while it holds no glide; the mark
    // stays with a buffer that is not refilled.
    EXPECT_FALSE (kernel.buffers.isConstant (ChorusSlot::delayTime));
    list.fillBuffers (10, kernel.buffers);
    EXPECT_TRUE (kernel.buffers.isConstant (ChorusSlot::delayTime));
    list.fillBuffers (10, kernel.buffers);
    EXPECT_TRUE (kernel.buffers.isConstant (ChorusSlot::delayTime));
    kernel.setParameterValue (ChorusSlot::delayTime, 5.0f, 0);
    list.fillBuffers (10, kernel.buffers);
    EXPECT_FALSE (kernel.buffers.isConstant (ChorusSlot::delayTime));
}

// Blocks with nothing asked for skip the glides; a request from another
// thread in between must still reach the buffers, however the two interleave.
TEST (ParameterRamp, RequestsFromAnotherThreadLandWhileBlocksRun)
{
    RecordingKernel kernel;
    kernel.rampSamples = 0;
    const int slots[] { ChorusSlot::delayTime, ChorusSlot::feedback, ChorusSlot::dryWet };
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<bool> asking { true };
        std::thread requests ([&]
        {
            for (int k = 1; k <= 300; ++k)
                kernel.setParameterValue (slots[k % 3], float (k % 17), 0);
            for (const int slot : slots)
                kernel.setParameterValue (slot, float (round % 5 + 1), 0);
            asking = false;
        });
        while (asking.load())
            kernel.fill (32, ChorusSlot::delayTime);
        requests.join();
        kernel.fill (32, ChorusSlot::delayTime);

        // The same last requests on a kernel of its own.
        RecordingKernel alone;
        alone.rampSamples = 0;
        for (const int slot : slots)
            alone.setParameterValue (slot, float (round % 5 + 1), 0);
        alone.fill (32, ChorusSlot::delayTime);
        for (const int slot : slots)
            ASSERT_EQ (kernel.buffers.getBuffer (slot)[31], alone.buffers.getBuffer (slot)[31])
                << "slot " << slot << ", round " << round;
    }
}

TEST (ParameterRamp, UnsmoothedParametersGoStraightToTheKernel)
{
    RecordingKernel kernel;
    kernel.unsmoothed.clear();
    kernel.setParameterValue (ChorusSlot::delayLineCount, 7.0f, 0);
    kernel.setParameterValue (ChorusSlot::inputFilterType, 1.0f, 0);

    auto* count = kernel.getParameterList()->parameterAt (ChorusSlot::delayLineCount);
    EXPECT_EQ (count->valueState.currentValue.load(), 4.0f); // clamped to the range
    ASSERT_EQ (kernel.unsmoothed.size(), 2u);
    EXPECT_EQ (kernel.unsmoothed[0], std::make_pair (int (ChorusSlot::delayLineCount), 7.0f)); // as received
    EXPECT_EQ (kernel.unsmoothed[1], std::make_pair (int (ChorusSlot::inputFilterType), 1.0f));
    EXPECT_EQ (kernel.buffers.getBuffer (ChorusSlot::delayLineCount), nullptr);

    // Unknown slots and the editor-only slot are ignored.
    kernel.setParameterValue (ChorusSlot::oscilloscope, 1.0f, 0);
    kernel.setParameterValue (99, 1.0f, 0);
    EXPECT_EQ (kernel.unsmoothed.size(), 2u);
}

TEST (ParameterRamp, NonFiniteValuesAreIgnoredEverywhere)
{
    // Mid-glide, then NaN or ±infinity through the kernel setter (smoothed,
    // frequency and unsmoothed parameters) and straight into the glide: the
    // glide carries on to its last finite target, and a later finite value
    // still glides from where it got to.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float value : bad)
    {
        SCOPED_TRACE (value);
        RecordingKernel kernel;
        kernel.rampSamples = 100;
        kernel.setParameterValue (ChorusSlot::dryWet, 100.0f, 0);
        kernel.fill (50, ChorusSlot::dryWet);
        kernel.unsmoothed.clear();

        kernel.setParameterValue (ChorusSlot::dryWet, value, 0);
        kernel.ramp (ChorusSlot::dryWet).requestTarget (value, 10);
        kernel.setParameterValue (ChorusSlot::inputFilterFrequency, value, 0);
        kernel.setParameterValue (ChorusSlot::delayLineCount, value, 0);
        EXPECT_TRUE (kernel.unsmoothed.empty());
        EXPECT_EQ (kernel.getParameterList()->parameterAt (ChorusSlot::delayLineCount)->valueState.currentValue.load(), 4.0f);

        const auto rest = kernel.fill (50, ChorusSlot::dryWet);
        EXPECT_NEAR (rest.front(), 75.0f, 1e-3f);
        EXPECT_NEAR (rest.back(), 99.5f, 1e-3f);
        EXPECT_NEAR (kernel.fill (4, ChorusSlot::inputFilterFrequency).back(), frequencyToNote (400.0f), 1e-3f);

        kernel.setParameterValue (ChorusSlot::dryWet, 0.0f, 0);
        const auto back = kernel.fill (100, ChorusSlot::dryWet);
        EXPECT_NEAR (back.front(), 100.0f, 1e-3f);
        EXPECT_NEAR (back[50], 50.0f, 1e-3f);
        for (float v : back)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (KernelFrame, UiBuffersOnlyWhereAsked)
{
    RecordingKernel kernel;
    ASSERT_EQ (kernel.uiBuffers.size(), size_t (ChorusSlot::count));
    ASSERT_EQ (kernel.uiFlags.size(), size_t (ChorusSlot::count));
    for (int i = 0; i < ChorusSlot::count; ++i)
    {
        EXPECT_EQ (kernel.uiBuffers[size_t (i)] != nullptr, i == ChorusSlot::oscilloscope);
        EXPECT_FALSE (kernel.uiFlags[size_t (i)]->load());
    }
    EXPECT_EQ (kernel.uiBuffers[ChorusSlot::oscilloscope][1].load(), 0.0f);
}

TEST (RandomValues, FollowTheGenericAndChorusRules)
{
    ChorusDSPKernel kernel;
    std::srand (1234);
    int equalDepthsOn = 0;
    for (int run = 0; run < 200; ++run)
    {
        const auto values = kernel.makeRandomValues();
        ASSERT_EQ (values.size(), 13u); // every host parameter but the input gain
        int previousOrder = -1;
        for (const auto& [p, v] : values)
        {
            SCOPED_TRACE (p->id);
            const auto& all = kernel.getParameterList()->getParameters();
            const int order = int (std::find (all.begin(), all.end(), p) - all.begin());
            EXPECT_GT (order, previousOrder);
            previousOrder = order;
            EXPECT_NE (p->index, ChorusSlot::inputGain);
            EXPECT_GE (v, p->minimum);
            EXPECT_LE (v, p->maximum);
            switch (p->index)
            {
                case ChorusSlot::dryWet: EXPECT_GE (v, 20.0f); break;
                case ChorusSlot::inputFilterResonance: EXPECT_LE (std::abs (v), 6.0f); break;
                case ChorusSlot::inputFilterFrequency: EXPECT_LE (v, 2000.0f); break;
                case ChorusSlot::equalDepths: equalDepthsOn += v != 0.0f; break;
                case ChorusSlot::delayLineCount: EXPECT_EQ (v, std::round (v)); break;
                case ChorusSlot::inputFilterType: EXPECT_TRUE (v == 0.0f || v == 1.0f); break;
                default: break;
            }
        }
    }
    EXPECT_EQ (equalDepthsOn, 0);
}

TEST (RandomValues, SwitchesAndUnitDrawsFollowTheirDistributions)
{
    // 200,000 draws from a fixed seed: the switch is on for 499 of every 1000
    // equally likely draws (standard error 0.0011), and unit draws cover
    // [0, 1] evenly in steps of 1/32767, both ends included.
    std::srand (99);
    constexpr int draws = 200000;
    int on = 0;
    double sum = 0.0, lowest = 1.0, highest = 0.0;
    bool onTheGrid = true;
    for (int i = 0; i < draws; ++i)
    {
        on += randomSwitch() ? 1 : 0;
        const double u = randomUnit();
        sum += u;
        lowest = std::min (lowest, u);
        highest = std::max (highest, u);
        onTheGrid = onTheGrid && std::abs (u * 32767.0 - std::round (u * 32767.0)) < 1e-6;
    }
    EXPECT_NEAR (double (on) / draws, 0.499, 0.005);
    EXPECT_NEAR (sum / draws, 0.5, 0.005);
    EXPECT_EQ (lowest, 0.0);
    EXPECT_EQ (highest, 1.0);
    EXPECT_TRUE (onTheGrid);
}
