// The pointer on every kind of control, through the real editor in a window:
// a click alone never changes the sound, a double-click sets the defaults,
// the wheel moves the value, and whatever changes is one undo step (a burst
// of wheel notches too). The preset's modified mark follows the values: it
// clears when the sound comes back to the loaded preset's own values.
#include "chorus/ChorusParameterList.h"
#include "presets/PresetManager.h"
#include "ui/framework/Containers.h"
#include "ui/views/FilterView.h"
#include "support/EditorHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
using namespace ChorusSlot;

class GestureFixture : public EditorHarness
{
protected:
    void SetUp() override
    {
        home = std::make_unique<TemporaryHome>();
        EditorHarness::SetUp();
    }

    void TearDown() override
    {
        EditorHarness::TearDown();
        home.reset();
    }

    // A fresh instance on RAINBOW, its editor in a window with the focus and no history.
    bool startAfresh()
    {
        closeEditor();
        processor = std::make_unique<ChorusProcessor>();
        openEditor();
        return showInWindow() && focusWindow();
    }

    std::map<juce::String, float> values()
    {
        processor->getParameters().copyState();
        std::map<juce::String, float> all;
        for (auto* p : static_cast<juce::AudioProcessor&> (*processor).getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                all[ranged->getParameterID()] = value (ranged->getParameterID().toRawUTF8());
        return all;
    }

    bool canUndo() { return processor->getUndoManager().canUndo(); }

    // The header's name once the editor has had its frame.
    juce::String shownName()
    {
        processor->getParameters().copyState();
        editor->tick();
        return editor->getHeader().presetNameButton.getButtonText();
    }

    // The control the pointer acts on for a parameter's container.
    juce::Component& control (int slot)
    {
        auto* c = editor->getContainer (slot);
        if (auto* slider = dynamic_cast<SliderContainer*> (c))
            return slider->slider;
        if (auto* xy = dynamic_cast<XYControlContainer*> (c))
            return xy->getView();
        return *c;
    }

    // One wheel notch as X11 reports it, at a time of the test's choosing.
    void wheel (juce::Component& target, juce::Point<int> local, float deltaY, juce::int64 timeMs,
                juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        const auto position = editor->getLocalPoint (&target, local).toFloat();
        juce::ModifierKeys::currentModifiers = mods;
        editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, timeMs, details);
        juce::ModifierKeys::currentModifiers = {};
    }

    std::unique_ptr<TemporaryHome> home;
};

struct Control
{
    const char* name;
    int slot;
    std::vector<const char*> ids; // what the control sets
    // Where a click goes, as a fraction of the control's size: away from
    // where the value is drawn, so that a jump to the click would show.
    float clickX, clickY;
};

const Control controls[] = {
    { "Dry/Wet slider", dryWet, { "DryWet" }, 0.5f, 0.05f },
    { "Time knob", delayTime, { "DelayTime" }, 0.1f, 0.9f },
    { "Left Depth knob (linked)", modulationDepthLeft, { "ModulationDepthLeft", "ModulationDepthRight" }, 0.9f, 0.1f },
    { "filter display", inputFilterFrequency, { "InputFilterFrequency", "InputFilterResonance" }, 0.95f, 0.05f },
};

juce::Point<int> at (const juce::Component& c, float fx, float fy)
{
    return { juce::roundToInt (fx * (float) c.getWidth()), juce::roundToInt (fy * (float) c.getHeight()) };
}
} // namespace

TEST_F (GestureFixture, AClickAloneChangesNothingOnAnyControl)
{
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        REQUIRE_WINDOW (startAfresh());
        const auto before = values();
        click (control (c.slot), at (control (c.slot), c.clickX, c.clickY));
        EXPECT_EQ (values(), before);
        EXPECT_FALSE (canUndo());
        EXPECT_EQ (shownName(), "RAINBOW");
    }
}

TEST_F (GestureFixture, ADoubleClickSetsTheDefaultsAsOneStep)
{
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        REQUIRE_WINDOW (startAfresh());
        // Away from the defaults first, as the history's starting point.
        for (const auto* id : c.ids)
            processor->getParameters().getParameter (id)->setValueNotifyingHost (0.9f);
        processor->getParameters().copyState();
        processor->getUndoManager().clearUndoHistory();
        const auto before = values();
        auto& target = control (c.slot);
        const auto point = at (target, c.clickX, c.clickY);
        click (target, point);
        click (target, point);
        for (const auto* id : c.ids)
        {
            const auto* entry = processor->getParameterList()->findById (id);
            ASSERT_NE (entry, nullptr);
            // Within one step of the host's range, which every value lands on.
            auto* host = processor->getParameters().getParameter (id);
            EXPECT_NEAR (host->getValue(), host->convertTo0to1 (dynamic_cast<const Parameter*> (entry)->defaultValue), 1e-3f)
                << id;
        }

        // One undo takes the whole reset back, and there is nothing before it.
        ASSERT_TRUE (canUndo());
        processor->undo();
        EXPECT_EQ (values(), before);
        EXPECT_FALSE (canUndo());
    }
}

