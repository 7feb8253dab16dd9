// Loads the built "VELMOR Chorus.vst3" bundle through JUCE's VST3 hosting, as
// a DAW would, and checks what a host sees and that audio passes.
#include "BundlePath.h"
#include "HostedPlugin.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <limits>
#include <map>
#include <random>
#include <tuple>

namespace
{
// Resolved once, when the program starts: the VELMOR_VST3_BUNDLE environment variable when it is
// set and not empty, otherwise the path the build compiled in. Every loader in this file opens
// this one path.
const juce::File bundle { juce::String (bundlePath ("VELMOR_VST3_BUNDLE", VELMOR_VST3_BUNDLE)) };

// Each call makes its own VST3PluginFormat. The result is null unless the bundle yields exactly
// one plug-in type, since describePlugin rejects zero or several.
std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    return describePlugin (format, bundle.getFullPathName());
}

// The result is null when the bundle cannot be described. A non-empty error from creating the
// instance fails the running test through EXPECT_TRUE, but whatever instance came back is still
// returned.
std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    return loadPlugin (format, bundle.getFullPathName(), sampleRate, blockSize);
}

// The rate and block size go both to the instance's creation and to HostedRun, which calls
// prepareToPlay with them and cuts input into blocks of that size. A null instance is kept as it
// is, so callers check run.plugin before using it.
HostedRun hostedRun (double rate = 48000.0, int block = 256)
{
    return HostedRun (loadBundle (rate, block), rate, block);
}

// The host's state for a JUCE-hosted VST3 is binary XML whose elements hold
// the plug-in's chunks in base64; this edits the plug-in's own state inside.
juce::MemoryBlock withOwnStateEdited (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit)
{
    // The result is an empty block when the host state does not parse as binary XML. A caller that
    // passes it on to setStateInformation would then send zero bytes.
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), int (hostState.getSize()));
    if (outer == nullptr)
        return {};
    // Every child whose text decodes as base64 into binary XML tagged Parameters is edited. Any
    // other child is left untouched, so `edit` may run once, several times or never.
    for (auto* element : outer->getChildIterator())
    {
        juce::MemoryBlock decoded;
        // The text is trimmed first, because whitespace around the base64 payload would make
        // decoding fail and the element would be skipped.
        if (! decoded.fromBase64Encoding (element->getAllSubText().trim()))
            continue;
        const auto ours = juce::AudioProcessor::getXmlFromBinary (decoded.getData(), int (decoded.getSize()));
        // Only the Parameters element counts as the plug-in's own state. Children that decode to
        // anything else are passed over.
        if (ours == nullptr || ! ours->hasTagName ("Parameters"))
            continue;
        edit (*ours);
        juce::MemoryBlock rewritten;
        juce::AudioProcessor::copyXmlToBinary (*ours, rewritten);
        // The old text is replaced, not appended to, so the element holds exactly one base64
        // payload again.
        element->deleteAllTextElements();
        element->addTextElement (rewritten.toBase64Encoding());
    }
    // The outer XML is re-serialised even when nothing matched. pluginStateText ignores this
    // result and uses the callback only to read the XML.
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    return result;
}

// The plug-in's own state inside the host's state, as text.
juce::String pluginStateText (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    juce::String text;
    // The text is empty when no Parameters chunk is found. If several are found, their texts are
    // joined one after another.
    withOwnStateEdited (state, [&text] (juce::XmlElement& ours) { text << ours.toString(); });
    return text;
}
} // namespace

// The name, vendor, version and category strings are compared exactly, as a host's plug-in scanner
// would report them.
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

TEST (Vst3Host, DeclaresItsParametersInOrderWithTheirDefaults)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "VELMOR Chorus");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // This checks the count, the host order, the names and the default values and texts against
    // the shared table.
    expectTheChorusParameters (*plugin);

    // Each with the unit its value texts end in.
    const std::map<juce::String, juce::String> units { { "InputGain", "dB" }, { "InputFilterFrequency", "Hz" },
                                                       { "InputFilterResonance", "dB" }, { "DelayTime", "ms" },
                                                       { "ModulationRate", "Hz" }, { "ModulationDepthLeft", "%" },
                                                       { "ModulationDepthRight", "%" }, { "DryWet", "%" } };
    // A parameter missing from `units` must report an empty label. Each one listed must also end
    // its default text in that unit: DelayTime's default "15.0ms" ends in "ms".
    for (auto* p : chorusParameters (*plugin))
    {
        const auto id = p->getName (100);
        const auto found = units.find (id);
        const auto unit = found != units.end() ? found->second : juce::String();
        EXPECT_EQ (p->getLabel(), unit) << id;
        if (unit.isNotEmpty())
        {
            EXPECT_TRUE (p->getText (p->getDefaultValue(), 100).endsWith (unit)) << id;
        }
    }
}

