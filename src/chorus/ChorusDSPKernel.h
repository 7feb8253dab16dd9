#pragma once

#include "chorus/ChorusParameterList.h"
#include "dsp/BiquadFilter.h"
#include "dsp/DSPKernel.h"
#include "dsp/DelayLine.h"
#include "dsp/DryWet.h"
#include "dsp/Gain.h"
#include "dsp/Lfo.h"
#include "dsp/ParameterBufferList.h"

#include <array>
#include <atomic>
#include <vector>

// The chorus signal path, per channel: input gain and filter, up to four
// modulated delay lines with feedback sharing one sine LFO at per-line and
// per-channel phase offsets, tanh on every line, a level-compensated sum and
// a double-slope dry/wet mix with the untouched input.
class ChorusDSPKernel : public FilterDSPKernel
{
public:
    static constexpr int maximumLines = 4;
    static constexpr int maximumChannels = 2;
    static constexpr size_t subBlockSize = 64;
    static constexpr size_t sliceLength = 256;
    static constexpr float maximumDelayMs = 38.0f;

    ChorusDSPKernel();
    ~ChorusDSPKernel() override;

    float randomValueFor (const std::map<int, float>& chosen, int index, float value) override;
    void prepare() override;
    void process (size_t numSamples, size_t startSample, size_t busIndex) override;
    void applyUnsmoothedParameter (int index, float value) override;
    void willChangeAllParameters() override {}
    // Enough round trips of the longest modulated delay for whatever a
    // full-scale input left in the lines to fall below -90 dB, at most
    // maximumTailSeconds.
    double tailSeconds() const override;

    static constexpr double maximumTailSeconds = 60.0;

    int getActiveLines() const { return activeLines.load (std::memory_order_relaxed); }
    bool getEqualDepths() const { return equalDepths.load (std::memory_order_relaxed); }
    unsigned getFilterType() const { return requestedFilterType.load (std::memory_order_relaxed); }
    // The song's tempo the modulation last heard of, in BPM (any thread):
    // the host's latest, or 120 until a host reports one.
    double getTempo() const { return heardTempo.load (std::memory_order_relaxed); }

    // How long the locked modulation takes to catch up with the song after
    // the sync is switched on or the note length changes during playback:
    // at most half a cycle in this time, never faster than 5 Hz on top of
    // the sweep, so the catch-up is no harsher than a turn of the Rate knob.
    static constexpr double catchUpSeconds = 0.1;

private:
    using Buffer = std::vector<float>;

    void applyFilterType();
    float filterFrequency();
    // Each works on `n` samples of the block from sample `at` on.
    void computeModulation (size_t at, size_t n, int channels, int lines, bool equal);
    void runDelayLines (size_t at, size_t n, int channels, int lines);
    // Returns whether a wet signal had turned non-finite.
    bool mixOutput (size_t at, size_t n, size_t start, int channels, int lines);
    const float* parameterSlice (int slot, size_t at) const
    {
        const float* buffer = bufferList.getBuffer (slot);
        return buffer != nullptr ? buffer + at : nullptr;
    }
    void clearSignalState();
    // While the host plays, the song position sets the oscillator's phase
    // where playback starts or jumps; `startSample` is the block's offset in
    // the host's block.
    void followTransport (size_t startSample, size_t count);
    // The song position in quarter notes of the block's first sample while
    // the host plays and reports one (NaN otherwise), and whether it
    // continues the previous block.
    void followSongBeat (size_t startSample, size_t count);
    // The oscillator's phases for `n` samples from sample `at` of the block:
    // at the rate in Hz; or, with the sync on, at the note length of the
    // song's tempo, locked to the song position while the host plays one.
    void advanceOscillator (size_t at, size_t n, const float* rateHz);
    // The free rate with the sync on: one note length at the tempo.
    double syncedRateHz() const { return heardTempoBpm / 60.0 / cycleBeats; }

    // The song time, in samples, at which the next block continues the last
    // one; negative while not following a playing transport.
    double expectedSongSample = -1.0;

