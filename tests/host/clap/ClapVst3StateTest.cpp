// A project moves between formats through the state: what the VST3 saved,
// the CLAP module loads to the same values and the same sound, and back.
#include "BundlePath.h"
#include "ClapHost.h"
#include "HostedPlugin.h"

namespace
{
const juce::File vst3Bundle { juce::String (bundlePath ("VELMOR_VST3_BUNDLE", VELMOR_VST3_BUNDLE)) };
const std::string clapModule = bundlePath ("VELMOR_CLAP_MODULE", VELMOR_CLAP_MODULE);
constexpr double rate = 48000.0;
constexpr int block = 512;

HostedRun loadVst3()
{
    juce::VST3PluginFormat format;
    return HostedRun (loadPlugin (format, vst3Bundle.getFullPathName(), rate, block), rate, block);
}

juce::AudioBuffer<float> runClap (ClapInstance& p, const juce::AudioBuffer<float>& input)
{
    Stereo in (static_cast<size_t> (input.getNumSamples())), out (in.size());
    std::copy_n (input.getReadPointer (0), in.size(), in.left.data());
    std::copy_n (input.getReadPointer (1), in.size(), in.right.data());
    for (size_t start = 0; start < in.size(); start += block)
        p.process (in, out, start, static_cast<uint32_t> (std::min<size_t> (block, in.size() - start)));
    juce::AudioBuffer<float> result (2, input.getNumSamples());
    result.copyFrom (0, 0, out.left.data(), input.getNumSamples());
    result.copyFrom (1, 0, out.right.data(), input.getNumSamples());
    return result;
}

// What the VST3's component stored, as a DAW keeps it for the VST3 (JUCE's
// hosting wraps it, with the controller's, in an XML document of its own).
std::vector<uint8_t> componentState (const juce::MemoryBlock& hostingState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostingState.getData(), static_cast<int> (hostingState.getSize()));
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};
    const auto* bytes = static_cast<const uint8_t*> (component.getData());
    return { bytes, bytes + component.getSize() };
}

juce::MemoryBlock asHostingState (const std::vector<uint8_t>& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (component.data(), component.size()).toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    return state;
}

// Each chorus parameter's value as text, by name.
std::map<std::string, std::string> textsOf (juce::AudioPluginInstance& plugin)
{
    std::map<std::string, std::string> texts;
    for (auto* p : chorusParameters (plugin))
        texts[p->getName (100).toStdString()] = p->getText (p->getValue(), 100).toStdString();
    return texts;
}

std::map<std::string, std::string> textsOf (ClapInstance& p)
{
    std::map<std::string, std::string> texts;
    for (const auto& info : p.parameterInfos())
        texts[info.name] = p.text (info.id, p.value (info.id));
    return texts;
}
} // namespace

TEST (ClapVst3State, AStateTheVst3SavedLoadsToTheSameValuesAndSound)
{
    auto saving = loadVst3();
    ASSERT_NE (saving.plugin, nullptr);
    const auto state = changeParametersAndSaveTheState (saving);
    const auto component = componentState (state);
    ASSERT_FALSE (component.empty());

    auto vst3 = loadVst3();
    vst3.plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ClapModule module (clapModule);
    ClapInstance clap (module, VELMOR_CLAP_ID);
    ASSERT_TRUE (clap.activate (rate, block));
    ASSERT_TRUE (clap.load (component));
    EXPECT_FALSE (clap.load ({ static_cast<const uint8_t*> (state.getData()),
                               static_cast<const uint8_t*> (state.getData()) + state.getSize() }))
        << "JUCE's hosting document is no state of ours";

    const auto texts = textsOf (clap);
    EXPECT_EQ (texts, textsOf (*vst3.plugin));
    EXPECT_EQ (texts.at ("DelayTime"), "23.0ms");
    EXPECT_EQ (texts.at ("EqualDepths"), "Off");

    const auto input = sine (24000);
    EXPECT_LT (largestDifference (runClap (clap, input), vst3.process (input)), 1e-6f);

    // And back: the CLAP module's state, loaded by the VST3.
    const auto saved = clap.save();
    auto back = loadVst3();
    const auto hosting = asHostingState (saved);
    back.plugin->setStateInformation (hosting.getData(), static_cast<int> (hosting.getSize()));
    EXPECT_EQ (textsOf (*back.plugin), texts);
}

// Every parameter's text, at its default, its ends and between, is the one
// the VST3 shows for the same value.
TEST (ClapVst3State, ParameterTextsAreTheVst3s)
{
    auto vst3 = loadVst3();
    ASSERT_NE (vst3.plugin, nullptr);
    ClapModule module (clapModule);
    ClapInstance clap (module, VELMOR_CLAP_ID);
    for (const auto& info : clap.parameterInfos())
    {
        SCOPED_TRACE (info.name);
        auto* p = findParameter (*vst3.plugin, info.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (clap.text (info.id, info.default_value), p->getText (p->getDefaultValue(), 100).toStdString());
        for (float normalised : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            // The VST3's plain value for this position, as its text reads back.
            const auto shown = p->getText (normalised, 100).toStdString();
            const auto plain = clap.valueOf (info.id, shown.c_str());
            ASSERT_TRUE (plain.has_value()) << shown;
            EXPECT_EQ (clap.text (info.id, *plain), shown);
        }
    }
}
