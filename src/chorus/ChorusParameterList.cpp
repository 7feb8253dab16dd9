#include "chorus/ChorusParameterList.h"

#include "parameters/ParameterConversions.h"

namespace
{
ParameterTemplate named (ParameterTemplate t, std::vector<std::string> stepNames)
{
    t.stepNames = std::move (stepNames);
    return t;
}

ParameterTemplate mapped (ParameterTemplate t, ConversionFunction toPlain, ConversionFunction toNormalised)
{
    t.toPlain = toPlain;
    t.toNormalised = toNormalised;
    return t;
}
} // namespace

ChorusParameterList::ChorusParameterList() : ParameterList (ChorusSlot::count)
{
    using namespace ChorusSlot;
    using namespace ParameterFlags;

    // Creation order is the host parameter order.
    addParameter (inputGain, "InputGain", makeTemplate (-30.0f, 12.0f, Decibels), 0.0f);
    addParameter (inputFilterFrequency, "InputFilterFrequency",
                  mapped (makeTemplate (20.0f, 20000.0f, Frequency), logFrequencyToPlain, logFrequencyToNormalised), 400.0f);
    addParameter (inputFilterResonance, "InputFilterResonance", makeTemplate (-24.0f, 24.0f, Decibels), -3.0f);
    addParameter (inputFilterType, "InputFilterType",
                  named (makeTemplate (0.0f, 1.0f, OnOff, noSmoothing), { "Low shelf", "High-pass" }), 0.0f);
    addParameter (delayTime, "DelayTime", makeTemplate (1.0f, 30.0f, Milliseconds), 15.0f);
    addParameter (delayLineCount, "DelayLineCount", makeTemplate (1.0f, 4.0f, Integer, noSmoothing), 4.0f);
    addParameter (delayLinesOffset, "DelayLinesOffset", makeTemplate (0.0f, 1.0f, Generic), 1.0f);
    addParameter (stereoWidth, "StereoWidth", makeTemplate (0.0f, 1.0f, Generic), 1.0f);
    addParameter (feedback, "Feedback", makeTemplate (0.0f, 0.98f, Generic), 0.0f);
    addParameter (modulationRate, "ModulationRate",
                  mapped (makeTemplate (0.025f, 10.0f, Rate, rateInHertz), cubicToPlain, cubicToNormalised), 1.0f);
    addParameter (equalDepths, "EqualDepths", makeTemplate (0.0f, 1.0f, OnOff, noSmoothing), 1.0f);
    addParameter (modulationDepthLeft, "ModulationDepthLeft", makeTemplate (0.0f, 100.0f, Percent), 30.0f);
    addParameter (modulationDepthRight, "ModulationDepthRight", makeTemplate (0.0f, 100.0f, Percent), 30.0f);
    addEntry (oscilloscope, std::make_unique<ParameterUI> (oscilloscope, "Oscilloscope", 2));
    addParameter (dryWet, "DryWet", makeTemplate (0.0f, 100.0f, Percent), 50.0f);
}

std::vector<std::array<int, 4>> ChorusParameterList::linkedParameterGroups() const
{
    return { { ChorusSlot::modulationDepthLeft, ChorusSlot::modulationDepthRight, ChorusSlot::modulationRate,
               ChorusSlot::dryWet } };
}

std::vector<int> ChorusParameterList::randomizeExclusions() const
{
    return { ChorusSlot::inputGain };
}
