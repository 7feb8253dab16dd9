#pragma once

#include "ui/framework/Page.h"
#include "ui/lookandfeel/ButtonLookAndFeel.h"

// One toggle per page; shown by the editor only when there is more than one page.
class PageSelector : public juce::Component
{
public:
    explicit PageSelector (PageSelectorDelegate* delegate);
    ~PageSelector() override;

    void setPages (const juce::StringArray& names, int currentIndex);
    void resized() override;

    ButtonLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;

private:
    PageSelectorDelegate* const delegate;
};