    // The sync as requested (any thread) and as this block runs it.
    std::atomic<bool> syncRequested { false };
    std::atomic<int> requestedNote { defaultNoteLength };
    bool syncOn = false;
    double cycleBeats = 4.0;
    std::atomic<double> heardTempo { 120.0 };
    double heardTempoBpm = 120.0;
    // The song position of this block's first sample (NaN: none) and where
    // the next block would continue it.
    double blockBeat = 0.0;
    double expectedBeat = 0.0;
    bool beatContinues = false;
    // While locked: how far the oscillator runs ahead of the song (in
    // cycles, within half a cycle), shrinking by `catchUpStep` per sample.
    double lockOffset = 0.0;
    double catchUpStep = 0.0;
    Buffer catchUpBuffer;

    float* lineBuffer (int ch, int line) { return lineBuffers[size_t (ch + 2 * line)].data(); }

    ParameterBufferList bufferList { ChorusSlot::count };

    // Written by whichever thread changes the parameter; process takes a
    // snapshot at the start of each block.
    std::atomic<int> activeLines { maximumLines };
    std::atomic<bool> equalDepths { false };
    std::atomic<unsigned> requestedFilterType { LowShelf };

    Gain inputGain;
    BiquadFilter inputFilter { LowShelf };
    std::array<DelayLine, maximumLines> delayLines { DelayLine (maximumDelayMs), DelayLine (maximumDelayMs),
                                                     DelayLine (maximumDelayMs), DelayLine (maximumDelayMs) };
    Lfo lfo;
    VelmorDSP::DryWet dryWet;

    std::array<Buffer, maximumChannels> workBuffers;
    // The dry input of this block: the host's channel, or a cleaned copy when
    // it held NaN or infinity.
    std::array<Buffer, maximumChannels> cleanedInputs;
    std::array<const float*, maximumChannels> dryInputs {};
    // Per line and channel: its delay in seconds, which the ring read
    // replaces in place by the line's delayed signal.
    std::array<Buffer, maximumChannels * maximumLines> lineBuffers;
    // The same per channel, in line order, as the vector calls take them; the
    // buffers are sized once, so the pointers hold for the kernel's life.
    std::array<std::array<float*, maximumLines>, maximumChannels> channelLines {};
    std::array<DelayLine*, maximumLines> lineList {};
    // The active lines' rings, gathered again when the lines or channels in
    // use change and after every prepare, and per ring (channel-major, as
    // the ring set orders them) its line buffer and its channel's input.
    DelayLine::RingSet ringSet;
    std::array<float*, maximumChannels * maximumLines> ringTaps {};
    std::array<const float*, maximumChannels * maximumLines> ringInputs {};
    // The modulation's parts: the second channel's phase shift while the width
    // glides, each line's phase shift, and per channel the delay's swing
    // around the centre delay.
    Buffer phaseBuffer;
    std::array<Buffer, maximumLines> lineShifts;
    std::array<const float*, maximumLines> lineShiftList {};
    std::array<Buffer, maximumChannels> swingBuffers;
    Buffer centreBuffer;
    // What the centre, swings and line shifts were last worked out from, and
    // for how many samples while those inputs held.
    struct ModulationKey
    {
        float delayTime = -1.0f, depthLeft = 0.0f, depthRight = 0.0f, offset = 0.0f;
        int lines = 0, channels = 0;
        bool equal = false;
        bool operator== (const ModulationKey& o) const
        {
            return delayTime == o.delayTime && depthLeft == o.depthLeft && depthRight == o.depthRight && offset == o.offset
                   && lines == o.lines && channels == o.channels && equal == o.equal;
        }
    };
    ModulationKey heldModulation;
    size_t heldModulationLength = 0;
    // The level of the summed lines, by the number of lines.
    std::array<float, maximumLines + 1> lineSumGains {};
    // The filter frequency of the last block and what it was converted from.
    float convertedNote = 0.0f;
    float convertedLimit = 0.0f;
    float convertedFrequency = -1.0f;
    // Nyquist / 1.05 and the rate it was worked out for.
    double limitRate = 0.0;
    float frequencyLimit = 0.0f;
};
