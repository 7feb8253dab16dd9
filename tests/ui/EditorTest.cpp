// The chorus editor on a real processor: layout at several sizes, behaviour
// through mouse events delivered by a real window peer (under Xvfb), and what
// a person would see in a rendered snapshot.
#include "chorus/ChorusDesign.h"
#include "chorus/ChorusEditor.h"
#include "chorus/ChorusParameterList.h"
#include "chorus/ChorusProcessor.h"
#include "ui/framework/Containers.h"
#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/TooltipLookAndFeel.h"
#include "ui/lookandfeel/UiMetrics.h"
#include "ui/views/MultiCurvesComponent.h"
#include "support/EditorHarness.h"
#include "support/Images.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace ChorusSlot;

class EditorFixture : public EditorHarness
{
protected:
    void open() { openEditor(); }
    void close() { closeEditor(); }

    UIContainer& container (int index)
    {
        auto* c = editor->getContainer (index);
        EXPECT_NE (c, nullptr) << index;
        return *c;
    }

    juce::Rectangle<int> boundsInEditor (int index)
    {
        return editor->getLocalArea (container (index).getParentComponent(), container (index).getBounds());
    }

    juce::Rectangle<int> boundsInSection (int index) { return container (index).getBounds(); }

    juce::Component* corner()
    {
        for (auto* child : editor->getChildren())
            if (auto* resizer = dynamic_cast<juce::ResizableCornerComponent*> (child))
                return resizer;
        return nullptr;
    }

    // The tooltip that shows within three seconds, or null.
    juce::TooltipWindow* shownTooltip()
    {
        juce::TooltipWindow* shown = nullptr;
        pumpMessages (3000, [&]
                      {
                          for (auto* child : editor->getChildren())
                              if (auto* tip = dynamic_cast<juce::TooltipWindow*> (child); tip != nullptr && tip->isVisible())
                                  shown = tip;
                          return shown != nullptr;
                      });
        return shown;
    }
};

juce::Component* sectionOf (UIContainer& c)
{
    return c.getParentComponent();
}
} // namespace

TEST_F (EditorFixture, LaysOutTheDesignAtItsSize)
{
    EXPECT_EQ (editor->getWidth(), 692);
    EXPECT_EQ (editor->getHeight(), 330);
    const auto& m = uiMetrics();
    EXPECT_NEAR (m.unit, 0.9167f, 1e-4f);
    EXPECT_NEAR (m.headerHeight, 32.08f, 0.01f);
    EXPECT_NEAR (m.contentFraction, 0.9028f, 1e-4f);
    EXPECT_EQ (m.pageSelectorHeight, 0.0f);

    EXPECT_EQ (sectionOf (container (inputFilterFrequency))->getWidth(), 173);
    EXPECT_EQ (sectionOf (container (delayTime))->getWidth(), 432);
    EXPECT_EQ (sectionOf (container (dryWet))->getWidth(), 86);
    EXPECT_EQ (sectionOf (container (dryWet))->getY(), 0);
    EXPECT_EQ (sectionOf (container (dryWet))->getParentComponent()->getY(), 32);

    EXPECT_EQ (boundsInSection (inputFilterFrequency), juce::Rectangle<int> (3, 28, 168, 179));
    EXPECT_EQ (boundsInSection (inputGain), juce::Rectangle<int> (3, 206, 84, 90));
    EXPECT_EQ (boundsInSection (inputFilterType), juce::Rectangle<int> (86, 206, 84, 90));
    EXPECT_EQ (boundsInSection (oscilloscope), juce::Rectangle<int> (88, 28, 256, 179));
    EXPECT_EQ (boundsInSection (dryWet), juce::Rectangle<int> (3, 28, 81, 268));
}

