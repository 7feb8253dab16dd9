/*
 * Runs the filter kernel over the host's block. processSubBlock first copies a mono input into the
 * other output channels of its bus, then points the kernel's input and output channel tables at
 * the buffer's channels. Any input slot still empty then reads the matching output channel.
 * Finally the kernel runs once per output bus, in slices no longer than maximumBlockSize. The
 * tables are rebuilt on each sub-block, so they always point into the current buffer.
 */
#include "plugin/EffectProcessor.h"

EffectProcessor::EffectProcessor (FilterDSPKernel* dspKernel, juce::String product, PresetManager* presets,
                                  const BusesProperties& buses)
    : PluginProcessor (dspKernel, std::move (product), presets, buses), filterKernel (*dspKernel)
{
    // The kernel gets the bus counts of the layout given at construction.
    filterKernel.setBusCounts (static_cast<size_t> (getBusCount (true)), static_cast<size_t> (getBusCount (false)));
}

void EffectProcessor::pointAtChannels (juce::AudioBuffer<float>& buffer, bool isInput,
                                       FilterDSPKernel::ChannelTable& table, int bus)
{
    // A bus the layout lacks counts as zero channels, so every slot of its table becomes nullptr.
    const int channels = getBusCount (isInput) > bus ? getChannelCountOfBus (isInput, bus) : 0;
    for (size_t ch = 0; ch < table.size(); ++ch)
    {
        const int index = static_cast<int> (ch) < channels
                              ? getChannelIndexInProcessBlockBuffer (isInput, bus, static_cast<int> (ch))
                              : -1;
        // Slots past the bus's channels, or with an index outside the buffer, hold nullptr rather
        // than a pointer left from an earlier block.
        table[ch] = index >= 0 && index < buffer.getNumChannels() ? buffer.getWritePointer (index) : nullptr;
    }
}

void EffectProcessor::widenInputs (juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    // A mono input under a stereo output: the buffer's second channel is the
    // output's own (its content undefined), and becomes a copy of the input,
    // so both sides' lines and dry paths hear the mono source and the kernel
    // still works in place.
    for (int bus = 0; bus < juce::jmin (getBusCount (true), getBusCount (false)); ++bus)
    {
        const int inputs = getChannelCountOfBus (true, bus), outputs = getChannelCountOfBus (false, bus);
        // Only a mono input is widened: a stereo input under a stereo output already fills both
        // channels.
        if (inputs != 1)
            continue;
        const int source = getChannelIndexInProcessBlockBuffer (true, bus, 0);
        for (int ch = 1; ch < outputs; ++ch)
        {
            const int target = getChannelIndexInProcessBlockBuffer (false, bus, ch);
            // A target equal to the source already holds the input.
            if (source >= 0 && target >= 0 && source < buffer.getNumChannels() && target < buffer.getNumChannels()
                && target != source)
                buffer.copyFrom (target, startSample, buffer, source, startSample, numSamples);
        }
    }
}

void EffectProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int numSamples, int startSample)
{
    // Must come before the kernel runs, so the copies are in place when it reads through the
    // output pointers.
    widenInputs (buffer, numSamples, startSample);
    for (size_t bus = 0; bus < filterKernel.inputChannels.size(); ++bus)
        pointAtChannels (buffer, true, filterKernel.inputChannels[bus], static_cast<int> (bus));
    for (size_t bus = 0; bus < filterKernel.outputChannels.size(); ++bus)
        pointAtChannels (buffer, false, filterKernel.outputChannels[bus], static_cast<int> (bus));
    // A widened input reads the copies its output channels now hold.
    for (size_t bus = 0; bus < filterKernel.inputChannels.size() && bus < filterKernel.outputChannels.size(); ++bus)
        for (size_t ch = 1; ch < filterKernel.inputChannels[bus].size(); ++ch)
            if (filterKernel.inputChannels[bus][ch] == nullptr && filterKernel.inputChannels[bus][0] != nullptr)
                filterKernel.inputChannels[bus][ch] = filterKernel.outputChannels[bus][ch];

    // The kernel holds at most maximumBlockSize samples per call.
    for (size_t bus = 0; bus < filterKernel.outputChannels.size(); ++bus)
        for (int done = 0; done < numSamples;)
        {
            // With maximumBlockSize 512, a sub-block of 1000 samples runs as 512 and then 488.
            const int slice = juce::jmin (numSamples - done, static_cast<int> (DSPKernel::maximumBlockSize));
            // The start offset places each slice at its own position in the buffer.
            filterKernel.process (static_cast<size_t> (slice), static_cast<size_t> (startSample + done), bus);
            done += slice;
        }
}
