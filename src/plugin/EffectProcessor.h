#pragma once

#include "plugin/PluginProcessor.h"

// A processor for audio effects: points the kernel at the block's bus
// channels and runs it once per output bus, in slices the kernel can hold.
class EffectProcessor : public PluginProcessor
{
public:
    EffectProcessor (FilterDSPKernel* kernel, juce::String productCode, PresetManager* presetManager,
                     const BusesProperties& buses);

protected:
    void processSubBlock (juce::AudioBuffer<float>& buffer, int numSamples, int startSample) override;

private:
    void widenInputs (juce::AudioBuffer<float>& buffer, int numSamples, int startSample);
    void pointAtChannels (juce::AudioBuffer<float>& buffer, bool isInput, FilterDSPKernel::ChannelTable& table,
                          int bus);

    FilterDSPKernel& filterKernel;
};
