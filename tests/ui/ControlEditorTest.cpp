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
    // Values show to two decimals, as typed values can have them.
    const Case cases[] = { { delayTime, "DelayTime", "Time", 7.66999f, "7.67", "ms" },
                           { modulationRate, "ModulationRate", "Rate", 2.5f, "2.5", "Hz" },
                           { feedback, "Feedback", "Feedback", -0.001f, "0", "" },
                           { inputGain, "InputGain", "Gain", -6.0f, "-6", "dB" } };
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

TEST_F (ControlEditorFixture, TypedTextIsCommittedSnappedIntoRangeAndCloses)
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
    };
    const Case cases[] = {
        { delayTime, "DelayTime", "20", false, 20.0f, 1 },
        { delayTime, "DelayTime", "15", true, 15.0f, 0 },   // the current value: nothing is sent
        { delayTime, "DelayTime", "abc", true, 1.0f, 1 },   // not a number: 0, snapped to the minimum
        { delayTime, "DelayTime", "400", false, 30.0f, 1 }, // beyond the range: the maximum
        { modulationRate, "ModulationRate", "2.5", false, 2.5f, 1 },
        { inputGain, "InputGain", "-6.5", true, -6.5f, 1 },
        { feedback, "Feedback", "0.5", false, 0.5f, 1 },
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
        EXPECT_NEAR (value (c.id), c.expected, 0.01f);
        EXPECT_EQ (counter.changes, c.notifications);
        EXPECT_EQ (counter.gestures, c.notifications); // one gesture around each write, for host automation
        EXPECT_FALSE (overlay().isVisible());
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
    EXPECT_EQ (row (0).nameLabel.getText(), "INPUT FILTER FREQUENCY");
    EXPECT_EQ (row (0).unitLabel.getText(), "Hz");
    EXPECT_EQ (row (1).nameLabel.getText(), "INPUT FILTER RESONANCE");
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
