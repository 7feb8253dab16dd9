// Keyboard and screen-reader access through a real editor in a real window
// (under Xvfb): the accessibility tree JUCE hands to screen readers, Tab
// order, keys on every kind of control, the panels, and what the host hears.
#include "chorus/ChorusParameterList.h"
#include "presets/PresetManager.h"
#include "ui/framework/Containers.h"
#include "ui/views/MultiCurvesComponent.h"
#include "support/EditorHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// What the host hears: values and gestures per parameter id.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        changes[idOf (p, index)]++;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        begins[idOf (p, index)]++;
        ++open;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        ends[idOf (p, index)]++;
        --open;
    }
    static juce::String idOf (juce::AudioProcessor* p, int index)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]);
        return ranged != nullptr ? ranged->getParameterID() : juce::String();
    }
    void clear() { *this = {}; }

    std::map<juce::String, int> changes, begins, ends;
    int open = 0;
};

class AccessFixture : public EditorHarness
{
protected:
    void SetUp() override
    {
        home = std::make_unique<TemporaryHome>();
        EditorHarness::SetUp();
        hasWindow = showInWindow() && focusWindow();
        editor->getHeader().openWebPage = [] (const juce::URL&) {};
        processor->addListener (&host);
    }

    void TearDown() override
    {
        processor->removeListener (&host);
        EditorHarness::TearDown();
        home.reset();
    }

    juce::UndoManager& history() { return processor->getUndoManager(); }
    // Starts the history afresh, after the state has recorded every value set so far.
    void clearHistory()
    {
        processor->getParameters().copyState();
        history().clearUndoHistory();
    }
    UIContainer& container (int slot) { return *editor->getContainer (slot); }
    CustomSlider& knob (int slot) { return dynamic_cast<SliderContainer&> (container (slot)).slider; }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    static juce::String titleOf (juce::Component* c)
    {
        auto* handler = c != nullptr ? c->getAccessibilityHandler() : nullptr;
        return handler != nullptr ? handler->getTitle() : juce::String ("(none)");
    }

    // Every titled node of the accessibility tree under the editor, in the tree's order.
    std::vector<juce::AccessibilityHandler*> titledNodes()
    {
        std::vector<juce::AccessibilityHandler*> nodes;
        std::function<void (juce::AccessibilityHandler&)> walk = [&] (juce::AccessibilityHandler& node)
        {
            for (auto* child : node.getChildren())
            {
                if (child->getTitle().isNotEmpty())
                    nodes.push_back (child);
                walk (*child);
            }
        };
        if (auto* root = editor->getAccessibilityHandler())
            walk (*root);
        return nodes;
    }

    juce::AccessibilityHandler* node (const juce::String& title)
    {
        for (auto* n : titledNodes())
            if (n->getTitle() == title)
                return n;
        return nullptr;
    }

    // Tab from the editor's own focus (nothing focused yet) through `count` stops; the titles met.
    juce::StringArray tabThrough (int count, bool backwards = false)
    {
        editor->grabKeyboardFocus();
        juce::StringArray titles;
        for (int i = 0; i < count; ++i)
        {
            press (juce::KeyPress::tabKey, backwards ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
            titles.add (titleOf (focused()));
        }
        return titles;
    }

    // Presses Tab until `target` has the focus; false when it never does.
    bool tabTo (juce::Component& target)
    {
        for (int i = 0; i < 60 && focused() != &target; ++i)
            press (juce::KeyPress::tabKey);
        return focused() == &target;
    }

    // Undo steps the history can take back, counted by undoing them all.
    int undoSteps()
    {
        int steps = 0;
        while (history().canUndo() && steps < 100)
        {
            history().undo();
            ++steps;
        }
        return steps;
    }

    std::unique_ptr<TemporaryHome> home;
    bool hasWindow = false;
    HostRecorder host;
};

// Tab order as the editor reads: the header left to right, then INPUT, CHORUS
// (down each column) and MIX. Undo and redo are left out while disabled.
const juce::StringArray tabOrder { "About VELMOR Chorus", "Previous preset", "Preset RAINBOW", "Next preset", "Random sound",
                                   "VELMOR web site", "Filter", "Input gain", "Low shelf", "High-pass", "Delay lines",
                                   "Delay time", "Rate", "Delay lines animation", "Tempo sync", "Left Depth", "Link depths", "Right Depth",
                                   "Offset", "Width", "Feedback", "Dry/Wet" };
} // namespace