TEST_F (EditorFixture, ScalesWithAFixedAspectRatioWithinItsLimits)
{
    for (float scale : { 0.8f, 1.5f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (int (692 * scale), int (330 * scale));
        const float s = float (editor->getHeight()) / 330.0f;
        // Every cell keeps its place and size in proportion (within rounding).
        const std::pair<int, juce::Rectangle<int>> cells[] = {
            { inputFilterFrequency, { 3, 28, 168, 179 } }, { inputGain, { 3, 206, 84, 90 } },
            { oscilloscope, { 88, 28, 256, 179 } },         { dryWet, { 3, 28, 81, 268 } },
        };
        for (const auto& [index, design] : cells)
        {
            const auto actual = boundsInSection (index);
            EXPECT_NEAR (actual.getX(), design.getX() * s, 2.5f) << index;
            EXPECT_NEAR (actual.getY(), design.getY() * s, 2.5f) << index;
            EXPECT_NEAR (actual.getWidth(), design.getWidth() * s, 2.5f) << index;
            EXPECT_NEAR (actual.getHeight(), design.getHeight() * s, 2.5f) << index;
        }
    }

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 553);
    EXPECT_EQ (constrainer->getMinimumHeight(), 264);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1038);
    EXPECT_EQ (constrainer->getMaximumHeight(), 495);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 692.0 / 330.0, 1e-6);
    // Scaled by the corner, in every host; a host's own resizing stays off.
    EXPECT_FALSE (editor->isResizable());
    ASSERT_NE (corner(), nullptr);
    EXPECT_TRUE (corner()->isVisible());
}

TEST_F (EditorFixture, DraggingTheCornerScalesAtTheAspectRatioWithinTheLimits)
{
    REQUIRE_WINDOW (showInWindow());
    struct Case
    {
        juce::Point<int> by;
        int width, height;
    };
    // Where the drag would leave the limits, the size stops at them.
    for (const auto& c : { Case { { 150, 72 }, 842, 401 }, Case { { -60, -29 }, 632, 301 },
                           Case { { 3000, 3000 }, 1038, 495 }, Case { { -3000, -3000 }, 553, 264 } })
    {
        SCOPED_TRACE (c.by.toString());
        editor->setSize (692, 330);
        ASSERT_NE (corner(), nullptr);
        const auto grip = corner()->getBounds().getCentre();
        // The corner lies over everything else at its place.
        EXPECT_EQ (editor->getComponentAt (grip), corner());
        drag (*editor, grip, grip + c.by);
        EXPECT_NEAR (editor->getWidth(), c.width, 3);
        EXPECT_NEAR (editor->getHeight(), c.height, 3);
        EXPECT_NEAR (double (editor->getWidth()) / editor->getHeight(), 692.0 / 330.0, 0.01);
        EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), editor->getWidth());
        // The corner follows the window's corner and the editor draws at the new scale.
        EXPECT_EQ (corner()->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());
        EXPECT_FLOAT_EQ (editor->getUiMetrics().scale(), float (editor->getHeight()) / 330.0f);
    }
}

TEST_F (EditorFixture, ANarrowDisplayShrinksTheFirstSize)
{
    close();
    processor = std::make_unique<ChorusProcessor>(); // no remembered size
    Editor::displayWidthOverride = 800.0f;
    open();
    EXPECT_EQ (editor->getWidth(), 640);
    EXPECT_EQ (editor->getHeight(), 305);
    EXPECT_NEAR (uiMetrics().referenceHeight, 305.2f, 0.05f);
}

TEST_F (EditorFixture, ReopeningRestoresTheSizeAndMetrics)
{
    editor->setSize (900, 429);
    const float reference = uiMetrics().referenceHeight;
    close();
    open();
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 429);
    EXPECT_EQ (uiMetrics().referenceHeight, reference);
}

TEST_F (EditorFixture, TwoOpenEditorsEachDrawAtTheirOwnScale)
{
    const auto render = [] (Editor& e) { return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f); };
    const auto alone = render (*editor);

    ChorusProcessor otherProcessor;
    auto* other = dynamic_cast<ChorusEditor*> (otherProcessor.createEditorIfNeeded());
    ASSERT_NE (other, nullptr);
    other->setSize (1038, 495);
    const auto large = render (*other);
    EXPECT_FLOAT_EQ (other->getUiMetrics().scale(), 1.5f);

    // The first editor, repainted after the second was enlarged, looks as it did alone.
    EXPECT_FLOAT_EQ (editor->getUiMetrics().scale(), 1.0f);
    EXPECT_TRUE (sameImage (render (*editor), alone));
    // And shrinking the first leaves the second as it was.
    editor->setSize (553, 264);
    EXPECT_TRUE (sameImage (render (*other), large));
    editor->setSize (692, 330);
    EXPECT_TRUE (sameImage (render (*editor), alone));

    otherProcessor.editorBeingDeleted (other);
    delete other;
    EXPECT_TRUE (sameImage (render (*editor), alone));
}

