#include "ui/framework/Editor.h"

#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <algorithm>
#include <cmath>

float Editor::displayWidthOverride = 0.0f;

namespace
{
juce::String describeSaveProblem (PresetManager::SaveResult::Problem problem)
{
    switch (problem)
    {
        case PresetManager::SaveResult::invalidName:
            return "Not a usable file name: leave out / \\ : * ? \" < > | and leading or trailing dots and spaces.";
        case PresetManager::SaveResult::nameTooLong:
            return "The name is too long for a file name: shorten it.";
        case PresetManager::SaveResult::reservedName:
            return "A built-in preset has this name: choose another.";
        case PresetManager::SaveResult::noFolder:
        case PresetManager::SaveResult::writeFailed:
        case PresetManager::SaveResult::none:
            break;
    }
    return "The preset could not be written to the preset folder.";
}
} // namespace

Editor::Editor (PluginProcessor& owner, PluginDesign* productDesign, ContainerBuilder* builder)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      state (owner.getParameters()),
      presetManager (owner.getPresetManager()),
      design (productDesign)
{
    std::unique_ptr<ContainerBuilder> containerBuilder (builder);
    metrics = processUiMetrics();
    const ScopedUiMetrics scope (metrics);

    controlEditor = std::make_unique<ControlEditorOverlay>();
    controlEditor->state = &state;
    pageSelector = std::make_unique<PageSelector> (this);
    auto& selectorLook = pageSelector->lookAndFeel;
    selectorLook.useCustomColours = true;
    selectorLook.textColourOn = juce::Colour (0xff1d1d1d);
    selectorLook.textColourOff = juce::Colour (0xffffffff);
    selectorLook.backgroundColourOn = juce::Colour (0xffeee2df);
    selectorLook.backgroundColourOff = juce::Colour (0xff00b8f8);
    selectorLook.squareArea = false;
    selectorLook.drawOutline = false;
    selectorLook.gradientFill = true;
    selectorLook.largeText = true;

    design->setUp (processor.getProductCode());
    auto& header = *design->header;
    header.getBrowser().setSelectedTags (presetManager.selectedTags);
    header.getBrowser().saveAsDialog.problemWithName = [this] (const juce::String& name) -> juce::String
    {
        const auto problem = presetManager.checkPresetName (name);
        return problem != PresetManager::SaveResult::none ? describeSaveProblem (problem) : juce::String();
    };
    // Names of built-in presets are refused outright, without asking first.
    header.getBrowser().wouldReplace = [this] (const juce::String& name)
    { return ! presetManager.isReservedPresetName (name) && presetManager.hasUserPreset (name); };
    // The browser starts closed, and a closed browser keeps no search: a
    // search left by an editor closed with its browser open would otherwise
    // narrow what the header's arrows step through, with nothing to show it.
    presetManager.searchText.clear();

    // One container per layout entry, placed in the first section that shows its index.
    auto& list = *processor.getParameterList();
    stateParameters.assign (list.slotCount(), nullptr);
    for (int index = 0; index < static_cast<int> (list.slotCount()); ++index)
        if (auto* entry = list.entryAt (index))
            stateParameters[size_t (index)] = state.getParameter (juce::String (entry->id));

    for (int index = 0; index < static_cast<int> (list.slotCount()); ++index)
    {
        auto* entry = list.entryAt (index);
        if (entry == nullptr)
            continue;
        auto& description = design->layout[index];
        if (description.kind < 0)
            continue;

        std::vector<ParameterBase*> extras;
        for (int extra : description.extraParameters)
            extras.push_back (list.entryAt (extra));

        auto container = containerBuilder->build (entry, description.title, description.kind, extras,
                                                  description.labels, description.values);
        if (container == nullptr)
            continue;
        container->delegate = this;
        container->attach (state, processor.getKernel());
        container->setSpokenTitles (description.spokenTitles);
        container->spokenNames = description.spokenTitles;
        container->setTooltip (description.tooltip);
        container->separators[0] = description.separators[0];
        container->separators[1] = description.separators[1];

        if (auto* section = firstSectionShowing (index))
        {
            container->setVisible (true);
            section->addChildComponent (*container);
            section->containers[index] = container.get();
            description.colour = section->colour;
            for (int extra : description.extraParameters)
                design->layout[extra].colour = section->colour;
        }
        containers[index] = std::move (container);
    }

    for (auto* page : design->pages)
        for (const auto& slot : page->slots)
            if (slot.section != nullptr)
                slot.section->finishSetup();

    header.presetManager = &presetManager;
    header.delegate = this;

    rules = design->enableRules();
    groups = design->switchGroups();

    if (const int rate = design->refreshRateHz(); rate >= 1)
    {
        framePeriodMs = 1000.0 / rate;
        refreshAttachment = juce::VBlankAttachment (this, [this] { refreshArrived(); });
        startTimer (juce::roundToInt (framePeriodMs));
    }
    addMouseListener (&pointerTracker, true);

    addAndMakeVisible (header);
    juce::StringArray pageNames;
    for (auto* page : design->pages)
    {
        addChildComponent (page);
        pageNames.add (page->name);
    }
    if (design->pages.size() > 1)
    {
        pageSelector->setPages (pageNames, processor.currentPage);
        addAndMakeVisible (*pageSelector);
    }
    pageSelected (juce::jlimit (0, juce::jmax (0, static_cast<int> (design->pages.size()) - 1), processor.currentPage));

    addChildComponent (*controlEditor);
    addChildComponent (header.getBrowser());
    addChildComponent (header.getAboutOverlay());
    header.getBrowser().addComponentListener (this);
    header.getAboutOverlay().addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // The header first, then the page, for Tab and screen readers alike; Tab
    // wraps round within the editor, whatever window the host puts it in.
    header.setExplicitFocusOrder (1);
    for (auto* page : design->pages)
        page->setExplicitFocusOrder (2);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // The editor itself holds the focus until the first Tab (see keyPressed).
    setWantsKeyboardFocus (true);
    setTitle (processor.getName());
    focusOutline = std::make_unique<FocusOutline> (*this);
    addChildComponent (*focusOutline);
    std::vector<PresetCategory*> categories;
    for (const auto& category : presetManager.getCategories())
        categories.push_back (category.get());
    // An empty choice shows every preset, as the first category (ALL) does.
    auto* shownCategory = presetManager.selectedCategory.isEmpty() && ! categories.empty()
                              ? categories.front()
                              : presetManager.findCategory (presetManager.selectedCategory);
    header.getBrowser().setCategories (std::move (categories));
    header.getBrowser().showCategory (shownCategory);
    header.setPresets (presetManager.filteredPresets());

    readRuleValues();
    applyRules();
    // The first paint already shows the current values (toggles, radios,
    // views), not those of one timer tick later.
    for (auto& [index, container] : containers)
        if (container->needsUpdate)
            container->update();

    setInitialSize();
    refreshPresetList();
    editorInitialised = true;
}

