#pragma once

#include "parameters/ParameterList.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Everything a concrete signal-processing kernel stands on: audio format, host
// transport, the parameter list with each parameter's glide, small UI buffers
// and random parameter values.
class DSPKernel
{
public:
    // The longest block `process` accepts; callers split longer host blocks.
    static constexpr size_t maximumBlockSize = 4096;

    DSPKernel();
    virtual ~DSPKernel();

    DSPKernel (const DSPKernel&) = delete;
    DSPKernel& operator= (const DSPKernel&) = delete;

    virtual float randomValueFor (const std::map<int, float>& chosenValues, int index, float value);
    virtual std::string parameterNameFor (const std::string& name) { return name; }
    // Called once channelCount, sampleRate and rampSamples are set.
    virtual void prepare() {}
    // Renders samples startSample … startSample + numSamples - 1 of output bus busIndex.
    virtual void process (size_t numSamples, size_t startSample, size_t busIndex);
    virtual void handleMidiMessage (const uint8_t* data, int size, double timeMs);
    virtual void applyUnsmoothedParameter (int index, float value) = 0;
    // Before a preset, a saved state or randomisation replaces every value.
    virtual void willChangeAllParameters() = 0;
    // Any thread: sets a parameter's new plain value, gliding over at least
    // rampSamples samples (none for unsmoothed parameters). NaN and infinity
    // are ignored.
    virtual void setParameterValue (int index, float value, uint64_t requestedRampSamples);
    // Any thread: seconds the output keeps sounding after the input stops,
    // for the latest requested values.
    virtual double tailSeconds() const { return 0.0; }

    void setParameterList (ParameterList* list);
    ParameterList* getParameterList() const { return parameterList.get(); }

    // One random plain value per parameter not excluded, in creation order.
    std::vector<std::pair<Parameter*, float>> makeRandomValues();

    // Host transport, copied in by the processor before each block: what the
    // host reported for the block's first sample. The flags say whether it
    // reported a time and a beat position for this block at all.
    bool timeKnown = false;
    bool beatKnown = false;
    double tempo = 120.0;
    // A tempo a song can have, in BPM; a host's other values are no tempo.
    static bool isSongTempo (double bpm) { return std::isfinite (bpm) && bpm > 0.0 && bpm < 10000.0; }
    double timeSignatureNumerator = 4.0;
    int timeSignatureDenominator = 4;
    double ppqPosition = 0.0;
    bool isPlaying = false;
    double timeInSamples = 0.0;
    double loopStartPpq = 0.0;
    double loopEndPpq = 0.0;

    // Audio format, set by the processor while processing is stopped.
    float inverseNyquist = 0.0f;
    float nyquist = 0.0f;
    int channelCount = 2;
    std::atomic<uint64_t> rampSamples { 0 };
    double sampleRate = 44100.0;

    // Per-slot values shared with the editor: floats for slots that ask for
    // them (null elsewhere) and one flag per slot.
    std::vector<std::unique_ptr<std::atomic<float>[]>> uiBuffers;
    std::vector<std::unique_ptr<std::atomic<bool>>> uiFlags;

protected:
    // Concrete kernels call this at the end of their constructor.
    void pushDefaultValues();

private:
    std::unique_ptr<ParameterList> parameterList;
    bool listAttached = false;
    bool defaultsPushed = false;
};

// A kernel that processes audio buses: the processor points these tables at
// the current block's channels before every `process` call.
class FilterDSPKernel : public DSPKernel
{
public:
    static constexpr size_t maximumChannelsPerBus = 2;
    using ChannelTable = std::array<float*, maximumChannelsPerBus>;

    // Sizes the tables; called while processing is stopped.
    void setBusCounts (size_t inputBuses, size_t outputBuses)
    {
        inputChannels.assign (inputBuses, ChannelTable {});
        outputChannels.assign (outputBuses, ChannelTable {});
    }

    std::vector<ChannelTable> inputChannels;
    std::vector<ChannelTable> outputChannels;
};
