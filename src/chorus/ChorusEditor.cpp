#include "chorus/ChorusEditor.h"

#include "chorus/ChorusContainerBuilder.h"
#include "chorus/ChorusDSPKernel.h"
#include "chorus/ChorusDesign.h"
#include "chorus/ChorusParameterList.h"
#include "ui/views/FilterView.h"
#include "ui/views/MultiCurvesComponent.h"

#include <cmath>

namespace
{
// "InputFilterType": off is the low shelf, on the high-pass.
int filterTypeFor (float value)
{
    return std::lround (value) != 0 ? BiquadFilterType::HighPass : BiquadFilterType::LowShelf;
}
} // namespace

ChorusEditor::ChorusEditor (PluginProcessor& owner) : Editor (owner, new ChorusDesign(), new ChorusContainerBuilder())
{
    using namespace ChorusSlot;
    const ScopedUiMetrics scope (getUiMetrics());
    chorusKernel = dynamic_cast<const ChorusDSPKernel*> (&owner.getKernel());
    if (auto* radio = dynamic_cast<RadioContainer*> (getContainer (inputFilterType)))
    {
        radio->lookAndFeel.iconMode = true;
        radio->repaint();
    }
    if (auto* slider = dynamic_cast<SliderContainer*> (getContainer (dryWet)))
    {
        slider->narrow = true;
        slider->resized();
    }
    // The link and the sync switch in half-width columns: the link a square
    // of a third of a knob's column, the switch as high and its column wide.
    if (auto* link = dynamic_cast<OnOffContainer*> (getContainer (equalDepths)))
    {
        link->boxWidth = link->boxHeight = 2.0f / 3.0f;
        link->resized();
    }
    if (auto* sync = dynamic_cast<OnOffContainer*> (getContainer (modulationSync)))
    {
        sync->boxWidth = 1.0f;
        sync->boxHeight = 2.0f / 3.0f;
        sync->resized();
    }

    if (auto* filter = dynamic_cast<XYControlContainer*> (getContainer (inputFilterFrequency)))
        filterView = dynamic_cast<FilterView*> (&filter->getView());
    oscilloscopeContainer = dynamic_cast<MultiOscilloscopeContainer*> (getContainer (oscilloscope));
    if (oscilloscopeContainer != nullptr)
        curvesView = dynamic_cast<MultiCurvesComponent*> (&oscilloscopeContainer.load()->getView());
    if (auto* curves = curvesView.load())
        curves->setDescription ("Space pauses or resumes the animation");

    // Last, once every view exists; the views then read the state, so a
    // change made before the listener was in place is not lost.
    startListening();
    if (filterView != nullptr)
    {
        filterView.load()->filterType = filterTypeFor (readParameterValue (inputFilterType));
        filterView.load()->dirty = true;
    }
    feedCurvesView();
}

ChorusEditor::~ChorusEditor()
{
    // No state callback may reach this part of the editor while it goes away.
    stopListening();
}

void ChorusEditor::feedCurvesView()
{
    if (curvesView == nullptr)
        return;
    using namespace ChorusSlot;
    curvesView.load()->lineCount = static_cast<int> (std::round (readParameterValue (delayLineCount)));
    curvesView.load()->lineOffset = readParameterValue (delayLinesOffset);
    curvesView.load()->stereoWidth = readParameterValue (stereoWidth);
    curvesView.load()->depthRight = readParameterValue (modulationDepthRight) / 100.0f;
    curvesView.load()->depthLeft = readParameterValue (modulationDepthLeft) / 100.0f;
    curvesView.load()->equalDepths = std::lround (readParameterValue (equalDepths)) != 0;
    curvesView.load()->feedback = readParameterValue (feedback);
    curvesView.load()->rate = sweepRate();
    const float time = readParameterValue (delayTime);
    if (curvesView.load()->delayTime.load() != time)
    {
        curvesView.load()->delayTime = time;
        oscilloscopeContainer.load()->repaintRequested = true;
    }
}

