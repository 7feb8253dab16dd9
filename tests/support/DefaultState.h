#pragma once

#include "parameters/ParameterList.h"

#include <juce_data_structures/juce_data_structures.h>

// The parameter state tree of a list at its defaults, shaped as the
// processor's value-tree state: "Parameters" with one "PARAM" per parameter.
inline juce::ValueTree defaultStateOf (const ParameterList& list)
{
    juce::ValueTree state ("Parameters");
    for (const auto* p : list.getParameters())
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String (p->id), nullptr);
        child.setProperty ("value", p->defaultValue, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}
