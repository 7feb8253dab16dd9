/*
 * Builds the parameter table a CLAP host sees from the processor's parameter list, pairing each
 * Parameter with the JUCE host parameter of the same id. Entries are indexed by slot id and by
 * JUCE's parameter index. Values are passed through legal before they become text or are returned
 * from text. Entries live in a deque, so the pointers kept in both lookup vectors and handed out
 * as cookies stay valid as later entries are appended.
 */
#include "formats/clap/ClapParameters.h"

#include "plugin/HostParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ClapParameter::ClapParameter (const Parameter& p, juce::RangedAudioParameter& hostParameter)
    : id (static_cast<clap_id> (p.index)),
      slot (p.index),
      parameter (&p),
      host (&hostParameter),
      stepped (p.displayType == Integer || p.displayType == OnOff)
{
}

float ClapParameter::legal (double value) const
{
    auto plain = static_cast<float> (std::clamp (value, static_cast<double> (parameter->minimum),
                                                 static_cast<double> (parameter->maximum)));
    // Stepped parameters round after clamping: 2.6 in a 0–5 range gives 3.
    return stepped ? std::round (plain) : plain;
}

bool ClapParameter::text (double value, char* display, uint32_t size) const
{
    if (! std::isfinite (value) || size == 0)
        return false;
    // One less than the buffer size leaves room for snprintf's terminating zero.
    const auto shown = host->getText (host->convertTo0to1 (legal (value)), static_cast<int> (size) - 1);
    std::snprintf (display, size, "%s", shown.toRawUTF8());
    return true;
}

bool ClapParameter::valueOf (const char* display, double& value) const
{
    const float plain = plainValueFromText (*parameter, juce::String::fromUTF8 (display));
    if (! std::isfinite (plain))
        return false;
    value = legal (plain);
    return true;
}

ClapParameters::ClapParameters (PluginProcessor& processor)
{
    auto& state = processor.getParameters();
    const auto* list = processor.getParameterList();
    // Slots whose parameter has no host counterpart stay null, so find reports them as absent.
    byId.assign (list->slotCount(), nullptr);
    byHostIndex.assign (static_cast<size_t> (static_cast<juce::AudioProcessor&> (processor).getParameters().size()), nullptr);
    for (const auto* p : list->getParameters())
    {
        auto* hostParameter = state.getParameter (juce::String (p->id));
        // A parameter missing from the host state gets no entry, so describe's indices skip it.
        if (hostParameter == nullptr)
            continue;
        auto& added = parameters.emplace_back (*p, *hostParameter);
        byId[static_cast<size_t> (p->index)] = &added;
        const int hostIndex = hostParameter->getParameterIndex();
        if (hostIndex >= 0 && static_cast<size_t> (hostIndex) < byHostIndex.size())
            byHostIndex[static_cast<size_t> (hostIndex)] = &added;
    }
}

ClapParameter* ClapParameters::find (clap_id id, void* cookie)
{
    // A non-null cookie is used as the entry directly and the id is not consulted.
    if (cookie != nullptr)
        return static_cast<ClapParameter*> (cookie);
    return id < byId.size() ? byId[id] : nullptr;
}

ClapParameter* ClapParameters::findByHostIndex (int index)
{
    return index >= 0 && static_cast<size_t> (index) < byHostIndex.size() ? byHostIndex[static_cast<size_t> (index)]
                                                                          : nullptr;
}

bool ClapParameters::describe (uint32_t index, clap_param_info_t& info)
{
    // Index is the position in the deque, i.e. the order entries were added, not the id.
    if (index >= parameters.size())
        return false;
    auto& p = parameters[index];
    // Zeroing first leaves every field not set below empty.
    info = {};
    info.id = p.id;
    info.flags = static_cast<clap_param_info_flags> (CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE);
    if (p.stepped)
        info.flags |= static_cast<clap_param_info_flags> (CLAP_PARAM_IS_STEPPED);
    info.cookie = &p;
    // The name is the parameter's id, cut to fit the fixed-size buffer.
    std::snprintf (info.name, sizeof info.name, "%s", p.parameter->id.c_str());
    info.min_value = p.parameter->minimum;
    info.max_value = p.parameter->maximum;
    // The default as stored: custom-mapped parameters keep thousandths of
    // their range, as in the VST3.
    info.default_value = p.host->convertFrom0to1 (p.host->getDefaultValue());
    return true;
}
