// Real-time safety of the processing path: processing must neither allocate
// nor free memory, and parameter changes from another thread must not race
// with it (this file is also built and run under ThreadSanitizer).
#include "chorus/ChorusProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <cmath>
#include <random>
#include <thread>

#if VELMOR_COUNT_ALLOCATIONS
#include "support/AllocationCounter.h"
#endif

namespace
{
void fillWithNoise (juce::AudioBuffer<float>& buffer, std::minstd_rand& random)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, noise (random));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Only the allocation-counting tests use it (not built with sanitizers).
[[maybe_unused]] void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

#if VELMOR_COUNT_ALLOCATIONS
// A song playing at 128 BPM from a sample position on.
struct PlayingSong final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (128.0);
        info.setTimeInSamples (position);
        info.setPpqPosition (double (position) / 48000.0 * 128.0 / 60.0);
        return info;
    }
    juce::int64 position = 123456789;
};

TEST (Realtime, ProcessingNeitherAllocatesNorFrees)
{
    ChorusProcessor processor;
    auto& state = processor.getParameters();
    std::minstd_rand random (7);
    PlayingSong song;
    processor.setPlayHead (&song);

    for (int channels : { 2, 1 })
    {
        const auto set = channels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (48000, 10000);

        juce::AudioBuffer<float> buffer (channels, 10000);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        processor.processBlock (buffer, midi); // the first block may set things up

        const AllocationCounter counter;
        // The counter must see the allocations it is meant to catch (called
        // through volatile pointers so that the pair is not optimised away).
        void* (*volatile allocate) (size_t) = &std::malloc;
        void (*volatile release) (void*) = &std::free;
        release (allocate (16));
        ASSERT_EQ (counter.allocations(), 1);
        ASSERT_EQ (counter.frees(), 1);
        const int allocationsBefore = counter.allocations(), freesBefore = counter.frees();
        int block = 0;
        for (int size : { 1, 17, 64, 128, 512, 4096, 4097, 10000, 3 })
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, size);
            // Host automation arrives on the audio thread between blocks.
            setPlain (state, "DelayTime", 5.0f + float (block % 20));
            setPlain (state, "InputFilterFrequency", 200.0f * float (1 + block % 7));
            setPlain (state, "DelayLineCount", float (1 + block % 4));
            setPlain (state, "InputFilterType", float (block % 2));
            setPlain (state, "EqualDepths", float ((block + 1) % 2));
            // The sweep locked to the song, and free, at changing lengths.
            setPlain (state, "ModulationSync", float ((block / 2) % 2));
            setPlain (state, "ModulationNote", float (block % 20));
            fillWithNoise (slice, random);
            processor.processBlock (slice, midi);
            song.position += size;
            ++block;
        }
        EXPECT_EQ (counter.allocations() - allocationsBefore, 0) << channels << " channel(s)";
        EXPECT_EQ (counter.frees() - freesBefore, 0) << channels << " channel(s)";
    }
    processor.setPlayHead (nullptr);
}

TEST (Realtime, AutomationWithTheEditorOpenNeitherAllocatesNorFrees)
{
    // Hosts automate from the audio thread, so every parameter callback the
    // open editor receives runs there too, among them the linked-depth copy.
    ChorusProcessor processor;
    processor.prepareToPlay (48000, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto& state = processor.getParameters();
    const char* ids[] = { "InputGain", "InputFilterFrequency", "InputFilterResonance", "InputFilterType",
                          "DelayTime", "DelayLineCount", "DelayLinesOffset", "StereoWidth", "Feedback",
                          "ModulationRate", "EqualDepths", "ModulationDepthLeft", "ModulationDepthRight", "DryWet",
                          "ModulationSync", "ModulationNote" };

    int allocations = -1, frees = -1;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (64);
            std::minstd_rand random (5);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            auto automate = [&] (int block)
            {
                for (const char* id : ids)
                    state.getParameter (id)->setValueNotifyingHost (unit (random));
                // Linked depths with the left one moving: the editor mirrors it.
                state.getParameter ("EqualDepths")->setValueNotifyingHost (1.0f);
                setPlain (state, "ModulationDepthLeft", float (block % 100));
                fillWithNoise (buffer, random);
                processor.processBlock (buffer, midi);
            };
            // One round first: JUCE's slider attachments queue one update
            // message each for the message thread when first told of a change.
            automate (0);
            const AllocationCounter counter;
            for (int block = 1; block < 64; ++block)
                automate (block);
            allocations = counter.allocations();
            frees = counter.frees();
        });
    audio.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    processor.editorBeingDeleted (editor.get());
}
#endif

TEST (Realtime, ParameterChangesFromAnotherThreadWhileProcessing)
{
    ChorusProcessor processor;
    processor.prepareToPlay (48000, 128);
    auto& state = processor.getParameters();

    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };
    bool finite = true;

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 128);
                           juce::MidiBuffer midi;
                           std::minstd_rand random (3);
                           while (running.load() || blocksDone.load() < 200)
                           {
                               fillWithNoise (buffer, random);
                               processor.processBlock (buffer, midi);
                               finite = finite && allFinite (buffer);
                               blocksDone.fetch_add (1);
                           }
                       });

    const char* ids[] = { "InputGain", "InputFilterFrequency", "InputFilterResonance", "InputFilterType",
                          "DelayTime", "DelayLineCount", "DelayLinesOffset", "StereoWidth", "Feedback",
                          "ModulationRate", "EqualDepths", "ModulationDepthLeft", "ModulationDepthRight", "DryWet",
                          "ModulationSync", "ModulationNote" };
    std::minstd_rand random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    // Keep changing until the audio thread has run plenty of blocks alongside.
    for (int change = 0; change < 3000 || blocksDone.load() < 1000; ++change)
    {
        state.getParameter (ids[size_t (change) % std::size (ids)])->setValueNotifyingHost (unit (random));
        if (change % 500 == 0)
        {
            processor.randomizeParameters();
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            processor.setStateInformation (saved.getData(), int (saved.getSize()));
        }
        if (change % 100 == 0)
            std::this_thread::yield();
    }
    running = false;
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_GE (blocksDone.load(), 200);
}
