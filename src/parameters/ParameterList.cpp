/*
 * Holds one product's entries at fixed slot indices, and keeps the host parameters in creation
 * order. addParameter takes ownership of each new parameter in its slot. When the parameter
 * smooths, it also hooks the parameter's ramp to the shared request counter and records the ramp
 * for the per-block fill. fillBuffers skips a block entirely when no request has arrived and every
 * ramp has rested long enough to cover it.
 */
#include "parameters/ParameterList.h"

#include "dsp/ParameterBufferList.h"

#include <algorithm>
#include <cassert>

ParameterList::ParameterList (size_t slotCount) : entriesByIndex (slotCount)
{
}

ParameterList::~ParameterList() = default;

ParameterBase* ParameterList::entryAt (int index) const
{
    if (index < 0 || static_cast<size_t> (index) >= entriesByIndex.size())
        return nullptr;
    return entriesByIndex[static_cast<size_t> (index)].get();
}

Parameter* ParameterList::parameterAt (int index) const
{
    // Null for slots that hold editor-only entries.
    return dynamic_cast<Parameter*> (entryAt (index));
}

Parameter* ParameterList::findById (const std::string& id) const
{
    // Linear search in creation order; the first match wins.
    for (auto* p : parameters)
        if (p->id == id)
            return p;
    return nullptr;
}

Parameter* ParameterList::addParameter (int index, std::string id, const ParameterTemplate& from, float defaultValue)
{
    assert (index >= 0 && static_cast<size_t> (index) < entriesByIndex.size());
    auto* parameter = new Parameter (index, std::move (id), from, defaultValue);
    // The checked access still throws when asserts are compiled out.
    entriesByIndex.at (static_cast<size_t> (index)).reset (parameter);
    parameters.push_back (parameter);
    if (auto* ramp = parameter->valueState.getRamp())
    {
        // Every later glide request on this ramp counts up requestCount, which is what lets
        // fillBuffers notice new work.
        ramp->countRequestsIn (&requestCount);
        smoothed.push_back ({ ramp, index });
    }
    return parameter;
}

void ParameterList::addEntry (int index, std::unique_ptr<ParameterBase> entry)
{
    assert (index >= 0 && static_cast<size_t> (index) < entriesByIndex.size());
    entriesByIndex.at (static_cast<size_t> (index)) = std::move (entry);
}

void ParameterList::fillBuffers (size_t numSamples, ParameterBufferList& bufferList)
{
    // Set even on a skipped block, so the buffer list always knows the current length.
    bufferList.numSamples = numSamples;
    const uint32_t requests = requestCount.load (std::memory_order_acquire);
    // With no new requests, a resting length of 512 and a 256-sample block, every published buffer
    // is still valid.
    if (requests == requestsSeen && numSamples <= restingLength)
        return;

    requestsSeen = requests;
    // The largest possible resting length. It stays at that value when nothing is smoothed, so
    // later blocks of up to that size are skipped.
    size_t resting = ParameterRamp::capacity;
    for (const auto& slot : smoothed)
    {
        // Only ramps that report a change are republished.
        if (slot.ramp->fill (numSamples))
            bufferList.publish (slot.index, slot.ramp->data(), slot.ramp->holdsConstant());
        resting = std::min (resting, slot.ramp->restingLength());
    }
    restingLength = resting;
}
