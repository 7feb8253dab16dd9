// The chorus parameters as a CLAP host sees them: plain values in each
// parameter's own range and units, the slot index as the stable id, and the
// same texts and text reading as the VST3 and the renderer.
#pragma once

#include "plugin/PluginProcessor.h"

#include <clap/ext/params.h>

#include <atomic>
#include <deque>
#include <vector>

struct ClapParameter
{
    ClapParameter (const Parameter& p, juce::RangedAudioParameter& hostParameter);

    // A plain value the parameter can hold: inside its range, whole for a
    // stepped one.
    float legal (double value) const;
    // The stored plain value (any thread).
    float storedValue() const { return host->convertFrom0to1 (host->getValue()); }
    // The text the VST3 shows for a plain value.
    bool text (double value, char* display, uint32_t size) const;
    // What the renderer's --set reads the text as; false for text that is no
    // value of this parameter.
    bool valueOf (const char* display, double& value) const;

    const clap_id id;
    const int slot;
    const Parameter* const parameter;
    juce::RangedAudioParameter* const host;
    const bool stepped;
    // Set on the audio thread when a host value reached the kernel and the
    // stored parameter but not yet its listeners.
    std::atomic<bool> heardOnlyByKernel { false };
};

class ClapParameters
{
public:
    explicit ClapParameters (PluginProcessor& processor);

    std::deque<ClapParameter>& all() { return parameters; }
    // By the host's cookie or else by id; null for neither (real-time safe).
    ClapParameter* find (clap_id id, void* cookie);
    // By JUCE's index of the host parameter.
    ClapParameter* findByHostIndex (int index);
    bool describe (uint32_t index, clap_param_info_t& info);

private:
    std::deque<ClapParameter> parameters;
    std::vector<ClapParameter*> byId, byHostIndex;
};
