#pragma once

#include "parameters/ParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Builds the host-visible parameters from a parameter list, in creation order,
// each with its id as both parameter id and name.
juce::AudioProcessorValueTreeState::ParameterLayout createHostParameterLayout (const ParameterList& list);

// Plain value from the text a user typed, read by readTypedValue and limited
// to the parameter's range; NaN for text that is no value of it.
float plainValueFromText (const Parameter& parameter, const juce::String& text);
