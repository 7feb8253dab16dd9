// Cost per sample of 32-sample host blocks against 1024-sample ones, through
// the LV2 entry (as a host calls run), through the processor alone
// (processBlock) and through the kernel alone: what a small block adds
// beyond its samples. Each turn times both block sizes on instances of their
// own, in alternating order, on the same second of stereo noise; the median
// of the per-turn ratios is reported, and a closing table prints them.
#include "chorus/ChorusDSPKernel.h"
#include "chorus/ChorusProcessor.h"
#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int framesPerTurn = 48000;
constexpr int smallBlock = 32, largeBlock = 1024;

std::vector<std::vector<float>> noise()
{
    std::minstd_rand random (1);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<std::vector<float>> audio (2, std::vector<float> (framesPerTurn));
    for (auto& channel : audio)
        for (auto& sample : channel)
            sample = uniform (random);
    return audio;
}

// One way of running the chorus over a second of audio in host blocks.
struct Path
{
    virtual ~Path() = default;
    virtual void run (std::vector<std::vector<float>>& audio, int blockSize) = 0;
};

struct KernelPath final : Path
{
    KernelPath()
    {
        kernel.channelCount = 2;
        kernel.sampleRate = sampleRate;
        kernel.rampSamples = 959;
        kernel.setBusCounts (1, 1);
        kernel.prepare();
    }
    void run (std::vector<std::vector<float>>& audio, int blockSize) override
    {
        for (size_t ch = 0; ch < 2; ++ch)
            kernel.inputChannels[0][ch] = kernel.outputChannels[0][ch] = audio[ch].data();
        for (int start = 0; start < framesPerTurn; start += blockSize)
            kernel.process (size_t (std::min (blockSize, framesPerTurn - start)), size_t (start), 0);
    }
    ChorusDSPKernel kernel;
};

struct ProcessorPath final : Path
{
    ProcessorPath()
    {
        // The parameter table's defaults, as the other paths run.
        for (const auto* p : processor.getKernel().getParameterList()->getParameters())
        {
            auto* parameter = processor.getParameters().getParameter (juce::String (p->id));
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (p->defaultValue));
        }
        processor.prepareToPlay (sampleRate, largeBlock);
    }
    void run (std::vector<std::vector<float>>& audio, int blockSize) override
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < framesPerTurn; start += blockSize)
        {
            float* channels[] = { audio[0].data() + start, audio[1].data() + start };
            juce::AudioBuffer<float> block (channels, 2, std::min (blockSize, framesPerTurn - start));
            processor.processBlock (block, midi);
        }
    }
    ChorusProcessor processor;
};

// A host's side of the LV2 entry: the longest block announced, the ports
// connected once, then run per block.
struct Lv2Path final : Path
{
    Lv2Path()
    {
        const LV2_URID intType = map (LV2_ATOM__Int);
        options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        const LV2_Feature mapFeature { LV2_URID__map, &uridMap }, optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, nullptr };
        descriptor = Lv2ChorusInstance::descriptor();
        handle = descriptor->instantiate (descriptor, sampleRate, "", features);
        // The parameter table's defaults, the settings the kernel alone runs
        // with, so that the three paths do the same work per sample.
        auto& instance = *static_cast<Lv2ChorusInstance*> (handle);
        for (const auto* p : instance.getProcessor().getKernel().getParameterList()->getParameters())
            controls.push_back (p->defaultValue);
        for (uint32_t i = 0; i < controls.size(); ++i)
            descriptor->connect_port (handle, Lv2Ports::firstControl + i, &controls[i]);
        // A DAW connects the transport's input and mostly sends nothing.
        transport = { { sizeof (LV2_Atom_Sequence_Body), map (LV2_ATOM__Sequence) }, { 0, 0 } };
        descriptor->connect_port (handle, Lv2Ports::transport (controls.size()), &transport);
        descriptor->activate (handle);
    }
    ~Lv2Path() override
    {
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
    }
    void run (std::vector<std::vector<float>>& audio, int blockSize) override
    {
        for (int start = 0; start < framesPerTurn; start += blockSize)
        {
            // In place, as hosts commonly connect the same buffer.
            for (uint32_t ch = 0; ch < 2; ++ch)
            {
                descriptor->connect_port (handle, Lv2Ports::audioInLeft + ch, audio[ch].data() + start);
                descriptor->connect_port (handle, Lv2Ports::audioOutLeft + ch, audio[ch].data() + start);
            }
            descriptor->run (handle, uint32_t (std::min (blockSize, framesPerTurn - start)));
        }
    }

    LV2_URID map (const char* uri) { return ids.emplace (uri, LV2_URID (ids.size() + 1)).first->second; }
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map uridMap { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2Path*> (h)->map (uri); } };
    const int32_t maxBlock = largeBlock;
    std::vector<LV2_Options_Option> options;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<float> controls;
    LV2_Atom_Sequence transport {};
};

