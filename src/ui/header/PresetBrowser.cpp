/*
 * Runs the preset browser overlay. It lays out two list boxes fed by BrowserListBoxModel, a search
 * field, a tag selector, an optional pack panel and four buttons, and passes each user action to
 * `delegate` without changing presets itself. The owner pushes state in through setCategories,
 * setPresets, setCurrentPreset and offerSaveUnderNewName, and row clicks come back through
 * rowSelected. SAVE, DELETE and a save-as that would replace a preset all go through
 * `confirmDialog`, and confirmed() tells them apart by the dialog's mode and by whether
 * `pendingSaveAs` holds a name. `wouldReplace` and the save-as dialog's `problemWithName` decide
 * which names freePresetName offers.
 */
#include "ui/header/PresetBrowser.h"

#include "ui/lookandfeel/DrawingFunctions.h"
#include "ui/lookandfeel/UiMetrics.h"

#include <algorithm>

// The models are created here with `this` as their delegate, before the lists are given them. The
// destructor detaches the lists again.
PresetBrowser::PresetBrowser (const juce::StringArray& tagNames, bool packInfo)
    : showsPackInfo (packInfo),
      tags (tagNames),
      categoryModel (std::make_unique<BrowserListBoxModel> (this)),
      presetModel (std::make_unique<BrowserListBoxModel> (this))
{
    setName ("PresetBrowser");
    setTitle ("Preset browser");
    opacity = 0.85f;

    tagSelector.delegate = this;
    tagSelector.setTags (tags);
    addChildComponent (tagSelector);
    // The tag buttons appear only when tags exist. resized() also checks `tags.isEmpty()` and
    // gives the category list that space instead.
    tagSelector.setVisible (! tags.isEmpty());
    // The save-as dialog offers the same tag set, so a new preset can be tagged with any tag the
    // filter knows.
    saveAsDialog.tagSelector.setTags (tags);

    if (showsPackInfo)
    {
        packInfoView = std::make_unique<PresetPackInfoView>();
        addAndMakeVisible (*packInfoView);
    }

    categoryList.setModel (categoryModel.get());
    presetList.setModel (presetModel.get());
    categoryList.setTitle ("Preset categories");
    presetList.setTitle ("Presets");
    presetList.setDescription ("Arrow keys choose a preset, Space marks it as a favourite");
    for (auto* list : { &categoryList, &presetList })
    {
        list->setColour (juce::ListBox::backgroundColourId, OverlayColours::background.withAlpha (static_cast<juce::uint8> (0xb2)));
        list->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, OverlayColours::accent);
        addAndMakeVisible (*list);
    }

    emptyListNote.setJustificationType (juce::Justification::centred);
    emptyListNote.setColour (juce::Label::textColourId, OverlayColours::white);
    // The note is placed over the preset list's first rows. Passing clicks through keeps those
    // rows clickable while the note is shown.
    emptyListNote.setInterceptsMouseClicks (false, false);
    addChildComponent (emptyListNote);

    styleOverlayField (searchField, OverlayColours::background);
    searchField.setTextToShowWhenEmpty ("SEARCH...", OverlayColours::grey);
    searchField.setTitle ("Search presets");
    // Escape in the search field closes the whole browser, not just the search.
    searchField.onEscapeKey = [this] { setVisible (false); };
    // The delegate hears the text first, and the note is recomputed afterwards, so it reads the
    // row count after the delegate has had the chance to change it.
    searchField.onTextChange = [this]
    {
        if (delegate != nullptr)
            delegate->searchTextChanged (searchField.getText());
        updateEmptyListNote();
    };
    addAndMakeVisible (searchField);

    for (auto* button : { &saveButton, &saveAsButton, &deleteButton, &doneButton })
    {
        // `lookAndFeel` is declared after the buttons, so it is destroyed before them; the
        // destructor must clear these pointers first.
        button->setLookAndFeel (&lookAndFeel);
        styleOverlayButton (*button, OverlayColours::accent);
        addAndMakeVisible (button);
    }
    saveButton.setTitle ("Save preset");
    saveAsButton.setTitle ("Save preset as");
    deleteButton.setTitle ("Delete preset");
    doneButton.setTitle ("Close preset browser");
    deleteButton.setColour (juce::TextButton::textColourOnId, OverlayColours::warning);
    doneButton.setColour (juce::TextButton::textColourOnId, OverlayColours::grey);
    // Both stay off until setCurrentPreset sees a loaded user preset, or offerSaveUnderNewName
    // switches SAVE on.
    saveButton.setEnabled (false);
    deleteButton.setEnabled (false);

    saveButton.onClick = [this]
    {
        // Dropping any save-as left waiting makes confirmed() treat a yes as a plain overwrite of
        // the loaded preset.
        pendingSaveAs.reset();
        // Set by offerSaveUnderNewName and cleared by setCurrentPreset. While it is set, SAVE
        // never reaches the overwrite question.
        if (saveOpensSaveAs)
        {
            openSaveAs();
            return;
        }
        confirmDialog.setMode (ConfirmDialog::overwriteMode, loadedUserPresetName);
        confirmDialog.setVisible (true);
    };
    deleteButton.onClick = [this]
    {
        // Cleared here too, so that a save-as dropped by this click cannot be carried out by a
        // later overwrite confirmation.
        pendingSaveAs.reset();
        confirmDialog.setMode (ConfirmDialog::deleteMode, loadedUserPresetName);
        confirmDialog.setVisible (true);
    };
    saveAsButton.onClick = [this] { openSaveAs(); };
    doneButton.onClick = [this] { setVisible (false); };

    addChildComponent (confirmDialog);
    addChildComponent (saveAsDialog);
    // A dialog whose button went away meanwhile (DELETE, once its preset is gone) leaves the keys on the list.
    confirmDialog.focusAfterClosing = &presetList;
    saveAsDialog.focusAfterClosing = &presetList;
}

