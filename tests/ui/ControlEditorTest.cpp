// Typing an exact value after a right-click on a control: what the value
// entry shows, what typed text commits, and how it closes, through a real
// window (under Xvfb) on a real processor; plus the row's conversions on
// parameters the chorus does not have.
#include "chorus/ChorusParameterList.h"
#include "ui/framework/ControlEditorOverlay.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
using namespace ChorusSlot;

// Counts the host notifications of one parameter.
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
    int changes = 0;
    int gestures = 0;
};

class ControlEditorFixture : public EditorHarness
{
protected:
    void SetUp() override
    {
        EditorHarness::SetUp();
        hasWindow = showInWindow() && focusWindow();
    }

    ControlEditorOverlay& overlay() { return editor->getControlEditor(); }
    ControlEditorParameter& row (size_t i) { return *overlay().rows[i]; }

    void rightClick (int slot)
    {
        auto* c = editor->getContainer (slot);
        ASSERT_NE (c, nullptr);
        click (*c, c->getLocalBounds().getCentre(), true);
        ASSERT_TRUE (overlay().isVisible());
    }

    bool hasWindow = false;
};

TEST_F (ControlEditorFixture, RightClickShowsTheKnobsValueAndUnitInACentredPanel)
{
    REQUIRE_WINDOW (hasWindow);
    struct Case
    {
        int slot;
        const char* id;
        const char* name;
        float value;
        const char* shown;
        const char* unit;
    };
    // A rate in Hz shows the frequency, not the period; a generic value has no unit.
    // Values show as the knob rounds them, without the unit.
    const Case cases[] = { { delayTime, "DelayTime", "TIME", 7.66999f, "7.7", "ms" },
                           { modulationRate, "ModulationRate", "RATE", 2.5f, "2.5", "Hz" },
                           { feedback, "Feedback", "FEEDBACK", -0.001f, "0.000", "" },
                           { inputGain, "InputGain", "GAIN", -6.0f, "-6.0", "dB" } };
    for (float scale : { 0.8f, 1.0f, 1.5f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (scale));
            editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
            set (c.id, c.value);
            rightClick (c.slot);
            EXPECT_TRUE (row (0).isVisible());
            EXPECT_FALSE (row (1).isVisible());
            EXPECT_EQ (row (0).nameLabel.getText(), c.name);
            EXPECT_EQ (row (0).unitLabel.getText(), c.unit);
            EXPECT_EQ (row (0).valueField.getText(), c.shown);
            EXPECT_TRUE (row (0).valueField.hasKeyboardFocus (false));

            // The unit is drawn whole: it fits its box at its font, which is
            // not much smaller than the value's.
            const auto& unit = row (0).unitLabel;
            const auto textArea = unit.getBorderSize().subtractedFrom (unit.getLocalBounds());
            EXPECT_LE (unit.getFont().getStringWidthFloat (c.unit), float (textArea.getWidth()));
            EXPECT_LE (unit.getFont().getHeight(), float (textArea.getHeight()));
            EXPECT_GE (unit.getFont().getHeight(), 0.75f * row (0).valueField.getFont().getHeight());

            const auto area = overlay().getContentBounds();
            const int w = overlay().getWidth();
            EXPECT_EQ (area.getWidth(), w - 2 * static_cast<int> (0.4f * static_cast<float> (w)));
            EXPECT_NEAR (area.getCentreX(), w / 2, 1);
            EXPECT_EQ (row (0).getBounds(), area);

            // Return on the rounded text as shown leaves the exact value alone.
            press (juce::KeyPress::returnKey);
            EXPECT_FALSE (overlay().isVisible());
            EXPECT_EQ (value (c.id), processor->getParameters().getParameter (c.id)->convertFrom0to1 (
                                         processor->getParameters().getParameter (c.id)->convertTo0to1 (c.value)));
        }
}

