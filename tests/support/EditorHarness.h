#pragma once

// A chorus processor with its editor open, for the editor tests: opening and
// closing the editor, a real window (under Xvfb) so that mouse events travel
// the way a user's do, and plain access to parameter values.
#include "chorus/ChorusEditor.h"
#include "chorus/ChorusProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace juce
{
// JUCE's own step of its message loop (Linux): dispatches what is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// True where the tests run in CI (the CI variable is set): there a test that
// cannot get its window or keyboard focus fails instead of skipping, so that
// a green run means the tests ran.
inline bool runningInCI()
{
    const char* ci = std::getenv ("CI");
    return ci != nullptr && *ci != '\0';
}

// First statement of a test that needs a window (and, where asked, focus):
// skips without one on a developer's machine, fails in CI.
#define REQUIRE_WINDOW(available)                                                                     \
    do                                                                                                \
    {                                                                                                 \
        if (! (available))                                                                            \
        {                                                                                             \
            if (runningInCI())                                                                        \
                FAIL() << "no display or keyboard focus for the editor's window (CI is set)";         \
            else                                                                                      \
                GTEST_SKIP() << "needs a display with keyboard focus";                                \
        }                                                                                             \
    } while (false)

class EditorHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Editor::displayWidthOverride = 1920.0f;
        processor = std::make_unique<ChorusProcessor>();
        openEditor();
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        Editor::displayWidthOverride = 0.0f;
    }

    void openEditor()
    {
        editor = dynamic_cast<ChorusEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
        processor->editorBeingDeleted (editor);
        delete editor;
        editor = nullptr;
    }

    // False when there is no display to open a window on.
    bool showInWindow()
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return false;
        editor->addToDesktop (0);
        editor->setVisible (true);
        return editor->getPeer() != nullptr;
    }

    // Handles the window system's pending events for a while, or until `done` holds.
    static void pumpMessages (int milliseconds, const std::function<bool()>& done = {})
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
        while (juce::Time::getMillisecondCounter() < end && ! (done && done()))
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    // Gives the window the keyboard focus, so that key presses reach the focused component.
    // False when the window system does not hand it over.
    bool focusWindow()
    {
        auto* peer = editor->getPeer();
        if (peer == nullptr)
            return false;
        pumpMessages (2000, [peer]
                      {
                          peer->grabFocus();
                          return peer->isFocused();
                      });
        // The window system reports the focus later, and JUCE then focuses the
        // editor: let that happen now rather than in the middle of a test.
        pumpMessages (500, [this] { return editor->hasKeyboardFocus (true); });
        return peer->isFocused();
    }

    void mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods = {})
    {
        const auto position = editor->getLocalPoint (&target, local).toFloat();
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void click (juce::Component& target, juce::Point<int> local, bool right = false)
    {
        const juce::ModifierKeys button (right ? juce::ModifierKeys::rightButtonModifier
                                               : juce::ModifierKeys::leftButtonModifier);
        mouse (target, local);
        mouse (target, local, button);
        mouse (target, local);
    }

    void click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

    void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        mouse (target, from);
        mouse (target, from, left);
        for (int step = 1; step <= 10; ++step)
            mouse (target, from + (to - from) * step / 10, left);
        mouse (target, to);
    }

    // Key presses go to the component that has keyboard focus, as typing
    // does. Text fields report return, escape and text changes through
    // posted messages, which are handled before these return.
    void type (const juce::String& text)
    {
        for (auto c : text)
            editor->getPeer()->handleKeyPress (juce::KeyPress (static_cast<int> (c), {}, c));
        handlePendingMessages();
    }

    void press (int keyCode, juce::ModifierKeys mods = {})
    {
        editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
        handlePendingMessages();
    }

    static void handlePendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    float value (const char* id) { return processor->getParameters().getRawParameterValue (id)->load(); }

    void set (const char* id, float plain)
    {
        auto* p = processor->getParameters().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    std::unique_ptr<ChorusProcessor> processor;
    ChorusEditor* editor = nullptr;
};
