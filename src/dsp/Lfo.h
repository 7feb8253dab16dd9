#pragma once

#include "dsp/ProcessBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class BiquadFilter;

// Values of Lfo::waveform; other values leave the phase ramp unshaped (block path).
enum class LfoWaveform : int
{
    Sine = 0,
    Triangle = 1,
    SawUp = 2,
    SawDown = 3,
    Square = 4,
    SampleAndHold = 5
};

// Inputs of one Lfo::process call; every member may be null.
struct LfoInputs
{
    // Rate in Hz; only the first element is read. Needed unless rateMode = 1
    // (a null rate counts as 0 Hz and so runs at minimumRateHz).
    const float* rateHz = nullptr;
    // Per-sample phase offset in percent of a cycle (host-locked path only).
    const float* syncOffsetPercent = nullptr;
    // Per-sample phase offset in cycles; its first element also decides which
    // outputs are shifted.
    const float* phaseOffset = nullptr;
    // Per-sample depth in percent (1 when null).
    const float* depthPercent = nullptr;
};

// A low-frequency oscillator that writes one block of control signal per call
// for several outputs sharing one phase. Index 0 advances the phase; other
// indices reuse index 0's phase ramp of the same block with their own phase
// offsets, so each block must start with index 0.
class Lfo : public ProcessBlock
{
public:
    static constexpr size_t capacity = 4096;

    Lfo();
    ~Lfo() override;

    Lfo (const Lfo&) = delete;
    Lfo& operator= (const Lfo&) = delete;

    void prepare (int newChannelCount, double newSampleRate) override;
    void reset() override;

    // Writes `count` (at most 4096) values for output `index`.
    void process (float* out, size_t count, size_t index, const LfoInputs& inputs);
    // What output index 0 does to the phase, without shaping an output:
    // rampBuffer holds the block's phases afterwards. Host-locked (rateMode
    // 1 and syncToHost), the phases are those of the song position, and the
    // phase is left where the block ends, for a free run to go on from.
    void advance (size_t count, const LfoInputs& inputs);

    // In cycles, 0 … 1, carried in double precision from block to block (and
    // advanced by whole blocks) so that neither long runs nor the way a host
    // cuts its blocks move it.
    double phase = 0.0;
    std::vector<float> rampBuffer;
    std::vector<float> depthBuffer;
    std::vector<float> triangleScratch;
    float holdTimerMs = 99999.0f;
    float holdValueA = 0.0f;
    float holdValueB = 0.0f;
    // Host-locked: the song position of the block's first sample in quarter
    // notes, which advances per sample at tempoBpm; one cycle lasts
    // syncRatio × syncLengthBeats of them, counted from beatOffset. All in
    // double precision, so that a position hours into a song still gives
    // the phase to a tiny fraction of a sample.
    double hostBeatPosition = 0.0;
    uint8_t holdLatches[4] = { 0, 0, 0, 0 };
    float syncedHoldValues[2] = { 0.0f, 0.0f };
    bool syncToHost = false;
    double tempoBpm = 120.0;
    double syncLengthBeats = 4.0;
    double syncRatio = 1.0;
    int beatOffset = 4;
    std::unique_ptr<BiquadFilter> smoothingFilter;
    int waveform = static_cast<int> (LfoWaveform::Sine);
    int rateMode = 0;
    bool smoothingEnabled = false;
    bool squareDepth = true;
    bool holdEnabled = true;
    float minimumRateHz = 0.01f;

private:
    void processHostLocked (float* out, size_t count, size_t index, float g, const LfoInputs& inputs);
    void processBlock (float* out, size_t count, size_t index, float g, const LfoInputs& inputs);
    void advanceRamp (size_t count, float g, const LfoInputs& inputs);
    // The host-locked phases of a block into rampBuffer; false when there is
    // no cycle or position to lock to.
    bool lockedRamp (size_t count);
    void generateHoldValues (size_t count, float periodMs, const LfoInputs& inputs, float g);
    void shapeRamp (float* out, size_t count, size_t index);

    // Uniform in -1 … +1, with the same distribution as rand() / 32767 × 2 − 1.
    float drawRandom();

    // std::rand() takes a lock in glibc, so the audio thread draws
    // sample-and-hold values from this per-object generator instead; it is
    // seeded from std::rand() at construction and in prepare.
    std::minstd_rand generator;

    // The free-running period and the rate and lower limit it was worked out for.
    float freeRunningPeriodMs = 0.0f;
    float periodRateHz = -1.0f, periodMinimumHz = -1.0f;
    // The phase step per sample and the rates it was worked out for.
    double increment = 0.0;
    double incrementCyclesPerSecond = -1.0;
    double incrementRate = 0.0;
};