TEST_F (AccessFixture, TheTreeNamesEveryControlWithItsRoleAndShownValue)
{
    REQUIRE_WINDOW (hasWindow);
    const std::pair<const char*, float> values[] = { { "DelayTime", 8.0f },          { "InputGain", 0.0f },
                                                     { "DryWet", 50.0f },            { "ModulationDepthLeft", 59.0f },
                                                     { "ModulationRate", 2.29f },    { "DelayLineCount", 4.0f },
                                                     { "InputFilterFrequency", 342.0f }, { "InputFilterResonance", -6.48f } };
    for (const auto& [id, plain] : values)
    {
        history().beginNewTransaction();
        set (id, plain);
        processor->getParameters().copyState();
    }
    set ("DelayTime", 9.0f);
    processor->getParameters().copyState();
    history().undo(); // undo and redo both enabled: disabled buttons are left out of the tree
    editor->tick();

    using Role = juce::AccessibilityRole;
    struct Row
    {
        const char* title;
        Role role;
        const char* value; // null: no value interface
    };
    const Row rows[] = {
        { "About VELMOR Chorus", Role::button, nullptr },  { "Previous preset", Role::button, nullptr },
        { "Preset RAINBOW, modified", Role::button, nullptr },       { "Next preset", Role::button, nullptr },
        { "Random sound", Role::button, nullptr },         { "Undo", Role::button, nullptr },
        { "Redo", Role::button, nullptr },                 { "VELMOR web site", Role::button, nullptr },
        { "Input", Role::group, nullptr },                 { "Chorus", Role::group, nullptr },
        { "Mix", Role::group, nullptr },                   { "Filter", Role::group, nullptr },
        { "Filter frequency", Role::slider, "342Hz" },     { "Filter resonance", Role::slider, "-6.5dB" },
        { "Input gain", Role::slider, "0.0dB" },             { "Filter type", Role::group, nullptr },
        { "Low shelf", Role::radioButton, nullptr },       { "High-pass", Role::radioButton, nullptr },
        { "Delay lines", Role::slider, "4" },              { "Delay time", Role::slider, "8.0ms" },
        { "Rate", Role::slider, "2.3Hz" },                { "Left Depth", Role::slider, "59%" },
        { "Link depths", Role::toggleButton, nullptr },    { "Right Depth", Role::slider, nullptr },
        { "Offset", Role::slider, nullptr },               { "Width", Role::slider, nullptr },
        { "Feedback", Role::slider, nullptr },             { "Dry/Wet", Role::slider, "50%" },
        { "Delay lines animation", Role::toggleButton, nullptr }, { "Tempo sync", Role::toggleButton, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.title);
        auto* n = node (row.title);
        ASSERT_NE (n, nullptr);
        EXPECT_EQ (n->getRole(), row.role);
        if (row.role == Role::slider)
        {
            ASSERT_NE (n->getValueInterface(), nullptr);
            const auto text = n->getValueInterface()->getCurrentValueAsString();
            // A knob's value reads as the knob draws it.
            if (auto* slider = dynamic_cast<juce::Slider*> (&n->getComponent()))
            {
                EXPECT_EQ (text, dynamic_cast<SliderLookAndFeel&> (slider->getLookAndFeel()).valueText (*slider));
            }
            if (row.value != nullptr)
            {
                EXPECT_EQ (text, row.value);
            }
        }
    }

    // Nothing a screen reader reaches is nameless: every button, slider and
    // text field has a title (captions and the value line are left out).
    std::function<void (juce::AccessibilityHandler&)> check = [&] (juce::AccessibilityHandler& parent)
    {
        for (auto* child : parent.getChildren())
        {
            const auto role = child->getRole();
            if (role == Role::button || role == Role::toggleButton || role == Role::radioButton || role == Role::slider
                || role == Role::editableText || role == Role::list)
            {
                EXPECT_TRUE (child->getTitle().isNotEmpty()) << "a nameless control of role " << static_cast<int> (role);
            }
            check (*child);
        }
    };
    check (*editor->getAccessibilityHandler());

    // The panels: the value entry names its field after the control.
    knob (ChorusSlot::inputGain).grabKeyboardFocus();
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (editor->getControlEditor().isVisible());
    for (const char* title : { "Value entry", "Input gain", "OK", "Set to default value" })
        EXPECT_NE (node (title), nullptr) << title;
    press (juce::KeyPress::escapeKey);

    // The browser, and About.
    editor->getHeader().presetNameButton.triggerClick();
    handlePendingMessages();
    for (const char* title : { "Preset browser", "Preset categories", "Presets", "Search presets", "Save preset as", "Close preset browser" })
        EXPECT_NE (node (title), nullptr) << title;
    press (juce::KeyPress::escapeKey);
    editor->getHeader().titleButton.triggerClick();
    handlePendingMessages();
    for (const char* title : { "About VELMOR Chorus", "VELMOR web site" })
        EXPECT_NE (node (title), nullptr) << title;
}

TEST_F (AccessFixture, TabVisitsControlsInVisualOrderAndWraps)
{
    REQUIRE_WINDOW (hasWindow);
    clearHistory();
    editor->tick(); // undo and redo disabled
    const auto n = tabOrder.size();
    auto forwards = tabThrough (n + 1);
    EXPECT_EQ (forwards[n], tabOrder[0]) << "Tab wraps round to the first control";
    forwards.remove (n);
    EXPECT_EQ (forwards, tabOrder) << forwards.joinIntoString ("|");

    const auto backwards = tabThrough (n, true);
    juce::StringArray reversed;
    for (int i = n; --i >= 0;)
        reversed.add (backwards[i]);
    EXPECT_EQ (reversed, tabOrder) << reversed.joinIntoString ("|");

    // The ring shows round the control that has the focus, and not after a click.
    auto& outline = editor->getFocusOutline();
    pumpMessages (200, [&] { return outline.getTarget() == focused(); });
    EXPECT_EQ (outline.getTarget(), focused());
    EXPECT_TRUE (outline.isVisible());
    EXPECT_TRUE (outline.getBounds().contains (editor->getLocalArea (focused(), focused()->getLocalBounds())));
    click (knob (ChorusSlot::feedback));
    handlePendingMessages();
    pumpMessages (100);
    EXPECT_FALSE (outline.isVisible());
}

