// Loads the built "VELMOR Chorus.vst3" bundle through JUCE's VST3 hosting, as
// a DAW would, and checks what a host sees and that audio passes.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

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

namespace
{
struct HostedRun
{
    explicit HostedRun (double rate = 48000.0, int block = 256) : plugin (loadPlugin (rate, block)), blockSize (block)
    {
        if (plugin != nullptr)
            plugin->prepareToPlay (rate, block);
    }

    juce::AudioProcessorParameter* parameter (const juce::String& id)
    {
        for (auto* p : chorusParameters (*plugin))
            if (p->getName (100) == id)
                return p;
        return nullptr;
    }

    // Sets a parameter by its plain value, as an automation lane would.
    void set (const juce::String& id, const juce::String& text)
    {
        auto* p = parameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    // Processes `input` in host blocks and returns the output.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input,
                                      const std::function<void (int block)>& beforeBlock = {})
    {
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0, block = 0; start < input.getNumSamples(); start += blockSize, ++block)
        {
            if (beforeBlock)
                beforeBlock (block);
            const int count = juce::jmin (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), output.getNumChannels(), start, count);
            plugin->processBlock (slice, midi);
        }
        return output;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const int blockSize;
};

juce::AudioBuffer<float> sine (int length, double rate = 48000.0)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, float (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate)));
    return buffer;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

float largestStep (const juce::AudioBuffer<float>& a, int from, int to)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, from); i < to; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - a.getSample (ch, i - 1)));
    return worst;
}
} // namespace

TEST (Vst3Host, DryOnlyPassesTheInputUntouched)
{
    HostedRun run;
    ASSERT_NE (run.plugin, nullptr);
    run.set ("DryWet", "0");
    run.process (sine (4800)); // let the mix glide to dry only
    const auto input = sine (24000);
    EXPECT_EQ (largestDifference (run.process (input), input), 0.0f);
}

TEST (Vst3Host, DefaultSoundIsAChorus)
{
    HostedRun run;
    ASSERT_NE (run.plugin, nullptr);
    const auto input = sine (48000);
    const auto output = run.process (input);
    EXPECT_GT (output.getRMSLevel (0, 0, 48000), 0.1f);
    EXPECT_GT (largestDifference (output, input, 4800), 0.05f);
    // The two channels are modulated differently (full stereo width).
    float channelDifference = 0.0f;
    for (int i = 4800; i < 48000; ++i)
        channelDifference = std::max (channelDifference, std::abs (output.getSample (0, i) - output.getSample (1, i)));
    EXPECT_GT (channelDifference, 0.01f);
}

TEST (Vst3Host, AutomationGlidesWithoutClicks)
{
    // Every smoothed parameter jumps across its range in one automation step;
    // the glide spreads each change over just under 20 ms, so no output step
    // may be much larger than those of the steady sound around it.
    HostedRun run (48000.0, 128);
    ASSERT_NE (run.plugin, nullptr);
    run.set ("DryWet", "0");
    const auto input = sine (48000);
    const auto output = run.process (input,
                                     [&] (int block)
                                     {
                                         if (block == 100)
                                         {
                                             run.set ("DryWet", "100");
                                             run.set ("InputGain", "12");
                                             run.set ("DelayTime", "30");
                                             run.set ("InputFilterFrequency", "5000");
                                             run.set ("ModulationDepthLeft", "100");
                                         }
                                     });
    const int change = 100 * 128;
    const float steadyDry = largestStep (output, change - 4000, change);
    const float during = largestStep (output, change, change + 2000);
    const float steadyWet = largestStep (output, change + 4000, 48000);
    EXPECT_LT (during, 1.5f * std::max (steadyDry, steadyWet)) << steadyDry << " " << steadyWet;
}

TEST (Vst3Host, FreshInstanceStartsOnRainbow)
{
    HostedRun run;
    ASSERT_NE (run.plugin, nullptr);
    const std::pair<const char*, const char*> expected[] = {
        { "DelayTime", "8ms" },      { "DelayLinesOffset", "0.3" }, { "Feedback", ".24" },   { "DryWet", "50%" },
        { "ModulationDepthLeft", "59%" }, { "StereoWidth", "0.3" },  { "ModulationRate", "2.29Hz" },
        { "InputFilterResonance", "-6dB" }, { "DelayLineCount", "4" },
    };
    for (auto [id, text] : expected)
        EXPECT_EQ (run.parameter (id)->getCurrentValueAsText(), text) << id;
}

