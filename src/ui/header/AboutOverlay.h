#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product information panel over the editor body. For now an empty,
// hidden component that the header shows and hides.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay (const juce::XmlElement* /*iconDescription*/, juce::Image image) : aboutImage (std::move (image))
    {
        setName ("AboutOverlay");
    }

    const juce::Image aboutImage;
};