TEST_F (AccessFixture, KeysStepValuesEachAsOneUndoStepAndOneGesture)
{
    REQUIRE_WINDOW (hasWindow);
    auto* time = processor->getParameters().getParameter ("DelayTime");
    const auto& timeRange = time->getNormalisableRange();
    auto* rate = processor->getParameters().getParameter ("ModulationRate");
    const auto& rateRange = rate->getNormalisableRange();
    auto along = [] (const juce::NormalisableRange<float>& r, float proportion) { return r.snapToLegalValue (r.convertFrom0to1 (proportion)); };

    struct Case
    {
        int slot;
        const char* id;
        float start;
        std::vector<int> keys;
        float expected;
    };
    const Case cases[] = {
        { ChorusSlot::delayTime, "DelayTime", 5.0f, { juce::KeyPress::homeKey }, timeRange.start },
        { ChorusSlot::delayTime, "DelayTime", 5.0f, { juce::KeyPress::endKey }, timeRange.end },
        { ChorusSlot::delayTime, "DelayTime", 1.0f, { juce::KeyPress::pageUpKey }, along (timeRange, 0.1f) },
        { ChorusSlot::delayTime, "DelayTime", 1.0f, { juce::KeyPress::upKey, juce::KeyPress::rightKey }, along (timeRange, 0.02f) },
        { ChorusSlot::modulationRate, "ModulationRate", rateRange.end, { juce::KeyPress::pageDownKey, juce::KeyPress::downKey },
          along (rateRange, 0.89f) },
        // A stepped parameter moves a whole step for the finest key.
        { ChorusSlot::delayLineCount, "DelayLineCount", 1.0f, { juce::KeyPress::upKey, juce::KeyPress::upKey }, 3.0f },
        { ChorusSlot::delayLineCount, "DelayLineCount", 4.0f, { juce::KeyPress::leftKey }, 3.0f },
        { ChorusSlot::dryWet, "DryWet", 50.0f, { juce::KeyPress::upKey }, 51.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " from " + juce::String (c.start));
        set (c.id, c.start);
        knob (c.slot).grabKeyboardFocus();
        ASSERT_EQ (focused(), &knob (c.slot));
        clearHistory();
        host.clear();
        for (int key : c.keys)
            press (key);
        EXPECT_NEAR (value (c.id), c.expected, 1e-3f * std::max (1.0f, std::abs (c.expected)));
        const int presses = static_cast<int> (c.keys.size());
        EXPECT_EQ (host.begins[c.id], presses);
        EXPECT_EQ (host.ends[c.id], presses);
        EXPECT_EQ (host.open, 0);
        EXPECT_EQ (undoSteps(), presses);
        EXPECT_NEAR (value (c.id), c.start, 1e-3f * std::max (1.0f, std::abs (c.start)));
    }

    // A key at an end moves nothing and tells the host nothing.
    set ("DelayTime", timeRange.end);
    knob (ChorusSlot::delayTime).grabKeyboardFocus();
    host.clear();
    press (juce::KeyPress::upKey);
    EXPECT_EQ (host.begins["DelayTime"], 0);

    // Two drags in a row by the pointer are two steps as well, not one.
    set ("DelayTime", 5.0f);
    clearHistory();
    auto& timeKnob = knob (ChorusSlot::delayTime);
    const auto centre = timeKnob.getLocalBounds().getCentre();
    drag (timeKnob, centre, centre - juce::Point<int> (0, 20));
    drag (timeKnob, centre, centre - juce::Point<int> (0, 20));
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_NEAR (value ("DelayTime"), 5.0f, 1e-3f);
}

