// Cost of the chorus kernel per sample frame and its realtime factor at 48 kHz
// stereo, next to two peers doing the same job on the same input: JUCE's own
// chorus (juce::dsp::Chorus) and a plain per-sample implementation of our
// signal path. A closing table prints the ratios.
#include "chorus/ChorusDSPKernel.h"
#include "chorus/ChorusProcessor.h"
#include "dsp/vector/VectorOps.h"
#include "support/ScalarChorus.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int framesPerIteration = 48000; // one second of audio

std::vector<std::vector<float>> noise (int length)
{
    std::minstd_rand random (1);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<std::vector<float>> audio (channels, std::vector<float> (static_cast<size_t> (length)));
    for (auto& channel : audio)
        for (auto& sample : channel)
            sample = uniform (random);
    return audio;
}

void reportRates (benchmark::State& state, double voices)
{
    const double frames = framesPerIteration;
    state.counters["realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/frame"] = benchmark::Counter (frames / 1e9, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
    state.counters["ns/voice-frame"] = benchmark::Counter (frames * voices / 1e9, benchmark::Counter::kIsIterationInvariantRate
                                                                                    | benchmark::Counter::kInvert);
}

struct KernelSetup
{
    explicit KernelSetup (int lines, float feedback = 0.0f)
    {
        kernel.channelCount = channels;
        kernel.sampleRate = sampleRate;
        kernel.rampSamples = 959;
        kernel.setBusCounts (1, 1);
        kernel.setParameterValue (ChorusSlot::delayLineCount, float (lines), 0);
        kernel.setParameterValue (ChorusSlot::feedback, feedback, 0);
        kernel.prepare();
    }

    // Host blocks longer than the kernel takes are split as the processor
    // splits them.
    void run (float* const* audio, int length, int blockSize)
    {
        for (int ch = 0; ch < channels; ++ch)
            kernel.inputChannels[0][size_t (ch)] = kernel.outputChannels[0][size_t (ch)] = audio[ch];
        constexpr int largest = int (DSPKernel::maximumBlockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            const int end = std::min (start + blockSize, length);
            for (int slice = start; slice < end; slice += largest)
                kernel.process (size_t (std::min (largest, end - slice)), size_t (slice), 0);
        }
    }

    ChorusDSPKernel kernel;
};

// Times `process` on one second of the same stereo noise every iteration
// (restoring the input is not timed).
template <typename Process>
void timeOnFreshNoise (benchmark::State& state, Process process)
{
    const auto input = noise (framesPerIteration);
    auto audio = input;
    for (auto _ : state)
    {
        state.PauseTiming();
        audio = input;
        state.ResumeTiming();
        float* pointers[] = { audio[0].data(), audio[1].data() };
        process (pointers);
        benchmark::DoNotOptimize (audio[0].data());
    }
}

void Kernel (benchmark::State& state)
{
    const int lines = int (state.range (0)), blockSize = int (state.range (1));
    KernelSetup setup (lines);
    timeOnFreshNoise (state, [&] (float* const* audio) { setup.run (audio, framesPerIteration, blockSize); });
    reportRates (state, lines * channels);
}

// One block size against 128-sample blocks, each on a kernel of its own, in
// turns within every iteration, so that a change of the machine's speed (other
// work, clock changes) falls on both alike; reports the median of the
// per-turn ratios of their times. 128 against 128 shows what is left of
// the noise.
void BlockCostAgainst128 (benchmark::State& state)
{
    const int blockSize = int (state.range (0));
    KernelSetup setup (4), reference (4);
    const auto input = noise (framesPerIteration);
    auto audio = input;
    std::vector<double> ratios;
    const auto timeOne = [&] (KernelSetup& kernel, int size)
    {
        audio = input;
        float* pointers[] = { audio[0].data(), audio[1].data() };
        const auto start = std::chrono::steady_clock::now();
        kernel.run (pointers, framesPerIteration, size);
        benchmark::DoNotOptimize (audio[0].data());
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    // The second of two runs in a row tends to be a little faster: the
    // order alternates from turn to turn.
    bool referenceFirst = true;
    for (auto _ : state)
    {
        double base = referenceFirst ? timeOne (reference, 128) : 0.0;
        const double cost = timeOne (setup, blockSize);
        if (! referenceFirst)
            base = timeOne (reference, 128);
        state.SetIterationTime (cost);
        ratios.push_back (cost / base);
        referenceFirst = ! referenceFirst;
    }
    std::nth_element (ratios.begin(), ratios.begin() + long (ratios.size() / 2), ratios.end());
    state.counters["vs128"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    reportRates (state, 4 * channels);
}

// A burst, then silence decaying through feedback 0.98: the tail falls into
// subnormal numbers unless the processor flushes them. The kernel alone keeps
// the FPU as it finds it; the processor sets flush-to-zero for its blocks.
void FeedbackTail (benchmark::State& state)
{
    const bool throughProcessor = state.range (0) != 0;
    constexpr int blockSize = 128;

    ChorusProcessor processor;
    auto& parameters = processor.getParameters();
    for (auto [id, value] : { std::pair { "Feedback", 0.98f }, { "DryWet", 100.0f } })
        parameters.getParameter (id)->setValueNotifyingHost (parameters.getParameter (id)->convertTo0to1 (value));
    processor.prepareToPlay (sampleRate, blockSize);

    KernelSetup bare (4, 0.98f);
    bare.kernel.setParameterValue (ChorusSlot::dryWet, 100.0f, 0);

    const auto burst = noise (4800);
    juce::AudioBuffer<float> buffer (channels, 4800);
    juce::MidiBuffer midi;
    auto render = [&] (int length, bool withBurst)
    {
        buffer.setSize (channels, length, false, false, true);
        buffer.clear();
        if (withBurst)
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, burst[size_t (ch)].data(), length);
        if (throughProcessor)
            processor.processBlock (buffer, midi);
        else
            bare.run (buffer.getArrayOfWritePointers(), length, blockSize);
    };

    // Let the burst ring down for 60 s so that the lines hold only the tail.
    render (4800, true);
    for (int i = 0; i < int (60 * sampleRate) / blockSize; ++i)
        render (blockSize, false);

    for (auto _ : state)
        for (int i = 0; i < framesPerIteration / blockSize; ++i)
            render (blockSize, false);
    reportRates (state, 4 * channels);
}

void JuceChorus (benchmark::State& state)
{
    const int blockSize = int (state.range (0));
    juce::dsp::Chorus<float> chorus;
    chorus.prepare ({ sampleRate, juce::uint32 (blockSize), juce::uint32 (channels) });
    chorus.setRate (1.0f);
    chorus.setDepth (0.3f);
    chorus.setCentreDelay (15.0f);
    chorus.setFeedback (0.0f);
    chorus.setMix (0.5f);

    const auto input = noise (framesPerIteration);
    juce::AudioBuffer<float> audio (channels, framesPerIteration);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, 0, input[size_t (ch)].data(), framesPerIteration);
        state.ResumeTiming();
        for (int start = 0; start < framesPerIteration; start += blockSize)
        {
            juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), channels, size_t (start),
                                                size_t (std::min (blockSize, framesPerIteration - start)));
            chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
    reportRates (state, channels); // one modulated voice per channel
}

