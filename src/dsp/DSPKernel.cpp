/*
 * Base kernel behaviour: attaching the parameter list and sizing the editor-shared buffers from
 * it, pushing default values once, routing each new value either straight to the kernel or into
 * the parameter's glide, and drawing random values. setParameterList has to come first, since
 * pushDefaultValues, setParameterValue and makeRandomValues return early or do nothing without a
 * list. The default virtuals return the value unchanged and leave process and MIDI handling empty.
 */
#include "dsp/DSPKernel.h"

#include "dsp/Random.h"
#include "parameters/ParameterConversions.h"

#include <algorithm>
#include <cmath>

DSPKernel::DSPKernel() = default;
DSPKernel::~DSPKernel() = default;

float DSPKernel::randomValueFor (const std::map<int, float>&, int, float value)
{
    return value;
}

void DSPKernel::process (size_t, size_t, size_t)
{
}

void DSPKernel::handleMidiMessage (const uint8_t*, int, double)
{
}

void DSPKernel::setParameterList (ParameterList* list)
{
    // Only the first list is attached and owned; later calls leave the list and the buffers as
    // they are.
    if (listAttached)
        return;

    parameterList.reset (list);
    const size_t slots = list->slotCount();
    uiBuffers.resize (slots);
    uiFlags.resize (slots);
    for (size_t i = 0; i < slots; ++i)
    {
        uiFlags[i] = std::make_unique<std::atomic<bool>> (false);
        auto* entry = list->entryAt (static_cast<int> (i));
        // Slots with no entry or no UI values keep a null float buffer but still get their flag.
        if (entry != nullptr && entry->uiValueCount > 0)
        {
            const auto count = static_cast<size_t> (entry->uiValueCount);
            uiBuffers[i] = std::make_unique<std::atomic<float>[]> (count);
            for (size_t k = 0; k < count; ++k)
                uiBuffers[i][k].store (0.0f);
        }
    }
    listAttached = true;
}

void DSPKernel::pushDefaultValues()
{
    if (defaultsPushed || parameterList == nullptr)
        return;
    for (auto* p : parameterList->getParameters())
    {
        setParameterValue (p->index, p->defaultValue, rampSamples.load());
        if (auto* ramp = p->valueState.getRamp())
            ramp->snap();
    }
    defaultsPushed = true;
}

void DSPKernel::setParameterValue (int index, float value, uint64_t requestedRampSamples)
{
    auto* p = parameterList != nullptr ? parameterList->parameterAt (index) : nullptr;
    // A non-finite value carries no meaning: the parameter keeps its value.
    if (p == nullptr || ! std::isfinite (value))
        return;

    // The bounds are in scaled units, the same units as the values stored for unsmoothed
    // parameters and for the plain scaled target below.
    const float low = p->minimum * p->scale;
    const float high = p->maximum * p->scale;

    if (p->hasFlag (ParameterFlags::noSmoothing))
    {
        // An unsmoothed parameter stores its clamped value at once; a sync-rate parameter hands
        // the kernel its selected ratio for that value, any other parameter hands over the value
        // as passed in.
        p->valueState.currentValue.store (std::clamp (value, low, high));
        if (auto* sync = dynamic_cast<SyncRateParameter*> (p))
            applyUnsmoothedParameter (index, sync->selectedRatio (p->valueState.currentValue.load()));
        else
            applyUnsmoothedParameter (index, value);
        return;
    }

    // The glide lasts the longer of the request and rampSamples, so a caller cannot shorten it: a
    // request of 0 with rampSamples 441 glides over 441 samples.
    const auto n = static_cast<uint64_t> (std::max (static_cast<double> (requestedRampSamples),
                                                    static_cast<double> (rampSamples.load())));
    float target;
    if (! p->valueList.empty())
    {
        p->lastIndexValue.store (std::clamp (value, 0.0f, p->maximum));
        const long last = static_cast<long> (p->maximum);
        // The index is rounded, then clamped to both maximum and the last list entry: value 2.6
        // with maximum 5 and three entries rounds to 3 and picks entry 2.
        target = p->valueList[static_cast<size_t> (std::clamp (std::lround (value), 0L, std::min (last, static_cast<long> (p->valueList.size()) - 1)))];
    }
    else if (p->displayType == Frequency && ! p->hasFlag (ParameterFlags::linearFrequencySmoothing))
    {
        // Frequencies glide in semitones; the kernel converts back to Hz.
        target = std::clamp (frequencyToNote (value), frequencyToNote (p->minimum), frequencyToNote (p->maximum));
    }
    else
    {
        target = std::clamp (value * p->scale, low, high);
    }

    // Without a ramp the target is stored directly and takes effect at once.
    if (auto* ramp = p->valueState.getRamp())
        ramp->requestTarget (target, n);
    else
        p->valueState.currentValue.store (target);
}

std::vector<std::pair<Parameter*, float>> DSPKernel::makeRandomValues()
{
    willChangeAllParameters();

    std::vector<std::pair<Parameter*, float>> result;
    if (parameterList == nullptr)
        return result;

    const auto excluded = parameterList->randomizeExclusions();
    std::map<int, float> chosen;
    for (auto* p : parameterList->getParameters())
    {
        // Excluded parameters get no entry in the result at all, not even their current value.
        if (std::find (excluded.begin(), excluded.end(), p->index) != excluded.end())
            continue;

        float v;
        if (p->displayType == OnOff)
        {
            v = randomSwitch() ? 1.0f : 0.0f;
        }
        else
        {
            const auto r = static_cast<float> (randomUnit());
            if (p->toPlain != nullptr)
            {
                v = r;
                // With a toPlain mapping the unit random value is converted in place into the
                // parameter's range; otherwise it is spread linearly between minimum and maximum.
                p->toPlain (p->minimum, p->maximum, &v, 1);
            }
            else
            {
                v = p->minimum + (p->maximum - p->minimum) * r;
            }
            if (p->displayType == Integer)
                v = std::round (v);
        }
        // Each value is offered to randomValueFor together with the values chosen so far, so an
        // override can make a parameter depend on those before it in creation order.
        v = randomValueFor (chosen, p->index, v);
        chosen[p->index] = v;
        result.emplace_back (p, v);
    }
    return result;
}