// The sync switch, by pointer or key, turns the Rate knob into a choice of
// note lengths: the knob, its readout, its spoken value and its keys show and
// step through them; each change is one undo step and one host gesture, and
// the keyboard focus stays on the Rate knob whichever of its two it is.
TEST_F (AccessFixture, TheSyncSwitchTurnsTheRateKnobIntoNoteLengths)
{
    REQUIRE_WINDOW (hasWindow);
    auto& sync = dynamic_cast<OnOffContainer&> (container (ChorusSlot::modulationSync)).button;
    auto& hertz = knob (ChorusSlot::modulationRate);
    auto& notes = knob (ChorusSlot::modulationNote);
    const auto shownRate = [this]
    {
        editor->tick();
        auto* rate = node ("Rate");
        return rate != nullptr && rate->getValueInterface() != nullptr ? rate->getValueInterface()->getCurrentValueAsString()
                                                                        : juce::String ("(none)");
    };
    set ("ModulationRate", 2.0f);
    EXPECT_EQ (shownRate(), "2.00Hz");
    clearHistory();
    host.clear();

    // The pointer switches it on: the knob shows the note length, one bar.
    click (sync);
    EXPECT_EQ (value ("ModulationSync"), 1.0f);
    EXPECT_EQ (shownRate(), "1 bar");
    EXPECT_TRUE (notes.isShowing());
    EXPECT_FALSE (hertz.isShowing());
    EXPECT_EQ (dynamic_cast<SliderLookAndFeel&> (notes.getLookAndFeel()).valueText (notes), "1 bar");
    EXPECT_EQ (host.begins["ModulationSync"], 1);
    EXPECT_EQ (host.ends["ModulationSync"], 1);

    // Tab from the switch back to the knob before it: an arrow key moves to
    // the next shorter note, an undo step of its own.
    sync.grabKeyboardFocus();
    press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (focused(), &notes);
    press (juce::KeyPress::upKey);
    EXPECT_EQ (value ("ModulationNote"), 4.0f);
    EXPECT_EQ (shownRate(), "1/2 D");
    EXPECT_EQ (host.begins["ModulationNote"], 1);
    // The click and the key: two steps, undone and redone one at a time.
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_EQ (value ("ModulationSync"), 0.0f);
    EXPECT_EQ (shownRate(), "2.00Hz");
    processor->redo();
    EXPECT_EQ (value ("ModulationSync"), 1.0f);
    EXPECT_EQ (value ("ModulationNote"), 3.0f);
    processor->redo();
    EXPECT_EQ (value ("ModulationNote"), 4.0f);
    notes.grabKeyboardFocus();

    // Host automation switches it off under the focus: the rate in Hz
    // takes the knob's place and the focus with it.
    set ("ModulationSync", 0.0f);
    EXPECT_EQ (shownRate(), "2.00Hz");
    EXPECT_EQ (focused(), &hertz);
    set ("ModulationSync", 1.0f);
    editor->tick();
    EXPECT_EQ (focused(), &notes);

    // Space on the switch turns it off again.
    clearHistory();
    sync.grabKeyboardFocus();
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (value ("ModulationSync"), 0.0f);
    EXPECT_EQ (shownRate(), "2.00Hz");
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (value ("ModulationSync"), 1.0f);
    EXPECT_EQ (value ("ModulationNote"), 4.0f);
}

TEST_F (AccessFixture, FilterDisplayKeysMoveFrequencyAndResonance)
{
    REQUIRE_WINDOW (hasWindow);
    auto& view = dynamic_cast<XYControlContainer&> (container (ChorusSlot::inputFilterFrequency)).getView();
    auto* frequency = processor->getParameters().getParameter ("InputFilterFrequency");
    auto* resonance = processor->getParameters().getParameter ("InputFilterResonance");
    const auto f = frequency->getNormalisableRange(), q = resonance->getNormalisableRange();
    set ("InputFilterFrequency", 1000.0f);
    set ("InputFilterResonance", 0.0f);
    const float start = value ("InputFilterFrequency"); // on the parameter's own grid
    view.grabKeyboardFocus();
    ASSERT_EQ (focused(), &view);
    clearHistory();
    host.clear();

    // One step is 1 % of the axis: of the pitch range for the frequency, of the decibels for the resonance.
    const float semitoneRatio = std::pow (f.end / f.start, 0.01f);
    press (juce::KeyPress::rightKey);
    EXPECT_NEAR (value ("InputFilterFrequency") / (start * semitoneRatio), 1.0f, 0.005f);
    press (juce::KeyPress::leftKey);
    press (juce::KeyPress::leftKey);
    EXPECT_NEAR (value ("InputFilterFrequency") / (start / semitoneRatio), 1.0f, 0.005f);
    press (juce::KeyPress::upKey);
    EXPECT_NEAR (value ("InputFilterResonance"), 0.01f * (q.end - q.start), 0.02f);
    press (juce::KeyPress::pageDownKey);
    EXPECT_NEAR (value ("InputFilterResonance"), -0.09f * (q.end - q.start), 0.02f);
    press (juce::KeyPress::endKey);
    EXPECT_NEAR (value ("InputFilterFrequency"), f.end, 1.0f);

    EXPECT_EQ (host.begins["InputFilterFrequency"], 4);
    EXPECT_EQ (host.begins["InputFilterResonance"], 2);
    EXPECT_EQ (host.open, 0);
    EXPECT_EQ (undoSteps(), 6);
    EXPECT_EQ (value ("InputFilterFrequency"), start);
    EXPECT_NEAR (value ("InputFilterResonance"), 0.0f, 1e-3f);

    // A drag by the pointer is one gesture per axis, too.
    host.clear();
    drag (view, { 10, 10 }, { view.getWidth() / 2, view.getHeight() / 2 });
    EXPECT_EQ (host.begins["InputFilterFrequency"], 1);
    EXPECT_EQ (host.ends["InputFilterResonance"], 1);
    EXPECT_EQ (host.open, 0);
}