TEST (Vst3Host, AcceptsMonoAndStereoAndMonoIntoStereo)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
    // Stereo into mono is the one combination that must be refused. Without the refusal, a host
    // could fold the chorus's two sides into one channel.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
}

// A mono source on a stereo track: the output is the stereo chorus of that
// source, exactly what a stereo instance makes of the source on both sides,
// whatever the host left in the second channel, and still after the layout
// changed between activations of one instance.
TEST (Vst3Host, AMonoInputGetsTheStereoChorus)
{
    using Set = juce::AudioChannelSet;
    // 48000 samples is exactly 100 blocks of 480, so the hand-written loop below always cuts full
    // 480-sample slices and never runs past the buffer.
    const double rate = 48000.0;
    const int block = 480, length = 48000;
    const auto source = sine (length);

    // The reference is a separate stereo instance. It gets the same sine on both channels, which
    // is what the mono-into-stereo output must equal.
    auto reference = loadBundle (rate, block);
    ASSERT_NE (reference, nullptr);
    ASSERT_TRUE (reference->setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));
    HostedRun stereoRun (std::move (reference), rate, block);
    const auto expected = stereoRun.process (source);

    auto plugin = loadBundle (rate, block);
    ASSERT_NE (plugin, nullptr);
    // Each layout in turn on one instance; mono into stereo twice, after
    // stereo and after mono.
    const std::pair<Set, Set> layouts[] = { { Set::stereo(), Set::stereo() }, { Set::mono(), Set::stereo() },
                                            { Set::mono(), Set::mono() }, { Set::mono(), Set::stereo() } };
    // Each layout is applied to the same instance in turn: release, set the layout, prepare,
    // reset. Only the two mono-into-stereo entries are processed. The others only change what the
    // instance went through before them.
    for (const auto& [in, out] : layouts)
    {
        SCOPED_TRACE (in.getDescription() + " into " + out.getDescription());
        plugin->releaseResources();
        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (in, out)));
        plugin->prepareToPlay (rate, block);
        plugin->reset();
        if (in != Set::mono() || out != Set::stereo())
            continue;

        // The buffer has two channels even though the input bus is mono. Channel 0 carries the
        // source, and channel 1 is filled with noise the plug-in must not treat as input.
        juce::AudioBuffer<float> audio (2, length);
        audio.copyFrom (0, 0, source, 0, 0, length);
        // The fixed seed makes the leftover noise the same on every run, so a failure can be
        // reproduced.
        juce::Random noise (7);
        for (int i = 0; i < length; ++i)
            audio.setSample (1, i, 2.0f * noise.nextFloat() - 1.0f); // what the host left there
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += block)
        {
            juce::AudioBuffer<float> slice (audio.getArrayOfWritePointers(), 2, start, block);
            plugin->processBlock (slice, midi);
        }
        // A difference below 1e-6 from the stereo reference shows the channel-1 noise had no
        // effect. It also shows the earlier layouts left nothing behind after reset.
        EXPECT_LT (largestDifference (audio, expected), 1.0e-6f);
        float channelDifference = 0.0f;
        // The stereo check starts at sample 4800, leaving out the first 0.1 s at 48 kHz.
        for (int i = 4800; i < length; ++i)
            channelDifference = std::max (channelDifference, std::abs (audio.getSample (0, i) - audio.getSample (1, i)));
        EXPECT_GT (channelDifference, 0.01f) << "both sides alike: no stereo chorus";
    }
}

TEST (Vst3Host, ProcessesBlocksOfAnyLength)
{
    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        // A fresh instance is loaded for each layout and announced a maximum of 10000 samples, so
        // each block size tried here is within what was agreed.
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
            // The plug-in accepts no MIDI and must produce none, so the MIDI buffer must still be
            // empty after processing.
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
    // The mix starts fully dry. The change arrives with the first block, and its glide is long
    // over by block 100.
    run.set ("DryWet", "0");
    const auto input = sine (48000);
    const auto output = run.process (input,
                                     [&] (int block)
                                     {
                                         // At 128 samples a block, block 100 begins at sample
                                         // 12800. All five parameters jump at once there.
                                         if (block == 100)
                                         {
                                             run.set ("DryWet", "100");
                                             run.set ("InputGain", "12");
                                             run.set ("DelayTime", "30");
                                             run.set ("InputFilterFrequency", "5000");
                                             run.set ("ModulationDepthLeft", "100");
                                         }
                                     });
    // The windows are: steady dry from 8800 to 12800, the change from 12800 to 14800 (about 42
    // ms), and steady wet from 16800 to the end. The largest step during the change may be at most
    // 1.5 times the larger steady step.
    const int change = 100 * 128;
    const float steadyDry = largestStep (output, change - 4000, change);
    const float during = largestStep (output, change, change + 2000);
    const float steadyWet = largestStep (output, change + 4000, 48000);
    EXPECT_LT (during, 1.5f * std::max (steadyDry, steadyWet)) << steadyDry << " " << steadyWet;
}

