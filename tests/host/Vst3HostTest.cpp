// Loads the built "VELMOR Chorus.vst3" bundle through JUCE's VST3 hosting, as
// a DAW would, and checks what a host sees and that audio passes.
#include "BundlePath.h"
#include "HostedPlugin.h"

namespace
{
const juce::File bundle { juce::String (bundlePath ("VELMOR_VST3_BUNDLE", VELMOR_VST3_BUNDLE)) };

std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    return describePlugin (format, bundle.getFullPathName());
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    return loadPlugin (format, bundle.getFullPathName(), sampleRate, blockSize);
}

HostedRun hostedRun (double rate = 48000.0, int block = 256)
{
    return HostedRun (loadBundle (rate, block), rate, block);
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
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "VELMOR Chorus");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    expectTheFourteenParameters (*plugin);
}

TEST (Vst3Host, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    auto plugin = loadBundle();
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
        auto plugin = loadBundle (48000.0, 10000);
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

TEST (Vst3Host, DryOnlyIsUntouchedAndTheDefaultSoundIsAStereoChorus)
{
    expectDryOnlyUntouchedAndTheDefaultSoundAStereoChorus ([] { return hostedRun(); });
}

TEST (Vst3Host, AutomationGlidesWithoutClicks)
{
    // Every smoothed parameter jumps across its range in one automation step;
    // the glide spreads each change over just under 20 ms, so no output step
    // may be much larger than those of the steady sound around it.
    auto run = hostedRun (48000.0, 128);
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
    auto run = hostedRun();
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
    auto first = hostedRun();
    ASSERT_NE (first.plugin, nullptr);
    const auto state = changeParametersAndSaveTheState (first);

    auto second = hostedRun();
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
    auto plugin = loadBundle();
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