TEST_F (AccessFixture, ReturnOpensTheValueEntryAndEscapeGivesTheFocusBack)
{
    REQUIRE_WINDOW (hasWindow);
    auto& link = dynamic_cast<OnOffContainer&> (container (ChorusSlot::equalDepths)).button;
    auto& highPass = *dynamic_cast<RadioContainer&> (container (ChorusSlot::inputFilterType)).buttons[1];
    auto& filter = dynamic_cast<XYControlContainer&> (container (ChorusSlot::inputFilterFrequency)).getView();
    struct Case
    {
        juce::Component* control;
        juce::StringArray ids;
    };
    const Case cases[] = { { &knob (ChorusSlot::delayTime), { "DelayTime" } },
                           { &link, { "EqualDepths" } },
                           { &highPass, { "InputFilterType" } },
                           { &filter, { "InputFilterFrequency", "InputFilterResonance" } } };
    auto& entry = editor->getControlEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ids[0]);
        c.control->grabKeyboardFocus();
        press (juce::KeyPress::returnKey);
        ASSERT_TRUE (entry.isVisible());
        juce::StringArray edited;
        for (const auto& [parameter, info] : editor->getEditedControls())
            edited.add (parameter->getParameterID());
        EXPECT_EQ (edited, c.ids);
        EXPECT_TRUE (entry.hasKeyboardFocus (true));
        press (juce::KeyPress::escapeKey);
        EXPECT_FALSE (entry.isVisible());
        EXPECT_EQ (focused(), c.control);
    }

    // Space presses the buttons, as one undo step and one gesture each.
    set ("EqualDepths", 0.0f);
    set ("InputFilterType", 0.0f);
    clearHistory();
    host.clear();
    link.grabKeyboardFocus();
    press (juce::KeyPress::spaceKey);
    highPass.grabKeyboardFocus();
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (value ("EqualDepths"), 1.0f);
    EXPECT_EQ (value ("InputFilterType"), 1.0f);
    EXPECT_EQ (host.begins["EqualDepths"], 1);
    EXPECT_EQ (host.begins["InputFilterType"], 1);
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_EQ (value ("EqualDepths"), 0.0f);
}

