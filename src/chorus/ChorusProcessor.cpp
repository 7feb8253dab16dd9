/*
 * Builds the chorus processor from a new DSP kernel, a preset manager over the embedded factory
 * preset archive, and a stereo-in, stereo-out bus layout, and supplies the editor and the plugin
 * entry point.
 */
#include "chorus/ChorusProcessor.h"

#include "chorus/ChorusDSPKernel.h"
#include "chorus/ChorusEditor.h"
#include "presets/PresetParser.h"

#include <VelmorResources.h>

namespace
{
PresetManager* createPresetManager()
{
    return new PresetManager ("chprs", VelmorResources::FactoryPresets_zip, VelmorResources::FactoryPresets_zipSize,
                              "Rainbow", new PresetParser(), JucePlugin_Name);
}
} // namespace

juce::AudioProcessor::BusesProperties ChorusProcessor::chorusBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

ChorusProcessor::ChorusProcessor()
    : EffectProcessor (new ChorusDSPKernel(), "vlmrchorus", createPresetManager(), chorusBuses())
{
}

juce::AudioProcessorEditor* ChorusProcessor::createEditor()
{
    return new ChorusEditor (*this);
}

// JUCE's plugin wrappers call this global function to make each new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ChorusProcessor();
}