void Editor::readRuleValues()
{
    for (auto* rule : rules)
    {
        for (auto& condition : rule->conditions)
            condition.currentValue = static_cast<int> (std::lround (readParameterValue (condition.parameterIndex)));
        rule->dirty = true;
    }
    for (auto* group : groups)
    {
        group->currentValue = static_cast<int> (std::lround (readParameterValue (group->parameterIndex)));
        group->dirty = true;
    }
}

void Editor::startListening()
{
    // Slot listeners: a report from the host's thread builds no string and searches no name.
    slotListeners = std::make_unique<ParameterSlotListeners> (state, *processor.getParameterList(),
                                                              [this] (int slot, float value) { parameterChanged (slot, value); });
    readRuleValues();
}

void Editor::stopListening()
{
    if (slotListeners != nullptr)
        slotListeners->detach();
}

Editor::~Editor()
{
    stopListening();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    getHeader().getBrowser().removeComponentListener (this);
    getHeader().getAboutOverlay().removeComponentListener (this);
    removeChildComponent (focusOutline.get());
    focusOutline.reset();
    paintMetrics.reset();
    refreshAttachment = {};
    stopTimer();
    removeMouseListener (&pointerTracker);
    tooltipWindow.reset();
    containers.clear();
    rules.clear();
    groups.clear();
    for (auto* page : design->pages)
        removeChildComponent (page);
    removeChildComponent (&getHeader().getAboutOverlay());
    removeChildComponent (&getHeader().getBrowser());
    removeChildComponent (&getHeader());
    design.reset();
    pageSelector.reset();
    removeChildComponent (controlEditor.get());
    controlEditor.reset();

    setResizable (false, false);
}

