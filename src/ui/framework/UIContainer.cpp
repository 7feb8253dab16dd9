/*
 * Gives each editor control a common frame: an upper-case caption at the top, optional separator
 * strokes at the sides, switchable margins and a way into exact value entry. A right-click on the
 * container or any of its children, and a Return that reaches the container, both go to
 * requestValueEntry. That method passes this container's parameter to the delegate, but only when
 * the parameter is a Parameter. resized sets labelHeight, and paint uses it to place the
 * separators.
 */
#include "ui/framework/UIContainer.h"

#include "ui/lookandfeel/DrawingFunctions.h"

// m is half the thick line width; the top and bottom margins use 2m.
float marginWidth()
{
    return thickLineWidth() * 0.5f;
}

UIContainer::UIContainer (ParameterBase* entry, juce::String containerTitle)
    : parameter (entry), title (std::move (containerTitle))
{
    // Only the caption is upper-cased; title keeps its case for the value entry's display name.
    titleLabel.setText (title.toUpperCase(), juce::dontSendNotification);
    // The control itself carries the spoken title; the caption would only repeat it.
    titleLabel.setAccessible (false);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (titleLabel);
    // Right-clicks on any child reach this container's mouseDown.
    addMouseListener (this, true);
}

UIContainer::~UIContainer()
{
    // Removes the listener that the constructor registered on this container and its children.
    removeMouseListener (this);
}

float UIContainer::leftMargin() const { return margins[0] ? marginWidth() : 0.0f; }
float UIContainer::rightMargin() const { return margins[1] ? marginWidth() : 0.0f; }
float UIContainer::topMargin() const { return margins[2] ? 2.0f * marginWidth() : 0.0f; }
float UIContainer::bottomMargin() const { return margins[3] ? 2.0f * marginWidth() : 0.0f; }

void UIContainer::setColour (juce::uint32 newColour)
{
    colour = newColour;
}

void UIContainer::setInactive (bool shouldBeInactive)
{
    inactive = shouldBeInactive;
    repaint();
}

juce::String UIContainer::displayNameFor (const juce::String& id)
{
    juce::String name;
    // A space goes before every capital after the first character, so a run of capitals is split
    // apart: "LFORate" gives "L F O Rate", then "L F O RATE".
    for (int i = 0; i < id.length(); ++i)
    {
        const auto c = id[i];
        if (i > 0 && juce::CharacterFunctions::isUpperCase (c))
            name << ' ';
        name << c;
    }
    return name.toUpperCase();
}

void UIContainer::mouseDown (const juce::MouseEvent& event)
{
    // Only the right button opens value entry; other clicks are left to the child control.
    if (event.mods.isRightButtonDown())
        requestValueEntry();
}

bool UIContainer::keyPressed (const juce::KeyPress& key)
{
    // Return reaches the container when its focused control does not use it.
    if (key != juce::KeyPress::returnKey)
        return false;
    requestValueEntry();
    return true;
}

void UIContainer::setSpokenTitles (const juce::StringArray& titles)
{
    // JUCE's StringArray returns an empty string for an index out of range, so an empty list sets
    // an empty title.
    setTitle (titles[0]);
}

void UIContainer::requestValueEntry()
{
    // Nothing opens without a delegate, or when the parameter is some other ParameterBase.
    if (delegate == nullptr)
        return;
    auto* entry = dynamic_cast<Parameter*> (parameter);
    if (entry == nullptr)
        return;
    ControlInfo info;
    // The name comes from the caption text first, then the first spoken name, then the id spelled
    // out.
    info.displayName = title.isNotEmpty()             ? title
                       : spokenNames[0].isNotEmpty() ? spokenNames[0]
                                                     : displayNameFor (entry->id);
    info.parameter = entry;
    // The custom range fields keep their defaults, with useCustomRange false.
    delegate->editControls ({ info });
}

void UIContainer::paint (juce::Graphics& g)
{
    if (! separators[0] && ! separators[1])
        return;
    const float m = marginWidth();
    // The separators sit halfway down the area below the caption: height 100 and labelHeight 24
    // give y = 24 + 38 = 62.
    const float y = labelHeight + (static_cast<float> (getHeight()) - labelHeight) / 2.0f;
    const juce::PathStrokeType stroke (1.5f * lineWidth(), juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colour (colour));
    juce::Path path;
    if (separators[0])
    {
        path.startNewSubPath (0.0f, y);
        // Each stroke runs 0.8m in from its edge, so it stays inside the side margin.
        path.lineTo (0.8f * m, y);
    }
    if (separators[1])
    {
        const auto w = static_cast<float> (getWidth());
        path.startNewSubPath (w, y);
        path.lineTo (w - 0.8f * m, y);
    }
    g.strokePath (path, stroke);
}

void UIContainer::resized()
{
    // With no caption the separators centre on the whole height; the label keeps whatever bounds
    // it had.
    if (! showTitle)
    {
        labelHeight = 0.0f;
        return;
    }
    const auto font = standardFont();
    // The label is 1.2 font heights tall and its text is 0.8 of that, so 0.96 font heights.
    labelHeight = font.getHeight() * 1.2f;
    titleLabel.setBounds (0, 0, getWidth(), static_cast<int> (labelHeight));
    titleLabel.setFont (font.withHeight (labelHeight * 0.8f));
}
