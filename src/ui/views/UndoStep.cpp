#include "ui/views/UndoStep.h"

void beginUndoStep (juce::AudioProcessorValueTreeState& state)
{
    if (state.undoManager == nullptr)
        return;
    state.copyState(); // brings the state's tree up to date, which records what is pending
    state.undoManager->beginNewTransaction();
}

void finishUndoStep (juce::AudioProcessorValueTreeState& state)
{
    if (state.undoManager != nullptr)
        state.copyState();
}
