#include "chorus/ChorusParameterList.h"

#include "parameters/ParameterConversions.h"

namespace
{
ParameterTemplate range (float minimum, float maximum, ParameterDisplayType type, int flags = 0)
{
    ParameterTemplate t;
    t.minimum = minimum;
    t.maximum = maximum;
    t.displayType = type;
    t.flags = flags;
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
    addParameter (inputGain, "InputGain", range (-30.0f, 12.0f, Decibels), 0.0f);
    addParameter (inputFilterFrequency, "InputFilterFrequency",
                  mapped (range (20.0f, 20000.0f, Frequency), logFrequencyToPlain, logFrequencyToNormalised), 400.0f);
    addParameter (inputFilterResonance, "InputFilterResonance", range (-24.0f, 24.0f, Decibels), -3.0f);
    addParameter (inputFilterType, "InputFilterType", range (0.0f, 1.0f, OnOff, noSmoothing), 0.0f);
    addParameter (delayTime, "DelayTime", range (1.0f, 30.0f, Milliseconds), 15.0f);
    addParameter (delayLineCount, "DelayLineCount", range (1.0f, 4.0f, Integer, noSmoothing), 4.0f);
    addParameter (delayLinesOffset, "DelayLinesOffset", range (0.0f, 1.0f, Generic), 1.0f);
    addParameter (stereoWidth, "StereoWidth", range (0.0f, 1.0f, Generic), 1.0f);
    addParameter (feedback, "Feedback", range (0.0f, 0.98f, Generic), 0.0f);
    addParameter (modulationRate, "ModulationRate",
                  mapped (range (0.025f, 10.0f, Rate, rateInHertz), cubicToPlain, cubicToNormalised), 1.0f);
    addParameter (equalDepths, "EqualDepths", range (0.0f, 1.0f, OnOff, noSmoothing), 1.0f);
    addParameter (modulationDepthLeft, "ModulationDepthLeft", range (0.0f, 100.0f, Percent), 30.0f);
    addParameter (modulationDepthRight, "ModulationDepthRight", range (0.0f, 100.0f, Percent), 30.0f);
    addEntry (oscilloscope, std::make_unique<ParameterUI> (oscilloscope, "Oscilloscope", 2));
    addParameter (dryWet, "DryWet", range (0.0f, 100.0f, Percent), 50.0f);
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
