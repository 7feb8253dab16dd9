/*
 * Routes the start and end of a user's undo step: the plug-in's own processor handles them itself;
 * on any other processor the state's undo manager is used, and without one nothing happens.
 */
#include "ui/views/UndoStep.h"

#include "plugin/PluginProcessor.h"

void beginUndoStep (juce::AudioProcessorValueTreeState& state)
{
    if (auto* owner = dynamic_cast<PluginProcessor*> (&state.processor))
    {
        owner->beginUserStep();
        return;
    }
    if (state.undoManager == nullptr)
        return;
    state.copyState(); // brings the state's tree up to date, which records what is pending
    state.undoManager->beginNewTransaction();
}

void finishUndoStep (juce::AudioProcessorValueTreeState& state)
{
    if (auto* owner = dynamic_cast<PluginProcessor*> (&state.processor))
        owner->finishUserStep();
    else if (state.undoManager != nullptr)
        state.copyState();
}

void beginWheelStep (juce::AudioProcessorValueTreeState& state, const void* control, juce::Time eventTime)
{
    // Any other processor has no grouping of notches, so each notch is its own step.
    if (auto* owner = dynamic_cast<PluginProcessor*> (&state.processor))
        owner->beginWheelStep (control, static_cast<double> (eventTime.toMilliseconds()));
    else
        beginUndoStep (state);
}