TEST (Vst3Host, FreshInstanceStartsOnRainbow)
{
    // A freshly loaded instance must already hold the Rainbow preset's values, checked through the
    // host's value texts.
    auto run = hostedRun();
    ASSERT_NE (run.plugin, nullptr);
    const std::pair<const char*, const char*> expected[] = {
        { "DelayTime", "7.7ms" },    { "DelayLinesOffset", "0.30" }, { "Feedback", "0.238" }, { "DryWet", "50%" },
        { "ModulationDepthLeft", "59%" }, { "StereoWidth", "0.28" }, { "ModulationRate", "2.3Hz" },
        { "InputFilterResonance", "-6.5dB" }, { "DelayLineCount", "4" },
    };
    for (auto [id, text] : expected)
        EXPECT_EQ (run.parameter (id)->getCurrentValueAsText(), text) << id;
}

TEST (Vst3Host, StateRoundTripsThroughTheHost)
{
    auto first = hostedRun();
    ASSERT_NE (first.plugin, nullptr);
    // Five parameters leave their defaults, and one block is processed so that they arrive before
    // the state is saved.
    const auto state = changeParametersAndSaveTheState (first);

    auto second = hostedRun();
    ASSERT_NE (second.plugin, nullptr);
    // The values are read right after setStateInformation, with no block processed in between, so
    // the restore must update the host values on its own.
    second.plugin->setStateInformation (state.getData(), int (state.getSize()));
    for (auto* p : chorusParameters (*first.plugin))
    {
        auto* other = second.parameter (p->getName (100));
        ASSERT_NE (other, nullptr);
        // The tolerance of 0.0005 is half of the 0.001 step that custom-mapped parameters move in.
        EXPECT_NEAR (other->getValue(), p->getValue(), 0.0005f) << p->getName (100);
        EXPECT_EQ (other->getCurrentValueAsText(), p->getCurrentValueAsText()) << p->getName (100);
    }

    // The preset name and its modified mark travel inside the same state.
    const auto text = pluginStateText (*second.plugin);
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
        // The unique_ptr owns each editor, so every round builds a new one. editorBeingDeleted is
        // called before the pointer destroys it at the end of the round.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        // A window of its own, as a DAW gives it (needs Xvfb). The editor is
        // scaled by its own corner only: a host's resize request is refused.
        const bool windowed = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
        if (windowed)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        // Round 0 calls setSize (900, 429) only after its own check. The later rounds therefore
        // check that a new editor still opens 692 wide after a host resized an earlier one.
        EXPECT_EQ (editor->getWidth(), 692) << round;
        if (round == 0)
            editor->setSize (900, 429);
        // Audio keeps flowing while the editor is open.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        // One block of silence is processed each round while the editor is open, after preparing
        // again.
        plugin->prepareToPlay (48000.0, 512);
        plugin->processBlock (buffer, midi);
        plugin->editorBeingDeleted (editor.get());
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
    }
}

TEST (Vst3Host, NonFiniteStateValuesNeverReachTheSoundOrTheNextState)
{
    auto run = hostedRun();
    ASSERT_NE (run.plugin, nullptr);
    juce::MemoryBlock state;
    run.plugin->getStateInformation (state);
    int edited = 0;
    // Five values are replaced with text that parses as NaN or ±infinity. "1e999" overflows a
    // double, so it reads as infinity.
    const auto hostile = withOwnStateEdited (state, [&edited] (juce::XmlElement& xml)
    {
        const std::map<juce::String, juce::String> values { { "DryWet", "nan" }, { "DelayTime", "inf" },
                                                            { "Feedback", "-inf" }, { "ModulationDepthLeft", "1e999" },
                                                            { "InputFilterFrequency", "NaN" } };
        for (auto* param : xml.getChildIterator())
            if (const auto found = values.find (param->getStringAttribute ("id")); found != values.end())
                param->setAttribute ("value", found->second), ++edited;
    });
    // Exactly five edits prove each targeted id was found as a child with an id attribute, so the
    // hostile state really differs from the saved one.
    ASSERT_EQ (edited, 5);
    // The hostile state goes into the same instance that produced the original state.
    run.plugin->setStateInformation (hostile.getData(), int (hostile.getSize()));

    const auto input = sine (48000);
    const auto output = run.process (input);
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            finite = finite && std::isfinite (output.getSample (ch, i));
    EXPECT_TRUE (finite);
    // The check starts at sample 24000, half a second in, after any glide from the restored
    // values.
    EXPECT_GT (largestDifference (output, input, 24000), 0.01f); // still a chorus, not silence or the dry input
    // getMagnitude covers every channel from sample 24000 over 24000 samples.
    EXPECT_GT (output.getMagnitude (24000, 24000), 0.1f);

    for (auto* p : chorusParameters (*run.plugin))
    {
        // Each normalised host value must be finite and within 0 to 1, whatever the state held.
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (100);
        if (p->getName (100) == "DryWet")
        {
            // DryWet, saved as NaN, must read 50%, the default text listed for it in the host
            // table.
            EXPECT_EQ (p->getCurrentValueAsText(), "50%");
        }
    }

    juce::MemoryBlock again;
    run.plugin->getStateInformation (again);
    int values = 0;
    withOwnStateEdited (again, [&values] (juce::XmlElement& xml)
    {
        for (auto* param : xml.getChildIterator())
        {
            // The default of NaN makes a missing value attribute fail as well as a non-finite one.
            EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value", std::nan ("")))) << param->toString();
            ++values;
        }
    });
    // Sixteen children match the sixteen entries of the host parameter table, so no parameter was
    // dropped from the rewritten state.
    EXPECT_EQ (values, 16);
}