TEST_F (EditorFixture, TheDepthLinkIsReadableAtTheSmallestSizeAndIconButtonsExplainThemselves)
{
    // The "=" as two bars at least five pixels wide and a pixel and a half
    // thick, in the link's box, at 0.8 times the design size.
    editor->setSize (553, 264);
    auto& link = dynamic_cast<OnOffContainer&> (container (equalDepths));
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        set ("EqualDepths", on ? 1.0f : 0.0f);
        editor->tick();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto box = editor->getLocalArea (&link, link.button.getBounds());
        const auto background = image.getPixelAt (box.getX() + 1, box.getY() + 1);
        // Rows whose longest run of pixels clearly unlike the box's fill is at least 5 long.
        std::vector<int> barRows;
        for (int y = box.getY() + 2; y < box.getBottom() - 2; ++y)
        {
            int run = 0, longest = 0;
            for (int x = box.getX() + 2; x < box.getRight() - 2; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const int difference = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                                       + std::abs (c.getBlue() - background.getBlue());
                run = difference > 150 ? run + 1 : 0;
                longest = std::max (longest, run);
            }
            if (longest >= 5)
                barRows.push_back (y);
        }
        // Two separate groups of rows, each at least one full row thick.
        int groups = 0;
        for (size_t i = 0; i < barRows.size(); ++i)
            groups += i == 0 || barRows[i] != barRows[i - 1] + 1;
        EXPECT_EQ (groups, 2);
        EXPECT_GE (barRows.size(), 2u);
    }
}

// Every control says what it does while the pointer rests on it, in the
// design's typeface, in a tip beside the control that never covers it.
TEST_F (EditorFixture, EveryControlHasATooltipBesideItInTheDesignsTypeface)
{
    REQUIRE_WINDOW (showInWindow() && focusWindow());
    // Everything Tab reaches, and the parts of the header a pointer reaches too.
    auto controls = editor->createKeyboardFocusTraverser()->getAllComponents (editor);
    auto& header = editor->getHeader();
    controls.push_back (&header.appButton);
    controls.push_back (&header.undoButton);
    controls.push_back (&header.redoButton);
    ASSERT_GE (controls.size(), 20u);
    for (float scale : { 0.8f, 1.0f, 1.5f })
    {
        editor->setSize (juce::roundToInt (692 * scale), juce::roundToInt (330 * scale));
        auto& tips = editor->getTooltipWindow();
        for (auto* c : controls)
        {
            SCOPED_TRACE (c->getTitle() + " at " + juce::String (scale));
            auto* described = tips.describedBy (*c);
            ASSERT_NE (described, nullptr) << "no tooltip";
            tips.showTipFor (*c);
            ASSERT_TRUE (tips.isVisible());
            const auto tip = tips.getBounds();
            const auto control = editor->getLocalArea (described, described->getLocalBounds());
            EXPECT_FALSE (tip.intersects (control)) << tip.toString() << " over " << control.toString();
            EXPECT_TRUE (editor->getLocalBounds().contains (tip)) << tip.toString();
            auto& look = dynamic_cast<TooltipLookAndFeel&> (tips.getLookAndFeel());
            EXPECT_EQ (look.font().getTypefaceName(), "Oswald");
            // The whole tip fits on its line.
            EXPECT_LE (look.font().getStringWidthFloat (dynamic_cast<juce::TooltipClient&> (*described).getTooltip()),
                       static_cast<float> (tip.getWidth()));
            tips.hideTip();
        }
    }

    // And through the pointer: the link's tip, clear of the Left Depth knob beside it too.
    auto& link = dynamic_cast<OnOffContainer&> (container (equalDepths)).button;
    const auto knob = editor->getLocalArea (&container (modulationDepthLeft), container (modulationDepthLeft).getLocalBounds());
    mouse (link, link.getLocalBounds().getCentre());
    auto* shown = shownTooltip();
    ASSERT_NE (shown, nullptr);
    EXPECT_FALSE (shown->getBounds().intersects (knob));
    EXPECT_FALSE (shown->getBounds().intersects (editor->getLocalArea (&link, link.getLocalBounds())));
}

