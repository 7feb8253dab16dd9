#pragma once

#include "dsp/BiquadFilter.h"
#include "ui/views/XYControlView.h"

// The magnitude response of a biquad filter whose frequency is the X axis
// and whose resonance is the Y axis, with a line of their values. Dragging
// sets the frequency on a pitch scale and keeps both values on release.
class FilterView : public XYControlView
{
public:
    FilterView();
    ~FilterView() override;

    void update() override;
    void setParameterFromPosition (float position, juce::RangedAudioParameter* target, const AxisRange* axis) override;
    // Frequencies on the pitch scale the pointer uses.
    float axisPosition (float value, const AxisRange* axis) const override;
    // As the value line shows them: "342Hz", "-6.5dB".
    juce::String valueText (bool horizontal) const override;
    void resized() override;
    void paint (juce::Graphics&) override;

    // Written by parameter listeners, possibly off the message thread; set dirty after it.
    std::atomic<int> filterType { static_cast<int> (BiquadFilterType::LowPass) };
    int stages = 1;
    float minimumFrequency = 12.0f;
    int octaves = 11;
    float decibelRange = 24.0f;
    juce::Label label;
    // Rebuilt by the next paint when empty.
    juce::Path responsePath;

    // Highest frequency drawn: just below half the evaluation rate.
    static constexpr float highestDrawnFrequency = 21940.2985f;

private:
    void rebuildResponse();
};
