#pragma once

#include "parameters/ParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Builds the host-visible parameters from a parameter list, in creation order,
// each with its id as both parameter id and name.
juce::AudioProcessorValueTreeState::ParameterLayout createHostParameterLayout (const ParameterList& list);

// Plain value from the text a user typed in the host ("1.5s", "400Hz", ".5").
float plainValueFromText (const Parameter& parameter, const juce::String& text);
