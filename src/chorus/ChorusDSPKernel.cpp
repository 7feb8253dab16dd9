#include "chorus/ChorusDSPKernel.h"

#include "dsp/Random.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <ctime>

ChorusDSPKernel::ChorusDSPKernel()
{
    setParameterList (new ChorusParameterList());
    vec::initialise();
    std::srand (static_cast<unsigned> (std::time (nullptr)));
    pushDefaultValues();
}

ChorusDSPKernel::~ChorusDSPKernel() = default;

float ChorusDSPKernel::randomValueFor (const std::map<int, float>&, int index, float value)
{
    switch (index)
    {
        case ChorusSlot::dryWet: return randomBetween (20.0f, 100.0f);
        case ChorusSlot::inputFilterResonance: return randomBetween (-6.0f, 6.0f);
        case ChorusSlot::inputFilterFrequency: return randomBetween (20.0f, 2000.0f);
        case ChorusSlot::equalDepths: return 0.0f;
        default: return value;
    }
}

void ChorusDSPKernel::prepare()
{
}

void ChorusDSPKernel::process (size_t numSamples, size_t startSample, size_t)
{
    getParameterList()->fillBuffers (numSamples, bufferList);
    if (inputChannels.empty() || outputChannels.empty())
        return;
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const float* in = inputChannels[0][static_cast<size_t> (ch)];
        float* out = outputChannels[0][static_cast<size_t> (ch)];
        if (in != nullptr && out != nullptr && in != out)
            vec::copy (in + startSample, out + startSample, numSamples);
    }
}

void ChorusDSPKernel::applyUnsmoothedParameter (int index, float value)
{
    switch (index)
    {
        case ChorusSlot::inputFilterType:
            requestedFilterType.store (std::lround (value) != 0 ? 1u : 5u);
            break;
        case ChorusSlot::delayLineCount:
            activeLines.store (std::clamp (static_cast<int> (std::lround (value)), 1, maximumLines));
            break;
        case ChorusSlot::equalDepths:
            equalDepths.store (value == 1.0f);
            break;
        default:
            break;
    }
}