TEST_F (EditorFixture, DraggingAKnobChangesItsParameterUndoably)
{
    REQUIRE_WINDOW (showInWindow());
    auto& knob = dynamic_cast<KnobContainer&> (container (delayTime)).slider;
    const float before = value ("DelayTime");
    processor->getUndoManager().clearUndoHistory();

    const auto centre = knob.getLocalBounds().getCentre();
    drag (knob, centre, centre - juce::Point<int> (0, 60));
    const float after = value ("DelayTime");
    EXPECT_GT (after, before + 1.0f);

    processor->getParameters().copyState(); // flushes the change into the undoable state tree
    ASSERT_TRUE (processor->getUndoManager().canUndo());
    processor->getUndoManager().undo();
    EXPECT_NEAR (value ("DelayTime"), before, 0.01f);
}

TEST_F (EditorFixture, RightClickOpensValueEntryWithoutMovingTheKnob)
{
    REQUIRE_WINDOW (showInWindow());
    auto& knob = dynamic_cast<KnobContainer&> (container (inputGain)).slider;
    const float before = value ("InputGain");
    click (knob, knob.getLocalBounds().getCentre(), true);
    EXPECT_EQ (value ("InputGain"), before);
    ASSERT_EQ (editor->getEditedControls().size(), 1u);
    EXPECT_EQ (editor->getEditedControls()[0].second.displayName, "Gain");
    EXPECT_EQ (editor->getEditedControls()[0].first->getParameterID(), "InputGain");

    // The value entry covers the body: close it before the next right-click.
    editor->getControlEditor().setVisible (false);
    // The filter display reports both of its axes, by their spoken names.
    auto& filter = container (inputFilterFrequency);
    click (filter, filter.getLocalBounds().getCentre(), true);
    ASSERT_EQ (editor->getEditedControls().size(), 2u);
    EXPECT_EQ (editor->getEditedControls()[0].second.displayName, "Filter frequency");
    EXPECT_EQ (editor->getEditedControls()[1].second.displayName, "Filter resonance");

    // The depth link has no caption: its spoken name names it.
    editor->getControlEditor().setVisible (false);
    auto& link = container (equalDepths);
    click (link, { 2, 2 }, true);
    ASSERT_EQ (editor->getEditedControls().size(), 1u);
    EXPECT_EQ (editor->getEditedControls()[0].second.displayName, "Link depths");
}

TEST_F (EditorFixture, FramesRunWithAndWithoutAWindowAndTooltipsOnlyWhileThePointerIsOver)
{
    // Frames run off screen (on a timer) and on screen (with the window's refresh).
    auto& offset = container (delayLinesOffset);
    set ("DelayLineCount", 1.0f);
    pumpMessages (500, [&] { return offset.inactive; });
    EXPECT_TRUE (offset.inactive);
    REQUIRE_WINDOW (showInWindow());
    set ("DelayLineCount", 4.0f);
    pumpMessages (500, [&] { return ! offset.inactive; });
    EXPECT_FALSE (offset.inactive);

    // Only a pointer over the editor has its tooltips shown (and polled for);
    // tips show in the window that has the focus.
    REQUIRE_WINDOW (focusWindow());
    auto& dice = editor->getHeader().diceButton;
    EXPECT_FALSE (editor->hasTooltipWindow());
    mouse (dice, dice.getLocalBounds().getCentre());
    EXPECT_TRUE (editor->hasTooltipWindow());
    auto* shown = shownTooltip();
    EXPECT_NE (shown, nullptr);
    mouse (*editor, editor->getLocalBounds().getCentre());
    EXPECT_TRUE (editor->hasTooltipWindow());
    mouse (*editor, { -20, -20 });
    EXPECT_FALSE (editor->hasTooltipWindow());
}