// The models are declared after the lists and die before them, so the lists must drop their model
// pointers here. The buttons likewise drop `lookAndFeel`, which dies before they do.
PresetBrowser::~PresetBrowser()
{
    for (auto* button : { &saveButton, &saveAsButton, &deleteButton, &doneButton })
        button->setLookAndFeel (nullptr);
    categoryList.setModel (nullptr);
    presetList.setModel (nullptr);
}

void PresetBrowser::setCategories (std::vector<PresetCategory*> list)
{
    // Only the model keeps the category pointers; the browser holds no copy of its own.
    categoryModel->setEntries ({ list.begin(), list.end() });
    refreshLists();
}

void PresetBrowser::setPresets (std::vector<Preset*> list)
{
    presetModel->setEntries ({ list.begin(), list.end() });
    // Kept in the same order as the model's entries, so an index into `presets` is the preset's
    // row in the list.
    presets = std::move (list);
    refreshLists();
    // A new list, for example one filtered by a search, may be empty, so the note is rechecked.
    updateEmptyListNote();
}

void PresetBrowser::refreshLists()
{
    categoryList.updateContent();
    presetList.updateContent();
    presetList.repaint();
}

void PresetBrowser::showCategory (const PresetCategory* category)
{
    const auto& entries = categoryModel->getEntries();
    const auto found = std::find (entries.begin(), entries.end(), category);
    // `selectingQuietly` stays true until the end of this scope, and rowSelected returns early
    // meanwhile, so a selection the browser makes itself is not reported back. A category not in
    // the list clears the selection instead.
    const juce::ScopedValueSetter<bool> quietly (selectingQuietly, true);
    if (found != entries.end())
        categoryList.selectRow (static_cast<int> (found - entries.begin()));
    else
        categoryList.deselectAllRows();
}

void PresetBrowser::setSelectedTags (const juce::StringArray& selected)
{
    tagSelector.setSelectedTags (selected);
}

