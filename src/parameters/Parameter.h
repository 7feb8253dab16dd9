#pragma once

#include "dsp/ParameterRamp.h"
#include "parameters/ParameterTypes.h"

#include <memory>
#include <string>
#include <vector>

// An entry of a parameter list: a slot index and a unique id (never with ':').
class ParameterBase
{
public:
    ParameterBase (int slotIndex, std::string identifier, int uiValues = 0)
        : index (slotIndex), id (std::move (identifier)), uiValueCount (uiValues)
    {
    }
    virtual ~ParameterBase() = default;

    const int index;
    const std::string id;
    // Floats the kernel reserves for this slot in its UI buffers.
    const int uiValueCount;
};

// A slot that the editor fills with a view; not a host parameter.
class ParameterUI : public ParameterBase
{
public:
    using ParameterBase::ParameterBase;
};

// Everything about a parameter except its slot, id and default.
struct ParameterTemplate
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    ParameterDisplayType displayType = Generic;
    int flags = 0;
    float scale = 1.0f;
    std::vector<float> valueList {};
    std::vector<std::string> choiceNames {};
    // Names that can be typed for the steps from the minimum up, besides the
    // value's own text; what hosts show and presets store stays the value.
    std::vector<std::string> stepNames {};
    const SyncRateOptions* syncOptions = nullptr;
    ConversionFunction toPlain = nullptr;
    ConversionFunction toNormalised = nullptr;
    TextFunction textFunction = nullptr;
};

// The usual template: a range, a display type and flags.
inline ParameterTemplate makeTemplate (float minimum, float maximum, ParameterDisplayType type, int flags = 0)
{
    ParameterTemplate t;
    t.minimum = minimum;
    t.maximum = maximum;
    t.displayType = type;
    t.flags = flags;
    return t;
}

class Parameter : public ParameterBase
{
public:
    Parameter (int slotIndex, std::string identifier, const ParameterTemplate& from, float defaultPlainValue);
    ~Parameter() override = default;

    // Text of a plain value, as host and editor show it. Numbers always have
    // a digit before the point, and as many decimals as decimalsAt asks.
    virtual std::string getText (float value, int maximumLength) const;
    // Decimals that make a step of 1 % of the control's travel, from this
    // value, change the text (at most three): 1.0…30.0 ms in steps of
    // 0.29 ms take one. Where the travel is not linear (a pitch or cubic
    // scale) the step is the one at this value.
    int decimalsAt (float value) const;

    bool hasFlag (int flag) const { return (flags & flag) != 0; }
    bool hasCustomMapping() const { return toPlain != nullptr && toNormalised != nullptr; }

    const float minimum;
    const float maximum;
    const float defaultValue;
    const ParameterDisplayType displayType;
    const int flags;
    const float scale;
    const std::vector<float> valueList;
    const std::vector<std::string> choiceNames;
    const std::vector<std::string> stepNames;
    std::atomic<float> lastIndexValue { 0.0f };
    const SyncRateOptions* const syncOptions;
    const ConversionFunction toPlain;
    const ConversionFunction toNormalised;
    const TextFunction textFunction;
    ParameterValueState valueState;
};

// A rate whose value selects one of its own (numerator, denominator) options.
class SyncRateParameter : public Parameter
{
public:
    using Parameter::Parameter;

    float selectedRatio (float value) const;
};

// The unit a display type shows its values in, as plain text ("dB", "Hz",
// "ms", "%", "s", the degree sign), or empty for unitless types: the one word plug-in
// formats turn into their own unit labels.
std::string parameterUnit (ParameterDisplayType type);

// Fixed-point text with `decimals` decimals ("0.50", never ".50"; "0", never "-0").
std::string formatNumber (double value, int decimals);
