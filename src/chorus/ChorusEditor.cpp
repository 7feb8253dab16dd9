#include "chorus/ChorusEditor.h"

#include "chorus/ChorusDesign.h"
#include "chorus/ChorusParameterList.h"

#include <cmath>

ChorusEditor::ChorusEditor (PluginProcessor& owner) : Editor (owner, new ChorusDesign(), new ContainerBuilder())
{
    using namespace ChorusSlot;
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
    if (auto* link = dynamic_cast<OnOffContainer*> (getContainer (equalDepths)))
    {
        link->square = true;
        link->resized();
    }
    oscilloscopeContainer = dynamic_cast<MultiOscilloscopeContainer*> (getContainer (oscilloscope));
}

ChorusEditor::~ChorusEditor() = default;

void ChorusEditor::parameterChanged (const juce::String& id, float value)
{
    Editor::parameterChanged (id, value);
    using namespace ChorusSlot;

    if (id == "ModulationDepthRight")
    {
        if (! rightDepthWritten)
            mirrorDepth (modulationDepthRight, modulationDepthLeft, value);
    }
    else if (id == "ModulationDepthLeft")
    {
        if (! leftDepthWritten)
            mirrorDepth (modulationDepthLeft, modulationDepthRight, value);
    }
    else if (id == "EqualDepths")
    {
        if (std::lround (value) != 0)
            mirrorDepth (modulationDepthLeft, modulationDepthRight, readParameterValue (modulationDepthLeft));
    }
    else if (id == "DelayTime")
    {
        if (oscilloscopeContainer != nullptr)
            oscilloscopeContainer->repaintRequested = true;
    }
}

void ChorusEditor::mirrorDepth (int, int toIndex, float value)
{
    if (std::lround (readParameterValue (ChorusSlot::equalDepths)) == 0)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        pendingMirrorValue = value;
        pendingMirrorTarget = toIndex;
        return;
    }

    // The write calls this editor back for the other depth before it
    // returns; the guard makes that echo stop there, so every change is
    // mirrored exactly once and both depths end equal.
    bool& guard = toIndex == ChorusSlot::modulationDepthLeft ? leftDepthWritten : rightDepthWritten;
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

void ChorusEditor::tick()
{
    applyPendingMirror();
    Editor::tick();
}
