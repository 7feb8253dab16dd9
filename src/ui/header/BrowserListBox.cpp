/*
 * Draws and drives the rows of one preset browser column. The model keeps pointers to entries it
 * does not own, paints alternating row fills and makes or reuses one BrowserListBoxItem per
 * visible row. Each item shows a BrowserItemButton icon and the entry's name. An entry counts as a
 * Preset when its kind is presetKind and as a PresetCategory otherwise, and the casts throughout
 * rely on that test. A star click goes from item to model to the model's delegate; a selection
 * change goes to the same delegate through rowSelected.
 */
#include "ui/header/BrowserListBox.h"

#include "ui/framework/Overlay.h"
#include "ui/header/IconPath.h"
#include "ui/lookandfeel/DrawingFunctions.h"

namespace
{
bool isPreset (const PresetObject* entry)
{
    // Null counts as not a preset, so every caller below treats an empty row like a category for
    // this test.
    return entry != nullptr && entry->kind == PresetObject::presetKind;
}

juce::String displayedName (const PresetObject* entry)
{
    if (entry == nullptr)
        return {};
    // Only a category with a non-empty display name shows it, in capitals; presets and other
    // categories show name as stored.
    if (! isPreset (entry))
        if (const auto& shown = static_cast<const PresetCategory*> (entry)->displayName; shown.isNotEmpty())
            return shown.toUpperCase(); // in capitals, as every name the browser lists
    return entry->name;
}
} // namespace

BrowserItemButton::BrowserItemButton()
{
    setName ("BrowserItemButton");
    setTitle ("Favourite");
    // The list is the focus stop; Space on it stars the selected preset.
    setWantsKeyboardFocus (false);
}

void BrowserItemButton::setEntry (PresetObject* newEntry)
{
    entry = newEntry;
    const bool preset = isPreset (entry);
    // A disabled button cannot toggle, so a category icon never sends a favourite change.
    setEnabled (preset);
    // A category's icon is only a picture: its clicks select the row.
    setInterceptsMouseClicks (preset, false);
    // Mirrors the stored favourite flag without notification, so refreshing a row does not fire
    // onClick.
    setToggleState (preset && static_cast<Preset*> (entry)->isFavourite, juce::dontSendNotification);
    repaint();
}

void BrowserItemButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (entry == nullptr)
        return;
    auto colour = OverlayColours::white;
    // Only preset stars dim on hover or press; category pictures stay as they are.
    if (isPreset (entry) && (highlighted || down))
        colour = scaleColour (colour, 0.8333333f);
    g.setColour (colour);

    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const juce::PathStrokeType stroke (lineWidth(), juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    if (isPreset (entry))
    {
        const auto star = StarPath().createPath (w, h);
        // A favourite's star is filled and outlined; other presets get only the outline.
        if (static_cast<Preset*> (entry)->isFavourite)
            g.fillPath (star);
        g.strokePath (star, stroke);
        return;
    }

    const auto* category = static_cast<const PresetCategory*> (entry);
    // User categories draw their image stretched, Favourites a filled star, both pack kinds the
    // pack outline, and All nothing.
    switch (category->type)
    {
        case User:
            g.drawImage (category->image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
            break;
        case Favourites:
        {
            const auto star = StarPath().createPath (w, h);
            g.fillPath (star);
            g.strokePath (star, stroke);
            break;
        }
        case MakerPack:
        case Pack:
            g.strokePath (PresetPackPath().createPath (w, h), stroke);
            break;
        case All:
        default:
            break;
    }
}

BrowserListBoxItem::BrowserListBoxItem (BrowserListBoxItemDelegate* itemDelegate) : delegate (itemDelegate)
{
    // The row takes no clicks itself but its children do, so clicks outside the enabled star reach
    // the list.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (button);
    button.onClick = [this]
    {
        if (! isPreset (entry))
            return;
        // Only a request: the star shows what was stored once the list is
        // refreshed, so a change that could not be saved does not show.
        auto* preset = static_cast<Preset*> (entry);
        const bool wanted = button.getToggleState();
        // Snaps back to the stored state at once; wanted still holds what the click asked for.
        button.setToggleState (preset->isFavourite, juce::dontSendNotification);
        if (delegate != nullptr)
            delegate->favouriteToggled (preset, wanted);
    };
}

void BrowserListBoxItem::setEntry (PresetObject* newEntry)
{
    entry = newEntry;
    button.setEntry (entry);
    // An empty row shows no icon, and paint draws no name for it.
    button.setVisible (entry != nullptr);
    repaint();
}

void BrowserListBoxItem::resized()
{
    // The icon is a square 2 pixels smaller than the row, inset by 1: a 30-pixel row gives a
    // 28-pixel button.
    const int s = static_cast<int> (static_cast<float> (getHeight()) - 2.0f);
    button.setBounds (1, 1, s, s);
}

void BrowserListBoxItem::paint (juce::Graphics& g)
{
    if (entry == nullptr)
        return;
    const auto h = static_cast<float> (getHeight());
    // The name starts 6 pixels past the button width and stops 6 pixels short of the right edge;
    // long names are cut with an ellipsis.
    const int x = static_cast<int> (static_cast<float> (button.getWidth()) + 6.0f);
    g.setColour (OverlayColours::white);
    g.setFont (lightFont (0.75f * h));
    g.drawText (displayedName (entry), x, 1, getWidth() - 6 - x, getHeight() - 2, juce::Justification::centredLeft, true);
}

BrowserListBoxModel::BrowserListBoxModel (BrowserListBoxModelDelegate* modelDelegate) : delegate (modelDelegate) {}

PresetObject* BrowserListBoxModel::entryAt (int row) const
{
    // Any row out of range gives null, which every caller treats as an empty row.
    return row >= 0 && row < static_cast<int> (entries.size()) ? entries[static_cast<size_t> (row)] : nullptr;
}

juce::String BrowserListBoxModel::getNameForRow (int row)
{
    const auto* entry = entryAt (row);
    auto name = displayedName (entry);
    // A starred preset named "Warm Pad" is read as "Warm Pad, favourite".
    if (isPreset (entry) && static_cast<const Preset*> (entry)->isFavourite)
        name << ", favourite";
    return name;
}

juce::Colour BrowserListBoxModel::rowColour (int row, bool selected)
{
    if (selected)
        return OverlayColours::accent;
    // Even and odd rows use different brighten factors on the background, giving alternating
    // stripes.
    return row % 2 == 0 ? brighten (OverlayColours::background, 0.9615385f) : brighten (OverlayColours::background, 0.9259259f);
}

void BrowserListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.setColour (rowColour (row, selected));
    // The 1-pixel inset leaves a gap between neighbouring rows.
    g.fillRect (1, 1, width - 2, height - 2);
}

juce::Component* BrowserListBoxModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // Under the ListBoxModel contract a component that is not reused is deleted here, so an
    // existing one of another type is replaced.
    auto* item = dynamic_cast<BrowserListBoxItem*> (existing);
    if (item == nullptr)
    {
        delete existing;
        // Each item reports stars to the model, which forwards them to its own delegate.
        item = new BrowserListBoxItem (this);
    }
    item->setEntry (entryAt (row));
    return item;
}

void BrowserListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // A row of -1, for no selection, or an out-of-range row gives null and is not reported.
    if (auto* entry = entryAt (lastRowSelected); entry != nullptr && delegate != nullptr)
        delegate->rowSelected (this, entry, lastRowSelected);
}

void BrowserListBoxModel::favouriteToggled (Preset* preset, bool on)
{
    if (delegate != nullptr)
        delegate->favouriteToggled (preset, on);
}
