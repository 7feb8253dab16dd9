#pragma once

#include "ui/framework/ControlEditorParameter.h"
#include "ui/framework/Overlay.h"

#include <memory>
#include <vector>

// Exact value entry for the one or two parameters of a right-clicked control:
// a dark panel in the middle of the editor body with one row per parameter.
// Return or OK in any row commits every row's typed value together; the
// panel grows by a line under the fields when one has something to say.
class ControlEditorOverlay : public Overlay,
                             public ControlEditorParameterDelegate
{
public:
    ControlEditorOverlay();
    ~ControlEditorOverlay() override;

    // Replaces the entries, fills the rows from the last entry to the first
    // (so that the first row's field ends up focused), hides the rows left
    // over, lays out and shows the overlay in front with keyboard focus.
    void open (std::vector<std::pair<juce::RangedAudioParameter*, ControlInfo>> newEntries);

    void paint (juce::Graphics&) override;
    void resized() override;
    void commitRequested() override;
    void editingFinished() override;
    void messageLineNeeded() override;

    // Where the rows' changes become undo steps; set by the editor.
    juce::AudioProcessorValueTreeState* state = nullptr;
    static constexpr int maximumRows = 2;
    std::vector<std::unique_ptr<ControlEditorParameter>> rows;
    std::vector<std::pair<juce::RangedAudioParameter*, ControlInfo>> entries;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditorOverlay)
};
