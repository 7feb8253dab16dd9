#pragma once

#include "chorus/ChorusProcessor.h"
#include "formats/lv2/Lv2MessageLoop.h"
#include "formats/lv2/Lv2Transport.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// One plug-in instance as an LV2 host sees it: the chorus processor (the same
// one the VST3 runs) with its audio and control ports.
//
// Control ports are read at the start of every run: a port that changed since
// the last run sets its parameter and asks the kernel for the new value with
// the same glide as a VST3 host's automation, lock-free. The host's
// transport, read from the atom input, reaches the kernel as a VST3 host's
// play head does: for the first sample of every piece the kernel runs, the
// block split where the host's position changes. The editor, the
// host-visible value tree and its listeners hear of those changes on the
// message thread shortly after (JUCE's listener lists take locks, which the
// audio thread must not).
class Lv2ChorusInstance final : private juce::Timer
{
public:
    Lv2ChorusInstance (double sampleRate, const LV2_Feature* const* features);
    ~Lv2ChorusInstance() override;

    void connectPort (uint32_t port, void* data);
    void activate();
    void run (uint32_t sampleCount);
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    ChorusProcessor& getProcessor() { return *processor; }
    // The host parameters behind the control ports, in port order.
    const std::vector<juce::RangedAudioParameter*>& getPortParameters() const { return parameters; }
    // The value the host holds in a control port now, if it connected one.
    std::optional<float> portValue (size_t control) const;
    bool isActive() const { return active.load(); }
    // Whether the message thread is telling the processor's listeners about
    // values the host's ports set (a UI must not write them back).
    bool isReportingHostValues() const { return reportingHostValues.load() > 0; }
    // Tells the processor's listeners now about port values the audio thread
    // applied (any thread but the audio thread).
    void reportHostValues();
    // The longest block the host announced, or the block the entry
    // processes in when it announced none.
    uint32_t getBlockCapacity() const { return blockCapacity; }

    // The shared message loop (an editor takes it over while it is open).
    Lv2MessageLoop& getMessageLoop() { return *messageLoop; }

    static const LV2_Descriptor* descriptor();

private:
    void timerCallback() override;
    void applyPortValues();
    [[gnu::noinline]] void applyPortValue (size_t control, float value);
    // Samples from … to - 1 of the block, the transport carried along.
    void render (const float* const* in, float* const* out, bool direct, uint32_t from, uint32_t to);
    void process (const float* const* in, float* const* out, uint32_t count);
    void snapGlides();

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<Lv2MessageLoop> messageLoop;
    std::unique_ptr<ChorusProcessor> processor;
    FilterDSPKernel* kernelPointer = nullptr;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<int> slots;

    const double sampleRate;
    uint32_t blockCapacity = 4096;
    std::vector<float> work;
    float* workChannels[2] {};

    const float* audioIn[2] {};
    float* audioOut[2] {};
    const LV2_Atom* transportIn = nullptr;
    Lv2Transport transport;
    std::vector<const float*> controls;
    // What each control port held at the last run (NaN before the first).
    std::vector<float> seen;
    std::unique_ptr<std::atomic<bool>[]> unreported;
    std::atomic<bool> anyUnreported { false };
    std::atomic<int> reportingHostValues { 0 };
    std::atomic<bool> active { false };
    bool snapOnNextRun = true;

    LV2_URID_Map* map = nullptr;
    LV2_URID atomString = 0, stateKey = 0, previousStateKey = 0;
};