TEST_F (ControlEditorFixture, TypedTextIsCommittedOrRefusedWithAMessage)
{
    REQUIRE_WINDOW (hasWindow);
    struct Case
    {
        int slot;
        const char* id;
        const char* typed;
        bool withOkButton;
        float expected;
        int notifications;
        const char* message; // null: the panel closes
    };
    const Case cases[] = {
        { delayTime, "DelayTime", "20", false, 20.0f, 1, nullptr },
        { delayTime, "DelayTime", "15", true, 15.0f, 0, nullptr }, // the current value: nothing is sent
        { delayTime, "DelayTime", "abc", true, 15.0f, 0, "Not a value: type 1 to 30 ms" },
        { delayTime, "DelayTime", "5 Hz", false, 15.0f, 0, "Wrong unit: use ms or s" },
        { delayTime, "DelayTime", "400", false, 30.0f, 1, "Set to 30 ms, the longest" },
        { inputFilterFrequency, "InputFilterFrequency", "2k", false, 2000.0f, 1, nullptr },
        { inputFilterType, "InputFilterType", "high-pass", false, 1.0f, 1, nullptr },
        { modulationRate, "ModulationRate", "2.5", false, 2.5f, 1, nullptr },
        { inputGain, "InputGain", "-6,5 dB", true, -6.5f, 1, nullptr },
        { feedback, "Feedback", "0.5", false, 0.5f, 1, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.typed);
        auto* parameter = processor->getParameters().getParameter (c.id);
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        NotificationCounter counter;
        parameter->addListener (&counter);

        rightClick (c.slot);
        type (c.typed);
        if (c.withOkButton)
            click (row (0).okButton);
        else
            press (juce::KeyPress::returnKey);

        parameter->removeListener (&counter);
        // On the host parameter's grid (the frequency's thousandths).
        EXPECT_NEAR (value (c.id), c.expected, 0.01f + 0.004f * std::abs (c.expected));
        EXPECT_EQ (counter.changes, c.notifications);
        EXPECT_EQ (counter.gestures, c.notifications); // one gesture around each write, for host automation
        EXPECT_EQ (overlay().isVisible(), c.message != nullptr);
        if (c.message == nullptr)
            continue;

        // The panel says why under the field, which keeps the focus with its
        // text selected for the next try; Escape then leaves what was set.
        EXPECT_TRUE (row (0).message.isVisible());
        EXPECT_EQ (row (0).message.getText(), c.message);
        EXPECT_TRUE (row (0).valueField.hasKeyboardFocus (false));
        EXPECT_EQ (row (0).valueField.getHighlightedText(), row (0).valueField.getText());
        press (juce::KeyPress::escapeKey);
        EXPECT_FALSE (overlay().isVisible());
        EXPECT_NEAR (value (c.id), c.expected, 0.01f);
    }
}

TEST_F (ControlEditorFixture, TheMessageLineFitsUnderTheFieldsAtEveryScale)
{
    REQUIRE_WINDOW (hasWindow);
    for (float scale : { 0.8f, 1.0f, 1.5f })
        for (int slot : { int (inputFilterType), int (inputFilterFrequency) })
        {
            SCOPED_TRACE (juce::String (slot) + " at " + juce::String (scale));
            editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
            rightClick (slot);
            const int rowsHeight = overlay().getContentBounds().getHeight();
            type ("none of these");
            press (juce::KeyPress::returnKey);
            ASSERT_TRUE (row (0).message.isVisible());

            // The panel grew by the line, below the fields, which stay where
            // they were; a switch's panel has it from the start, for the names
            // of its states.
            const auto area = overlay().getContentBounds();
            EXPECT_NEAR (area.getHeight(), slot == inputFilterType ? rowsHeight : rowsHeight * 4 / 3, 1);
            const auto& r = row (0);
            EXPECT_TRUE (r.getLocalBounds().contains (r.message.getBounds()));
            for (const auto* other : std::initializer_list<const juce::Component*> { &r.valueField, &r.okButton,
                                                                                      &r.defaultButton, &r.nameLabel })
                EXPECT_FALSE (r.message.getBounds().intersects (other->getBounds())) << other->getTitle();
            // Two lines of it at most, as large as the unit's text nearly.
            const auto font = r.message.getFont();
            EXPECT_LE (font.getStringWidthFloat (r.message.getText()), 2.0f * float (r.message.getWidth()));
            EXPECT_LE (2.0f * font.getHeight(), float (r.message.getHeight()));
            EXPECT_GE (font.getHeight(), 0.75f * r.valueField.getFont().getHeight());
            press (juce::KeyPress::escapeKey);
        }
}