TEST_F (AccessFixture, ScreenReaderChangesReachTheHostAsAutomation)
{
    REQUIRE_WINDOW (hasWindow);
    set ("EqualDepths", 0.0f);
    set ("InputFilterType", 0.0f);
    clearHistory();
    host.clear();

    // Values: a knob's and the filter display's, by number and by text.
    struct Case
    {
        const char* title;
        const char* id;
        std::function<void (juce::AccessibilityValueInterface&)> change;
        float expected;
    };
    const Case cases[] = {
        { "Left Depth", "ModulationDepthLeft", [] (auto& v) { v.setValue (40.0); }, 40.0f },
        { "Delay time", "DelayTime", [] (auto& v) { v.setValueAsString ("12ms"); }, 12.0f },
        { "Filter frequency", "InputFilterFrequency", [] (auto& v) { v.setValueAsString ("1000Hz"); }, 1000.0f },
        { "Filter resonance", "InputFilterResonance", [] (auto& v) { v.setValue (-3.0); }, -3.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto* n = node (c.title);
        ASSERT_NE (n, nullptr);
        ASSERT_NE (n->getValueInterface(), nullptr);
        c.change (*n->getValueInterface());
        // The host parameter's own value, on its own grid.
        auto* p = processor->getParameters().getParameter (c.id);
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), p->convertFrom0to1 (p->convertTo0to1 (c.expected)), 1e-3f);
        EXPECT_GE (host.changes[c.id], 1);
        EXPECT_EQ (host.begins[c.id], 1);
        EXPECT_EQ (host.ends[c.id], 1);
    }
    // Non-numbers change nothing.
    node ("Filter resonance")->getValueInterface()->setValue (std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR (value ("InputFilterResonance"), -3.0f, 0.01f);

    // Buttons: pressed or toggled through their actions, as screen readers do.
    ASSERT_NE (node ("High-pass"), nullptr);
    EXPECT_TRUE (node ("High-pass")->getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_TRUE (node ("Link depths")->getActions().invoke (juce::AccessibilityActionType::press));
    handlePendingMessages();
    EXPECT_EQ (value ("InputFilterType"), 1.0f);
    EXPECT_EQ (value ("EqualDepths"), 1.0f);
    EXPECT_EQ (host.begins["InputFilterType"], 1);
    EXPECT_EQ (host.begins["EqualDepths"], 1);
    EXPECT_EQ (host.open, 0);
    EXPECT_EQ (undoSteps(), 6);

    // The animation: a toggle, checked while it runs, that pauses and resumes it.
    auto* animation = node ("Delay lines animation");
    ASSERT_NE (animation, nullptr);
    for (const bool paused : { true, false })
    {
        EXPECT_TRUE (animation->getActions().invoke (juce::AccessibilityActionType::press));
        EXPECT_EQ (dynamic_cast<MultiCurvesComponent&> (animation->getComponent()).paused.load(), paused);
        EXPECT_EQ (animation->getCurrentState().isChecked(), ! paused);
    }
}

TEST_F (AccessFixture, PresetsAndPanelsWorkFromTheKeyboardAlone)
{
    REQUIRE_WINDOW (hasWindow);
    auto& header = editor->getHeader();
    auto& browser = header.getBrowser();
    auto& manager = processor->getPresetManager();

    // Return on the preset name opens the browser on its preset list.
    header.presetNameButton.grabKeyboardFocus();
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_EQ (focused(), &browser.presetList);
    const int row = browser.getSelectedPresetRow();
    ASSERT_GE (row, 0);
    ASSERT_LT (row + 1, browser.getNumPresetRows());

    // Down chooses the next preset, Space stars it.
    press (juce::KeyPress::downKey);
    EXPECT_EQ (focused(), &browser.presetList) << "after Down: " << titleOf (focused());
    auto* chosen = manager.getCurrentPreset();
    ASSERT_NE (chosen, nullptr);
    EXPECT_EQ (chosen, browser.getPresets()[static_cast<size_t> (row + 1)]);
    const bool wasFavourite = chosen->isFavourite;
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (focused(), &browser.presetList) << "after Space: " << titleOf (focused());
    EXPECT_NE (chosen->isFavourite, wasFavourite);
    EXPECT_TRUE (browser.presetModel->getNameForRow (row + 1).endsWith (", favourite") != wasFavourite);

    // Tab stays in the browser: lists, search, buttons, and round again.
    juce::Array<juce::Component*> met;
    for (int i = 0; i < 12; ++i)
    {
        press (juce::KeyPress::tabKey);
        ASSERT_TRUE (browser.isParentOf (focused())) << titleOf (focused());
        met.addIfNotAlreadyThere (focused());
    }
    for (juce::Component* c : { (juce::Component*) &browser.categoryList, (juce::Component*) &browser.searchField,
                                (juce::Component*) &browser.saveAsButton, (juce::Component*) &browser.doneButton })
        EXPECT_TRUE (met.contains (c)) << c->getTitle();

    // A dialog opened by Return keeps Tab inside it; Escape closes it and gives the focus back.
    browser.saveAsButton.grabKeyboardFocus();
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (browser.saveAsDialog.isVisible());
    EXPECT_EQ (focused(), &browser.saveAsDialog.nameField);
    press (juce::KeyPress::tabKey);
    EXPECT_TRUE (browser.saveAsDialog.isParentOf (focused()));
    browser.saveAsDialog.nameField.grabKeyboardFocus();
    press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (browser.saveAsDialog.isVisible());
    EXPECT_EQ (focused(), &browser.saveAsButton);

    // Escape closes the browser from the search field too, and the focus returns to the preset name.
    browser.searchField.grabKeyboardFocus();
    press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (focused(), &header.presetNameButton);

    // About opens and closes the same way.
    header.titleButton.grabKeyboardFocus();
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (header.getAboutOverlay().isVisible());
    EXPECT_TRUE (header.getAboutOverlay().hasKeyboardFocus (true));
    press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (header.getAboutOverlay().isVisible());
    EXPECT_EQ (focused(), &header.titleButton);

    // Space presses a button as Return does.
    auto* before = manager.getCurrentPreset();
    header.nextButton.grabKeyboardFocus();
    press (juce::KeyPress::spaceKey);
    EXPECT_NE (manager.getCurrentPreset(), before);

    // The delay-line picture pauses and resumes by keyboard as by a click.
    auto& curves = dynamic_cast<MultiCurvesComponent&> (
        dynamic_cast<MultiOscilloscopeContainer&> (container (ChorusSlot::oscilloscope)).getView());
    curves.grabKeyboardFocus();
    ASSERT_EQ (focused(), &curves);
    const bool running = ! curves.paused;
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (curves.paused.load(), running);
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (curves.paused.load(), ! running);
    EXPECT_FALSE (editor->getControlEditor().isVisible());
}

TEST_F (AccessFixture, EveryPanelClosedFromTheKeyboardLeavesTheKeysWorking)
{
    REQUIRE_WINDOW (hasWindow);
    auto& header = editor->getHeader();
    auto& browser = header.getBrowser();
    auto& about = header.getAboutOverlay();
    auto& entry = editor->getControlEditor();
    auto& confirm = browser.confirmDialog;
    auto& saveAs = browser.saveAsDialog;
    auto& time = knob (ChorusSlot::delayTime);
    auto& manager = processor->getPresetManager();
    editor->savePresetAs ("Mine", {});

    auto openBrowser = [&]
    {
        editor->grabKeyboardFocus();
        ASSERT_TRUE (tabTo (header.presetNameButton));
        press (juce::KeyPress::returnKey);
        ASSERT_TRUE (browser.isVisible());
    };
    // Each case opens a panel and closes it by keys alone; the control that
    // should have the focus then comes back.
    struct Case
    {
        const char* what;
        std::function<juce::Component*()> run;
    };
    const Case cases[] = {
        { "value entry, Escape", [&]
          {
              editor->grabKeyboardFocus();
              EXPECT_TRUE (tabTo (time));
              press (juce::KeyPress::returnKey);
              EXPECT_TRUE (entry.isVisible());
              press (juce::KeyPress::escapeKey);
              return &time;
          } },
        { "value entry, Return", [&]
          {
              time.grabKeyboardFocus();
              press (juce::KeyPress::returnKey);
              type ("12");
              press (juce::KeyPress::returnKey);
              EXPECT_NEAR (value ("DelayTime"), 12.0f, 0.01f);
              return &time;
          } },
        { "value entry, OK", [&]
          {
              time.grabKeyboardFocus();
              press (juce::KeyPress::returnKey);
              EXPECT_TRUE (tabTo (entry.rows.front()->okButton));
              press (juce::KeyPress::spaceKey);
              return &time;
          } },
        { "value entry, default", [&]
          {
              time.grabKeyboardFocus();
              press (juce::KeyPress::returnKey);
              EXPECT_TRUE (tabTo (entry.rows.front()->defaultButton));
              press (juce::KeyPress::spaceKey);
              return &time;
          } },
        { "browser, Escape", [&]
          {
              openBrowser();
              press (juce::KeyPress::escapeKey);
              return &header.presetNameButton;
          } },
        { "browser, DONE", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.doneButton));
              press (juce::KeyPress::spaceKey);
              return &header.presetNameButton;
          } },
        { "About, Escape", [&]
          {
              editor->grabKeyboardFocus();
              EXPECT_TRUE (tabTo (header.titleButton));
              press (juce::KeyPress::returnKey);
              EXPECT_TRUE (about.isVisible());
              press (juce::KeyPress::escapeKey);
              return &header.titleButton;
          } },
        { "save as, Escape", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.saveAsButton));
              press (juce::KeyPress::spaceKey);
              EXPECT_TRUE (saveAs.isVisible());
              press (juce::KeyPress::escapeKey);
              return &browser.saveAsButton;
          } },
        { "save as, CANCEL", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.saveAsButton));
              press (juce::KeyPress::returnKey);
              EXPECT_TRUE (tabTo (saveAs.cancelButton));
              press (juce::KeyPress::spaceKey);
              return &browser.saveAsButton;
          } },
        { "save as, Return saves", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.saveAsButton));
              press (juce::KeyPress::returnKey);
              type ("Kept");
              press (juce::KeyPress::returnKey);
              EXPECT_EQ (manager.getLastLoadedPreset()->name, "KEPT");
              return &browser.saveAsButton;
          } },
        { "delete question, Escape", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.deleteButton));
              press (juce::KeyPress::spaceKey);
              EXPECT_TRUE (confirm.isVisible());
              press (juce::KeyPress::escapeKey);
              return &browser.deleteButton;
          } },
        { "delete question, CANCEL", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.deleteButton));
              press (juce::KeyPress::spaceKey);
              EXPECT_TRUE (tabTo (confirm.cancelButton));
              press (juce::KeyPress::spaceKey);
              return &browser.deleteButton;
          } },
        // DELETE is switched off with its preset gone: the list takes the keys.
        { "delete question, DELETE", [&]
          {
              openBrowser();
              EXPECT_TRUE (tabTo (browser.deleteButton));
              press (juce::KeyPress::spaceKey);
              EXPECT_TRUE (confirm.isVisible());
              press (juce::KeyPress::returnKey);
              EXPECT_EQ (manager.findPresetByName ("Kept", UserFile), nullptr);
              EXPECT_FALSE (browser.deleteButton.isEnabled());
              return &browser.presetList;
          } },
        { "notice, OK", [&]
          {
              openBrowser();
              browser.showNotice ("Something could not be done.");
              EXPECT_EQ (focused(), &confirm.confirmButton);
              press (juce::KeyPress::returnKey);
              EXPECT_FALSE (confirm.isVisible());
              return &browser.presetList;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* expected = c.run();
        EXPECT_FALSE (entry.isVisible() || confirm.isVisible() || saveAs.isVisible() || about.isVisible());
        EXPECT_EQ (focused(), expected) << "focus on " << titleOf (focused());
        // Tab and Escape work at once: Tab moves on, Escape closes the browser
        // when the case left it open, and the focus goes back to the preset name.
        press (juce::KeyPress::tabKey);
        EXPECT_TRUE (focused() != expected && editor->isParentOf (focused())) << "Tab went to " << titleOf (focused());
        if (browser.isVisible())
        {
            press (juce::KeyPress::escapeKey);
            EXPECT_FALSE (browser.isVisible());
            EXPECT_EQ (focused(), &header.presetNameButton);
        }
    }
    // The deleted preset's sound still plays, shown as no stored preset.
    EXPECT_EQ (header.presetNameButton.getButtonText(), "*KEPT");
}

