#include "dsp/Lfo.h"

#include "dsp/BiquadFilter.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
// Rates above this are lowered to it.
constexpr float maximumRateHz = 80.0f;
} // namespace

Lfo::Lfo()
    : rampBuffer (capacity, 0.0f),
      depthBuffer (capacity, 0.0f),
      triangleScratch (capacity, 0.0f),
      smoothingFilter (std::make_unique<BiquadFilter> (LowPass)),
      generator (static_cast<std::minstd_rand::result_type> (std::rand()))
{
    // Give the smoothing filter its states now too, so that an Lfo that is
    // never prepared can still run with smoothing on.
    smoothingFilter->prepare (channelCount, sampleRate);
    smoothingFilter->updateInterval = capacity;
}

Lfo::~Lfo() = default;

void Lfo::prepare (int newChannelCount, double newSampleRate)
{
    ProcessBlock::prepare (newChannelCount, newSampleRate);
    reset();
    smoothingFilter->prepare (newChannelCount, newSampleRate);
    smoothingFilter->updateInterval = capacity;
    // Not on the audio thread: the process-wide generator may be used here.
    generator.seed (static_cast<std::minstd_rand::result_type> (std::rand()));
}

void Lfo::reset()
{
    phase = 0.0;
}

float Lfo::drawRandom()
{
    // 15 bits, as rand() gives them, then rand() / 32767 × 2 − 1.
    const auto r = static_cast<int> ((generator() >> 8) & 0x7fffu);
    return static_cast<float> (r / 32767.0 * 2.0 - 1.0);
}

void Lfo::process (float* out, size_t count, size_t index, const LfoInputs& inputs)
{
    assert (count <= capacity);
    count = std::min (count, capacity);
    if (out == nullptr || count == 0)
        return;

    const float g = inputs.phaseOffset != nullptr ? inputs.phaseOffset[0] : 0.0f;

    if (rateMode == 1 && syncToHost)
        processHostLocked (out, count, index, g, inputs);
    else
        processBlock (out, count, index, g, inputs);

    // Depth: percent × 0.01 per sample, squared when asked; 1 without input.
    if (inputs.depthPercent != nullptr)
    {
        float* depth = depthBuffer.data();
        vec::multiplyConstant (inputs.depthPercent, 0.01f, depth, count);
        if (squareDepth)
            vec::square (depth, count);
        vec::multiply (out, depth, out, count);
    }

    if (smoothingEnabled && index < static_cast<size_t> (std::max (channelCount, 0)))
    {
        BiquadFilterParameters smoothing;
        smoothing.frequency = 100.0f;
        smoothing.frequencyBuffer = nullptr;
        smoothing.useFrequencyBuffer = false;
        smoothing.resonanceDb = -3.0f;
        smoothing.resonanceDbBuffer = nullptr;
        smoothing.useResonanceDbBuffer = false;
        smoothing.gainDb = 0.0f;
        smoothing.gainDbBuffer = nullptr;
        smoothing.useGainDbBuffer = false;
        smoothingFilter->process (out, count, index, smoothing);
    }
}