TEST_F (ControlEditorFixture, DefaultButtonResetsAndAClickOutsideLeavesTheValue)
{
    REQUIRE_WINDOW (hasWindow);
    set ("InputGain", -12.0f);
    rightClick (inputGain);
    click (row (0).defaultButton);
    EXPECT_FLOAT_EQ (value ("InputGain"), 0.0f);
    EXPECT_FALSE (overlay().isVisible());

    const float delay = value ("DelayTime");
    rightClick (delayTime);
    type ("25");
    click (overlay(), { 2, 2 });
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_FLOAT_EQ (value ("DelayTime"), delay);

    // A click inside the panel but beside the widgets keeps it open.
    rightClick (delayTime);
    click (overlay(), overlay().getContentBounds().getTopLeft() + juce::Point<int> (1, 1));
    EXPECT_TRUE (overlay().isVisible());
}

TEST_F (ControlEditorFixture, FilterDisplayGivesTwoRowsFirstOneFocused)
{
    REQUIRE_WINDOW (hasWindow);
    rightClick (inputFilterFrequency);
    ASSERT_TRUE (row (0).isVisible() && row (1).isVisible());
    EXPECT_EQ (row (0).nameLabel.getText(), "FILTER FREQUENCY");
    EXPECT_EQ (row (0).unitLabel.getText(), "Hz");
    EXPECT_EQ (row (1).nameLabel.getText(), "FILTER RESONANCE");
    EXPECT_EQ (row (1).unitLabel.getText(), "dB");

    const auto area = overlay().getContentBounds();
    const int w = overlay().getWidth();
    EXPECT_EQ (area.getWidth(), w - 2 * static_cast<int> (0.2f * static_cast<float> (w)));
    EXPECT_EQ (row (0).getX(), area.getX());
    EXPECT_EQ (row (1).getX(), area.getX() + area.getWidth() / 2);
    EXPECT_TRUE (row (0).valueField.hasKeyboardFocus (false));

    // Each row writes its own parameter; the other keeps its value.
    const float resonance = value ("InputFilterResonance");
    type ("1000");
    press (juce::KeyPress::returnKey);
    EXPECT_NEAR (value ("InputFilterFrequency"), 1000.0f, 15.0f); // the host's 0.001 steps
    EXPECT_FLOAT_EQ (value ("InputFilterResonance"), resonance);
}