void PresetBrowser::setCurrentPreset (Preset* preset, bool loaded)
{
    const auto found = std::find (presets.begin(), presets.end(), preset);
    // The row is -1 for a null preset or one absent from the current list, for example one hidden
    // by the search.
    const int row = preset != nullptr && found != presets.end() ? static_cast<int> (found - presets.begin()) : -1;
    if (row < 0)
        presetList.deselectAllRows();
    else if (presetList.getLastRowSelected() != row)
        presetList.selectRow (row);

    // Only a preset that was loaded and has type UserFile makes SAVE usable. DELETE also needs the
    // preset to have a row.
    const bool userPreset = loaded && preset != nullptr && preset->type == UserFile;
    loadedUserPresetName = userPreset ? preset->name : juce::String();
    setEnabledKeepingFocus (saveButton, userPreset, presetList);
    setEnabledKeepingFocus (deleteButton, userPreset && row >= 0, presetList);
    // Any offer made by offerSaveUnderNewName ends here, so SAVE overwrites again.
    saveOpensSaveAs = false;

    for (auto& button : tagSelector.buttons)
    {
        // Tags are matched ignoring case. An untagged button gets an empty Colour().
        const bool tagged = preset != nullptr && preset->tags.contains (button->getButtonText(), true);
        button->setColour (juce::TextButton::textColourOffId, tagged ? OverlayColours::white : juce::Colour());
    }

    if (packInfoView != nullptr)
        packInfoView->setPack (preset != nullptr ? preset->category : nullptr);

    // Presets of type Default leave the offered name and the save-as dialog as they were.
    if (preset != nullptr && preset->type != Default)
    {
        offeredName = preset->name;
        // Never over what the user is typing in the open dialog.
        if (! saveAsDialog.isVisible())
            saveAsDialog.setPresetName (freePresetName (offeredName));
        saveAsDialog.tagSelector.setSelectedTags (preset->tags);
    }
}

void PresetBrowser::offerSaveUnderNewName (const juce::String& name)
{
    // SAVE is enabled even though no user preset is loaded; its click then opens save-as instead
    // of asking to overwrite.
    saveOpensSaveAs = true;
    saveButton.setEnabled (true);
    offeredName = name;
    saveAsDialog.setPresetName (freePresetName (offeredName));
}

// Worked example: "MINE 2" is taken. The trailing "2" is all digits, under six characters long and
// follows a space, so `number` is 2 and `stem` becomes "MINE", and the loop tries "MINE 3", "MINE
// 4" and so on. A name such as "808" has no space, so it is left whole and "808 2" is tried first.
juce::String PresetBrowser::freePresetName (const juce::String& name) const
{
    auto isFree = [this] (const juce::String& candidate)
    {
        // A refusal is a non-empty problem text from the dialog's check. Without a check set, no
        // name is refused.
        const bool refused = saveAsDialog.problemWithName && saveAsDialog.problemWithName (candidate).isNotEmpty();
        return ! refused && ! (wouldReplace && wouldReplace (candidate));
    };
    if (name.isEmpty() || isFree (name))
        return name;
    // "MINE 2" goes on to "MINE 3", not "MINE 2 2".
    auto stem = name.trimEnd();
    int number = 1;
    if (const auto last = stem.fromLastOccurrenceOf (" ", false, false);
        last.isNotEmpty() && last.containsOnly ("0123456789") && last.length() < 6 && stem.containsChar (' '))
    {
        number = last.getIntValue();
        stem = stem.upToLastOccurrenceOf (" ", false, false).trimEnd();
    }
    // At most 999 candidates are tried, from number+1 to number+999. If none is free, the name
    // comes back unchanged.
    for (int n = number + 1; n < number + 1000; ++n)
        if (const auto candidate = stem + " " + juce::String (n); isFree (candidate))
            return candidate;
    return name;
}

void PresetBrowser::openSaveAs()
{
    // Whatever was saved since, the name offered is free now.
    if (offeredName.isNotEmpty())
        saveAsDialog.setPresetName (freePresetName (offeredName));
    saveAsDialog.setVisible (true);
}

void PresetBrowser::selectPresetRow (int row)
{
    // Rows out of range are ignored. `selectingQuietly` is not set here, so rowSelected passes the
    // selection on to the delegate.
    if (row >= 0 && row < getNumPresetRows())
        presetList.selectRow (row);
}

void PresetBrowser::showSaveProblem (const juce::String& text)
{
    saveAsDialog.showProblem (text);
    saveAsDialog.setVisible (true);
}

void PresetBrowser::showNotice (const juce::String& text)
{
    confirmDialog.setNotice (text);
    confirmDialog.setVisible (true);
}

