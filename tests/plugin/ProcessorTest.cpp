/*
 * Tests the processor that sits around the DSP kernel. The checks cover: the ramp length and
 * Nyquist set by prepareToPlay, the accepted bus layouts, how processBlock splits host blocks into
 * kernel calls, how host parameters mirror the chorus parameter list and read typed text, how bad
 * host values are handled, and how randomizing, presets and processing before preparation behave.
 * For the block-splitting test, a RecordingKernel logs each process call together with the number
 * of MIDI messages seen so far, instead of making sound. All the other tests use the real
 * ChorusProcessor, whose kernel and parameter state are read directly through getKernel and
 * getParameters.
 */
#include "chorus/ChorusParameterList.h"
#include "chorus/ChorusProcessor.h"
#include "plugin/EffectProcessor.h"
#include "presets/PresetParser.h"
#include "parameters/TypedValueCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One logged kernel call. Equality covers all four fields so the expected lists match exactly.
struct KernelCall
{
    size_t numSamples, startSample, bus;
    int midiBefore; // MIDI messages the kernel had received before this call
    bool operator== (const KernelCall& o) const
    {
        return numSamples == o.numSamples && startSample == o.startSample && bus == o.bus && midiBefore == o.midiBefore;
    }
};

// Lets gtest print calls readably when the lists differ.
std::ostream& operator<< (std::ostream& out, const KernelCall& c)
{
    return out << "process(" << c.numSamples << ", " << c.startSample << ", " << c.bus << ") after " << c.midiBefore
               << " MIDI";
}

class RecordingKernel : public FilterDSPKernel
{
public:
    // Gives the kernel the chorus parameter list and its defaults, so the processor's host
    // parameters can be built on it.
    RecordingKernel()
    {
        setParameterList (new ChorusParameterList());
        pushDefaultValues();
    }

    void process (size_t numSamples, size_t startSample, size_t bus) override
    {
        // Storing midiCount at call time records which messages were delivered before each
        // sub-block.
        calls.push_back ({ numSamples, startSample, bus, midiCount });
    }
    // Counts every message, whether it is a note or a controller.
    void handleMidiMessage (const uint8_t*, int, double) override { ++midiCount; }
    void applyUnsmoothedParameter (int, float) override {}
    void willChangeAllParameters() override {}

    std::vector<KernelCall> calls;
    int midiCount = 0;
};

class RecordingProcessor : public EffectProcessor
{
public:
    // Stereo in and out, built with a preset manager and a PresetParser.
    RecordingProcessor()
        : EffectProcessor (new RecordingKernel(), "test",
                           new PresetManager ("test", nullptr, 0, {}, new PresetParser(), "Recording Test"),
                           BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    // The cast holds because the constructor always passes a RecordingKernel.
    RecordingKernel& recorder() { return static_cast<RecordingKernel&> (getKernel()); }
};

// Places each message at its own sample position within the block.
juce::MidiBuffer midiWith (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    return midi;
}
} // namespace

TEST (Processor, GlideLengthFollowsTheSampleRate)
{
    ChorusProcessor processor;
    // Each glide is one sample short of 20 ms: 882 − 1, 960 − 1 and 1920 − 1.
    for (auto [rate, samples] : { std::pair { 44100.0, 881u }, { 48000.0, 959u }, { 96000.0, 1919u } })
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getKernel().rampSamples.load(), samples) << rate;
        EXPECT_EQ (processor.getKernel().nyquist, static_cast<float> (rate / 2));
    }
    // A rate that cannot be keeps the last one.
    for (double nonsense : { std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0 })
    {
        processor.prepareToPlay (nonsense, 512);
        EXPECT_EQ (processor.getKernel().rampSamples.load(), 1919u) << nonsense;
        EXPECT_EQ (processor.getKernel().sampleRate, 96000.0) << nonsense;
    }
}

