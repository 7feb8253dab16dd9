#pragma once

#include "ui/framework/Editor.h"

#include <atomic>

class ChorusDSPKernel;
class FilterView;
class MultiCurvesComponent;
class MultiOscilloscopeContainer;

// The chorus editor: the chorus design plus its own wiring — the filter-type
// icons, the linked depths and the feed of the animated delay-line view.
class ChorusEditor : public Editor
{
public:
    explicit ChorusEditor (PluginProcessor& processor);
    ~ChorusEditor() override;

    void parameterChanged (int slot, float value) override;
    void tick() override;

protected:
    // The delay lines' animation is hidden under the browser and About: it
    // would move through their dimmed background, and its frames cost as
    // much as the rest of the editor.
    void bodyCoverChanged (bool covered) override;

private:
    // Copies one depth into the other while the depths are linked. On the
    // message thread the copy happens at once; a change from another thread
    // (host automation) is copied by the next timer tick.
    void mirrorDepth (int fromIndex, int toIndex, float value);
    void applyPendingMirror();
    // Copies every parameter the delay-line view shows into it.
    void feedCurvesView();
    // What the picture sweeps at: the Rate knob's rate, or with the sync on
    // one note length at the tempo the kernel last heard (any thread).
    float sweepRate() const;

    // Set on the message thread while it mirrors a depth, read by the state
    // callback on whichever thread the echo arrives.
    std::atomic<bool> rightDepthWritten { false };
    std::atomic<bool> leftDepthWritten { false };
    // Set once while the editor is built, read by state callbacks on any thread.
    std::atomic<MultiOscilloscopeContainer*> oscilloscopeContainer { nullptr };
    // Set once during construction; the listener only writes their atomic fields.
    std::atomic<FilterView*> filterView { nullptr };
    std::atomic<MultiCurvesComponent*> curvesView { nullptr };
    std::atomic<int> pendingMirrorTarget { -1 };
    const ChorusDSPKernel* chorusKernel = nullptr;
    std::atomic<float> pendingMirrorValue { 0.0f };
};