// The LV2 instance's own kernel, called directly: what the entry adds is the
// difference to Lv2Path.
struct Lv2KernelPath final : Path
{
    void run (std::vector<std::vector<float>>& audio, int blockSize) override
    {
        auto& kernel = dynamic_cast<FilterDSPKernel&> (static_cast<Lv2ChorusInstance*> (entry.handle)->getProcessor().getKernel());
        for (size_t ch = 0; ch < 2; ++ch)
            kernel.inputChannels[0][ch] = kernel.outputChannels[0][ch] = audio[ch].data();
        for (int start = 0; start < framesPerTurn; start += blockSize)
            kernel.process (size_t (std::min (blockSize, framesPerTurn - start)), size_t (start), 0);
    }
    Lv2Path entry;
};

template <typename P>
void SmallAgainstLargeBlocks (benchmark::State& state)
{
    P small, large;
    const auto input = noise();
    auto audio = input;
    std::vector<double> ratios;
    double fastestSmall = 1e9, fastestLarge = 1e9;
    const auto timeOne = [&] (Path& path, int blockSize)
    {
        audio = input;
        const auto start = std::chrono::steady_clock::now();
        path.run (audio, blockSize);
        benchmark::DoNotOptimize (audio[0].data());
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    bool largeFirst = true;
    for (auto _ : state)
    {
        double base = largeFirst ? timeOne (large, largeBlock) : 0.0;
        const double cost = timeOne (small, smallBlock);
        if (! largeFirst)
            base = timeOne (large, largeBlock);
        state.SetIterationTime (cost);
        ratios.push_back (cost / base);
        fastestSmall = std::min (fastestSmall, cost);
        fastestLarge = std::min (fastestLarge, base);
        largeFirst = ! largeFirst;
    }
    std::nth_element (ratios.begin(), ratios.begin() + long (ratios.size() / 2), ratios.end());
    state.counters["32/1024"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    // The fastest turn of each: what the work costs when nothing else on the
    // machine gets in its way.
    state.counters["fastest"] = fastestSmall / fastestLarge;
}

BENCHMARK_TEMPLATE (SmallAgainstLargeBlocks, KernelPath)->Name ("Kernel")->UseManualTime()->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (SmallAgainstLargeBlocks, ProcessorPath)->Name ("Processor")->UseManualTime()->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (SmallAgainstLargeBlocks, Lv2KernelPath)->Name ("Lv2Kernel")->UseManualTime()->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (SmallAgainstLargeBlocks, Lv2Path)->Name ("Lv2Entry")->UseManualTime()->Iterations (300)->Unit (benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (const auto found = run.counters.find ("32/1024"); found != run.counters.end())
                ratios[run.run_name.str()] = { found->second, run.counters.at ("fastest") };
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf ("\nCost per sample of 32-sample blocks / 1024-sample blocks\n"
                     "(median of paired turns; fastest turn of each):\n");
        for (const auto& [name, label, target] :
             { std::tuple<const char*, const char*, const char*> { "Lv2Entry", "through the LV2 entry (run)", "  (target <= 1.15)" },
               { "Processor", "through the processor (processBlock)", "" },
               { "Lv2Kernel", "the LV2 instance's kernel, called directly", "" },
               { "Kernel", "the kernel alone", "" } })
            for (const auto& [runName, ratio] : ratios)
                if (runName.rfind (name, 0) == 0)
                    std::printf ("  %-44s %.3fx  %.3fx%s\n", label, ratio.first, ratio.second, target);
    }

private:
    std::map<std::string, std::pair<double, double>> ratios;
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