namespace
{
// The plug-in's own VST3 interfaces, for what JUCE's host never does (such
// as processing before activation).
template <class Interface>
Steinberg::IPtr<Interface> vst3Interface (juce::AudioPluginInstance& plugin)
{
    // visitVST3Client runs only for a VST3 instance. For any other format, `component` stays null
    // and the returned pointer is empty.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    // A successful queryInterface adds one reference. Steinberg::owned adopts that reference
    // without adding another, so the IPtr releases it exactly once. When the query fails, `result`
    // stays null and callers see an empty pointer.
    Interface* result = nullptr;
    if (visitor.component != nullptr)
        visitor.component->queryInterface (Interface::iid, reinterpret_cast<void**> (&result));
    return Steinberg::owned (result);
}

// One process call on `length` samples of a stereo buffer, from `start`, in place.
Steinberg::tresult processInPlace (Steinberg::Vst::IAudioProcessor& processor, juce::AudioBuffer<float>& audio, int start,
                                   int length)
{
    // The input and output buses share the same two channel pointers, offset to `start`, so the
    // plug-in processes in place. The buffer must have at least two channels and `start + length`
    // samples.
    float* channels[2] = { audio.getWritePointer (0, start), audio.getWritePointer (1, start) };
    Steinberg::Vst::AudioBusBuffers in {}, out {};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = out.channelBuffers32 = channels;
    // Only the audio fields are filled in. No parameter changes, events or process context are
    // sent with the call.
    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = length;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    return processor.process (data);
}

// A negative `to` means up to the buffer's end.
bool allFinite (const juce::AudioBuffer<float>& buffer, int from = 0, int to = -1)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < (to < 0 ? buffer.getNumSamples() : to); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// The samples are uniform in [-level, level]. One generator feeds both channels in turn, so the
// channels differ but each seed always gives the same buffer.
juce::AudioBuffer<float> noise (int length, float level = 0.5f, int seed = 1)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

} // namespace

TEST (Vst3Host, AnUnusableInputSampleIsHeardAsSilence)
{
    // One +inf, NaN or absurdly loud sample (a broken plug-in upstream) in a
    // single channel, with feedback ringing: the output is exactly that of
    // the same input with a 0 there, so nothing of it lingers.
    const auto run = [] (float sample)
    {
        // Each call builds a fresh instance, so the runs being compared share no state.
        auto hosted = hostedRun (48000.0, 256);
        EXPECT_NE (hosted.plugin, nullptr);
        // With feedback at 0.98, any trace of the bad sample would keep circulating and show up in
        // the comparison.
        hosted.set ("Feedback", "0.98");
        hosted.set ("DryWet", "70");
        auto input = sine (2 * 48000);
        // The bad sample goes only into channel 1, at sample 24017, half a second in.
        input.setSample (1, 24000 + 17, sample);
        return hosted.process (input);
    };
    const auto expected = run (0.0f);
    // The right channel's RMS over the last 24000 samples (72000 to 96000) must be above 0.1. This
    // way the exact comparison below is made on audible output, not silence.
    EXPECT_GT (expected.getRMSLevel (1, 48000 + 24000, 24000), 0.1f);
    for (float bad : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f, -2.0e6f })
    {
        SCOPED_TRACE (bad);
        // Each bad value must give output equal to the reference down to the last bit, not merely
        // close to it.
        EXPECT_EQ (largestDifference (run (bad), expected), 0.0f);
    }
}

