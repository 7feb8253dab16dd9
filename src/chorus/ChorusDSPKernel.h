#pragma once

#include "chorus/ChorusParameterList.h"
#include "dsp/DSPKernel.h"
#include "dsp/ParameterBufferList.h"

#include <atomic>

class ChorusDSPKernel : public FilterDSPKernel
{
public:
    ChorusDSPKernel();
    ~ChorusDSPKernel() override;

    float randomValueFor (const std::map<int, float>& chosen, int index, float value) override;
    void prepare() override;
    void process (size_t numSamples, size_t startSample, size_t busIndex) override;
    void applyUnsmoothedParameter (int index, float value) override;
    void willChangeAllParameters() override {}

    static constexpr int maximumLines = 4;

    int getActiveLines() const { return activeLines.load (std::memory_order_relaxed); }
    bool getEqualDepths() const { return equalDepths.load (std::memory_order_relaxed); }
    // 1 = high-pass, 5 = low shelf.
    unsigned getRequestedFilterType() const { return requestedFilterType.load (std::memory_order_relaxed); }

private:
    ParameterBufferList bufferList { ChorusSlot::count };

    // Written by whichever thread changes the parameter, read by process.
    std::atomic<int> activeLines { maximumLines };
    std::atomic<bool> equalDepths { false };
    std::atomic<unsigned> requestedFilterType { 5 };
};
