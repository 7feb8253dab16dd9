// Undo and redo through the real editor: sequences of what a user does —
// linking and unlinking the depths, turning them, typing values, the dice,
// loading and saving presets — each a step that undo takes back and redo
// brings again, returning exactly the states recorded after each action:
// every value, the preset's name and its modified mark.
#include "chorus/ChorusParameterList.h"
#include "presets/PresetManager.h"
#include "ui/framework/Containers.h"
#include "ui/header/PresetBrowser.h"
#include "support/EditorHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

namespace
{
using namespace ChorusSlot;

enum class Action
{
    unlink,
    link,
    dragLeft,
    dragRight,
    typeLeft,
    typeRight,
    dice,
    next,
    clickInBrowser,
    arrowInBrowser,
    saveAs,
    save
};

// Gives each action a readable label for SCOPED_TRACE. The switch has no default, so the trailing
// "?" only covers a value outside the listed enumerators.
const char* nameOf (Action action)
{
    switch (action)
    {
        case Action::unlink: return "unlink";
        case Action::link: return "link";
        case Action::dragLeft: return "drag left depth";
        case Action::dragRight: return "drag right depth";
        case Action::typeLeft: return "type left depth";
        case Action::typeRight: return "type right depth";
        case Action::dice: return "dice";
        case Action::next: return "next preset";
        case Action::clickInBrowser: return "click in browser";
        case Action::arrowInBrowser: return "arrow in browser";
        case Action::saveAs: return "save as";
        case Action::save: return "save";
    }
    return "?";
}

// What the user hears and sees.
struct Snapshot
{
    // Keyed by parameter ID and compared exactly, so a redo that lands on a nearby but different
    // float counts as a mismatch.
    std::map<juce::String, float> values;
    juce::String presetName; // as the header shows it, with "*" while modified
    juce::String loadedPreset; // the one a save writes over and a project names
    bool modified = false;

    // All four fields must match, so an undo that restores values but leaves the name, the loaded
    // preset or the modified mark behind fails.
    bool operator== (const Snapshot& other) const
    {
        return values == other.values && presetName == other.presetName && loadedPreset == other.loadedPreset
               && modified == other.modified;
    }
    bool operator!= (const Snapshot& other) const { return ! (*this == other); }
};

// Google Test finds this overload through the argument's namespace and uses it to print snapshots
// in failure messages, instead of raw bytes.
void PrintTo (const Snapshot& s, std::ostream* out)
{
    *out << s.presetName << " [" << s.loadedPreset << "]" << (s.modified ? " (modified)" : "");
    for (const auto& [id, v] : s.values)
        *out << " " << id << "=" << v;
}

class HistoryFixture : public EditorHarness
{
protected:
    void SetUp() override
    {
        // The temporary home exists before the harness sets up and is dropped only after it tears
        // down, so everything the harness does falls within it.
        home = std::make_unique<TemporaryHome>();
        EditorHarness::SetUp();
        // False when the editor cannot be shown or focused. The test then stops at REQUIRE_WINDOW
        // instead of failing on clicks that go nowhere.
        hasWindow = showInWindow() && focusWindow();
    }

    void TearDown() override
    {
        EditorHarness::TearDown();
        home.reset();
    }

    // A fresh instance in a fresh home, its editor in a window with the focus.
    bool startAfresh()
    {
        // Teardown runs in order: editor, then processor, then home. So no case inherits presets,
        // history or a window from the one before it.
        closeEditor();
        processor.reset();
        home.reset();
        home = std::make_unique<TemporaryHome>();
        processor = std::make_unique<ChorusProcessor>();
        openEditor();
        // Replaced with a no-op so that no click in the header can open a web page during the run.
        header().openWebPage = [] (const juce::URL&) {};
        return showInWindow() && focusWindow();
    }

    PluginHeader& header() { return editor->getHeader(); }
    PresetBrowser& browser() { return header().getBrowser(); }
    PresetManager& manager() { return processor->getPresetManager(); }

    // What the state records on its timer and the editor shows on its next frame, now.
    void settle()
    {
        // Without both calls a snapshot taken right after an action could read the state before
        // its timer ran, and button text from the previous frame.
        processor->getParameters().copyState();
        editor->tick();
    }

