// What the host tests share: loading the built plug-in through one of JUCE's
// plug-in formats, as a DAW would, running audio through it in host blocks,
// and comparing the results.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// The description of the one plug-in that `format` finds under
// `fileOrIdentifier` (a VST3 bundle path, an LV2 URI), or null.
inline std::unique_ptr<juce::PluginDescription> describePlugin (juce::AudioPluginFormat& format,
                                                                const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);
    if (types.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                              const juce::String& fileOrIdentifier,
                                                              double sampleRate = 44100.0, int blockSize = 512)
{
    const auto description = describePlugin (format, fileOrIdentifier);
    if (description == nullptr)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// The host parameters of the chorus, without the bypass switch and the
// program change that the format's wrapper adds on its own.
inline juce::Array<juce::AudioProcessorParameter*> chorusParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter() && p->getName (100) != "Program")
            result.add (p);
    return result;
}

// The host parameter named `id` (VST3), or whose identifier is `id` (JUCE's
// LV2 host names a control port's parameter "sym:" and the port's symbol),
// or null.
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : chorusParameters (plugin))
    {
        if (p->getName (100) == id)
            return p;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr
                                                                                  && (hosted->getParameterID() == id || hosted->getParameterID() == "sym:" + id))
            return p;
    }
    return nullptr;
}

// Plain value, normalised default and default text of each chorus parameter
// as a host shows them, in host order. Custom-mapped parameters step in
// thousandths: 400 Hz sits at 0.434, which the host shows as 401Hz; 1 Hz
// sits at 0.461 (1.00Hz).
struct ExpectedHostParameter
{
    const char* id;
    float normalisedDefault;
    const char* defaultText;
};

inline const std::vector<ExpectedHostParameter>& expectedHostParameters()
{
    static const std::vector<ExpectedHostParameter> table = {
        { "InputGain", 30.0f / 42.0f, "0.0dB" },
        { "InputFilterFrequency", 0.434f, "401Hz" },
        { "InputFilterResonance", 21.0f / 48.0f, "-3.0dB" },
        { "InputFilterType", 0.0f, "Off" },
        { "DelayTime", 14.0f / 29.0f, "15.0ms" },
        { "DelayLineCount", 1.0f, "4" },
        { "DelayLinesOffset", 1.0f, "1.00" },
        { "StereoWidth", 1.0f, "1.00" },
        { "Feedback", 0.0f, "0.000" },
        { "ModulationRate", 0.461f, "1.00Hz" },
        { "EqualDepths", 1.0f, "On" },
        { "ModulationDepthLeft", 0.3f, "30%" },
        { "ModulationDepthRight", 0.3f, "30%" },
        { "DryWet", 0.5f, "50%" },
        { "ModulationSync", 0.0f, "Off" },
        { "ModulationNote", 3.0f / 19.0f, "1 bar" },
    };
    return table;
}

inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// A prepared instance, fed in host blocks.
struct HostedRun
{
    HostedRun (std::unique_ptr<juce::AudioPluginInstance> instance, double rate, int block)
        : plugin (std::move (instance)), blockSize (block)
    {
        if (plugin != nullptr)
            plugin->prepareToPlay (rate, block);
    }

    juce::AudioProcessorParameter* parameter (const juce::String& id) { return findParameter (*plugin, id); }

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

inline juce::AudioBuffer<float> sine (int length, double rate = 48000.0)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, float (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate)));
    return buffer;
}

inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

inline float largestStep (const juce::AudioBuffer<float>& a, int from, int to)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = juce::jmax (1, from); i < to; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - a.getSample (ch, i - 1)));
    return worst;
}

// Checks that the plug-in offers the chorus parameters in host order, each
// named by its id, with its default value and text.
inline void expectTheChorusParameters (juce::AudioPluginInstance& plugin)
{
    const auto parameters = chorusParameters (plugin);
    const auto& expected = expectedHostParameters();
    ASSERT_EQ (size_t (parameters.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* p = parameters[int (i)];
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p->getName (100), e.id);
        EXPECT_NEAR (p->getDefaultValue(), e.normalisedDefault, 1e-5f);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
    }
}

// The sound through the host, each check on a fresh instance: dry only
// (once the mix has glided there) passes the input untouched; the default
// sound is loud, unlike the input, and modulates the two channels
// differently (full stereo width).
inline void expectDryOnlyUntouchedAndTheDefaultSoundAStereoChorus (const std::function<HostedRun()>& makeRun)
{
    {
        auto run = makeRun();
        ASSERT_NE (run.plugin, nullptr);
        run.set ("DryWet", "0");
        run.process (sine (4800)); // the change arrives with this block; the mix glides to dry only
        const auto input = sine (24000);
        EXPECT_EQ (largestDifference (run.process (input), input), 0.0f);
    }
    auto run = makeRun();
    ASSERT_NE (run.plugin, nullptr);
    const auto input = sine (48000);
    const auto output = run.process (input);
    EXPECT_GT (output.getRMSLevel (0, 0, 48000), 0.1f);
    EXPECT_GT (largestDifference (output, input, 4800), 0.05f);
    float channelDifference = 0.0f;
    for (int i = 4800; i < 48000; ++i)
        channelDifference = std::max (channelDifference, std::abs (output.getSample (0, i) - output.getSample (1, i)));
    EXPECT_GT (channelDifference, 0.01f);
}

// A transport the test moves: playing or stopped, at a position in samples.
struct SongPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (juce::int64 (position));
        info.setBpm (bpm);
        info.setPpqPosition (position / 48000.0 * bpm / 60.0);
        return info;
    }
    bool playing = false;
    double position = 0.0;
    double bpm = 120.0;
};

// Two exports of one song from the same position sound the same, whatever
// each instance played before (here: one ran stopped for 1.7 s first, the
// other for 50 ms), the host's play head telling the plug-in the song's
// position (at 48 kHz).
inline void expectTwoExportsOfOneSongAlike (const std::function<HostedRun (int blockSize)>& makeRun)
{
    const auto exportFrom = [&makeRun] (double songPosition, int blockSize, int playedBefore)
    {
        auto run = makeRun (blockSize);
        EXPECT_NE (run.plugin, nullptr);
        if (run.plugin == nullptr)
            return juce::AudioBuffer<float> (2, 48000);
        SongPlayHead head;
        run.plugin->setPlayHead (&head);
        run.set ("ModulationRate", "1.25");
        run.set ("ModulationDepthLeft", "90");
        run.process (sine (playedBefore)); // stopped; the settings glide to their values
        head.playing = true;
        head.position = songPosition;
        auto output = run.process (sine (48000), [&] (int block) { head.position = songPosition + block * blockSize; });
        run.plugin->setPlayHead (nullptr);
        return output;
    };
    const auto first = exportFrom (96000.0, 512, 2400);
    const auto second = exportFrom (96000.0, 480, 81600);
    EXPECT_LT (largestDifference (first, second, 9600), 1.0e-5f);
    // Another position is another sound.
    EXPECT_GT (largestDifference (first, exportFrom (120000.0, 512, 2400), 9600), 0.01f);
}

// Moves five parameters away from their defaults, as a user would before
// the host saves its project (the host delivers them with the next block),
// and returns the state the host saves.
inline juce::MemoryBlock changeParametersAndSaveTheState (HostedRun& run)
{
    run.set ("DelayTime", "23");
    run.set ("InputFilterFrequency", "2500");
    run.set ("ModulationRate", "6.5");
    run.set ("DelayLineCount", "3");
    run.set ("EqualDepths", "Off");
    run.process (sine (1024));
    juce::MemoryBlock state;
    run.plugin->getStateInformation (state);
    return state;
}