void Editor::refreshArrived()
{
    // Frames keep to the design's rate whatever the display's: each falls
    // on the refresh nearest its place on the grid (at a 100 Hz refresh and
    // 60 frames a second, 10 and 20 ms apart in turn).
    const double now = juce::Time::getMillisecondCounterHiRes();
    lastRefreshMs = now;
    if (now < nextFrameMs - 0.5 * framePeriodMs)
        return;
    nextFrameMs = now - nextFrameMs > framePeriodMs ? now + framePeriodMs : nextFrameMs + framePeriodMs;
    tick();
}

void Editor::timerCallback()
{
    if (bodyCovered)
    {
        tick();
        return;
    }
    const bool refreshesArrive = juce::Time::getMillisecondCounterHiRes() - lastRefreshMs < 4.0 * framePeriodMs;
    if (! refreshesArrive)
        tick();
    const int interval = refreshesArrive ? watchIntervalMs : juce::roundToInt (framePeriodMs);
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void Editor::componentVisibilityChanged (juce::Component&)
{
    updateCover();
}

void Editor::updateCover()
{
    auto& header = getHeader();
    const bool covered = header.getBrowser().isVisible() || header.getAboutOverlay().isVisible();
    if (covered == bodyCovered)
        return;
    bodyCovered = covered;
    // Under a panel nothing moves that frames would have to draw: the
    // display refresh is let go and a slow timer keeps the header current.
    if (framePeriodMs > 0.0)
    {
        if (covered)
            refreshAttachment = {};
        else
            refreshAttachment = juce::VBlankAttachment (this, [this] { refreshArrived(); });
        startTimer (covered ? coveredPollMs : juce::roundToInt (framePeriodMs));
    }
    bodyCoverChanged (covered);
}

void Editor::globalFocusChanged (juce::Component* focused)
{
    // The window (or a host's wrapper) around the editor took the focus
    // itself, as JUCE's Standalone window does when it is activated.
    if (focused != nullptr && focused != this && focused->isParentOf (this))
        takeFocusFromWindow();
}

void Editor::visibilityChanged()
{
    takeFocusFromWindow();
}

void Editor::parentHierarchyChanged()
{
    takeFocusFromWindow();
}

void Editor::takeFocusFromWindow()
{
    if (! isShowing() || hasKeyboardFocus (true))
        return;
    auto* peer = getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return;
    // Never from another control of the window that has the focus itself.
    auto* focused = getCurrentlyFocusedComponent();
    if (focused != nullptr && ! focused->isParentOf (this))
        return;
    grabKeyboardFocus();
}

void Editor::PointerTracker::mouseEnter (const juce::MouseEvent&)
{
    editor.getTooltipWindow();
}

void Editor::PointerTracker::mouseExit (const juce::MouseEvent& event)
{
    // Moving between two parts of the editor leaves one of them; only
    // leaving the editor's area ends the tooltips.
    if (! editor.getLocalBounds().contains (event.getEventRelativeTo (&editor).getPosition()))
        editor.tooltipWindow.reset();
}

ControlTooltipWindow& Editor::getTooltipWindow()
{
    if (tooltipWindow == nullptr)
    {
        const ScopedUiMetrics scope (metrics);
        tooltipWindow = std::make_unique<ControlTooltipWindow> (*this, standardFont().getHeight());
    }
    return *tooltipWindow;
}

Section* Editor::firstSectionShowing (int index) const
{
    for (auto* page : design->pages)
        for (const auto& slot : page->slots)
            if (slot.section != nullptr && slot.section->contains (index))
                return slot.section;
    return nullptr;
}

juce::Point<float> Editor::initialSize (int designWidth, int designHeight, float displayWidth)
{
    float w = static_cast<float> (designWidth);
    if (displayWidth > 0.0f)
        w = juce::jmin (w, 0.8f * displayWidth);
    return { w, static_cast<float> (designHeight) * w / static_cast<float> (designWidth) };
}

float Editor::mainDisplayWidth()
{
    if (displayWidthOverride > 0.0f)
        return displayWidthOverride;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return static_cast<float> (display->userArea.getWidth());
    return 0.0f;
}

void Editor::setInitialSize()
{
    const int dw = design->designWidth, dh = design->designHeight;
    setResizeLimits (static_cast<int> (static_cast<float> (dw) * design->minScale),
                     static_cast<int> (static_cast<float> (dh) * design->minScale),
                     static_cast<int> (static_cast<float> (dw) * design->maxScale),
                     static_cast<int> (static_cast<float> (dh) * design->maxScale));
    // The corner resizer works in every host; after the limits, which would
    // switch host resizing back on. It uses the constrainer the limits and
    // the aspect ratio below are set on.
    setResizable (false, true);
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner->setLookAndFeel (&cornerLookAndFeel);

    const auto size = initialSize (dw, dh, mainDisplayWidth());
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (juce::jmax (0.0, static_cast<double> (size.x / size.y)));

    // Scale 1 is the first size on this display, also for an editor that
    // reopens at a remembered size.
    metrics.compute (size.y, design->pages.size() > 1, processor.hasFooter());
    auto& remembered = processor.lastEditorSize;
    if (remembered.valid)
    {
        setSize (static_cast<int> (remembered.width), static_cast<int> (remembered.height));
        return;
    }
    setSize (static_cast<int> (size.x), static_cast<int> (size.y));
    remembered = { true, size.x, size.y };
}

float Editor::readParameterValue (int index) const
{
    auto* parameter = index >= 0 && size_t (index) < stateParameters.size() ? stateParameters[size_t (index)] : nullptr;
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

void Editor::writeParameterValue (int index, float value)
{
    auto* parameter = index >= 0 && size_t (index) < stateParameters.size() ? stateParameters[size_t (index)] : nullptr;
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

UIContainer* Editor::getContainer (int index) const
{
    const auto found = containers.find (index);
    return found != containers.end() ? found->second.get() : nullptr;
}

void Editor::editControls (std::vector<ControlInfo> entries)
{
    std::vector<std::pair<juce::RangedAudioParameter*, ControlInfo>> kept;
    for (auto& entry : entries)
        if (entry.parameter != nullptr)
            if (auto* parameter = state.getParameter (juce::String (entry.parameter->id)))
                kept.emplace_back (parameter, entry);
    if (kept.empty())
        return;
    controlEditor->open (std::move (kept));
}

void Editor::pageSelected (int index)
{
    for (size_t i = 0; i < design->pages.size(); ++i)
        design->pages[i]->setVisible (static_cast<int> (i) == index);
    processor.currentPage = index;
}

void Editor::parameterChanged (int slot, float value)
{
    for (auto& rule : rules)
        for (auto& condition : rule->conditions)
            if (condition.parameterIndex == slot)
            {
                condition.currentValue = static_cast<int> (value);
                rule->dirty = true;
                break;
            }
    for (auto& group : groups)
        if (group->parameterIndex == slot)
        {
            group->currentValue = static_cast<int> (value);
            group->dirty = true;
            break;
        }
}

void Editor::applyRules()
{
    for (auto& rule : rules)
    {
        if (! rule->dirty.exchange (false))
            continue;
        bool inactive;
        if (! rule->invert)
        {
            bool all = true;
            for (const auto& condition : rule->conditions)
            {
                const int v = condition.currentValue;
                const bool matches = condition.values.empty()
                                         ? v != 0
                                         : std::find (condition.values.begin(), condition.values.end(), v) != condition.values.end();
                if (! matches)
                {
                    all = false;
                    break;
                }
            }
            inactive = ! all;
        }
        else
        {
            bool any = false;
            for (const auto& condition : rule->conditions)
            {
                const int v = condition.currentValue;
                const bool matches = condition.values.empty()
                                         ? v > 0
                                         : std::find (condition.values.begin(), condition.values.end(), v) != condition.values.end();
                if (matches)
                {
                    any = true;
                    break;
                }
            }
            inactive = ! any;
        }
        for (int target : rule->targets)
            if (auto* container = getContainer (target))
                container->setInactive (inactive);
    }

    for (auto& group : groups)
    {
        if (! group->dirty.exchange (false))
            continue;
        const int current = group->currentValue;
        const std::vector<int> none;
        const auto& shown = current >= 0 && current < static_cast<int> (group->groups.size())
                                ? group->groups[static_cast<size_t> (current)]
                                : none;
        // A control hidden under the keyboard focus hands it to the one that
        // takes its place, so that the keys go on working where they were.
        bool focusHidden = false;
        for (const auto& indices : group->groups)
            for (int index : indices)
                if (auto* container = getContainer (index);
                    container != nullptr && std::find (shown.begin(), shown.end(), index) == shown.end())
                {
                    focusHidden = focusHidden || container->hasKeyboardFocus (true);
                    container->setVisible (false);
                }
        for (int index : shown)
            if (auto* container = getContainer (index))
                container->setVisible (true);
        if (focusHidden && ! shown.empty())
            if (auto* container = getContainer (shown.front()))
                container->grabKeyboardFocus();
    }
}

void Editor::refreshPresetList()
{
    auto& header = getHeader();
    header.setPresets (presetManager.filteredPresets());
    if (auto* current = presetManager.getCurrentPreset())
        header.setCurrentPreset (current);
}

void Editor::selectCategory (PresetCategory* category)
{
    presetManager.selectedCategory = category != nullptr ? category->name : juce::String();
    refreshPresetList();
}

void Editor::loadPreset (Preset* preset)
{
    if (preset == nullptr)
        return;
    const auto name = preset->name;
    const auto result = presetManager.load (preset);
    if (result == PresetManager::LoadResult::unreadable)
    {
        // Nothing changed: the list shows the preset that still plays, and a
        // file that has gone leaves the list.
        presetManager.rescanUserPresets();
        refreshPresetList();
        getHeader().setCurrentPreset (presetManager.getCurrentPreset());
        getHeader().getBrowser().showNotice ("The preset " + name
                                             + " could not be read: its file is missing, empty or damaged. "
                                               "Nothing was changed.");
        return;
    }
    if (result != PresetManager::LoadResult::loaded)
        return;
    if (auto* current = presetManager.getCurrentPreset())
        getHeader().setCurrentPreset (current);
}


void Editor::savePreset (Preset* preset)
{
    if (preset == nullptr)
        return;
    if (preset->type != UserFile)
    {
        // Only the user's own presets are overwritten; this asks for a new name.
        savePresetAs (preset->name, preset->tags);
        return;
    }
    // A copy: saving rescans the user presets, which replaces this one.
    const auto tags = preset->tags;
    const auto result = presetManager.savePreset (preset, tags);
    if (! result)
    {
        getHeader().getBrowser().showNotice ("The preset could not be saved; the file on disk is unchanged.");
        return;
    }
    showSavedPreset (result.preset);
}

void Editor::savePresetAs (const juce::String& name, const juce::StringArray& tags)
{
    const auto result = presetManager.savePreset (name, tags);
    if (! result)
    {
        getHeader().getBrowser().showSaveProblem (describeSaveProblem (result.problem));
        return;
    }
    showSavedPreset (result.preset);
}

void Editor::showSavedPreset (Preset* saved)
{
    getHeader().setPresets (presetManager.filteredPresets());
    // The saved preset itself, not another of the same name: applying the
    // file just written clears the modified mark.
    presetManager.loadPreset (saved);
    if (auto* current = presetManager.getCurrentPreset())
        getHeader().setCurrentPreset (current);
}

void Editor::deletePreset (Preset* preset)
{
    if (! presetManager.deletePreset (preset))
    {
        getHeader().getBrowser().showNotice ("The preset file could not be deleted: the folder may be read-only.");
        return;
    }
    getHeader().setPresets (presetManager.filteredPresets());
    // Nothing is loaded any more: no row to select, nothing to overwrite or
    // delete. The sound still plays under the deleted name with the "*" of a
    // preset that is not stored, and SAVE asks for a name to keep it under.
    getHeader().setCurrentPreset (nullptr);
    getHeader().getBrowser().refreshLists();
}

void Editor::setTagFilter (const juce::StringArray& tags)
{
    presetManager.selectedTags = tags;
    refreshPresetList();
}

void Editor::setSearchText (const juce::String& text)
{
    presetManager.searchText = text;
    refreshPresetList();
}

void Editor::setFavourite (Preset* preset, bool on)
{
    const bool stored = presetManager.setFavourite (preset, on);
    refreshPresetList();
    if (! stored)
        getHeader().getBrowser().showNotice ("The favourite could not be saved to the settings file; nothing was changed.");
}

void Editor::randomise()
{
    processor.randomizeParameters();
}

void Editor::undo()
{
    processor.undo();
}

void Editor::redo()
{
    processor.redo();
}

void Editor::reloadFavourites()
{
    processor.reloadFavourites();
    refreshPresetList();
    // Said once, where the favourites are shown.
    if (const auto problem = processor.takeSettingsProblem(); problem.isNotEmpty())
        getHeader().getBrowser().showNotice (problem);
}

void Editor::tick()
{
    const ScopedUiMetrics scope (metrics);
    // Each flag is cleared before it is acted on, so that a change arriving
    // meanwhile waits for the next tick instead of being lost.
    auto& header = getHeader();
    if (presetManager.listChanged.exchange (false))
        refreshPresetList();
    if (presetManager.presetStatusChanged.exchange (false))
    {
        // A host restore may have loaded another preset, or none (a project
        // preset this machine does not have): the browser follows, so that
        // SAVE and DELETE act on what is really loaded.
        auto* last = presetManager.getLastLoadedPreset();
        const auto missing = presetManager.missingPresetName();
        if (last != shownPreset || missing != shownMissingName)
        {
            shownPreset = last;
            shownMissingName = missing;
            header.setCurrentPreset (last);
        }
        if (const auto name = presetManager.displayedPresetName(); name.isNotEmpty())
            header.updatePresetName (name);
    }
    // Undoing the last step from the keyboard switches Undo off under the
    // focus: Redo, which now has that step, takes the keys over (and back).
    // Each is switched on before either is switched off, so that it can take the focus.
    auto& history = processor.getUndoManager();
    const bool canUndo = history.canUndo(), canRedo = history.canRedo();
    if (canUndo)
        header.undoButton.setEnabled (true);
    if (canRedo)
        header.redoButton.setEnabled (true);
    setEnabledKeepingFocus (header.undoButton, canUndo, header.redoButton);
    setEnabledKeepingFocus (header.redoButton, canRedo, header.undoButton);

    for (auto& [index, container] : containers)
        if (container->needsUpdate)
            container->update();
    applyRules();
}

void Editor::paint (juce::Graphics& g)
{
    paintMetrics.reset();
    paintMetrics.emplace (metrics);
    g.fillAll (juce::Colour (0xff1d1d1d));
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    // Space presses any focused button, as Return does.
    if (key == juce::KeyPress::spaceKey)
        if (auto* button = dynamic_cast<juce::Button*> (getCurrentlyFocusedComponent());
            button != nullptr && isParentOf (button) && button->isEnabled())
        {
            button->triggerClick();
            return true;
        }

    const bool childFocused = hasKeyboardFocus (true) && ! hasKeyboardFocus (false);
    if (! key.isKeyCode (juce::KeyPress::tabKey) || childFocused)
        return false;
    const auto all = createKeyboardFocusTraverser()->getAllComponents (this);
    if (all.empty())
        return false;
    (key.getModifiers().isShiftDown() ? all.back() : all.front())->grabKeyboardFocus();
    return true;
}

void Editor::paintOverChildren (juce::Graphics&)
{
    paintMetrics.reset();
}

void Editor::resized()
{
    const ScopedUiMetrics scope (metrics);
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    metrics.currentHeight = h;
    processUiMetrics() = metrics;
    const float s = h / metrics.referenceHeight;
    const float hh = s * metrics.headerHeight, ph = s * metrics.pageSelectorHeight, fh = s * metrics.footerHeight;

    getHeader().setBounds (0, 0, getWidth(), static_cast<int> (hh));
    for (auto* page : design->pages)
        page->setBounds (0, static_cast<int> (ph + hh), getWidth(), static_cast<int> (h - hh - ph - fh));
    if (design->pages.size() > 1)
        pageSelector->setBounds (0, static_cast<int> (hh), getWidth(), static_cast<int> (ph));

    // The overlays round to the nearest pixel where everything else truncates.
    const juce::Rectangle<int> body (0, juce::roundToInt (hh), juce::roundToInt (w), juce::roundToInt (h - hh - fh));
    controlEditor->setBounds (body);
    getHeader().getBrowser().setBounds (body);
    getHeader().getAboutOverlay().setBounds (body);

    if (tooltipWindow != nullptr)
        tooltipWindow->setFontHeight (standardFont().getHeight());
    if (editorInitialised)
        processor.lastEditorSize = { true, w, h };
}
