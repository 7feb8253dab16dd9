#pragma once

#include "parameters/ParameterList.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Builds the host-visible parameters from a parameter list, in creation order,
// each with its id as both parameter id and name.
juce::AudioProcessorValueTreeState::ParameterLayout createHostParameterLayout (const ParameterList& list);

// Plain value from the text a user typed ("1.5s", "400Hz", ".5", "2k"): the
// whole text must be a number, optionally followed by a unit the parameter
// understands (a rate also takes its period in s or ms). NaN otherwise.
float plainValueFromText (const Parameter& parameter, const juce::String& text);