TEST_F (ControlEditorFixture, ReturnInTheSecondFieldCommitsBothAsOneUndoStep)
{
    REQUIRE_WINDOW (hasWindow);
    auto& history = processor->getUndoManager();
    processor->getParameters().copyState();
    history.clearUndoHistory();
    const float frequency = value ("InputFilterFrequency"), resonance = value ("InputFilterResonance");
    auto* frequencyParameter = processor->getParameters().getParameter ("InputFilterFrequency");
    auto* resonanceParameter = processor->getParameters().getParameter ("InputFilterResonance");
    NotificationCounter frequencyCounter, resonanceCounter;
    frequencyParameter->addListener (&frequencyCounter);
    resonanceParameter->addListener (&resonanceCounter);

    auto tabToSecondField = [this]
    {
        for (int tabs = 0; tabs < 6 && ! row (1).valueField.hasKeyboardFocus (false); ++tabs)
            press (juce::KeyPress::tabKey);
        ASSERT_TRUE (row (1).valueField.hasKeyboardFocus (false));
    };

    // One field that is no value: neither is written.
    rightClick (inputFilterFrequency);
    type ("abc");
    tabToSecondField();
    type ("-12");
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_TRUE (row (0).message.isVisible());
    EXPECT_FALSE (row (1).message.isVisible());
    EXPECT_TRUE (row (0).valueField.hasKeyboardFocus (false));
    EXPECT_EQ (value ("InputFilterFrequency"), frequency);
    EXPECT_EQ (value ("InputFilterResonance"), resonance);

    // Corrected, and Return in the second field: both, one gesture each, one undo step.
    type ("2k");
    tabToSecondField();
    press (juce::KeyPress::returnKey);
    frequencyParameter->removeListener (&frequencyCounter);
    resonanceParameter->removeListener (&resonanceCounter);
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_NEAR (value ("InputFilterFrequency"), 2000.0f, 8.0f);
    EXPECT_FLOAT_EQ (value ("InputFilterResonance"), -12.0f);
    for (const auto* counter : { &frequencyCounter, &resonanceCounter })
    {
        EXPECT_EQ (counter->gestures, 1);
        EXPECT_EQ (counter->changes, 1);
    }
    ASSERT_TRUE (history.canUndo());
    history.undo();
    EXPECT_FALSE (history.canUndo());
    EXPECT_FLOAT_EQ (value ("InputFilterFrequency"), frequency);
    EXPECT_FLOAT_EQ (value ("InputFilterResonance"), resonance);
}

// A host parameter and its description outside any processor.
struct LoneParameter
{
    LoneParameter (const ParameterTemplate& t, float defaultValue)
        : description (0, "Lone", t, defaultValue),
          host (juce::ParameterID { "Lone", 1 }, "Lone", juce::NormalisableRange<float> (t.minimum, t.maximum), defaultValue)
    {
    }
    Parameter description;
    juce::AudioParameterFloat host;
};

TEST (ControlEditorParameterRow, RatesAsPeriodsAndCustomRanges)
{
    // A rate that is not in Hz is shown and typed as its period in ms.
    LoneParameter rate (makeTemplate (0.1f, 20.0f, Rate), 2.0f);
    ControlEditorParameter row;
    ControlInfo plain;
    plain.displayName = "RATE";
    plain.parameter = &rate.description;
    row.setEntry (&rate.host, plain);
    EXPECT_EQ (row.valueField.getText(), "500");
    EXPECT_EQ (row.unitLabel.getText(), "ms");
    row.valueField.setText ("250");
    row.commit();
    EXPECT_FLOAT_EQ (rate.host.get(), 4.0f);

    // A custom display range over a 0…1 host value, with its own unit and default.
    LoneParameter amount (makeTemplate (0.0f, 1.0f, Generic), 0.25f);
    ControlInfo info { "AMOUNT", &amount.description, true, 0.75f, "pct", 0.0f, 100.0f, nullptr, nullptr };
    row.setEntry (&amount.host, info);
    EXPECT_EQ (row.valueField.getText(), "25");
    EXPECT_EQ (row.unitLabel.getText(), "pct");
    row.valueField.setText ("50");
    row.commit();
    EXPECT_FLOAT_EQ (amount.host.get(), 0.5f);
    row.setToDefault();
    EXPECT_FLOAT_EQ (amount.host.get(), 0.75f);
}

TEST (ControlEditorParameterRow, UnitOfEveryDisplayType)
{
    const std::pair<ParameterTemplate, const char*> cases[] = {
        { makeTemplate (0, 1, Generic), "" },
        { makeTemplate (0, 1, Integer), "" },
        { makeTemplate (0, 1, OnOff), "" },
        { makeTemplate (0, 1, Percent), "%" },
        { makeTemplate (0, 1, Seconds), "s" },
        { makeTemplate (0, 1, Milliseconds), "ms" },
        { makeTemplate (0, 1, Degrees), "\xc2\xb0" },
        { makeTemplate (1, 2, Rate), "ms" },
        { makeTemplate (1, 2, Rate, ParameterFlags::rateInHertz), "Hz" },
        { makeTemplate (0, 1, Frequency), "Hz" },
        { makeTemplate (0, 1, Decimal), "st" },
        { makeTemplate (0, 1, Decibels), "dB" },
    };
    for (const auto& [t, unit] : cases)
        EXPECT_EQ (ControlEditorParameter::unitFor (Parameter (0, "p", t, t.minimum)), juce::String (juce::CharPointer_UTF8 (unit)))
            << static_cast<int> (t.displayType);
}
} // namespace

