/*
 * PluginDesign gives the default theme colours, and setUp builds the pages, layout and header from
 * the subclass's hooks.
 */
#include "ui/framework/PluginDesign.h"

#include "ui/header/PluginHeader.h"

PluginDesign::PluginDesign() = default;
PluginDesign::~PluginDesign() = default;

juce::uint32 PluginDesign::themeColour (const juce::String& name) const
{
    // "None" gives the dark colour, and any other name the light one.
    return name == "None" ? 0xff1d1d1d : 0xffeee2df;
}

void PluginDesign::setUp (const juce::String& code)
{
    pages = createPages();
    layout = createLayout();
    productCode = code;

    const bool flag = browserFlag();
    const auto* makerLogo = makerLogoDrawing();
    const auto* appIcon = appIconDrawing();
    const auto texts = browserTexts();
    const auto about = aboutImage();
    const auto icon = appIconImage();
    // Drawings that the hooks return as null are passed on as null.
    header = std::make_unique<PluginHeader> (appIcon, icon, about, makerLogo, texts, flag, productCode);
}