// Selections are dropped while `selectingQuietly` is set or when no delegate is attached. Which
// model sent the call decides whether it is a category or a preset.
void PresetBrowser::rowSelected (BrowserListBoxModel* model, PresetObject* entry, int)
{
    if (selectingQuietly || delegate == nullptr)
        return;
    if (model == categoryModel.get())
    {
        // The old preset selection is cleared before the new category is reported, because the
        // preset rows are about to belong to another category.
        presetList.deselectAllRows();
        delegate->categorySelected (static_cast<PresetCategory*> (entry));
    }
    else if (model == presetModel.get())
    {
        delegate->presetSelected (static_cast<Preset*> (entry));
    }
}

void PresetBrowser::favouriteToggled (Preset* preset, bool on)
{
    if (delegate != nullptr)
        delegate->favouriteRequested (preset, on);
}

void PresetBrowser::confirmed (int mode)
{
    if (delegate == nullptr)
        return;
    // Delete clears the preset selection first. An overwrite either carries out a waiting save-as
    // or, with none waiting, saves the loaded preset.
    if (mode == ConfirmDialog::deleteMode)
    {
        presetList.deselectAllRows();
        delegate->deleteRequested();
    }
    else if (mode == ConfirmDialog::overwriteMode && pendingSaveAs.has_value())
    {
        // The name and tags are copied out before reset() destroys the stored pair they would
        // otherwise refer to.
        const auto [name, presetTags] = *pendingSaveAs;
        pendingSaveAs.reset();
        delegate->saveAsRequested (name, presetTags);
    }
    else if (mode == ConfirmDialog::overwriteMode)
    {
        delegate->saveRequested();
    }
}

void PresetBrowser::saveAs (const juce::String& name, const juce::StringArray& presetTags)
{
    if (delegate == nullptr)
        return;
    // Saving as an existing preset's name would replace it without a word: ask, as SAVE does.
    if (wouldReplace && wouldReplace (name))
    {
        // The save waits here until confirmed() runs in overwrite mode. A later SAVE or DELETE
        // click discards it.
        pendingSaveAs.emplace (name, presetTags);
        confirmDialog.setMode (ConfirmDialog::overwriteMode, name);
        confirmDialog.setVisible (true);
        return;
    }
    delegate->saveAsRequested (name, presetTags);
}

void PresetBrowser::tagsChanged (const juce::StringArray& selected)
{
    if (delegate != nullptr)
        delegate->tagFilterChanged (selected);
}

juce::Component* PresetBrowser::firstFocus()
{
    return &presetList;
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    // The check includes the list's row components. Space is consumed whenever the list has focus,
    // even with no preset row selected, so it never reaches Overlay.
    if (key == juce::KeyPress::spaceKey && presetList.hasKeyboardFocus (true))
    {
        auto* entry = presetModel->entryAt (presetList.getLastRowSelected());
        // The kind check guards the cast to Preset.
        if (entry != nullptr && entry->kind == PresetObject::presetKind)
        {
            auto* preset = static_cast<Preset*> (entry);
            favouriteToggled (preset, ! preset->isFavourite);
        }
        return true;
    }
    return Overlay::keyPressed (key);
}

void PresetBrowser::visibilityChanged()
{
    // Focus to the preset list first; a dialog left open takes it from there.
    Overlay::visibilityChanged();
    // On closing, the search is cleared without firing onTextChange, so the delegate is told of
    // the empty text directly and the note is refreshed.
    if (! isVisible())
    {
        if (searchField.getText().isNotEmpty())
        {
            searchField.setText ({}, false);
            if (delegate != nullptr)
                delegate->searchTextChanged ({});
            updateEmptyListNote();
        }
        return;
    }
    // The note must lie above the preset list, and both dialogs above everything else.
    presetList.toFront (false);
    emptyListNote.toFront (false);
    confirmDialog.toFront (true);
    saveAsDialog.toFront (true);
    showCurrentRow();
}

void PresetBrowser::showCurrentRow()
{
    if (const int row = presetList.getLastRowSelected(); row >= 0)
        presetList.scrollToEnsureRowIsOnscreen (row);
}