TEST (Vst3Host, NaNAsAnyNormalisedParameterValueIsIgnored)
{
    auto run = hostedRun (48000.0, 512);
    ASSERT_NE (run.plugin, nullptr);
    // The mix is fully wet, so the RMS check below hears the processed signal only.
    run.set ("DryWet", "100");
    run.process (sine (512));
    const auto before = pluginStateText (*run.plugin);
    for (auto* p : chorusParameters (*run.plugin))
    {
        SCOPED_TRACE (p->getName (100));
        // Every parameter in turn receives NaN as its normalised value. 4800 samples are then
        // processed, and the second half must be finite and audible.
        p->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        const auto output = run.process (sine (4800));
        EXPECT_TRUE (allFinite (output));
        EXPECT_GT (output.getRMSLevel (0, 2400, 2400), 0.05f);
    }
    // Every parameter kept its value: the state is what it was.
    const auto after = pluginStateText (*run.plugin);
    // The loop runs only when the state text parses as XML. The comparison after it runs either
    // way.
    if (const auto xml = juce::parseXML (after))
        for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto value = parameter->getStringAttribute ("value").toLowerCase();
            EXPECT_FALSE (value.contains ("nan") || value.contains ("inf")) << after;
        }
    // Only the text from the first PARAM element onward is compared, so attributes on the
    // enclosing element are left out of the comparison.
    EXPECT_EQ (after.fromFirstOccurrenceOf ("<PARAM", true, false), before.fromFirstOccurrenceOf ("<PARAM", true, false));
}

TEST (Vst3Host, ProcessesBeforeItIsActivated)
{
    // JUCE's host only processes once it has activated the plug-in; some
    // hosts call process right after setupProcessing.
    auto plugin = loadBundle (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    // Both interfaces are queried from the same component, so they address one plug-in.
    auto component = vst3Interface<Steinberg::Vst::IComponent> (*plugin);
    auto processor = vst3Interface<Steinberg::Vst::IAudioProcessor> (*plugin);
    ASSERT_TRUE (component && processor);
    // Only the first audio input and output buses are activated, which is all that processInPlace
    // feeds.
    for (auto direction : { Steinberg::Vst::kInput, Steinberg::Vst::kOutput })
        ASSERT_EQ (component->activateBus (Steinberg::Vst::kAudio, direction, 0, true), Steinberg::kResultTrue);
    // In field order, the setup gives the mode, 32-bit samples, at most 512 samples a call, and
    // 44.1 kHz.
    Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 44100.0 };
    ASSERT_EQ (processor->setupProcessing (setup), Steinberg::kResultOk);

    // Forty calls of 512 samples each (20480 samples) follow, with no setActive or setProcessing
    // call before them.
    auto audio = sine (512 * 40, 44100.0);
    const juce::AudioBuffer<float> input (audio);
    for (int start = 0; start < audio.getNumSamples(); start += 512)
        ASSERT_EQ (processInPlace (*processor, audio, start, 512), Steinberg::kResultOk);
    EXPECT_TRUE (allFinite (audio));
    // The comparison starts at sample 4410, leaving out the first 0.1 s at 44.1 kHz.
    EXPECT_GT (largestDifference (audio, input, 4410), 0.05f) << "the chorus should sound";
}

TEST (Vst3Host, ACallLongerThanAnnouncedIsProcessedInAnnouncedSlices)
{
    // Announced 512, then sent longer calls: the result is what the same
    // calls cut into 512-sample slices give, and no buffer is overrun (the
    // AddressSanitizer build runs this too).
    const std::vector<int> calls { 512, 560, 4096, 513, 1, 1000, 8192 };
    // Each instance goes through buses, setup (at most 512), setActive and setProcessing, in that
    // order. EXPECT is used instead of ASSERT because an ASSERT cannot return from a lambda that
    // returns a value.
    const auto prepared = []
    {
        auto plugin = loadBundle (48000.0, 512);
        EXPECT_NE (plugin, nullptr);
        auto component = vst3Interface<Steinberg::Vst::IComponent> (*plugin);
        auto processor = vst3Interface<Steinberg::Vst::IAudioProcessor> (*plugin);
        EXPECT_TRUE (component && processor);
        for (auto direction : { Steinberg::Vst::kInput, Steinberg::Vst::kOutput })
            EXPECT_EQ (component->activateBus (Steinberg::Vst::kAudio, direction, 0, true), Steinberg::kResultTrue);
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0 };
        EXPECT_EQ (processor->setupProcessing (setup), Steinberg::kResultOk);
        EXPECT_EQ (component->setActive (true), Steinberg::kResultOk);
        processor->setProcessing (true);
        return std::make_tuple (std::move (plugin), component, processor);
    };
    // The calls add up to 14874 samples: 512+560+4096+513+1+1000+8192.
    int total = 0;
    for (int length : calls)
        total += length;
    auto audio = sine (total);
    // `expected` starts as a copy of the same sine. The reference instance overwrites it in place,
    // just as `audio` is overwritten.
    auto expected = audio;

    auto [plugin, component, processor] = prepared();
    auto [reference, referenceComponent, referenceProcessor] = prepared();
    // `call` is advanced in the step expression after its length has moved `start`. The first call
    // covers 0–511, and the second covers 512 onward with 560 samples.
    for (int start = 0, call = 0; start < total; start += calls[size_t (call++)])
    {
        const int length = calls[size_t (call)];
        SCOPED_TRACE (length);
        ASSERT_EQ (processInPlace (*processor, audio, start, length), Steinberg::kResultOk);
        // The reference gets the same span cut into pieces of at most 512: 560 becomes 512 + 48,
        // 513 becomes 512 + 1, and 8192 becomes sixteen full slices.
        for (int slice = 0; slice < length; slice += 512)
            ASSERT_EQ (processInPlace (*referenceProcessor, expected, start + slice, std::min (512, length - slice)),
                       Steinberg::kResultOk);
    }
    EXPECT_EQ (largestDifference (audio, expected), 0.0f);
    // `audio` was overwritten in place, so a fresh sine is rebuilt to compare it with.
    EXPECT_GT (largestDifference (audio, sine (total), 4800), 0.05f) << "the chorus should sound";
    // Processing is stopped, and both components are deactivated, before the instances are
    // destroyed.
    processor->setProcessing (false);
    referenceProcessor->setProcessing (false);
    component->setActive (false);
    referenceComponent->setActive (false);
}