TEST_F (GestureFixture, TheWheelMovesEveryControlAndABurstOfNotchesIsOneStep)
{
    struct Case
    {
        const char* name;
        std::vector<int> gapsMs; // between the notches
        size_t steps;
        bool shift = false;
    };
    const Case cases[] = {
        { "one notch", {}, 1 },
        { "a burst", { 100, 100, 100, 400 }, 1 },
        { "two bursts", { 100, 700, 100 }, 2 },
        { "every notch alone", { 600, 600 }, 3 },
    };
    for (const auto& c : controls)
        for (const auto& w : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + w.name);
            REQUIRE_WINDOW (startAfresh());
            auto& target = control (c.slot);
            const auto centre = target.getLocalBounds().getCentre();
            std::vector<std::map<juce::String, float>> states { values() };
            juce::int64 time = juce::Time::currentTimeMillis() + 5000;
            // Down when the value is high, so that every notch moves it.
            const float direction = processor->getParameters().getParameter (c.ids[0])->getValue() > 0.5f ? -1.0f : 1.0f;
            for (size_t notch = 0; notch <= w.gapsMs.size(); ++notch)
            {
                if (notch > 0)
                    time += w.gapsMs[notch - 1];
                wheel (target, centre, direction * 50.0f / 256.0f, time);
                states.push_back (values());
                EXPECT_NE (states.back().at (c.ids[0]), states[states.size() - 2].at (c.ids[0])) << "notch " << notch;
            }

            // Undo goes back burst by burst: to the state before each burst's first notch.
            std::vector<size_t> burstStarts { 0 };
            for (size_t i = 0; i < w.gapsMs.size(); ++i)
                if (w.gapsMs[i] >= 500)
                    burstStarts.push_back (i + 1);
            ASSERT_EQ (burstStarts.size(), w.steps);
            for (size_t i = burstStarts.size(); i-- > 0;)
            {
                ASSERT_TRUE (canUndo());
                processor->undo();
                EXPECT_EQ (values(), states[burstStarts[i]]) << "undo " << burstStarts.size() - i;
            }
            EXPECT_FALSE (canUndo());
        }
}

TEST_F (GestureFixture, TheWheelOnTheFilterDisplayMovesTheFrequencyAndWithShiftTheResonance)
{
    REQUIRE_WINDOW (startAfresh());
    auto& target = control (inputFilterFrequency);
    const auto centre = target.getLocalBounds().getCentre();
    const float frequency = value ("InputFilterFrequency"), resonance = value ("InputFilterResonance");
    auto time = juce::Time::currentTimeMillis() + 5000;
    wheel (target, centre, 50.0f / 256.0f, time);
    EXPECT_GT (value ("InputFilterFrequency"), frequency);
    EXPECT_EQ (value ("InputFilterResonance"), resonance);

    const float raised = value ("InputFilterFrequency");
    wheel (target, centre, -50.0f / 256.0f, time += 1000, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (value ("InputFilterFrequency"), raised);
    EXPECT_LT (value ("InputFilterResonance"), resonance);
}

TEST_F (GestureFixture, TheModifiedMarkClearsWhenTheSoundIsBackAtThePresetsValues)
{
    struct Case
    {
        const char* name;
        // Changes the sound, then brings it back; the mark shows between the two.
        std::function<void()> change, back;
    };
    auto knob = [this]() -> juce::Component& { return control (delayTime); };
    auto typeDryWet = [this] (const juce::String& text)
    {
        click (*editor->getContainer (dryWet), { 5, 5 }, true);
        type (text);
        press (juce::KeyPress::returnKey);
    };
    auto undo = [this] { processor->undo(); };
    const Case cases[] = {
        { "a drag, undone", [&] { drag (knob(), { 20, 20 }, { 20, -20 }); }, undo },
        { "two drags, both undone",
          [&]
          {
              drag (knob(), { 20, 20 }, { 20, -20 });
              drag (control (feedback), { 20, 20 }, { 20, -20 });
          },
          [&]
          {
              undo();
              EXPECT_EQ (shownName(), "*RAINBOW");
              undo();
          } },
        { "a value typed, then the preset's typed back", [&] { typeDryWet ("80"); }, [&] { typeDryWet ("50"); } },
        { "a key step up, then down",
          [&]
          {
              knob().grabKeyboardFocus();
              press (juce::KeyPress::upKey);
          },
          [&] { press (juce::KeyPress::downKey); } },
        { "a wheel burst, undone",
          [&]
          {
              const auto t = juce::Time::currentTimeMillis() + 5000;
              wheel (knob(), { 20, 20 }, 50.0f / 256.0f, t);
              wheel (knob(), { 20, 20 }, 50.0f / 256.0f, t + 100);
          },
          undo },
        { "the dice, undone", [&] { click (editor->getHeader().diceButton); }, undo },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        REQUIRE_WINDOW (startAfresh());
        ASSERT_EQ (value ("DryWet"), 50.0f) << "RAINBOW's mix, which a case types back";
        const auto preset = values();
        c.change();
        EXPECT_NE (values(), preset);
        EXPECT_EQ (shownName(), "*RAINBOW");
        c.back();
        EXPECT_EQ (values(), preset);
        EXPECT_EQ (shownName(), "RAINBOW");
        EXPECT_FALSE (processor->getPresetManager().modified.load());

        // Redo brings the change and the mark back.
        if (processor->getUndoManager().canRedo())
        {
            processor->redo();
            EXPECT_EQ (shownName(), "*RAINBOW");
        }
    }
}