TEST_F (AccessFixture, UndoingTheLastStepFromTheKeyboardHandsTheFocusToRedo)
{
    REQUIRE_WINDOW (hasWindow);
    auto& header = editor->getHeader();
    clearHistory();
    processor->beginUserStep();
    set ("DelayTime", 20.0f);
    processor->finishUserStep();
    editor->tick();
    ASSERT_TRUE (header.undoButton.isEnabled());
    editor->grabKeyboardFocus();
    ASSERT_TRUE (tabTo (header.undoButton));
    press (juce::KeyPress::spaceKey);
    editor->tick();
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_EQ (focused(), &header.redoButton);
    press (juce::KeyPress::spaceKey);
    editor->tick();
    EXPECT_FALSE (header.redoButton.isEnabled());
    EXPECT_EQ (focused(), &header.undoButton);
    EXPECT_NEAR (value ("DelayTime"), 20.0f, 0.01f);

    // With neither left (a new history), the editor keeps the keys: Tab starts again.
    clearHistory();
    editor->tick();
    EXPECT_EQ (focused(), editor);
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focused(), &header.titleButton);
}

TEST_F (AccessFixture, TheRingShowsOnlyWhileKeysAreInUse)
{
    REQUIRE_WINDOW (hasWindow);
    auto& outline = editor->getFocusOutline();
    auto& header = editor->getHeader();
    auto& entry = editor->getControlEditor();
    auto& about = header.getAboutOverlay();
    auto& time = knob (ChorusSlot::delayTime);
    auto ringOn = [&] (juce::Component* c) { return outline.isVisible() && outline.getTarget() == c; };

    // Opened by a key, a panel shows the ring on its field, and closed by a key, on the control again.
    tabThrough (1);
    time.grabKeyboardFocus();
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (ringOn (&entry.rows.front()->valueField));
    press (juce::KeyPress::escapeKey);
    EXPECT_TRUE (ringOn (&time));

    // Pure mouse use: each panel opened and closed by clicks leaves no ring,
    // although the focus goes back to the control that opened it.
    struct Case
    {
        const char* what;
        std::function<void()> openAndClose;
    };
    const Case cases[] = {
        { "value entry, OK", [&]
          {
              click (time, time.getLocalBounds().getCentre(), true);
              ASSERT_TRUE (entry.isVisible());
              click (entry.rows.front()->okButton);
          } },
        { "browser, DONE", [&]
          {
              click (header.presetNameButton);
              ASSERT_TRUE (header.getBrowser().isVisible());
              click (header.getBrowser().doneButton);
          } },
        { "About, a click beside its panel", [&]
          {
              click (header.titleButton);
              ASSERT_TRUE (about.isVisible());
              click (about, { 1, about.getHeight() / 2 });
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        press (juce::KeyPress::tabKey); // keys first: the ring shows
        EXPECT_TRUE (outline.isVisible());
        c.openAndClose();
        handlePendingMessages();
        EXPECT_FALSE (entry.isVisible() || header.getBrowser().isVisible() || about.isVisible());
        EXPECT_NE (focused(), nullptr);
        EXPECT_FALSE (outline.isVisible()) << "ring round " << titleOf (outline.getTarget());
    }
    // The next key brings it back.
    press (juce::KeyPress::tabKey);
    EXPECT_TRUE (ringOn (focused()));
}

TEST_F (AccessFixture, TheRingKeepsClearOfNeighboursAndInsideItsPanel)
{
    REQUIRE_WINDOW (hasWindow);
    auto& outline = editor->getFocusOutline();
    auto& header = editor->getHeader();
    auto& entry = editor->getControlEditor();
    auto& about = header.getAboutOverlay();
    auto inEditor = [&] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
    for (const float scale : { 0.8f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));

        header.titleButton.grabKeyboardFocus();
        press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
        press (juce::KeyPress::tabKey);
        ASSERT_EQ (outline.getTarget(), &header.titleButton);
        EXPECT_FALSE (outline.getBounds().intersects (inEditor (header.previousButton))) << outline.getBounds().toString();
        EXPECT_TRUE (editor->getLocalBounds().contains (outline.getBounds()));

        // The value field's ring ends before its unit and stays on the panel.
        knob (ChorusSlot::delayTime).grabKeyboardFocus();
        press (juce::KeyPress::returnKey);
        auto& row = *entry.rows.front();
        ASSERT_EQ (outline.getTarget(), &row.valueField);
        EXPECT_LT (outline.getRight(), inEditor (row.unitLabel).getX()) << outline.getBounds().toString();
        EXPECT_TRUE (editor->getLocalArea (&entry, entry.getContentBounds()).contains (outline.getBounds()));
        press (juce::KeyPress::escapeKey);

        // About's one stop is its link: the ring shows whole, inside the panel.
        header.titleButton.grabKeyboardFocus();
        press (juce::KeyPress::returnKey);
        ASSERT_EQ (outline.getTarget(), &about.webLink);
        EXPECT_TRUE (outline.isVisible());
        EXPECT_TRUE (editor->getLocalArea (&about, about.getContentBounds()).contains (outline.getBounds()))
            << outline.getBounds().toString();
        press (juce::KeyPress::escapeKey);
    }
}