TEST (Vst3Host, StateRoundTripsThroughTheHost)
{
    HostedRun first;
    ASSERT_NE (first.plugin, nullptr);
    first.set ("DelayTime", "23");
    first.set ("InputFilterFrequency", "2500");
    first.set ("ModulationRate", "6.5");
    first.set ("DelayLineCount", "3");
    first.set ("EqualDepths", "Off");
    first.process (sine (1024)); // the host delivers automation with the next block

    juce::MemoryBlock state;
    first.plugin->getStateInformation (state);

    HostedRun second;
    ASSERT_NE (second.plugin, nullptr);
    second.plugin->setStateInformation (state.getData(), int (state.getSize()));
    for (auto* p : chorusParameters (*first.plugin))
    {
        auto* other = second.parameter (p->getName (100));
        ASSERT_NE (other, nullptr);
        EXPECT_NEAR (other->getValue(), p->getValue(), 0.0005f) << p->getName (100);
        EXPECT_EQ (other->getCurrentValueAsText(), p->getCurrentValueAsText()) << p->getName (100);
    }

    // The preset name and its modified mark travel inside the same state
    // (JUCE's host wraps the plug-in's own blob, base64-encoded, in XML that
    // it stores as binary XML too).
    juce::MemoryBlock again;
    second.plugin->getStateInformation (again);
    juce::String text;
    if (const auto outer = juce::AudioProcessor::getXmlFromBinary (again.getData(), int (again.getSize())))
        for (auto* element : outer->getChildIterator())
        {
            juce::MemoryBlock decoded;
            if (decoded.fromBase64Encoding (element->getAllSubText().trim()))
                if (const auto ours = juce::AudioProcessor::getXmlFromBinary (decoded.getData(), int (decoded.getSize())))
                    text << ours->toString();
        }
    EXPECT_TRUE (text.contains ("PresetName=\"RAINBOW\"")) << text;
    EXPECT_TRUE (text.contains ("HasPresetBeenModified=\"1\"")) << text;
}

TEST (Vst3Host, EditorOpensClosesAndResizesRepeatedly)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    for (int round = 0; round < 5; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        // A window of its own, as a DAW gives it (needs Xvfb); then the
        // plug-in remembers the size the user dragged it to.
        const bool windowed = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
        if (windowed)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        EXPECT_EQ (editor->getWidth(), round == 0 || ! windowed ? 692 : 900) << round;
        if (round == 0)
            editor->setSize (900, 429);
        // Audio keeps flowing while the editor is open.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->prepareToPlay (48000.0, 512);
        plugin->processBlock (buffer, midi);
        plugin->editorBeingDeleted (editor.get());
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
    }
}

namespace
{
// The host's state for a JUCE-hosted VST3 is binary XML whose elements hold
// the plug-in's chunks in base64; this edits the plug-in's own state inside.
juce::MemoryBlock withOwnStateEdited (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit)
{
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), int (hostState.getSize()));
    if (outer == nullptr)
        return {};
    for (auto* element : outer->getChildIterator())
    {
        juce::MemoryBlock decoded;
        if (! decoded.fromBase64Encoding (element->getAllSubText().trim()))
            continue;
        const auto ours = juce::AudioProcessor::getXmlFromBinary (decoded.getData(), int (decoded.getSize()));
        if (ours == nullptr || ! ours->hasTagName ("Parameters"))
            continue;
        edit (*ours);
        juce::MemoryBlock rewritten;
        juce::AudioProcessor::copyXmlToBinary (*ours, rewritten);
        element->deleteAllTextElements();
        element->addTextElement (rewritten.toBase64Encoding());
    }
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}
} // namespace

TEST (Vst3Host, NonFiniteStateValuesNeverReachTheSoundOrTheNextState)
{
    HostedRun run;
    ASSERT_NE (run.plugin, nullptr);
    juce::MemoryBlock state;
    run.plugin->getStateInformation (state);
    int edited = 0;
    const auto hostile = withOwnStateEdited (state, [&edited] (juce::XmlElement& xml)
    {
        const std::map<juce::String, juce::String> values { { "DryWet", "nan" }, { "DelayTime", "inf" },
                                                            { "Feedback", "-inf" }, { "ModulationDepthLeft", "1e999" },
                                                            { "InputFilterFrequency", "NaN" } };
        for (auto* param : xml.getChildIterator())
            if (const auto found = values.find (param->getStringAttribute ("id")); found != values.end())
                param->setAttribute ("value", found->second), ++edited;
    });
    ASSERT_EQ (edited, 5);
    run.plugin->setStateInformation (hostile.getData(), int (hostile.getSize()));

    const auto input = sine (48000);
    const auto output = run.process (input);
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            finite = finite && std::isfinite (output.getSample (ch, i));
    EXPECT_TRUE (finite);
    EXPECT_GT (largestDifference (output, input, 24000), 0.01f); // still a chorus, not silence or the dry input
    EXPECT_GT (output.getMagnitude (24000, 24000), 0.1f);

    for (auto* p : chorusParameters (*run.plugin))
    {
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (100);
        if (p->getName (100) == "DryWet")
            EXPECT_EQ (p->getCurrentValueAsText(), "50%");
    }

    juce::MemoryBlock again;
    run.plugin->getStateInformation (again);
    int values = 0;
    withOwnStateEdited (again, [&values] (juce::XmlElement& xml)
    {
        for (auto* param : xml.getChildIterator())
        {
            EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value", std::nan ("")))) << param->toString();
            ++values;
        }
    });
    EXPECT_EQ (values, 14);
}
