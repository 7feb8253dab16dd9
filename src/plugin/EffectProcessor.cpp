#include "plugin/EffectProcessor.h"

EffectProcessor::EffectProcessor (FilterDSPKernel* dspKernel, juce::String product, PresetManager* presets,
                                  const BusesProperties& buses)
    : PluginProcessor (dspKernel, std::move (product), presets, buses), filterKernel (*dspKernel)
{
    filterKernel.setBusCounts (static_cast<size_t> (getBusCount (true)), static_cast<size_t> (getBusCount (false)));
}

void EffectProcessor::pointAtChannels (juce::AudioBuffer<float>& buffer, bool isInput,
                                       FilterDSPKernel::ChannelTable& table, int bus)
{
    const int channels = getBusCount (isInput) > bus ? getChannelCountOfBus (isInput, bus) : 0;
    for (size_t ch = 0; ch < table.size(); ++ch)
    {
        const int index = static_cast<int> (ch) < channels
                              ? getChannelIndexInProcessBlockBuffer (isInput, bus, static_cast<int> (ch))
                              : -1;
        table[ch] = index >= 0 && index < buffer.getNumChannels() ? buffer.getWritePointer (index) : nullptr;
    }
}

void EffectProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    for (size_t bus = 0; bus < filterKernel.inputChannels.size(); ++bus)
        pointAtChannels (buffer, true, filterKernel.inputChannels[bus], static_cast<int> (bus));
    for (size_t bus = 0; bus < filterKernel.outputChannels.size(); ++bus)
        pointAtChannels (buffer, false, filterKernel.outputChannels[bus], static_cast<int> (bus));

    // The kernel holds at most maximumBlockSize samples per call.
    for (size_t bus = 0; bus < filterKernel.outputChannels.size(); ++bus)
        for (int done = 0; done < numSamples;)
        {
            const int slice = juce::jmin (numSamples - done, static_cast<int> (DSPKernel::maximumBlockSize));
            filterKernel.process (static_cast<size_t> (slice), static_cast<size_t> (startSample + done), bus);
            done += slice;
        }
}