    Snapshot snapshot()
    {
        settle();
        Snapshot s;
        // The cast reaches the base class's parameter list, because the processor's own
        // getParameters returns a different object. Only ranged parameters have IDs to key the map
        // by.
        for (auto* p : static_cast<juce::AudioProcessor&> (*processor).getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                s.values[ranged->getParameterID()] = value (ranged->getParameterID().toRawUTF8());
        // Read from the button rather than the manager, so the "*" the user sees is part of the
        // comparison.
        s.presetName = header().presetNameButton.getButtonText();
        s.loadedPreset = manager().lastLoadedPresetName();
        s.modified = manager().modified.load();
        return s;
    }

    UIContainer& container (int slot) { return *editor->getContainer (slot); }

    void toggleBrowser()
    {
        // The same click opens or closes the browser. Pending messages are handled so that its
        // visibility has changed before the next check.
        click (header().presetNameButton);
        handlePendingMessages();
    }

    void perform (Action action)
    {
        // Every action that is not a left one maps to the right depth; only the drag and type
        // cases call this.
        const auto depthId = [] (Action a)
        { return a == Action::dragLeft || a == Action::typeLeft ? "ModulationDepthLeft" : "ModulationDepthRight"; };
        switch (action)
        {
            case Action::unlink:
            case Action::link:
                // Link and unlink are the same click on the toggle. The assertion makes sure it
                // landed where the case expects, e.g. unlink from the linked start must give 0.
                click (dynamic_cast<OnOffContainer&> (container (equalDepths)).button);
                ASSERT_EQ (value ("EqualDepths"), action == Action::link ? 1.0f : 0.0f);
                break;
            case Action::dragLeft:
            case Action::dragRight:
            {
                // Away from the nearer end, so that the value moves.
                auto& knob = dynamic_cast<SliderContainer&> (
                                 container (action == Action::dragLeft ? modulationDepthLeft : modulationDepthRight))
                                 .slider;
                const auto centre = knob.getLocalBounds().getCentre();
                // Down 40 pixels when the depth is above 50, up otherwise. For example, a depth of
                // 70 drags to centre plus (0, 40).
                drag (knob, centre, centre + juce::Point<int> (0, value (depthId (action)) > 50.0f ? 40 : -40));
                break;
            }
            case Action::typeLeft:
            case Action::typeRight:
            {
                auto& c = container (action == Action::typeLeft ? modulationDepthLeft : modulationDepthRight);
                click (c, c.getLocalBounds().getCentre(), true);
                ASSERT_TRUE (editor->getControlEditor().isVisible());
                // Whichever is farther from the current value: 70 gets "20", 50 gets "80". The
                // typed number therefore always differs from the present one.
                type (value (depthId (action)) > 50.0f ? "20" : "80");
                press (juce::KeyPress::returnKey);
                break;
            }
            case Action::dice:
                click (header().diceButton);
                break;
            case Action::next:
                click (header().nextButton);
                break;
            case Action::clickInBrowser:
            case Action::arrowInBrowser:
            {
                toggleBrowser();
                ASSERT_TRUE (browser().isVisible());
                auto& list = browser().presetList;
                if (action == Action::arrowInBrowser)
                {
                    list.grabKeyboardFocus();
                    // With the list focused, the down key moves the selection to the next row.
                    press (juce::KeyPress::downKey);
                }
                else
                {
                    const auto& entries = browser().presetModel->getEntries();
                    // The target alternates between these two factory presets, so the click always
                    // picks one other than the one on display. Both must be listed, or the
                    // ASSERT_NE stops the case.
                    const auto target = manager().displayedPresetName() == "FLANGUS" ? "DEEP CHORUS" : "FLANGUS";
                    const auto found = std::find_if (entries.begin(), entries.end(), [&] (auto* e) { return e->name == target; });
                    ASSERT_NE (found, entries.end());
                    // The row's index is its distance from the start of the entries. Scrolling
                    // first keeps its position on screen, so the click hits it.
                    const int row = static_cast<int> (found - entries.begin());
                    list.scrollToEnsureRowIsOnscreen (row);
                    click (list, list.getRowPosition (row, true).getCentre());
                }
                toggleBrowser();
                break;
            }
            case Action::saveAs:
            case Action::save:
            {
                toggleBrowser();
                ASSERT_TRUE (browser().isVisible());
                if (action == Action::saveAs)
                {
                    auto& dialog = browser().saveAsDialog;
                    click (browser().saveAsButton);
                    ASSERT_TRUE (dialog.nameField.hasKeyboardFocus (false));
                    // Selecting the field's text first makes the typed name replace it rather than
                    // append to it.
                    dialog.nameField.selectAll();
                    // The counter makes each save-as write a new name, e.g. "Mine 1" and then
                    // "Mine 2" in the user-preset case.
                    type ("Mine " + juce::String (++saved));
                    click (dialog.saveButton);
                }
                else
                {
                    // Over the loaded preset of the user's, once confirmed.
                    ASSERT_TRUE (browser().saveButton.isEnabled());
                    click (browser().saveButton);
                    // Saving over a preset asks first, so the action only completes once the
                    // confirm button is clicked.
                    ASSERT_TRUE (browser().confirmDialog.isVisible());
                    click (browser().confirmDialog.confirmButton);
                }
                toggleBrowser();
                break;
            }
        }
    }

    std::unique_ptr<TemporaryHome> home;
    bool hasWindow = false;
    // Counts save-as actions across cases, because the fixture is not rebuilt between them.
    int saved = 0;
};
} // namespace

TEST_F (HistoryFixture, UndoAndRedoWalkBackAndForthThroughTheStatesTheUserHad)
{
    REQUIRE_WINDOW (hasWindow);
    struct Case
    {
        const char* name;
        std::vector<Action> actions;
    };
    using A = Action;
    const Case cases[] = {
        { "relinking after turning the right depth down", { A::unlink, A::dragRight, A::link } },
        { "linked depths move together", { A::dragLeft, A::dragRight, A::unlink, A::dragLeft, A::link } },
        { "presets loaded among other changes",
          { A::next, A::dragLeft, A::clickInBrowser, A::dice, A::arrowInBrowser, A::next } },
        { "typed values and the dice", { A::typeRight, A::dice, A::typeLeft, A::link, A::typeRight, A::clickInBrowser } },
        // Every save lists the user's presets anew.
        { "presets of the user's", { A::saveAs, A::dragLeft, A::saveAs, A::dragRight, A::save, A::clickInBrowser } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts on the factory preset RAINBOW, depths linked.
        ASSERT_TRUE (startAfresh());

        // The starting state is index 0. It must be RAINBOW with linked depths and an empty undo
        // history, or the walk back has no fixed end.
        std::vector<Snapshot> states { snapshot() };
        ASSERT_EQ (states[0].presetName, "RAINBOW");
        ASSERT_EQ (states[0].values.at ("EqualDepths"), 1.0f);
        ASSERT_FALSE (header().undoButton.isEnabled());
        for (auto action : c.actions)
        {
            SCOPED_TRACE (nameOf (action));
            perform (action);
            states.push_back (snapshot());
            // An action that left everything equal would make its undo step impossible to tell
            // apart from the one before.
            ASSERT_NE (states.back(), states[states.size() - 2]) << "the action changed nothing";
        }

        // One undo per action, back to the start and no further.
        for (size_t i = states.size() - 1; i-- > 0;)
        {
            SCOPED_TRACE ("undo to state " + juce::String (i));
            ASSERT_TRUE (header().undoButton.isEnabled());
            click (header().undoButton);
            EXPECT_EQ (snapshot(), states[i]);
        }
        // After one undo per action, the history must be exhausted.
        EXPECT_FALSE (header().undoButton.isEnabled());

        // And redo all the way to where the user was.
        for (size_t i = 1; i < states.size(); ++i)
        {
            SCOPED_TRACE ("redo to state " + juce::String (i));
            ASSERT_TRUE (header().redoButton.isEnabled());
            click (header().redoButton);
            EXPECT_EQ (snapshot(), states[i]);
        }
        // At the last recorded state nothing is left to redo.
        EXPECT_FALSE (header().redoButton.isEnabled());
    }
}
