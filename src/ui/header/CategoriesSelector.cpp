/*
 * Builds one toggle button per tag and keeps the list of tags switched on. Captions are
 * upper-cased, and the list stores lower case, so a click turns the caption back with toLowerCase.
 * setSelectedTags sets the buttons silently; only user clicks go through buttonToggled, which
 * updates the list and notifies the delegate. The look-and-feel member is destroyed before the
 * button vector, so the destructor detaches it from each button first.
 */
#include "ui/header/CategoriesSelector.h"

#include "ui/framework/Overlay.h"

CategoriesSelector::CategoriesSelector (bool oneRow) : singleRow (oneRow) {}

CategoriesSelector::~CategoriesSelector()
{
    for (auto& button : buttons)
        button->setLookAndFeel (nullptr);
}

void CategoriesSelector::setTags (const juce::StringArray& names)
{
    // Appends to the buttons already there; calling it again keeps the older buttons.
    for (const auto& name : names)
    {
        auto button = std::make_unique<juce::ToggleButton> (name.toUpperCase());
        button->setLookAndFeel (&lookAndFeel);
        button->setColour (juce::TextButton::buttonColourId, OverlayColours::raised);
        button->setColour (juce::TextButton::buttonOnColourId, OverlayColours::accent);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour());
        auto* raw = button.get();
        // The raw pointer stays valid after the move, because the unique_ptr in buttons keeps
        // owning the same button.
        raw->onClick = [this, raw] { buttonToggled (*raw); };
        addAndMakeVisible (*raw);
        buttons.push_back (std::move (button));
    }
    resized();
}

void CategoriesSelector::setSelectedTags (const juce::StringArray& tags)
{
    for (auto& button : buttons)
        button->setToggleState (tags.contains (button->getButtonText().toLowerCase()), juce::dontSendNotification);
    selectedTags = tags;
}

void CategoriesSelector::buttonToggled (juce::ToggleButton& button)
{
    const auto tag = button.getButtonText().toLowerCase();
    // A tag switched on goes to the end, which keeps the list in the order the tags were switched
    // on.
    if (button.getToggleState())
        selectedTags.add (tag);
    else
        selectedTags.removeString (tag);
    if (delegate != nullptr)
        delegate->tagsChanged (selectedTags);
}

void CategoriesSelector::resized()
{
    if (buttons.empty())
        return;
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The weight is the caption length plus one: "POP" weighs 4.
    auto weight = [] (const juce::ToggleButton& b) { return static_cast<float> (b.getButtonText().length() + 1); };

    // Rows of buttons with their widths.
    std::vector<std::vector<std::pair<juce::ToggleButton*, float>>> rows (1);
    // In single-row mode the widths share w in proportion to weight: weights 4 and 8 in w = 240
    // give 80 and 160.
    if (singleRow)
    {
        float total = 0.0f;
        for (auto& b : buttons)
            total += weight (*b);
        for (auto& b : buttons)
            rows.back().emplace_back (b.get(), weight (*b) / total * w);
    }
    else
    {
        float rowWidth = 0.0f;
        for (auto& b : buttons)
        {
            // With w = 300, "BASS" (weight 5) is 5 / 9.5 × 100 ≈ 52.6 wide. A new row starts when
            // the next button would reach w, but a row always keeps its first button, even one
            // wider than w.
            const float width = weight (*b) / 9.5f * w / 3.0f;
            if (! rows.back().empty() && rowWidth + width >= w)
            {
                rows.emplace_back();
                rowWidth = 0.0f;
            }
            rows.back().emplace_back (b.get(), width);
            rowWidth += width;
        }
    }

    // The rows split the height evenly, whatever their count.
    const float rowHeight = h / static_cast<float> (rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
    {
        float rowWidth = 0.0f;
        for (const auto& [button, width] : rows[r])
            rowWidth += width;
        // The leftover width is split on both sides, which centres each row.
        float x = (w - rowWidth) / 2.0f;
        for (const auto& [button, width] : rows[r])
        {
            button->setBounds (juce::Rectangle<float> (x, static_cast<float> (r) * rowHeight, width, rowHeight).toNearestInt());
            x += width;
        }
    }
}