// The factory bank is the host's program list: choosing a program loads that
// preset; restoring a project (whose sound left its preset) loads none.
TEST (Vst3Host, TheProgramListIsTheFactoryBank)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    // Program lists come from IUnitInfo, which JUCE's host does not expose directly.
    auto units = vst3Interface<Steinberg::Vst::IUnitInfo> (*plugin);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    ASSERT_EQ (list.programCount, 32);
    // The name arrives as a String128 buffer of UTF-16 code units and is read up to its
    // terminator.
    const auto programName = [&] (int index)
    {
        Steinberg::Vst::String128 name {};
        EXPECT_EQ (units->getProgramName (list.id, index, name), Steinberg::kResultTrue);
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
    };
    EXPECT_EQ (programName (0), "ASYMMETRIC");
    EXPECT_EQ (programName (31), "WAHTAPE - XQV");
    EXPECT_EQ (plugin->getNumPrograms(), 32);
    // Right after loading, the current program is RAINBOW, the preset a fresh instance starts on.
    EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), "RAINBOW");

    // The instance moves into HostedRun, which prepares it at 48 kHz with 512-sample blocks.
    // `units` still points into the same plug-in.
    HostedRun run (std::move (plugin), 48000.0, 512);
    // One block is processed after the program change, so the change is applied before the state
    // is read.
    run.plugin->setCurrentProgram (7);
    run.process (sine (512));
    const auto chosen = programName (7);
    auto text = pluginStateText (*run.plugin);
    EXPECT_TRUE (text.contains ("PresetName=\"" + chosen + "\"")) << text;
    // A freshly chosen program is unmodified, so its flag is 0 and its name is program 7's.
    EXPECT_TRUE (text.contains ("HasPresetBeenModified=\"0\"")) << text;
    EXPECT_EQ (run.plugin->getCurrentProgram(), 7);

    // A project saved with a tweaked sound comes back tweaked.
    run.set ("DelayTime", "27");
    // One block carries the DelayTime change in before the project is saved.
    run.process (sine (512));
    juce::MemoryBlock project;
    run.plugin->getStateInformation (project);
    // The restored instance is loaded with the default 44100/512 and is never prepared. The
    // restore alone must bring back both the state text and the tweaked value.
    auto restored = loadBundle();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (project.getData(), int (project.getSize()));
    EXPECT_EQ (pluginStateText (*restored), pluginStateText (*run.plugin));
    EXPECT_EQ (findParameter (*restored, "DelayTime")->getCurrentValueAsText(), "27.0ms");
}

TEST (Vst3Host, SampleRateAndBlockSizeChangesWhileFeedbackRings)
{
    auto run = hostedRun (48000.0, 256);
    ASSERT_NE (run.plugin, nullptr);
    // Long delay, near-full feedback and a fully wet mix, then half a second of loud noise, fill
    // the delay lines so that they are ringing when the format changes.
    run.set ("Feedback", "0.98");
    run.set ("DelayTime", "30");
    run.set ("DryWet", "100");
    run.process (noise (24000, 0.9f));
    // Each pass runs half a second at its rate: 48000, 22050, 22050 and 11025 samples. With
    // 33-sample blocks, 22050 is 668 full blocks plus a final slice of 6.
    for (auto [rate, block] : { std::pair { 96000.0, 1024 }, { 44100.0, 33 }, { 44100.0, 4096 }, { 22050.0, 512 } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block));
        run.plugin->releaseResources();
        run.plugin->prepareToPlay (rate, block);
        juce::AudioBuffer<float> output (2, int (rate / 2));
        output.clear();
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, start,
                                            juce::jmin (block, output.getNumSamples() - start));
            // Only the first half of each pass gets a sine written in. The second half starts
            // silent, so whatever plays there is the ringing. The phase follows start + i, so the
            // sine runs on unbroken across slices.
            if (start < output.getNumSamples() / 2)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < slice.getNumSamples(); ++i)
                        slice.setSample (ch, i, 0.5f * std::sin (float (start + i) * 0.03f));
            run.plugin->processBlock (slice, midi);
        }
        EXPECT_TRUE (allFinite (output));
        // It sounds, and the ringing it carries on with stays bounded.
        EXPECT_GT (output.getRMSLevel (0, output.getNumSamples() / 4, output.getNumSamples() / 4), 0.05f);
        // getMagnitude spans both channels and the whole pass, including the part that only rings.
        EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), 1.5f);
    }
}