void PresetBrowser::updateEmptyListNote()
{
    // The search is trimmed, so a search of only spaces gets the plain "No presets here".
    const auto search = searchField.getText().trim();
    emptyListNote.setText (search.isNotEmpty() ? "No preset here has \"" + search + "\" in its name" : juce::String ("No presets here"),
                           juce::dontSendNotification);
    emptyListNote.setVisible (getNumPresetRows() == 0);
}

void PresetBrowser::paint (juce::Graphics& g)
{
    Overlay::paint (g);
    // The panel colour is the accent scaled to a third, with alpha 0xe6.
    g.setColour (scaleColour (OverlayColours::accent, 1.0f / 3.0f).withAlpha (static_cast<juce::uint8> (0xe6)));
    g.fillRoundedRectangle (contentBounds.toFloat(), panelCorner (static_cast<float> (contentBounds.getHeight())));
}

void PresetBrowser::resized()
{
    Overlay::resized();
    const auto content = contentBounds.toFloat();
    // `m` is a margin of 3% of the content height and `h` half of it; a 400-pixel content height
    // gives m = 12 and h = 6.
    const float m = 0.03f * content.getHeight(), h = 0.5f * m;
    auto place = [] (juce::Component& c, float x, float y, float w, float ht)
    { c.setBounds (static_cast<int> (x), static_cast<int> (y), static_cast<int> (w), static_cast<int> (ht)); };

    if (packInfoView != nullptr)
        place (*packInfoView, static_cast<float> (contentBounds.getX()) + h, static_cast<float> (contentBounds.getY()) + h,
               0.3f * content.getWidth() - m, content.getHeight() - m);

    auto work = content;
    // Equivalent to testing `packInfoView`, which the constructor creates only when
    // `showsPackInfo` is set. The pack panel takes the left 30%.
    if (showsPackInfo)
        work.removeFromLeft (0.3f * content.getWidth());
    const float X = work.getX(), Y = work.getY(), W = work.getWidth(), H = work.getHeight();
    // The top 89% (`B`) holds the lists and the bottom 11% the buttons. `o` is the category list's
    // share of B: 0.89 without tags leaves 0.11 for search, while with tags it is 0.57, then 0.11
    // search and 0.32 tags.
    const float B = 0.89f * H;
    const float o = tags.isEmpty() ? 0.89f : 0.57f;
    const float R = 0.65f * W, L = W - R;

    place (categoryList, X + h, Y + h, L - m, o * B - h);
    place (presetList, X + L + h, Y + h, R - m, B - h);
    // In the list's first rows, where a result would be.
    place (emptyListNote, X + L + h, Y + h, R - m, 0.2f * B);
    place (searchField, X + h, Y + o * B + h, L - m, 0.11f * B - h);
    place (tagSelector, X + h, Y + (o + 0.11f) * B + h, L - m, (1.0f - (o + 0.11f)) * B - h);

    searchField.applyFontToAllText (lightFont (0.75f * 0.11f * B));
    emptyListNote.setFont (lightFont (0.7f * 0.1f * B));
    // Rows are 10% of B, at least one pixel. For H = 400, B = 356 and rows are 35 pixels high.
    const int rowHeight = std::max (1, static_cast<int> (0.1f * B));
    for (auto* list : { &categoryList, &presetList })
    {
        list->setRowHeight (rowHeight);
        list->updateContent();
    }

    const auto& metrics = uiMetrics();
    const float t = std::max (1.0f, metrics.scale() * metrics.contentFraction * metrics.thickUnit);
    // Each x position is computed from i*W/4 in whole pixels, so rounding does not add up across
    // buttons. For W = 600 the offsets are 0, 150, 300 and 450.
    const int quarter = static_cast<int> (W) / 4;
    juce::TextButton* buttons[] = { &saveButton, &saveAsButton, &deleteButton, &doneButton };
    for (int i = 0; i < 4; ++i)
        place (*buttons[i], X + h + static_cast<float> ((i * static_cast<int> (W)) / 4), Y + B + h,
               static_cast<float> (quarter) - t - m / 4.0f, H - B - m);

    // Both dialogs cover the whole content area.
    confirmDialog.setBounds (contentBounds);
    saveAsDialog.setBounds (contentBounds);
    // New row heights move every row: bring the current preset back into view.
    showCurrentRow();
}
