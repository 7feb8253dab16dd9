#pragma once

#include "ui/framework/UIContainer.h"
#include "ui/lookandfeel/ButtonLookAndFeel.h"
#include "ui/lookandfeel/SliderLookAndFeel.h"
#include "ui/views/XYControlView.h"

#include <atomic>

// Numbers of the container kinds a design can ask for.
namespace ContainerKind
{
enum : int
{
    slider = 0,
    knob = 2,
    onOff = 4,
    filter = 11,
    radio = 13,
    multiOscilloscope = 16
};
}

// A slider that leaves right-clicks and Return to its container. Keys step
// its value: arrows by 1 % of its travel, Page Up/Down by 10 %, Home/End to
// its ends. Every change, by mouse, key or screen reader, is one undo step
// and one host gesture; a burst of wheel notches is one step.
class CustomSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void startedDragging() override;
    void stoppedDragging() override;

    // The value after a key press, or the current value for a key that moves nothing.
    double valueAfterKey (const juce::KeyPress& key);

    juce::AudioProcessorValueTreeState* state = nullptr;
    // The host parameter the slider is attached to (null without one).
    juce::RangedAudioParameter* hostParameter = nullptr;

private:
    juce::Time lastWheelTime;
};

// Return on a focused parameter button opens its container's value entry (Space, left to the editor, presses it).
class ParameterButtonKeys : public juce::KeyListener
{
public:
    explicit ParameterButtonKeys (UIContainer& owner) : container (owner) {}
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    UIContainer& container;
};

// Kind 0: a vertical linear slider; KnobContainer (kind 2) the same as a knob.
class SliderContainer : public UIContainer
{
public:
    SliderContainer (Parameter* parameter, juce::String title, const juce::StringArray& labels,
                     juce::Slider::SliderStyle style = juce::Slider::LinearVertical);
    ~SliderContainer() override;

    void attach (juce::AudioProcessorValueTreeState& state, DSPKernel& kernel) override;
    void setColour (juce::uint32 colour) override;
    void setInactive (bool inactive) override;
    void setSpokenTitles (const juce::StringArray& titles) override;
    void update() override;
    void resized() override;

    SliderLookAndFeel lookAndFeel;
    CustomSlider slider;
    bool narrow = false;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    DSPKernel* kernel = nullptr;
    float lastUiValue = 0.0f;
};

class KnobContainer : public SliderContainer
{
public:
    KnobContainer (Parameter* parameter, juce::String title, const juce::StringArray& labels);
};

// Listener callbacks may come from any thread: they only store the value
// and a flag, which update() applies on the message thread.
class StateListeningContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
public:
    using UIContainer::UIContainer;
    ~StateListeningContainer() override;

protected:
    void listenTo (juce::AudioProcessorValueTreeState& state, const juce::String& id);
    // Unregisters from the state (idempotent). Every derived destructor calls
    // it first: a callback arriving once the derived part is gone would reach
    // a pure virtual parameterChanged.
    void stopListening();
    // Sets the plain value as one undoable step, notifying the host.
    void setPlainValue (juce::RangedAudioParameter* target, float plainValue);

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::StringArray listenedIds;
};

// Kind 4: one toggle button.
class OnOffContainer : public StateListeningContainer
{
public:
    OnOffContainer (Parameter* parameter, juce::String title, const juce::StringArray& labels);
    ~OnOffContainer() override;

    void attach (juce::AudioProcessorValueTreeState& state, DSPKernel& kernel) override;
    void parameterChanged (const juce::String& id, float value) override;
    void setColour (juce::uint32 colour) override;
    void setInactive (bool inactive) override;
    void setSpokenTitles (const juce::StringArray& titles) override;
    void update() override;
    void resized() override;

    juce::ToggleButton button;
    ButtonLookAndFeel lookAndFeel;
    // The button's box as fractions of the container's width, centred in the
    // area under the caption; zero fills that area.
    float boxWidth = 0.0f, boxHeight = 0.0f;

private:
    void toggle();

    juce::RangedAudioParameter* stateParameter = nullptr;
    std::atomic<bool> changed { false };
    std::atomic<bool> on { false };
    ParameterButtonKeys keys { *this };
};

// Kind 13: mutually exclusive toggle buttons, one per option.
class RadioContainer : public StateListeningContainer
{
public:
    RadioContainer (Parameter* parameter, juce::String title, const juce::StringArray& labels);
    ~RadioContainer() override;

    void attach (juce::AudioProcessorValueTreeState& state, DSPKernel& kernel) override;
    void parameterChanged (const juce::String& id, float value) override;
    void setColour (juce::uint32 colour) override;
    void setInactive (bool inactive) override;
    // The group's title, then one per option.
    void setSpokenTitles (const juce::StringArray& titles) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void update() override;
    void resized() override;

    bool normalisedValues = false;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    ButtonLookAndFeel lookAndFeel;
    bool squareButtons = false;
    bool horizontal = false;

private:
    void clicked (size_t index);

    juce::RangedAudioParameter* stateParameter = nullptr;
    std::atomic<int> selectedIndex { 0 };
    std::atomic<bool> changed { false };
    ParameterButtonKeys keys { *this };
};

// Kinds 8 and 11: a view driven by two parameters (X, then the first extra
// parameter as Y).
class XYControlContainer : public StateListeningContainer
{
public:
    XYControlContainer (Parameter* xParameter, Parameter* yParameter, juce::String title,
                        std::unique_ptr<XYControlView> view);
    ~XYControlContainer() override;

    void attach (juce::AudioProcessorValueTreeState& state, DSPKernel& kernel) override;
    void parameterChanged (const juce::String& id, float value) override;
    void setColour (juce::uint32 colour) override;
    void setInactive (bool inactive) override;
    // The view's title, then those of its X and Y values.
    void setSpokenTitles (const juce::StringArray& titles) override;
    void requestValueEntry() override;
    void update() override;
    void resized() override;

    XYControlView& getView() { return *view; }

private:
    AxisRange xRange, yRange;
    std::unique_ptr<XYControlView> view;
};

// Kind 16: an animated view that repaints when asked to.
class MultiOscilloscopeContainer : public UIContainer
{
public:
    MultiOscilloscopeContainer (ParameterUI* entry, juce::String title, std::unique_ptr<juce::Component> view);

    void attach (juce::AudioProcessorValueTreeState&, DSPKernel&) override {}
    void setSpokenTitles (const juce::StringArray& titles) override;
    void update() override;
    void resized() override;

    juce::Component& getView() { return *view; }
    std::atomic<bool> repaintRequested { false };

private:
    std::unique_ptr<juce::Component> view;
};
