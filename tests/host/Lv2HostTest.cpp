// Loads the built "VELMOR Chorus.lv2" bundle through JUCE's LV2 hosting, as
// an LV2 host would, and checks what the host sees, that audio passes, that
// the host's transport reaches the plug-in and that the state survives a
// round trip.
#include "BundlePath.h"
#include "HostedPlugin.h"
#include "lv2/Lv2Parameters.h"

namespace
{
const juce::File bundle { juce::String (bundlePath ("VELMOR_LV2_BUNDLE", VELMOR_LV2_BUNDLE)) };
const juce::String pluginUri { VELMOR_LV2_URI };

class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An installed copy elsewhere on the search path would answer to the
        // same URI; the test must load the bundle it names.
        const auto locations = format.getDefaultLocationsToSearch();
        for (int i = 0; i < locations.getNumPaths(); ++i)
        {
            const auto other = locations[i].getChildFile (bundle.getFileName());
            ASSERT_TRUE (! other.exists() || other == bundle)
                << "another copy of the plug-in is installed at " << other.getFullPathName();
        }
        found = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        return loadPlugin (format, pluginUri, rate, block);
    }

    HostedRun hostedRun (double rate = 48000.0, int block = 256) { return HostedRun (load (rate, block), rate, block); }

    juce::LV2PluginFormat format;
    juce::StringArray found;
};
} // namespace

TEST_F (Lv2Host, FindsThePluginUnderItsUriWithItsIdentity)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    EXPECT_EQ (bundle.getFileName(), "VELMOR Chorus.lv2");
    EXPECT_TRUE (found.contains (pluginUri)) << found.joinIntoString (", ");

    const auto description = describePlugin (format, pluginUri);
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "VELMOR Chorus");
    EXPECT_EQ (description->manufacturerName, "VELMOR");
    EXPECT_EQ (description->pluginFormatName, "LV2");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST_F (Lv2Host, DeclaresItsControlsWithTheirDefaults)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "VELMOR Chorus");
    EXPECT_FALSE (plugin->acceptsMidi());

    // JUCE's LV2 host makes a parameter of each control port, named as the
    // port, and shows plain values, or a choice's label.
    ASSERT_EQ (size_t (chorusParameters (*plugin).size()), lv2Parameters.size());
    const auto initial = presetFileValues (VELMOR_FACTORY_PRESET_FOLDER "/Rainbow.chprs");
    ASSERT_EQ (initial.size(), lv2Parameters.size());
    for (const auto& e : lv2Parameters)
    {
        SCOPED_TRACE (e.id);
        const float defaultValue = initial.at (e.id);
        auto* p = findParameter (*plugin, e.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), e.name);
        const auto text = p->getText (p->getDefaultValue(), 100);
        if (e.kind == PortKind::enumeration)
        {
            EXPECT_EQ (text.toStdString(), e.scaleLabels[size_t (defaultValue - e.minimum)]);
        }
        else if (e.kind != PortKind::toggled)
        {
            EXPECT_NEAR (text.getFloatValue(), defaultValue, stepTolerance (defaultValue)) << text;
        }
    }
}

// The factory presets are the host's programs; choosing one applies its values.
TEST_F (Lv2Host, ListsTheFactoryPresetsAsProgramsAndAppliesThem)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 32);
    int lofi = -1;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        if (plugin->getProgramName (i) == "LOFI - XQV")
            lofi = i;
    ASSERT_GE (lofi, 0);
    plugin->setCurrentProgram (lofi);
    auto* delay = findParameter (*plugin, "DelayTime");
    auto* lines = findParameter (*plugin, "DelayLineCount");
    ASSERT_NE (delay, nullptr);
    ASSERT_NE (lines, nullptr);
    EXPECT_NEAR (delay->getText (delay->getValue(), 100).getFloatValue(), 9.0f, 0.01f);
    EXPECT_NEAR (lines->getText (lines->getValue(), 100).getFloatValue(), 3.0f, 0.01f);
}

TEST_F (Lv2Host, ProcessesBlocksOfAnyLengthUpToTheAgreedSize)
{
    auto plugin = load (48000.0, 4096);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 4096);
    for (int size : { 1, 64, 1000, 4096 })
    {
        SCOPED_TRACE (size);
        auto buffer = sine (size);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
        EXPECT_TRUE (finite);
    }
}

TEST_F (Lv2Host, DryOnlyIsUntouchedAndTheDefaultSoundIsAStereoChorus)
{
    expectDryOnlyUntouchedAndTheDefaultSoundAStereoChorus ([this] { return hostedRun(); });
}

// JUCE's LV2 hosting sends its play head's position to the transport's
// atom input every block, as time:Position objects.
TEST_F (Lv2Host, TwoExportsOfOneSongAreAlike)
{
    expectTwoExportsOfOneSongAlike ([this] (int blockSize) { return hostedRun (48000.0, blockSize); });
}

TEST_F (Lv2Host, StateRoundTripsThroughTheHost)
{
    auto first = hostedRun();
    ASSERT_NE (first.plugin, nullptr);
    const auto state = changeParametersAndSaveTheState (first);
    ASSERT_GT (state.getSize(), 0u);

    auto second = hostedRun();
    ASSERT_NE (second.plugin, nullptr);
    second.plugin->setStateInformation (state.getData(), int (state.getSize()));
    // JUCE's LV2 host reads the plug-in's parameter values back as the
    // plug-in reports them, with the next block.
    second.process (sine (256));
    int changed = 0;
    for (auto* p : chorusParameters (*first.plugin))
    {
        auto* other = findParameter (*second.plugin, dynamic_cast<juce::HostedAudioProcessorParameter&> (*p).getParameterID());
        ASSERT_NE (other, nullptr);
        EXPECT_NEAR (other->getValue(), p->getValue(), 0.0005f) << p->getName (100);
        changed += std::abs (p->getValue() - p->getDefaultValue()) > 0.01f ? 1 : 0;
    }
    EXPECT_GE (changed, 5);
}