void Lfo::processHostLocked (float* out, size_t count, size_t index, float g, const LfoInputs& inputs)
{
    const auto shape = static_cast<LfoWaveform> (waveform);
    double cycleBeats = syncRatio * syncLengthBeats;
    if (shape == LfoWaveform::SampleAndHold)
        cycleBeats *= 0.5;
    if (! (cycleBeats > 0.0) || ! std::isfinite (cycleBeats))
    {
        // No cycle to lock to.
        vec::zero (out, count);
        return;
    }

    // Positions in double precision: in single precision a song position of
    // a million beats is only known to a sixteenth of a beat.
    const double beatsPerSample = (tempoBpm / 60.0) / sampleRate;
    const double start = hostBeatPosition - static_cast<double> (beatOffset);
    const double halfCycle = cycleBeats * 0.5;

    for (size_t i = 0; i < count; ++i)
    {
        double position = start + static_cast<double> (i) * beatsPerSample;
        // Stereo shift.
        if (index == 1 && g >= 0.0f)
            position -= cycleBeats * static_cast<double> (g);
        else if (index == 0 && g < 0.0f)
            position += cycleBeats * static_cast<double> (g);

        const double offset = inputs.syncOffsetPercent != nullptr ? inputs.syncOffsetPercent[i] / 100.0 : 0.0;
        const double h = std::fmod (position + cycleBeats * offset, cycleBeats);
        const auto x = static_cast<float> (h / cycleBeats);

        float value = x;
        switch (shape)
        {
            case LfoWaveform::Sine:
                value = std::sin (twoPi * x);
                break;
            case LfoWaveform::Triangle:
            {
                float t = std::fmod (x + 0.25f, 1.0f);
                if (t > 0.5f)
                    t = 1.0f - t;
                value = 4.0f * t - 1.0f;
                break;
            }
            case LfoWaveform::SawUp:
                value = 2.0f * x - 1.0f;
                break;
            case LfoWaveform::SawDown:
                value = 2.0f * (1.0f - x) - 1.0f;
                break;
            case LfoWaveform::Square:
                value = h > halfCycle ? -1.0f : 1.0f;
                break;
            case LfoWaveform::SampleAndHold:
            {
                // Only outputs 0 and 1 have latches and values on this path.
                if (index > 1)
                {
                    value = 0.0f;
                    break;
                }
                uint8_t& latch = holdLatches[index];
                if (h > halfCycle)
                {
                    latch = 1;
                }
                else if (latch == 1)
                {
                    latch = 0;
                    if (channelCount >= 2)
                    {
                        if (g >= 0.0f)
                        {
                            if (index == 0)
                                syncedHoldValues[0] = drawRandom();
                            else
                                syncedHoldValues[1] = syncedHoldValues[0];
                        }
                        else
                        {
                            if (index == 1)
                                syncedHoldValues[1] = drawRandom();
                            else
                                syncedHoldValues[0] = syncedHoldValues[1];
                        }
                    }
                    else
                    {
                        syncedHoldValues[index] = drawRandom();
                    }
                }
                value = syncedHoldValues[index];
                break;
            }
        }
        out[i] = value;
    }
}

void Lfo::generateHoldValues (size_t count, float periodMs, const LfoInputs& inputs, float g)
{
    const float stepMs = static_cast<float> (1000.0 / sampleRate);
    const float halfPeriod = periodMs / 2.0f;
    const bool hasOffset = inputs.phaseOffset != nullptr;

    for (size_t i = 0; i < count; ++i)
    {
        holdTimerMs += stepMs;

        if (! hasOffset)
        {
            if (holdTimerMs >= halfPeriod)
            {
                holdValueA = holdValueB = drawRandom();
                holdTimerMs -= halfPeriod;
            }
        }
        else if (g == 0.0f && holdValueA != holdValueB)
        {
            holdValueA = holdValueB = drawRandom();
        }
        else if (g > 0.0f)
        {
            // Output 0 leads; the others take its value g of a period later.
            if (holdTimerMs >= periodMs * g && holdValueA != holdValueB)
                holdValueB = holdValueA;
            if (holdTimerMs >= halfPeriod)
            {
                holdValueA = drawRandom();
                holdTimerMs -= halfPeriod;
            }
        }
        else
        {
            // The other outputs lead; output 0 follows |g| of a period later.
            if (holdTimerMs >= std::fabs (g) * periodMs && holdValueA != holdValueB)
                holdValueA = holdValueB;
            if (holdTimerMs >= halfPeriod)
            {
                holdValueB = drawRandom();
                holdTimerMs -= halfPeriod;
            }
        }
    }
}

void Lfo::advance (size_t count, const LfoInputs& inputs)
{
    assert (count <= capacity);
    count = std::min (count, capacity);
    if (count == 0)
        return;
    if (rateMode == 1 && syncToHost && lockedRamp (count))
        return;
    advanceRamp (count, inputs.phaseOffset != nullptr ? inputs.phaseOffset[0] : 0.0f, inputs);
}

bool Lfo::lockedRamp (size_t count)
{
    const double cycleBeats = syncRatio * syncLengthBeats;
    const double cycles = (hostBeatPosition - static_cast<double> (beatOffset)) / cycleBeats;
    const double step = (tempoBpm / 60.0) / sampleRate / cycleBeats;
    if (! (cycleBeats > 0.0) || ! std::isfinite (cycles) || ! std::isfinite (step))
        return false;

    // Where the block starts in its cycle, from the position itself: nothing
    // carried from earlier blocks can drift.
    const double start = cycles - std::floor (cycles);
    vec::phaseRamp (static_cast<float> (start), static_cast<float> (step), rampBuffer.data(), count);
    const double next = start + step * static_cast<double> (count);
    phase = next - std::floor (next);
    return true;
}

