#pragma once

#include "parameters/ParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// Hears every state parameter of a parameter list and reports each change by
// the parameter's slot index. State callbacks may run on the audio thread
// (host automation), so the report compares no names and looks nothing up.
class ParameterSlotListeners
{
public:
    using Callback = std::function<void (int slot, float plainValue)>;

    ParameterSlotListeners (juce::AudioProcessorValueTreeState& state, const ParameterList& list, Callback callback);
    ~ParameterSlotListeners();

    ParameterSlotListeners (const ParameterSlotListeners&) = delete;
    ParameterSlotListeners& operator= (const ParameterSlotListeners&) = delete;

    // Stops every report (idempotent).
    void detach();

private:
    struct SlotListener : juce::AudioProcessorValueTreeState::Listener
    {
        SlotListener (int slotIndex, juce::String parameterId, const Callback& report)
            : slot (slotIndex), id (std::move (parameterId)), callback (report)
        {
        }

        void parameterChanged (const juce::String&, float value) override { callback (slot, value); }

        const int slot;
        const juce::String id;
        const Callback& callback;
    };

    juce::AudioProcessorValueTreeState& state;
    const Callback callback;
    std::vector<std::unique_ptr<SlotListener>> listeners;
};
