#pragma once

#include <juce_core/juce_core.h>

// The maker's web site: the company address the build gives the plug-in, so
// that it is written down in one place only.
inline juce::URL makerWebsite()
{
    return juce::URL (JucePlugin_ManufacturerWebsite);
}