TEST (Processor, AcceptsMonoStereoAndMonoIntoStereoLayouts)
{
    ChorusProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    // Mono to stereo is accepted, but stereo to mono and 5.1 are not.
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::stereo(), true }, Case { Set::stereo(), Set::mono(), false },
                           Case { Set::create5point1(), Set::create5point1(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, CutsBlocksAtNoteEventsAndAtTheKernelCapacity)
{
    struct Case
    {
        const char* name;
        int blockSize;
        juce::MidiBuffer midi;
        std::vector<KernelCall> expected;
    };
    // Note-on and note-off events cut the block at their positions, including a note-on with
    // velocity 0; controllers do not cut. An event at sample 0 creates no empty sub-block.
    // Sub-blocks never exceed 4096 samples, so 10000 samples become 4096 + 4096 + 1808. With a
    // note at 5000 in 9000 samples, the cut at 5000 and the 4096 limit together give 4096, 904 and
    // 4000.
    const Case cases[] = {
        { "no MIDI", 512, {}, { { 512, 0, 0, 0 } } },
        { "note-on at 100",
          512,
          midiWith ({ { juce::MidiMessage::noteOn (1, 60, 0.5f), 100 } }),
          { { 100, 0, 0, 0 }, { 412, 100, 0, 1 } } },
        { "controller and note at the start join the first sub-block",
          512,
          midiWith ({ { juce::MidiMessage::noteOn (1, 60, 0.5f), 0 }, { juce::MidiMessage::controllerEvent (1, 1, 5), 50 } }),
          { { 512, 0, 0, 2 } } },
        { "note-on with velocity 0 and note-off both cut",
          300,
          midiWith ({ { juce::MidiMessage (0x90, 60, 0), 10 }, { juce::MidiMessage::noteOff (1, 60), 200 } }),
          { { 10, 0, 0, 0 }, { 190, 10, 0, 1 }, { 100, 200, 0, 2 } } },
        { "long host block", 10000, {}, { { 4096, 0, 0, 0 }, { 4096, 4096, 0, 0 }, { 1808, 8192, 0, 0 } } },
        { "long block after a note",
          9000,
          midiWith ({ { juce::MidiMessage::noteOn (1, 60, 0.5f), 5000 } }),
          { { 4096, 0, 0, 0 }, { 904, 4096, 0, 0 }, { 4000, 5000, 0, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh processor for each case, so each recording starts empty.
        RecordingProcessor processor;
        processor.prepareToPlay (48000, c.blockSize);
        juce::AudioBuffer<float> audio (2, c.blockSize);
        auto midi = c.midi;
        processor.processBlock (audio, midi);
        EXPECT_EQ (processor.recorder().calls, c.expected);
        // Every message is consumed, leaving the buffer empty.
        EXPECT_TRUE (midi.isEmpty()); // the host gets no MIDI back
    }
}

TEST (Processor, PointsTheKernelAtTheBusChannels)
{
    ChorusProcessor processor;
    processor.prepareToPlay (44100, 64);
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    // Processing happens in place: the one input bus and the one output bus both point at the host
    // buffer's channels.
    auto& kernel = static_cast<FilterDSPKernel&> (processor.getKernel());
    ASSERT_EQ (kernel.inputChannels.size(), 1u);
    ASSERT_EQ (kernel.outputChannels.size(), 1u);
    EXPECT_EQ (kernel.inputChannels[0][0], audio.getWritePointer (0));
    EXPECT_EQ (kernel.outputChannels[0][1], audio.getWritePointer (1));
}

TEST (Processor, HostParametersMirrorTheList)
{
    ChorusProcessor processor;
    const auto& hostParameters = processor.getParameters().processor.getParameters();
    const auto& list = processor.getKernel().getParameterList()->getParameters();
    // 16 host parameters, one per Parameter in the list; the oscilloscope entry has no host
    // parameter.
    ASSERT_EQ (hostParameters.size(), 16);
    for (int i = 0; i < hostParameters.size(); ++i)
    {
        auto* host = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
        ASSERT_NE (host, nullptr);
        const Parameter& p = *list[size_t (i)];
        SCOPED_TRACE (p.id);
        EXPECT_EQ (host->getParameterID(), juce::String (p.id));
        EXPECT_EQ (host->getName (100), juce::String (p.id));
        // Custom-mapped defaults sit on the nearest 0.001 step (400 Hz shows as 401Hz).
        const float hostDefault = host->convertFrom0to1 (host->getDefaultValue());
        // The allowed error is 0.3% of the default; for 400 Hz that is 1.2 Hz.
        EXPECT_NEAR (hostDefault, p.defaultValue, std::abs (p.defaultValue) * 0.003f);
        EXPECT_EQ (host->getText (host->getDefaultValue(), 100), juce::String (p.getText (hostDefault, 100)));
        // Hosts see on/off switches and whole-number steps for what they are.
        EXPECT_EQ (host->isBoolean(), p.displayType == OnOff);
        // For Integer the step count is the whole range: DelayLineCount (1 to 4) has 4 steps and
        // ModulationNote (0 to 19) has 20.
        const int steps = p.displayType == OnOff    ? 2
                          : p.displayType == Integer ? int (p.maximum - p.minimum) + 1
                                                     : juce::AudioProcessor::getDefaultNumParameterSteps();
        EXPECT_EQ (host->getNumSteps(), steps);
    }
}

TEST (Processor, CustomMappedParametersStepInThousandths)
{
    ChorusProcessor processor;
    auto& state = processor.getParameters();
    auto* rate = state.getParameter ("ModulationRate");
    auto* frequency = state.getParameter ("InputFilterFrequency");

    // Uses the same cubic mapping as the list's own conversion, so normalised 0.5 gives about
    // 1.272 Hz.
    EXPECT_NEAR (rate->convertFrom0to1 (0.5f), 0.025f + 0.125f * 9.975f, 1e-4f);
    EXPECT_NEAR (frequency->convertFrom0to1 (0.5f), 632.5f, 0.5f);
    // Normalised values snap to the nearest 0.001 both ways.
    EXPECT_EQ (rate->convertFrom0to1 (0.5004f), rate->convertFrom0to1 (0.5f));
    // 400 Hz converts to a whole number of thousandths.
    EXPECT_FLOAT_EQ (frequency->convertTo0to1 (400.0f) * 1000.0f, std::round (frequency->convertTo0to1 (400.0f) * 1000.0f));
    // (1 − 0.025) / 9.975 ≈ 0.0977, whose cube root 0.4606 rounds to 0.461.
    EXPECT_FLOAT_EQ (rate->convertTo0to1 (1.0f), 0.461f);

    // Typed host values understand the units the texts show.
    auto* delay = state.getParameter ("DelayTime");
    EXPECT_NEAR (delay->convertFrom0to1 (delay->getValueForText ("12ms")), 12.0f, 1e-4f);
    // Near 1.2 kHz, one thousandth of the 20 Hz to 20 kHz log range is about 8 Hz, so the snapped
    // value can miss by that much.
    EXPECT_NEAR (frequency->convertFrom0to1 (frequency->getValueForText ("1.2k")), 1200.0f, 15.0f);
}

TEST (Processor, HostTextToValueReadsTheTableOfTypedTexts)
{
    // What a host's text-to-value makes of the texts the value entry and the
    // renderer read: the table's value, and the current value for a refusal.
    ChorusProcessor processor;
    auto& state = processor.getParameters();
    for (const auto& c : TypedValueCases::cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + juce::String::fromUTF8 (c.text) + "'");
        auto* host = state.getParameter (c.id);
        ASSERT_NE (host, nullptr);
        // A refused text must return the parameter's current normalised value, so the value stays
        // unchanged.
        const float expected = refused (c) ? host->getValue() : host->convertTo0to1 (c.value);
        EXPECT_FLOAT_EQ (host->getValueForText (juce::String::fromUTF8 (c.text)), expected);
    }
}

TEST (Processor, ParameterChangesReachTheKernelAndMarkThePresetModified)
{
    ChorusProcessor processor;
    processor.prepareToPlay (44100, 256);
    auto& presets = processor.getPresetManager();
    // Cleared first so the check below sees only this change.
    presets.modified = false;

    auto* delay = processor.getParameters().getParameter ("DelayTime");
    delay->setValueNotifyingHost (delay->convertTo0to1 (20.0f));
    EXPECT_TRUE (presets.modified.load());
    EXPECT_TRUE (presets.presetStatusChanged.load());

    // The kernel's ramp is aimed at 20 ms. Filling 881 samples, the ramp length at 44.1 kHz,
    // finishes it exactly on 20.
    auto* ramp = processor.getKernel().getParameterList()->parameterAt (ChorusSlot::delayTime)->valueState.getRamp();
    EXPECT_NEAR (ramp->target(), 20.0f, 1e-4f);
    ramp->fill (881);
    EXPECT_EQ (ramp->remainingSamples(), 0u);
    EXPECT_NEAR (ramp->endValue(), 20.0f, 1e-4f);
}

TEST (Processor, RandomisingSparesInputGainAndTheTempoSyncAndSwitchesEqualDepthsOff)
{
    ChorusProcessor processor;
    auto& state = processor.getParameters();
    auto* gain = state.getParameter ("InputGain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (-7.0f));

    // The runs cover both sync states and each of the 20 note values; note / 19 is the normalised
    // form of 0 to 19.
    for (int run = 0; run < 20; ++run)
    {
        state.getParameter ("EqualDepths")->setValueNotifyingHost (1.0f);
        // The sync either way, and a note length: the dice leaves both.
        const float sync = float (run % 2), note = float (run % 20);
        state.getParameter ("ModulationSync")->setValueNotifyingHost (sync);
        state.getParameter ("ModulationNote")->setValueNotifyingHost (note / 19.0f);
        processor.randomizeParameters();
        EXPECT_EQ (state.getRawParameterValue ("ModulationSync")->load(), sync);
        EXPECT_EQ (state.getRawParameterValue ("ModulationNote")->load(), note);
        EXPECT_NEAR (state.getRawParameterValue ("InputGain")->load(), -7.0f, 1e-4f);
        // EqualDepths is switched on before each run and is always off after randomizing.
        EXPECT_EQ (state.getRawParameterValue ("EqualDepths")->load(), 0.0f);
        const float lines = state.getRawParameterValue ("DelayLineCount")->load();
        EXPECT_TRUE (lines >= 1.0f && lines <= 4.0f && lines == std::round (lines));
        // Randomizing never sets DryWet below 20%.
        EXPECT_GE (state.getRawParameterValue ("DryWet")->load(), 20.0f);
    }
}

TEST (Processor, HostValuesStayLegalAndNaNIsIgnored)
{
    // Whatever normalised value arrives, the parameter keeps the legal value
    // it stands for; NaN leaves the parameter, its state value and the
    // kernel's target where they were, ±infinity is the range's end.
    ChorusProcessor processor;
    auto& state = processor.getParameters();
    auto& list = *processor.getKernel().getParameterList();
    struct Case
    {
        const char* id;
        float sent, kept;
    };
    // Switches flip at 0.5. DelayLineCount 0.4 gives 1 + 1.2 ≈ 2 lines, which is (2 − 1) / 3
    // normalised, and 0.9 gives 3.7, which rounds to 4 lines, or 1. The rate snaps 0.4567 to
    // 0.457.
    const Case cases[] = {
        { "EqualDepths", 0.41f, 0.0f },     { "EqualDepths", 0.5f, 1.0f },   { "InputFilterType", 0.93f, 1.0f },
        { "InputFilterType", 0.2f, 0.0f },  { "DelayLineCount", 0.4f, 1.0f / 3.0f },
        { "DelayLineCount", 0.9f, 1.0f },   { "ModulationRate", 0.4567f, 0.457f },
        { "DryWet", 0.25f, 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.sent));
        auto* host = state.getParameter (c.id);
        host->setValueNotifyingHost (c.sent);
        EXPECT_NEAR (host->getValue(), c.kept, 1e-6f);
        const auto* p = list.findById (c.id);
        const float plain = host->convertFrom0to1 (host->getValue());
        EXPECT_EQ (state.getRawParameterValue (c.id)->load(), plain);
        const auto* ramp = p->valueState.getRamp();
        // A smoothed parameter's kernel value is its ramp target; an unsmoothed one's is its
        // current value.
        auto kernelValue = [p, ramp] { return ramp != nullptr ? ramp->target() : p->valueState.currentValue.load(); };
        const float kernelBefore = kernelValue();

        // NaN must change nothing: the host value, the state value and the kernel value all stay
        // put.
        host->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        EXPECT_NEAR (host->getValue(), c.kept, 1e-6f);
        EXPECT_EQ (state.getRawParameterValue (c.id)->load(), plain);
        EXPECT_EQ (kernelValue(), kernelBefore);

        for (float end : { 1.0f, 0.0f })
        {
            const float infinity = std::numeric_limits<float>::infinity();
            // Positive and negative infinity land on the normalised ends, and the kernel still
            // gets a finite value.
            host->setValueNotifyingHost (end == 1.0f ? infinity : -infinity);
            EXPECT_EQ (host->getValue(), end);
            EXPECT_TRUE (std::isfinite (kernelValue()));
        }
    }
    // Text that is no value leaves the value alone; a rate takes its period.
    auto* delay = state.getParameter ("DelayTime");
    EXPECT_EQ (delay->getValueForText ("fast"), delay->getValue());
    auto* rate = state.getParameter ("ModulationRate");
    // "500ms" on the rate is read as a period, which is 2 Hz.
    EXPECT_NEAR (rate->convertFrom0to1 (rate->getValueForText ("500ms")), 2.0f, 0.02f);
}

TEST (Processor, TheCurrentProgramFollowsTheLoadedPreset)
{
    ChorusProcessor processor;
    // A fresh processor starts on the RAINBOW program.
    EXPECT_EQ (processor.getProgramName (processor.getCurrentProgram()), "RAINBOW");
    ASSERT_TRUE (processor.getPresetManager().selectPresetByName ("Flangus", true));
    EXPECT_EQ (processor.getProgramName (processor.getCurrentProgram()), "FLANGUS");
    // No factory preset loaded: the program the host chose last.
    processor.setCurrentProgram (3);
    // A project preset is not a factory program, so the program number the host set last, 3, is
    // kept.
    processor.getPresetManager().restoreProjectPreset ("SONG PAD", false, true);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
}

TEST (Processor, ProcessesBeforeTheFirstPrepareToPlay)
{
    // Hosts may process first; the processor then runs as if prepared for
    // 44.1 kHz, and sounds.
    ChorusProcessor processor;
    // A 0.5-amplitude sine on both channels, so the output can be compared with an untouched copy.
    juce::AudioBuffer<float> buffer (2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * float (i)));
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    // No prepareToPlay has been called before this block.
    processor.processBlock (buffer, midi);
    float difference = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            difference = std::max (difference, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
        }
    // Some sample must differ from the input by more than 0.05, which shows the effect changed the
    // audio.
    EXPECT_GT (difference, 0.05f);
}