TEST (Vst3Host, StateRestoreLeavesEveryHostValueWhereTheStateHasIt)
{
    // Random normalised values, as a validator sends them: what the restored
    // state gives back is the legal value each one stands for — exactly 0 or
    // 1 for a switch, a whole line count, the nearest 0.001 step of a
    // custom-mapped parameter, the value itself for the others.
    auto run = hostedRun (48000.0, 256);
    ASSERT_NE (run.plugin, nullptr);
    const auto parameters = chorusParameters (*run.plugin);
    // The fixed seed gives the same random values on every run.
    std::minstd_rand random (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Each call sends one value to every parameter in host order, then processes one block so that
    // all of them arrive. It returns what it sent.
    auto setRandomValues = [&]
    {
        std::vector<float> sent;
        for (auto* p : parameters)
        {
            sent.push_back (unit (random));
            p->setValueNotifyingHost (sent.back());
        }
        run.process (sine (256));
        return sent;
    };

    for (int round = 0; round < 5; ++round)
    {
        // The first set is saved and then overwritten by a second random set. Restoring must bring
        // back the first set, not keep the second.
        const auto sent = setRandomValues();
        juce::MemoryBlock state;
        run.plugin->getStateInformation (state);
        setRandomValues();
        run.plugin->setStateInformation (state.getData(), int (state.getSize()));

        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto name = parameters[i]->getName (100);
            const float value = parameters[i]->getValue(), v = sent[size_t (i)];
            SCOPED_TRACE (name + " sent " + juce::String (v) + ", round " + juce::String (round));
            // Switches snap at 0.5. The line count has four steps: v = 0.4 gives round(1.2) = 1,
            // so 1/3. ModulationNote has twenty steps: v = 0.5 gives round(9.5) = 10, so 10/19.
            // Custom-mapped parameters may move by up to half of a 0.001 step.
            if (name == "InputFilterType" || name == "EqualDepths" || name == "ModulationSync")
                EXPECT_EQ (value, v >= 0.5f ? 1.0f : 0.0f);
            else if (name == "DelayLineCount")
                EXPECT_NEAR (value, std::round (v * 3.0f) / 3.0f, 1e-6f);
            else if (name == "ModulationNote")
                EXPECT_NEAR (value, std::round (v * 19.0f) / 19.0f, 1e-6f);
            else if (name == "InputFilterFrequency" || name == "ModulationRate")
                EXPECT_NEAR (value, v, 0.0005f + 1e-6f);
            else
                EXPECT_NEAR (value, v, 1e-5f);
        }
    }
}

TEST (Vst3Host, TailLengthCoversTheMeasuredDecay)
{
    // A full-scale noise burst, then silence: the output falls below -90 dB
    // within the reported tail, and the tail is not far longer than needed.
    struct Case
    {
        const char *feedback, *delay, *depth;
    };
    // The cases run from no feedback with full depth to feedback of 0.98. Each needs a different
    // tail.
    for (const auto& c : { Case { "0", "30", "100" }, Case { "0.5", "10", "30" }, Case { "0.9", "5", "0" },
                           Case { "0.98", "30", "30" } })
    {
        SCOPED_TRACE (juce::String ("feedback ") + c.feedback + ", " + c.delay + " ms, depth " + c.depth);
        auto run = hostedRun (48000.0, 512);
        ASSERT_NE (run.plugin, nullptr);
        run.set ("Feedback", c.feedback);
        run.set ("DelayTime", c.delay);
        run.set ("ModulationDepthLeft", c.depth);
        run.set ("ModulationDepthRight", c.depth);
        // Resonance is set to 0 and all four settings are applied before the silent lead-in, so
        // their glides are over before the burst.
        run.set ("InputFilterResonance", "0");
        run.set ("DryWet", "100");
        juce::AudioBuffer<float> quiet (2, 4800);
        quiet.clear();
        run.process (quiet); // glides settle, silence in the lines

        const double tail = run.plugin->getTailLengthSeconds();
        const int burst = 12000;
        // The buffer runs one second past the reported tail. A tail of 0.5 s gives 12000 + 72000 =
        // 84000 samples.
        juce::AudioBuffer<float> input (2, burst + int ((tail + 1.0) * 48000));
        input.clear();
        const auto loud = noise (burst, 1.0f, 7);
        for (int ch = 0; ch < 2; ++ch)
            input.copyFrom (ch, 0, loud, ch, 0, burst);
        const auto output = run.process (input);

        // -90 dB is a linear level of 10^-4.5, about 3.2e-5.
        const float silence = std::pow (10.0f, -90.0f / 20.0f);
        // `last` becomes the latest sample after the burst, in either channel, at or above that
        // level. If none is, it stays at `burst`, and the measured decay is a single sample,
        // 1/48000 s.
        int last = burst;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = burst; i < output.getNumSamples(); ++i)
                if (std::abs (output.getSample (ch, i)) >= silence)
                    last = std::max (last, i);
        const double measured = double (last + 1 - burst) / 48000.0;
        ::testing::Test::RecordProperty ((juce::String ("reported/measured, feedback ") + c.feedback).toStdString(),
                                         (juce::String (tail, 4) + "/" + juce::String (measured, 4)).toStdString());
        EXPECT_GT (tail, 0.0);
        EXPECT_LE (measured, tail) << "reported " << tail << " s";
        // The reported tail must lie between the measured decay and twice it plus 50 ms. A
        // measured 0.4 s allows a reported tail of up to 0.85 s.
        EXPECT_LE (tail, 2.0 * measured + 0.05) << "measured " << measured << " s";
    }
}

