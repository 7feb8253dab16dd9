/*
 * Registers one listener per host parameter of the list that exists in the state, each reporting
 * changes by slot index. Listeners are removed in detach, which the destructor also calls.
 */
#include "plugin/ParameterSlotListeners.h"

ParameterSlotListeners::ParameterSlotListeners (juce::AudioProcessorValueTreeState& stateToHear,
                                                const ParameterList& list, Callback report)
    : state (stateToHear), callback (std::move (report))
{
    for (const Parameter* p : list.getParameters())
    {
        const juce::String id (p->id);
        if (state.getParameter (id) == nullptr)
            continue;
        // Each listener holds a reference to this object's callback, so it must not outlive this
        // object.
        listeners.push_back (std::make_unique<SlotListener> (p->index, id, callback));
        state.addParameterListener (id, listeners.back().get());
    }
}

ParameterSlotListeners::~ParameterSlotListeners()
{
    detach();
}

void ParameterSlotListeners::detach()
{
    for (const auto& listener : listeners)
        state.removeParameterListener (listener->id, listener.get());
    listeners.clear();
}
