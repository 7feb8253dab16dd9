#pragma once

#include "ui/views/UIView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class Parameter;

// An axis of an XY control: what the view needs of a parameter's range.
struct AxisRange
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    juce::String id;
};

class XYControlView;

// One axis of an XY pad as a screen reader sees it: a slider with the
// parameter's value as the pad shows it. It draws nothing and takes no
// clicks; a value set through it is one undo step and one host gesture.
class AxisValueComponent : public juce::Component
{
public:
    AxisValueComponent (XYControlView& owner, bool horizontal);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    XYControlView& view;
    const bool horizontal;
};

// A pad driven by two parameters, which moves like the knobs: dragging with
// the left button moves X with the horizontal and Y with the vertical
// movement of the pointer, from where they are (a click alone changes
// nothing); a double-click sets both to their defaults; the wheel moves X
// (with Shift, Y) as it moves a knob. With the keyboard focus left/right step
// X and up/down Y (1 % of the axis, Page Up/Down 10 % of Y, Home/End the ends
// of X). Each of these is one undo step, a burst of wheel notches too.
// Parameter listeners may write x, y and dirty from any thread; everything
// else is message-thread only.
class XYControlView : public UIView
{
public:
    XYControlView();
    ~XYControlView() override;

    // Names the pad and its two values for screen readers.
    void setSpokenTitles (const juce::String& pad, const juce::String& xTitle, const juce::String& yTitle);
    // Position 0...1 of a plain value on the axis as the pointer and the keys move it.
    virtual float axisPosition (float value, const AxisRange* axis) const { return positionFromValue (value, axis); }
    // The value of an axis as the pad shows it, with its unit.
    virtual juce::String valueText (bool horizontal) const;
    // Sets an axis from a position 0...1 as one undo step and one host gesture.
    void changeAxis (bool horizontal, float position);
    // The parameter and range of an axis.
    juce::RangedAudioParameter* axisParameter (bool horizontal) const { return horizontal ? xStateParameter : yStateParameter; }
    const AxisRange* axisRange (bool horizontal) const { return horizontal ? xRange : yRange; }

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    // A group holding the two values.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Polled by the container on every editor tick: repaints when dirty.
    virtual void update();
    // Assigns the plain value for a position 0...1 on the axis to the state parameter.
    virtual void setParameterFromPosition (float position, juce::RangedAudioParameter* target, const AxisRange* axis);
    // Linear position 0...1 of a plain value on the axis.
    virtual float positionFromValue (float value, const AxisRange* axis) const;

    // x and y become the state parameters' own normalised values.
    void readPositions();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    const AxisRange* xRange = nullptr;
    const AxisRange* yRange = nullptr;
    juce::RangedAudioParameter* xStateParameter = nullptr;
    juce::RangedAudioParameter* yStateParameter = nullptr;
    Parameter* xParameter = nullptr;
    Parameter* yParameter = nullptr;
    juce::AudioProcessorValueTreeState* state = nullptr;
    const std::atomic<float>* xUiValue = nullptr;
    const std::atomic<float>* yUiValue = nullptr;
    std::atomic<bool> dirty { false };
    std::atomic<float> x { 0.0f };
    std::atomic<float> y { 0.0f }; // 1 is the top edge
    bool keepPositionOnRelease = false;
    bool dragging = false;
    float lastXUiValue = 0.0f;
    float lastYUiValue = 0.0f;
    bool hover = false;

    // The parameter's own plain value; a round trip through its normalised
    // value could land on a neighbouring step of the host range.
    static float plainValueOf (const juce::RangedAudioParameter& parameter);

    AxisValueComponent xValue { *this, true }, yValue { *this, false };

protected:
    // Sets the plain value with host notification unless it is already the current one.
    static void assignPlainValue (juce::RangedAudioParameter* target, float plainValue);

private:
    void moveTo (const juce::MouseEvent&);
    // The axis positions when the drag began.
    juce::Point<float> dragStart;
};