// One rule for every number the editor writes: a digit before the point,
// enough decimals that one arrow key (1 % of the travel) changes the
// readout, and the value entry showing the readout's number as it is.
TEST_F (ControlEditorFixture, EveryReadoutShowsAnArrowStepAndTheEntryShowsTheReadoutsNumber)
{
    REQUIRE_WINDOW (hasWindow);
    const int sliders[] = { inputGain, delayTime, delayLineCount, delayLinesOffset, stereoWidth, feedback,
                            modulationRate, modulationDepthLeft, dryWet };
    for (int slot : sliders)
    {
        auto& container = dynamic_cast<SliderContainer&> (*editor->getContainer (slot));
        auto& slider = container.slider;
        SCOPED_TRACE (slider.getTitle());
        for (double proportion : { 0.05, 0.3, 0.5, 0.77, 0.95 })
        {
            SCOPED_TRACE (proportion);
            slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
            const auto before = container.lookAndFeel.valueText (slider);
            EXPECT_FALSE (before.startsWith (".") || before.startsWith ("-.")) << before;

            // The entry holds the readout's number; its unit is beside it.
            rightClick (slot);
            EXPECT_EQ (row (0).valueField.getText() + row (0).unitLabel.getText(), before);
            press (juce::KeyPress::escapeKey);
            ASSERT_FALSE (overlay().isVisible());

            // Towards the middle, so that the step is not stopped by an end.
            slider.grabKeyboardFocus();
            press (proportion < 0.5 ? juce::KeyPress::upKey : juce::KeyPress::downKey);
            EXPECT_NE (container.lookAndFeel.valueText (slider), before) << "one arrow step from " << before;
        }
    }

    // The filter display's line and its entry's fields alike.
    set ("InputFilterFrequency", 299.94f);
    set ("InputFilterResonance", -6.477f);
    editor->tick();
    rightClick (inputFilterFrequency);
    EXPECT_EQ (row (0).valueField.getText(), "300");
    EXPECT_EQ (row (1).valueField.getText(), "-6.5");
    press (juce::KeyPress::escapeKey);
}

// A switch's entry shows its state by name and offers both names, which it
// takes; a note length's the same, offering the range of its many names.
TEST_F (ControlEditorFixture, SwitchesOfferTheirStatesByName)
{
    REQUIRE_WINDOW (hasWindow);
    struct Case
    {
        int slot;
        const char* id;
        float value;
        const char *shown, *offered, *typed;
        float set;
    };
    const Case cases[] = {
        { inputFilterType, "InputFilterType", 0.0f, "Low shelf", "Low shelf or High-pass", "high-pass", 1.0f },
        { inputFilterType, "InputFilterType", 1.0f, "High-pass", "Low shelf or High-pass", "Low shelf", 0.0f },
        { equalDepths, "EqualDepths", 1.0f, "On", "Off or On", "off", 0.0f },
        { modulationSync, "ModulationSync", 0.0f, "Off", "Off or On", "on", 1.0f },
        { modulationNote, "ModulationNote", 9.0f, "1/8 D", "8 bars to 1/64", "1/4 t", 10.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.shown);
        set (c.id, c.value);
        editor->tick();
        rightClick (c.slot);
        EXPECT_EQ (row (0).valueField.getText(), c.shown);
        EXPECT_TRUE (row (0).message.isVisible());
        EXPECT_EQ (row (0).message.getText(), c.offered);
        EXPECT_TRUE (row (0).messageLine);

        row (0).valueField.selectAll();
        type (c.typed);
        press (juce::KeyPress::returnKey);
        EXPECT_FALSE (overlay().isVisible());
        EXPECT_EQ (value (c.id), c.set);
    }
}