// Two exports of one song from the same position sound the same, whatever
// each instance played before.
TEST (Vst3Host, TwoExportsOfOneSongAreAlike)
{
    // Each run has its own instance at 48 kHz, with the block size the shared check asks for.
    expectTwoExportsOfOneSongAlike ([] (int blockSize) { return hostedRun (48000.0, blockSize); });
}

// With the sweep synced to the song, two exports from the same song position
// sound the same whatever came before and however the host cuts its blocks,
// and the sweep repeats after its note length: a quarter note or a bar.
TEST (Vst3Host, SyncedExportsFollowTheSongAndRepeatAfterTheirNoteLength)
{
    const auto exportFrom = [] (double songPosition, int blockSize, int playedBefore, const char* note, double bpm, int length)
    {
        auto run = hostedRun (48000.0, blockSize);
        EXPECT_NE (run.plugin, nullptr);
        SongPlayHead head;
        head.bpm = bpm;
        run.plugin->setPlayHead (&head);
        // Sync is turned on, with the note given. Feedback is set to 0 so that the output depends
        // only on the sweep and the current input.
        run.set ("ModulationSync", "On");
        run.set ("ModulationNote", note);
        run.set ("ModulationDepthLeft", "90");
        run.set ("Feedback", "0");
        // While the transport is stopped, the sweep runs free. This lets the 2400-sample and
        // 81600-sample lead-ins leave the sweep at different phases.
        run.process (sine (playedBefore)); // stopped: the sweep runs free meanwhile
        head.playing = true;
        head.position = songPosition;
        auto output = run.process (sine (length), [&] (int block) { head.position = songPosition + block * blockSize; });
        run.plugin->setPlayHead (nullptr);
        return output;
    };
    // Song position 1.5e8 samples at 132 BPM with "1/8 D" tests a position far into the song. The
    // second export changes only the block size and the lead-in, so it must match. The third
    // starts 2000 samples later, so it must differ.
    const auto first = exportFrom (1.5e8, 512, 2400, "1/8 D", 132.0, 48000);
    EXPECT_LT (largestDifference (first, exportFrom (1.5e8, 480, 81600, "1/8 D", 132.0, 48000), 9600), 1.0e-5f);
    EXPECT_GT (largestDifference (first, exportFrom (1.5e8 + 2000.0, 512, 2400, "1/8 D", 132.0, 48000), 9600), 0.01f);

    // The 440 Hz tone repeats after any whole 12000 samples (110 cycles), so
    // the output repeats as the sweep does: at 120 BPM every 24000 samples
    // for a quarter note, every 96000 for a bar, and not after half of that.
    const auto repeatsAfter = [] (const juce::AudioBuffer<float>& output, int shift)
    {
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 9600; i + shift < output.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (output.getSample (ch, i + shift) - output.getSample (ch, i)));
        return worst < 1.0e-4f;
    };
    // At 120 BPM, the play head counts one quarter note per 24000 samples. The 60000-sample export
    // leaves 26400 samples to compare after a 24000 shift. The 120000-sample export leaves 14400
    // after a 96000 shift.
    const auto quarter = exportFrom (0.0, 512, 0, "1/4", 120.0, 60000);
    const auto bar = exportFrom (0.0, 512, 0, "1 bar", 120.0, 120000);
    EXPECT_TRUE (repeatsAfter (quarter, 24000));
    // Half a quarter note is a whole number of tone cycles (12000 samples), so no repeat there
    // shows that the sweep itself is not yet back where it started.
    EXPECT_FALSE (repeatsAfter (quarter, 12000));
    EXPECT_TRUE (repeatsAfter (bar, 96000));
    EXPECT_FALSE (repeatsAfter (bar, 48000));
    EXPECT_FALSE (repeatsAfter (bar, 24000));
}