void ChorusEditor::parameterChanged (int slot, float value)
{
    Editor::parameterChanged (slot, value);
    using namespace ChorusSlot;

    // Only atomic fields of the views are written here: this may run off the
    // message thread, and the views pick the values up on their next frame or tick.
    if (slot == inputFilterType)
    {
        if (filterView != nullptr)
        {
            filterView.load()->filterType = filterTypeFor (value);
            filterView.load()->dirty = true;
        }
    }
    else if (slot == modulationDepthRight)
    {
        if (! rightDepthWritten)
            mirrorDepth (modulationDepthRight, modulationDepthLeft, value);
        if (curvesView != nullptr)
            curvesView.load()->depthRight = value / 100.0f;
    }
    else if (slot == modulationDepthLeft)
    {
        if (! leftDepthWritten)
            mirrorDepth (modulationDepthLeft, modulationDepthRight, value);
        if (curvesView != nullptr)
            curvesView.load()->depthLeft = value / 100.0f;
    }
    else if (slot == equalDepths)
    {
        const bool on = std::lround (value) != 0;
        if (on)
            mirrorDepth (modulationDepthLeft, modulationDepthRight, readParameterValue (modulationDepthLeft));
        if (curvesView != nullptr)
            curvesView.load()->equalDepths = on;
    }
    else if (curvesView == nullptr)
    {
        return;
    }
    else if (slot == delayLineCount)
    {
        curvesView.load()->lineCount = static_cast<int> (value);
    }
    else if (slot == delayLinesOffset)
    {
        curvesView.load()->lineOffset = value;
    }
    else if (slot == stereoWidth)
    {
        curvesView.load()->stereoWidth = value;
    }
    else if (slot == feedback)
    {
        curvesView.load()->feedback = value;
    }
    else if (slot == delayTime)
    {
        if (curvesView.load()->delayTime.exchange (value) != value && oscilloscopeContainer != nullptr)
            oscilloscopeContainer.load()->repaintRequested = true;
    }
    else if (slot == modulationRate || slot == modulationSync || slot == modulationNote)
    {
        curvesView.load()->rate = sweepRate();
    }
}

float ChorusEditor::sweepRate() const
{
    using namespace ChorusSlot;
    if (std::lround (readParameterValue (modulationSync)) == 0)
        return readParameterValue (modulationRate);
    const double tempo = chorusKernel != nullptr ? chorusKernel->getTempo() : 120.0;
    return static_cast<float> (tempo / 60.0 / noteLengthBeats (static_cast<int> (std::lround (readParameterValue (modulationNote)))));
}

void ChorusEditor::mirrorDepth (int, int toIndex, float value)
{
    if (std::lround (readParameterValue (ChorusSlot::equalDepths)) == 0)
        return;

    if (! PluginProcessor::onMessageThread())
    {
        pendingMirrorValue = value;
        pendingMirrorTarget = toIndex;
        return;
    }
    // Undo and redo replay steps that already hold both depths as the user
    // had them: a copy now would change the other depth a second time and
    // write that into the history as a step of its own.
    if (processor.isReplayingHistory())
        return;

    // The write calls this editor back for the other depth before it
    // returns; the guard makes that echo stop there, so every change is
    // mirrored exactly once and both depths end equal.
    std::atomic<bool>& guard = toIndex == ChorusSlot::modulationDepthLeft ? leftDepthWritten : rightDepthWritten;
    guard = true;
    writeParameterValue (toIndex, value);
    guard = false;
}

void ChorusEditor::applyPendingMirror()
{
    const int target = pendingMirrorTarget.exchange (-1);
    if (target >= 0)
        mirrorDepth (target == ChorusSlot::modulationDepthLeft ? ChorusSlot::modulationDepthRight
                                                               : ChorusSlot::modulationDepthLeft,
                     target, pendingMirrorValue.load());
}

void ChorusEditor::bodyCoverChanged (bool covered)
{
    if (auto* curves = curvesView.load())
        curves->setVisible (! covered);
}

void ChorusEditor::tick()
{
    applyPendingMirror();
    Editor::tick();
    if (auto* curves = curvesView.load())
    {
        // The host's tempo may have changed under a synced sweep.
        curves->rate = sweepRate();
        const ScopedUiMetrics scope (getUiMetrics());
        curves->nextFrame();
    }
}