void Lfo::advanceRamp (size_t count, float g, const LfoInputs& inputs)
{
    float periodMs;
    double cyclesPerSecond;
    if (rateMode == 1)
    {
        const double cycleBeats = syncRatio * syncLengthBeats;
        periodMs = static_cast<float> (60.0 / tempoBpm * 1000.0 * cycleBeats);
        cyclesPerSecond = cycleBeats > 0.0 ? tempoBpm / 60.0 / cycleBeats : 0.0;
    }
    else
    {
        float rate = inputs.rateHz != nullptr ? inputs.rateHz[0] : 0.0f;
        if (std::isnan (rate))
            rate = 0.0f;
        // A held rate keeps its period: no division on the way to the ramp.
        if (rate != periodRateHz || minimumRateHz != periodMinimumHz)
        {
            periodRateHz = rate, periodMinimumHz = minimumRateHz;
            freeRunningPeriodMs = 1000.0f / std::max (std::min (rate, maximumRateHz), minimumRateHz);
        }
        periodMs = freeRunningPeriodMs;
        cyclesPerSecond = static_cast<double> (std::max (std::min (rate, maximumRateHz), minimumRateHz));
    }

    if (holdEnabled && periodMs > 0.0f)
        generateHoldValues (count, periodMs, inputs, g);

    // A division in double precision, which would hold up the ramp: worked
    // out again only when the rate or the sample rate changed. The step
    // comes from the rate itself, not from a rounded period, so that the
    // phase keeps time with the song over hours.
    if (cyclesPerSecond != incrementCyclesPerSecond || sampleRate != incrementRate)
    {
        incrementCyclesPerSecond = cyclesPerSecond, incrementRate = sampleRate;
        increment = std::isfinite (cyclesPerSecond) && sampleRate > 0.0 ? cyclesPerSecond / sampleRate : 0.0;
    }

    // The block's ramp in single precision from where the block starts; no
    // rounding of it carries over to the next block.
    vec::phaseRamp (static_cast<float> (phase), static_cast<float> (increment), rampBuffer.data(), count);
    const double next = phase + increment * static_cast<double> (count);
    phase = next - std::floor (next);
}

void Lfo::processBlock (float* out, size_t count, size_t index, float g, const LfoInputs& inputs)
{
    if (index == 0)
        advanceRamp (count, g, inputs);

    const bool shifted = inputs.phaseOffset != nullptr && ((index >= 1 && g >= 0.0f) || (index == 0 && g < 0.0f));
    if (static_cast<LfoWaveform> (waveform) == LfoWaveform::Sine)
    {
        // sin(2πφ − π/2) = −cos(2πφ); the cosine drops whole cycles of the
        // shifted phase itself.
        if (shifted)
            vec::cosTurnsOfSum (rampBuffer.data(), inputs.phaseOffset, -1.0f, out, count);
        else
            vec::cosTurns (rampBuffer.data(), -1.0f, out, count);
        return;
    }

    vec::copy (rampBuffer.data(), out, count);
    if (shifted)
    {
        vec::add (out, inputs.phaseOffset, out, count);
        vec::addConstant (out, 1.0f, out, count);
        vec::fractionalPart (out, out, count);
    }
    shapeRamp (out, count, index);
}

void Lfo::shapeRamp (float* out, size_t count, size_t index)
{
    switch (static_cast<LfoWaveform> (waveform))
    {
        case LfoWaveform::Sine:
            // Shaped straight from the ramp in processBlock.
            break;
        case LfoWaveform::Triangle:
        {
            // 4·min(φ, 1 − φ) − 1.
            float* mirrored = triangleScratch.data();
            vec::multiplyConstant (out, -1.0f, mirrored, count);
            vec::addConstant (mirrored, 1.0f, mirrored, count);
            vec::minimum (out, mirrored, out, count);
            vec::multiplyConstant (out, 4.0f, out, count);
            vec::addConstant (out, -1.0f, out, count);
            break;
        }
        case LfoWaveform::SawUp:
            vec::multiplyConstant (out, 2.0f, out, count);
            vec::addConstant (out, -1.0f, out, count);
            break;
        case LfoWaveform::SawDown:
            vec::multiplyConstant (out, -2.0f, out, count);
            vec::addConstant (out, 1.0f, out, count);
            break;
        case LfoWaveform::Square:
            // φ > 0.5 becomes 2 (a marker), everything else (φ ≤ 0.5) +1,
            // then the markers −1.
            vec::replaceAbove (out, 0.5f, 2.0f, out, count);
            vec::replaceBelow (out, 1.5f, 1.0f, out, count);
            vec::replaceAbove (out, 1.5f, -1.0f, out, count);
            break;
        case LfoWaveform::SampleAndHold:
            vec::set (index == 0 ? holdValueA : holdValueB, out, count);
            break;
        default:
            // Other values leave the ramp unshaped.
            break;
    }
}
