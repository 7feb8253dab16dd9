// Loads the built "VELMOR Chorus.vst3" bundle through JUCE's VST3 hosting, as
// a DAW would, and checks what a host sees and that audio passes.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::File bundle { VELMOR_VST3_BUNDLE };

std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 44100.0, int blockSize = 512)
{
    const auto description = describeBundle();
    if (description == nullptr)
        return nullptr;
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// The host parameters of the chorus, without the bypass switch that the VST3
// wrapper adds on its own.
juce::Array<juce::AudioProcessorParameter*> chorusParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            result.add (p);
    return result;
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (Vst3Host, BundleHasTheProductIdentity)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    EXPECT_EQ (bundle.getFileName(), "VELMOR Chorus.vst3");

    const auto description = describeBundle();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "VELMOR Chorus");
    EXPECT_EQ (description->manufacturerName, "VELMOR");
    EXPECT_EQ (description->version, "1.4.5");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->pluginFormatName, "VST3");
}

TEST (Vst3Host, DeclaresFourteenParametersInOrderWithTheirDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "VELMOR Chorus");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    struct Expected
    {
        const char* id;
        float normalisedDefault;
        const char* defaultText;
    };
    // Custom-mapped parameters step in thousandths: 400 Hz sits at 0.434,
    // which the host shows as 401Hz; 1 Hz sits at 0.461 (1.00Hz).
    const Expected expected[] = {
        { "InputGain", 30.0f / 42.0f, "0dB" },
        { "InputFilterFrequency", 0.434f, "401Hz" },
        { "InputFilterResonance", 21.0f / 48.0f, "-3dB" },
        { "InputFilterType", 0.0f, "Off" },
        { "DelayTime", 14.0f / 29.0f, "15ms" },
        { "DelayLineCount", 1.0f, "4" },
        { "DelayLinesOffset", 1.0f, "1.0" },
        { "StereoWidth", 1.0f, "1.0" },
        { "Feedback", 0.0f, ".00" },
        { "ModulationRate", 0.461f, "1.00Hz" },
        { "EqualDepths", 1.0f, "On" },
        { "ModulationDepthLeft", 0.3f, "30%" },
        { "ModulationDepthRight", 0.3f, "30%" },
        { "DryWet", 0.5f, "50%" },
    };

    const auto parameters = chorusParameters (*plugin);
    ASSERT_EQ (parameters.size(), 14);
    for (int i = 0; i < 14; ++i)
    {
        auto* p = parameters[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p->getName (100), e.id);
        EXPECT_NEAR (p->getDefaultValue(), e.normalisedDefault, 1e-5f);
        EXPECT_NEAR (p->getValue(), e.normalisedDefault, 1e-5f);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
    }
    EXPECT_EQ (parameters.getFirst()->getName (100), "InputGain");
    EXPECT_EQ (parameters.getLast()->getName (100), "DryWet");
}

TEST (Vst3Host, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
}

TEST (Vst3Host, ProcessesBlocksOfAnyLength)
{
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        auto plugin = loadPlugin (48000.0, 10000);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (set, set)));
        plugin->prepareToPlay (48000.0, 10000);

        const int channels = set.size();
        for (int size : { 1, 64, 4096, 10000 })
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s), block of " + juce::String (size));
            juce::AudioBuffer<float> buffer (channels, size);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.01f * float (i + ch)));
            juce::MidiBuffer midi;
            plugin->processBlock (buffer, midi);

            bool finite = true;
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < size; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            EXPECT_TRUE (finite);
            EXPECT_TRUE (midi.isEmpty());
        }
        plugin->releaseResources();
    }
}