TEST_F (EditorFixture, ThePanelsOverTheBodyDimItEdgeToEdgeAndStopTheAnimation)
{
    REQUIRE_WINDOW (showInWindow());
    auto& header = editor->getHeader();
    auto& curves = dynamic_cast<MultiCurvesComponent&> (dynamic_cast<MultiOscilloscopeContainer&> (container (oscilloscope)).getView());
    set ("ModulationRate", 5.0f);
    auto framesIn = [&] (int milliseconds)
    {
        const int before = curves.framesPainted;
        pumpMessages (milliseconds);
        return curves.framesPainted - before;
    };
    ASSERT_GT (framesIn (400), 0) << "the curves move on screen";
    const auto plain = editor->createComponentSnapshot (editor->getLocalBounds());
    const int w = editor->getWidth(), h = editor->getHeight();
    // Points at the body's left, right and bottom edges.
    const juce::Point<int> edges[] = { { 1, h / 2 }, { w - 2, h / 2 }, { w / 2, h - 1 }, { 1, h - 1 } };

    struct Case
    {
        const char* what;
        juce::Component* overlay;
        juce::Button* opener;
    };
    for (const auto& c : { Case { "browser", &header.getBrowser(), &header.presetNameButton },
                           Case { "About", &header.getAboutOverlay(), &header.titleButton } })
    {
        SCOPED_TRACE (c.what);
        click (*c.opener);
        ASSERT_TRUE (c.overlay->isVisible());
        EXPECT_TRUE (editor->isBodyCovered());
        EXPECT_FALSE (curves.isVisible());
        pumpMessages (100);
        EXPECT_EQ (framesIn (400), 0) << "no frames of the hidden curves";

        // Dimmed to the very edge: 85 % of the background colour over what was there.
        const auto covered = editor->createComponentSnapshot (editor->getLocalBounds());
        for (const auto& p : edges)
        {
            const auto before = plain.getPixelAt (p.x, p.y), after = covered.getPixelAt (p.x, p.y);
            auto dimmed = [] (juce::uint8 under) { return 0.15f * under + 0.85f * 0x1d; };
            EXPECT_NEAR (after.getRed(), dimmed (before.getRed()), 3.0f) << p.toString();
            EXPECT_NEAR (after.getGreen(), dimmed (before.getGreen()), 3.0f) << p.toString();
            EXPECT_NEAR (after.getBlue(), dimmed (before.getBlue()), 3.0f) << p.toString();
        }

        click (*c.opener); // the header stays usable: the same button closes the panel
        EXPECT_FALSE (c.overlay->isVisible());
        EXPECT_FALSE (editor->isBodyCovered());
        EXPECT_TRUE (curves.isVisible());
        EXPECT_GT (framesIn (400), 0) << "the curves move again";
    }

    // Under the value entry, a small panel in the middle, they keep moving.
    click (container (delayTime), container (delayTime).getLocalBounds().getCentre(), true);
    ASSERT_TRUE (editor->getControlEditor().isVisible());
    EXPECT_FALSE (editor->isBodyCovered());
    EXPECT_TRUE (curves.isVisible());
}

TEST_F (EditorFixture, TakesTheKeyboardFocusTheWindowAroundItGets)
{
    // A window like JUCE's Standalone one, which takes the focus itself when
    // it becomes active, with the editor inside.
    juce::Component window;
    window.setWantsKeyboardFocus (true);
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (editor);
    REQUIRE_WINDOW (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr);
    window.addToDesktop (0);
    window.setVisible (true);
    REQUIRE_WINDOW (focusWindow());
    EXPECT_TRUE (editor->hasKeyboardFocus (false)) << "focused: " << juce::Component::getCurrentlyFocusedComponent();
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &editor->getHeader().titleButton);

    // An editor put into a window that already has the focus takes it at once.
    window.removeChildComponent (editor);
    window.grabKeyboardFocus();
    pumpMessages (200);
    ASSERT_TRUE (window.hasKeyboardFocus (false));
    window.addAndMakeVisible (editor);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &editor->getHeader().titleButton);

    // Another control of the window keeps a focus it has.
    juce::TextButton other ("other");
    window.addAndMakeVisible (other);
    other.grabKeyboardFocus();
    pumpMessages (200);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &other);
    window.removeChildComponent (&other);
    window.removeChildComponent (editor);
}

