#pragma once

#include "parameters/Parameter.h"
#include "ui/views/UndoStep.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What a container reports for one parameter the user wants to type a value for.
struct ControlInfo
{
    juce::String displayName;
    Parameter* parameter = nullptr;
    bool useCustomRange = false;
    float customDefault = 0.0f;
    juce::String unitText;
    float customMinimum = 0.0f;
    float customMaximum = 0.0f;
    ConversionFunction customToNormalised = nullptr;
    ConversionFunction customToPlain = nullptr;
};

class UIContainerDelegate
{
public:
    virtual ~UIContainerDelegate() = default;
    virtual void editControls (std::vector<ControlInfo> entries) = 0;
};

class DSPKernel;


// The unit the editor places in a section cell: a title strip and one control
// bound to one parameter. A right-click anywhere on it asks the delegate to
// edit the value precisely.
class UIContainer : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    UIContainer (ParameterBase* parameter, juce::String title);
    ~UIContainer() override;

    // Binds the control to the state; called once, right after building.
    virtual void attach (juce::AudioProcessorValueTreeState& state, DSPKernel& kernel) = 0;
    virtual void setColour (juce::uint32 colour);
    virtual void setInactive (bool inactive);
    // Polled by the editor's timer while needsUpdate is set (message thread).
    virtual void update() {}

    // Opens the exact value entry for this container's parameters (right-click or Return).
    virtual void requestValueEntry();
    // What a screen reader calls the control and its parts, from the design (may be empty).
    virtual void setSpokenTitles (const juce::StringArray& titles);

    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // "InputGain" -> "INPUT GAIN".
    static juce::String displayNameFor (const juce::String& id);

    UIContainerDelegate* delegate = nullptr;
    // The design's spoken titles (see setSpokenTitles), which also name a
    // control without a caption in its value entry.
    juce::StringArray spokenNames;
    bool separators[2] = { false, false };
    bool needsUpdate = false;
    ParameterBase* const parameter;
    bool inactive = false;
    juce::uint32 colour = 0xff00b8f8;
    float labelHeight = 24.0f;
    bool showTitle = true;
    const juce::String title;
    bool margins[4] = { true, true, true, true }; // left, right, top, bottom

protected:
    // Margins in pixels: sides m, top and bottom 2m; 0 where switched off.
    float leftMargin() const;
    float rightMargin() const;
    float topMargin() const;
    float bottomMargin() const;

    juce::Label titleLabel;
};

// Side margin m of every container and section.
float marginWidth();
