/*
 * PageSelector rebuilds one radio toggle per page name and reports each click to the delegate as
 * the page's index. resized divides the width evenly among the toggles.
 */
#include "ui/framework/PageSelector.h"

PageSelector::PageSelector (PageSelectorDelegate* selectorDelegate) : delegate (selectorDelegate)
{
}

PageSelector::~PageSelector()
{
    // The toggles point at the lookAndFeel member, so that link is cleared before they go.
    for (auto& button : buttons)
        button->setLookAndFeel (nullptr);
}

void PageSelector::setPages (const juce::StringArray& names, int currentIndex)
{
    for (auto& button : buttons)
        button->setLookAndFeel (nullptr);
    buttons.clear();
    for (int i = 0; i < names.size(); ++i)
    {
        auto button = std::make_unique<juce::ToggleButton> (names[i]);
        button->setLookAndFeel (&lookAndFeel);
        button->setRadioGroupId (1);
        button->setClickingTogglesState (true);
        button->setToggleState (i == currentIndex, juce::dontSendNotification);
        // i is captured by value, so each toggle reports its own page; with a null delegate,
        // clicks do nothing.
        button->onClick = [this, i]
        {
            if (delegate != nullptr)
                delegate->pageSelected (i);
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
    resized();
}

void PageSelector::resized()
{
    // A 1-pixel inset: with a width of 302 and three toggles, x is 1, 101 and 201, each 100 wide.
    const int w = juce::jmax (0, getWidth() - 2), h = juce::jmax (0, getHeight() - 2);
    const auto n = static_cast<int> (buttons.size());
    for (int i = 0; i < n; ++i)
        buttons[size_t (i)]->setBounds (static_cast<int> (float (i) * float (w) / float (n) + 1.0f), 1,
                                        static_cast<int> (float (w) / float (n)), h);
}