TEST_F (EditorFixture, OffsetDimsWithOneDelayLineUntilTheNextTick)
{
    set ("DelayLineCount", 1.0f);
    editor->tick();
    EXPECT_TRUE (container (delayLinesOffset).inactive);
    set ("DelayLineCount", 3.0f);
    EXPECT_TRUE (container (delayLinesOffset).inactive); // not before the timer runs
    editor->tick();
    EXPECT_FALSE (container (delayLinesOffset).inactive);
}

TEST_F (EditorFixture, LinkedDepthsMirrorEveryChangeBothWays)
{
    set ("EqualDepths", 1.0f);
    for (auto [id, other, v] : { std::tuple { "ModulationDepthRight", "ModulationDepthLeft", 45.0f },
                                 { "ModulationDepthLeft", "ModulationDepthRight", 12.0f },
                                 { "ModulationDepthLeft", "ModulationDepthRight", 13.0f }, // single steps in a row
                                 { "ModulationDepthRight", "ModulationDepthLeft", 77.0f },
                                 { "ModulationDepthRight", "ModulationDepthLeft", 78.0f } })
    {
        set (id, v);
        EXPECT_NEAR (value (id), v, 1e-3f);
        EXPECT_NEAR (value (other), v, 1e-3f) << id << " -> " << other;
    }

    // A drag mirrors all the way.
    for (float v = 20.0f; v <= 60.0f; v += 0.5f)
        set ("ModulationDepthRight", v);
    EXPECT_NEAR (value ("ModulationDepthLeft"), 60.0f, 1e-3f);

    // Unlinked, the depths move alone; linking copies the left one across.
    set ("EqualDepths", 0.0f);
    set ("ModulationDepthRight", 90.0f);
    EXPECT_NEAR (value ("ModulationDepthLeft"), 60.0f, 1e-3f);
    set ("EqualDepths", 1.0f);
    EXPECT_NEAR (value ("ModulationDepthRight"), 60.0f, 1e-3f);
}

TEST_F (EditorFixture, DepthChangesFromTheAudioThreadAreMirroredOnTheNextTick)
{
    set ("EqualDepths", 1.0f);
    std::thread host ([this] { set ("ModulationDepthLeft", 33.0f); });
    host.join();
    editor->tick();
    EXPECT_NEAR (value ("ModulationDepthRight"), 33.0f, 1e-3f);
}

// Host automation keeps arriving from another thread while editors open and
// close: no callback may reach a part of the editor that is not yet built or
// already gone (run under AddressSanitizer by the test script), and the last
// values show once the automation stops.
TEST_F (EditorFixture, OpensAndClosesWhileTheHostAutomates)
{
    std::atomic<bool> running { true };
    std::thread host ([this, &running]
                      {
                          for (int i = 0; running.load(); ++i)
                          {
                              set ("EqualDepths", float (i & 1));
                              set ("ModulationDepthLeft", float (i % 100));
                              set ("InputFilterType", float ((i >> 1) & 1));
                              set ("DelayLineCount", float (1 + i % 4));
                          }
                      });
    for (int round = 0; round < 20; ++round)
    {
        close();
        open();
        editor->tick();
    }
    running = false;
    host.join();

    editor->tick();
    EXPECT_EQ (container (delayLinesOffset).inactive, value ("DelayLineCount") == 1.0f);
    EXPECT_EQ (dynamic_cast<OnOffContainer&> (container (equalDepths)).button.getToggleState(), value ("EqualDepths") == 1.0f);
    const auto& radio = dynamic_cast<RadioContainer&> (container (inputFilterType));
    EXPECT_TRUE (radio.buttons[size_t (value ("InputFilterType"))]->getToggleState());
}

