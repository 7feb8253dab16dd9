#include "ui/framework/PluginDesign.h"

PluginDesign::~PluginDesign() = default;

juce::uint32 PluginDesign::themeColour (const juce::String& name) const
{
    return name == "None" ? 0xff1d1d1d : 0xffeee2df;
}

void PluginDesign::setUp (const juce::String& code)
{
    pages = createPages();
    layout = createLayout();
    productCode = code;
}
