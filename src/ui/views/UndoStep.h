#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A user's change to the state is one undo step: what the state has not yet
// recorded (it records on a timer) goes to the step before, and the change
// itself is recorded as soon as it ends, so that undo sees it at once. On the
// plug-in's own processor the step also holds the change of the preset's
// modified mark. Message thread only.
void beginUndoStep (juce::AudioProcessorValueTreeState& state);
void finishUndoStep (juce::AudioProcessorValueTreeState& state);
// The step of one wheel notch on `control`, at the event's time: notches that
// follow each other closely are one step (see PluginProcessor::beginWheelStep).
void beginWheelStep (juce::AudioProcessorValueTreeState& state, const void* control, juce::Time eventTime);