TEST_F (EditorFixture, RenderedEditorShowsSectionColoursKnobsAndOswald)
{
    set ("DelayLineCount", 1.0f);
    editor->tick();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // Section backgrounds are tinted in their colours.
    auto sectionPixel = [&] (int index)
    {
        auto* section = sectionOf (container (index));
        return image.getPixelAt (section->getScreenX() - editor->getScreenX() + 4,
                                 section->getScreenY() - editor->getScreenY() + section->getHeight() / 3);
    };
    const auto input = sectionPixel (inputGain), chorus = sectionPixel (delayTime), mix = sectionPixel (dryWet);
    EXPECT_GT (input.getGreen(), input.getRed() + 4);
    EXPECT_GT (input.getGreen(), input.getBlue() + 4);
    EXPECT_GT (chorus.getBlue(), chorus.getRed() + 8);
    EXPECT_NEAR (mix.getRed(), mix.getBlue(), 1);
    EXPECT_GT (mix.getRed(), 0x1d);

    // Knob rings in the accent colour, the dimmed offset knob at alpha 0x66.
    auto brightestAccent = [&] (int index)
    {
        const auto area = boundsInEditor (index);
        float best = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getBlue() > c.getRed() + 100)
                    best = std::max (best, c.getBlue() / 255.0f);
            }
        return best;
    };
    const float normal = brightestAccent (stereoWidth), dimmed = brightestAccent (delayLinesOffset);
    EXPECT_GT (normal, 0.9f);
    EXPECT_LT (dimmed, 0.6f);
    EXPECT_GT (dimmed, 0.2f);

    // The section title is drawn in Oswald, not the fallback sans-serif.
    auto* section = sectionOf (container (inputGain));
    const auto titleArea = juce::Rectangle<int> (section->getX() + 3, section->getParentComponent()->getY() + 1,
                                                 section->getWidth() - 6, int (titleFont().getHeight() * 1.1f));
    auto renderTitle = [&] (juce::Font font)
    {
        juce::Image reference (juce::Image::ARGB, titleArea.getWidth(), titleArea.getHeight(), true);
        juce::Graphics g (reference);
        g.setColour (juce::Colour (ChorusDesign::inputColour));
        g.setFont (font);
        g.drawText ("INPUT", reference.getBounds(), juce::Justification::centred);
        return reference;
    };
    // Oswald is a condensed face: the lit width of the word tells the faces apart.
    auto litWidth = [] (const juce::Image& img, juce::Rectangle<int> area)
    {
        int left = area.getRight(), right = area.getX() - 1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (img.getPixelAt (x, y).getGreen() > 0x80)
                    left = std::min (left, x), right = std::max (right, x);
        return right - left + 1;
    };
    const int drawn = litWidth (image, titleArea);
    const int oswald = litWidth (renderTitle (titleFont()), { 0, 0, titleArea.getWidth(), titleArea.getHeight() });
    const int fallback = litWidth (renderTitle (juce::Font (titleFont().getHeight())),
                                   { 0, 0, titleArea.getWidth(), titleArea.getHeight() });
    EXPECT_NEAR (drawn, oswald, 2);
    EXPECT_GT (std::abs (drawn - fallback), 6) << drawn << " vs fallback " << fallback;
}

TEST (EditorFramework, DesignQueriesAndPageSelector)
{
    ChorusDesign design;
    EXPECT_EQ (design.themeColour ("None"), 0xff1d1d1du);
    EXPECT_EQ (design.themeColour ("none"), 0xffeee2dfu);
    EXPECT_EQ (design.themeColour (""), 0xffeee2dfu);
    EXPECT_EQ (design.enableRules(), design.enableRules());
    ASSERT_EQ (design.enableRules().size(), 1u);

    auto first = design.createLayout(), second = design.createLayout();
    ASSERT_EQ (first.size(), 16u);
    first[ChorusSlot::delayTime].title = "changed";
    EXPECT_EQ (second[ChorusSlot::delayTime].title, "Time");
    EXPECT_EQ (first.count (ChorusSlot::inputFilterResonance), 0u);
    EXPECT_NE (design.makerLogoDrawing(), nullptr);
    EXPECT_NE (design.appIconDrawing(), nullptr);

    struct Recorder : PageSelectorDelegate
    {
        void pageSelected (int index) override { selected = index; }
        int selected = -1;
    } recorder;
    PageSelector selector (&recorder);
    selector.setPages ({ "A", "B", "C" }, 1);
    selector.setSize (692, 25);
    ASSERT_EQ (selector.buttons.size(), 3u);
    EXPECT_EQ (selector.buttons[0]->getBounds(), juce::Rectangle<int> (1, 1, 230, 23));
    EXPECT_EQ (selector.buttons[1]->getX(), 231);
    EXPECT_EQ (selector.buttons[2]->getX(), 461);
    EXPECT_TRUE (selector.buttons[1]->getToggleState());
    selector.buttons[2]->onClick();
    EXPECT_EQ (recorder.selected, 2);
}