void ScalarReference (benchmark::State& state)
{
    ScalarChorus chorus (sampleRate, channels, ChorusSettings {});
    timeOnFreshNoise (state, [&] (float* const* audio) { chorus.process (audio, framesPerIteration); });
    reportRates (state, 4 * channels);
}

// The guard against NaN and infinity on the input: the kernel copies its input
// with the check (argument 1) where a plain copy (0) would do; in 128-sample
// blocks, per stereo frame. (The wet sum is checked inside the pass that
// saturates and mixes the lines, a compare per vector.)
void InputCheck (benchmark::State& state)
{
    const bool checked = state.range (0) != 0;
    constexpr size_t block = 128;
    const auto input = noise (framesPerIteration);
    std::vector<float> work (block);
    bool replaced = false;
    for (auto _ : state)
        for (const auto& channel : input)
            for (size_t start = 0; start < channel.size(); start += block)
            {
                if (checked)
                    replaced = vec::copySignal (channel.data() + start, work.data(), block) || replaced;
                else
                    vec::copy (channel.data() + start, work.data(), block);
                benchmark::DoNotOptimize (work.data());
            }
    benchmark::DoNotOptimize (replaced);
    reportRates (state, channels);
}

// Four lines also at the host block sizes between and beyond, up to 10,000.
constexpr int blockSizes[] { 32, 64, 128, 256, 512, 1000, 4096, 10000 };
BENCHMARK (Kernel)
    ->ArgsProduct ({ { 1, 2, 3 }, { 32, 128, 512, 4096 } })
    ->ArgsProduct ({ { 4 }, { std::begin (blockSizes), std::end (blockSizes) } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BlockCostAgainst128)
    ->Arg (32)
    ->Arg (128)
    ->Arg (64)
    ->Arg (256)
    ->Arg (512)
    ->Arg (1000)
    ->Arg (4096)
    ->Arg (10000)
    ->UseManualTime()
    ->Iterations (300)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (FeedbackTail)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (JuceChorus)->Arg (128)->Unit (benchmark::kMillisecond);
BENCHMARK (ScalarReference)->Unit (benchmark::kMillisecond);
BENCHMARK (InputCheck)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// Prints the usual table, then the ratios the targets are stated in, all
// from this one run: from the medians when repetitions are asked for, else
// from the single runs.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string name = run.run_name.str();
            if (! median && (run.run_type != Run::RT_Iteration || medianNames.count (name) != 0))
                continue;
            if (median)
                medianNames.insert (name);
            nsPerVoiceFrame[name] = run.counters.at ("ns/voice-frame");
            nsPerFrame[name] = run.counters.at ("ns/frame");
            if (const auto found = run.counters.find ("vs128"); found != run.counters.end())
                against128[name] = found->second;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto get = [this] (const std::string& name) { return nsPerVoiceFrame.count (name) ? double (nsPerVoiceFrame[name]) : 0.0; };
        const double ours = get ("Kernel/4/128"), juceVoice = get ("JuceChorus/128"), scalar = get ("ScalarReference");
        const double tailBare = get ("FeedbackTail/0"), tailProcessor = get ("FeedbackTail/1");
        if (ours <= 0.0)
            return;
        std::printf ("\nRatios (4 lines, stereo, 48 kHz, 128-sample blocks; per delay-line voice%s):\n",
                     medianNames.empty() ? "" : "; medians");
        std::printf ("  kernel per voice and sample:                     %.3f ns\n", ours);
        if (juceVoice > 0.0)
            std::printf ("  juce::dsp::Chorus per voice / kernel per voice:  %.2fx  (target >= 3.5)\n", juceVoice / ours);

        // Block-size cost relative to 128-sample blocks, measured in turns.
        const auto ratioOf = [this] (int size)
        {
            const std::string prefix = "BlockCostAgainst128/" + std::to_string (size) + "/";
            const auto found = against128.lower_bound (prefix);
            return found != against128.end() && found->first.compare (0, prefix.size(), prefix) == 0 ? found->second : 0.0;
        };
        double dearest = 0.0;
        int dearestSize = 0;
        for (int size : blockSizes)
            if (size > 128 && ratioOf (size) > dearest)
                dearest = ratioOf (size), dearestSize = size;
        if (const double small = ratioOf (32); small > 0.0)
            std::printf ("  32-sample blocks / 128-sample blocks:            %.2fx  (target <= 1.10)\n", small);
        if (const double between = ratioOf (64); between > 0.0)
            std::printf ("  64-sample blocks / 128-sample blocks:            %.2fx\n", between);
        if (const double control = ratioOf (128); control > 0.0)
            std::printf ("  128-sample blocks against themselves (noise):    %.2fx\n", control);
        if (dearest > 0.0)
            std::printf ("  dearest larger block size up to 10,000 / 128:    %.2fx  at %d  (target <= 1)\n", dearest,
                         dearestSize);
        if (scalar > 0.0)
            std::printf ("  scalar per-sample model / kernel:                %.2fx\n", scalar / ours);
        if (tailBare > 0.0 && tailProcessor > 0.0)
            std::printf ("  feedback tail, kernel alone / through processor: %.2fx\n", tailBare / tailProcessor);
        std::printf ("  realtime factor of the kernel:                   %.0fx  (target >= 1000)\n",
                     1e9 / (ours * 8 * sampleRate));
        const double copy = nsPerFrame.count ("InputCheck/0") ? double (nsPerFrame["InputCheck/0"]) : 0.0;
        const double check = nsPerFrame.count ("InputCheck/1") ? double (nsPerFrame["InputCheck/1"]) : 0.0;
        if (copy > 0.0 && check > 0.0)
            std::printf ("  input's non-finite check / kernel:               %.2f %%  (checked copy %.2fx a plain one)\n",
                         100.0 * (check - copy) / (ours * 8), check / copy);
    }

private:
    std::map<std::string, double> nsPerVoiceFrame;
    std::map<std::string, double> nsPerFrame;
    std::map<std::string, double> against128;
    std::set<std::string> medianNames;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
