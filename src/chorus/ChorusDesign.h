/*
 * Declares the chorus's design object, which owns its page, sections, drawings, one enable rule
 * and one switch group through unique_ptr members and hands the framework raw pointers to them.
 */
#pragma once

#include "ui/framework/Page.h"
#include "ui/framework/PluginDesign.h"
#include "ui/framework/Section.h"

// The chorus editor: one page of three sections (INPUT, CHORUS, MIX) at a
// design size of 692 × 330, scalable from 0.8 to 1.5 times.
class ChorusDesign : public PluginDesign
{
public:
    ChorusDesign();
    ~ChorusDesign() override;

    // Each of these returns a one-element list of pointers still owned here, so the pointers stay
    // valid only while this design lives.
    std::vector<EnableRule*> enableRules() override { return { offsetRule.get() }; }
    std::vector<SwitchGroup*> switchGroups() override { return { rateGroup.get() }; }
    std::vector<Page*> createPages() override { return { page.get() }; }
    std::map<int, ContainerDescription> createLayout() override;
    const juce::XmlElement* appIconDrawing() const override { return productIcon.get(); }
    const juce::XmlElement* makerLogoDrawing() const override { return makerLogo.get(); }

    // Section colours as 32-bit ARGB values, all fully opaque.
    static constexpr juce::uint32 inputColour = 0xff54bd61;
    static constexpr juce::uint32 chorusColour = 0xff00b8f8;
    static constexpr juce::uint32 mixColour = 0xff808080;

private:
    std::unique_ptr<juce::XmlElement> makerLogo;
    std::unique_ptr<juce::XmlElement> productIcon;
    std::unique_ptr<Section> inputSection, chorusSection, mixSection;
    std::unique_ptr<Page> page;
    std::unique_ptr<EnableRule> offsetRule;
    std::unique_ptr<SwitchGroup> rateGroup;
};
