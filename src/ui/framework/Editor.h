#pragma once

#include "plugin/ParameterSlotListeners.h"
#include "plugin/PluginProcessor.h"
#include "ui/framework/ControlEditorOverlay.h"
#include "ui/framework/ControlTooltipWindow.h"
#include "ui/framework/FocusOutline.h"
#include "ui/framework/ContainerBuilder.h"
#include "ui/framework/Page.h"
#include "ui/framework/PageSelector.h"
#include "ui/framework/PluginDesign.h"
#include "ui/framework/Section.h"
#include "ui/header/PluginHeader.h"
#include "ui/header/PluginHeaderDelegate.h"
#include "ui/lookandfeel/CornerResizerLookAndFeel.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <optional>

// The plug-in's window content for any product: builds the design's
// containers, places them in its sections and pages under the header, sizes
// itself and the UI metrics, applies the design's rules, carries out the
// header's preset operations and keeps the display in step with the
// processor, once a frame: on the window's display refresh while on screen,
// on a timer of its own otherwise.
class Editor : public juce::AudioProcessorEditor,
               public PluginHeaderDelegate,
               public UIContainerDelegate,
               public PageSelectorDelegate,
               private juce::Timer,
               private juce::ComponentListener,
               private juce::FocusChangeListener
{
public:
    Editor (PluginProcessor& processor, PluginDesign* design, ContainerBuilder* builder);
    ~Editor() override;

    // The plain value of the list entry at `index` as the state holds it (0 without a state parameter).
    float readParameterValue (int index) const;
    // Writes through the state: the host and every state listener hear of it before this returns.
    void writeParameterValue (int index, float value);

    // PluginHeaderDelegate
    void selectCategory (PresetCategory* category) override;
    void loadPreset (Preset* preset) override;
    void savePreset (Preset* preset) override;
    void savePresetAs (const juce::String& name, const juce::StringArray& tags) override;
    void deletePreset (Preset* preset) override;
    void setTagFilter (const juce::StringArray& tags) override;
    void setSearchText (const juce::String& text) override;
    void setFavourite (Preset* preset, bool on) override;
    void randomise() override;
    void undo() override;
    void redo() override;
    void reloadFavourites() override;

    // Hands the manager's filtered list and its current preset to the header.
    void refreshPresetList();

    void editControls (std::vector<ControlInfo> entries) override;
    void pageSelected (int index) override;
    // A state parameter changed; may run on any thread (host automation), so
    // it must not allocate, lock or look anything up by name.
    virtual void parameterChanged (int slot, float value);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    // Tab with nothing focused yet goes to the first control (Shift+Tab to the
    // last); Space presses a focused button.
    bool keyPressed (const juce::KeyPress&) override;
    // Shown in a window that has the keyboard focus, the editor takes it, so
    // that Tab works without a click first (see globalFocusChanged).
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Whether the preset browser or the About panel covers the body: the
    // moving parts are hidden then, and frames give way to a slow poll.
    bool isBodyCovered() const { return bodyCovered; }

    // This editor's own UI metrics, current while it lays out, paints and ticks.
    UiMetrics& getUiMetrics() { return metrics; }

    UIContainer* getContainer (int index) const;
    PluginDesign& getDesign() { return *design; }
    PluginHeader& getHeader() { return *design->header; }
    ControlEditorOverlay& getControlEditor() { return *controlEditor; }
    FocusOutline& getFocusOutline() { return *focusOutline; }
    // The entries of the last editControls call that have a state parameter.
    const std::vector<std::pair<juce::RangedAudioParameter*, ControlInfo>>& getEditedControls() const { return controlEditor->entries; }

    // Initial editor size for a design on a display of the given width: the
    // design size, or 80 % of the display's width when that is smaller, at
    // the design's aspect ratio.
    static juce::Point<float> initialSize (int designWidth, int designHeight, float displayWidth);
    // Width of the main display's user area (0 when there is no display).
    static float mainDisplayWidth();
    // Tests set this to pretend the main display has this width (0: the real one).
    static float displayWidthOverride;

    // Polls the processor and applies the rules; runs once a frame.
    virtual void tick();

    // Whether a tooltip window exists (only while the pointer is over the editor).
    bool hasTooltipWindow() const { return tooltipWindow != nullptr; }
    // The tooltip window, made now if the pointer has not made it yet.
    ControlTooltipWindow& getTooltipWindow();

protected:
    // The body was covered or uncovered; products hide and show their moving parts.
    virtual void bodyCoverChanged (bool) {}
    void applyRules();
    // Registers with the state; products call it last in their constructors,
    // once every part a state callback reaches exists. Re-reads the values
    // the rules and switch groups depend on, so no change made before is lost.
    void startListening();
    // Unregisters from the state (idempotent); products call it first in their destructors.
    void stopListening();

    PluginProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    PresetManager& presetManager;
    std::map<int, std::unique_ptr<UIContainer>> containers;

private:
    // Lists and applies a preset just saved, and shows it as current.
    void showSavedPreset (Preset* saved);
    void timerCallback() override;
    // The browser or About was shown or hidden.
    void componentVisibilityChanged (juce::Component&) override;
    void updateCover();
    // The host or the Standalone gave the focus to the window around the
    // editor (not to the editor): it passes it on to the editor.
    void globalFocusChanged (juce::Component* focused) override;
    void takeFocusFromWindow();
    // A display refresh: a frame when the next one on the frame grid is due.
    void refreshArrived();
    void setInitialSize();
    void readRuleValues();
    Section* firstSectionShowing (int index) const;

    // The base class owns the corner: the destructor removes it before this goes.
    CornerResizerLookAndFeel cornerLookAndFeel;
    std::unique_ptr<PluginDesign> design;
    // Shows the tooltips of the controls under the pointer. It polls the
    // mouse ten times a second, so it exists only while the pointer is over
    // the editor.
    std::unique_ptr<ControlTooltipWindow> tooltipWindow;
    // Hears the pointer enter and leave any part of the editor (a listener of
    // its own: the editor's mouse callbacks pass wheel events to its parent).
    struct PointerTracker : juce::MouseListener
    {
        explicit PointerTracker (Editor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        Editor& editor;
    };
    PointerTracker pointerTracker { *this };
    // Frames ride on the window's own refresh callback, which runs anyway:
    // a timer of the editor's own would wake the message thread once more
    // per frame. The timer stands in while no refresh arrives (no window,
    // or a system that reports none) and otherwise only watches, slowly.
    juce::VBlankAttachment refreshAttachment;
    double framePeriodMs = 0.0, nextFrameMs = 0.0, lastRefreshMs = -1.0e9;
    static constexpr int watchIntervalMs = 250;
    // The poll while the body is covered: the header still follows the host.
    static constexpr int coveredPollMs = 100;
    bool bodyCovered = false;
    std::unique_ptr<PageSelector> pageSelector;
    std::unique_ptr<ControlEditorOverlay> controlEditor;
    std::unique_ptr<FocusOutline> focusOutline;
    // The state parameter of every list slot (null where there is none).
    std::vector<juce::RangedAudioParameter*> stateParameters;
    std::unique_ptr<ParameterSlotListeners> slotListeners;
    // Owned by the design, which returns the same objects on every call.
    std::vector<EnableRule*> rules;
    std::vector<SwitchGroup*> groups;
    bool editorInitialised = false;
    // The loaded preset (only compared, never followed) and missing project
    // preset the header and browser last showed.
    const Preset* shownPreset = nullptr;
    juce::String shownMissingName;
    UiMetrics metrics;
    // Current from this editor's paint to its paintOverChildren, so that its
    // children draw at its scale. The editor has no opaque children, so its
    // paint runs whenever any of them is painted.
    std::optional<ScopedUiMetrics> paintMetrics;
};
