#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class Page;
class PluginHeader;
class Section;

// One layout entry: which control a parameter gets and how it is labelled.
struct ContainerDescription
{
    juce::String title;
    int kind = -1; // ContainerKind; negative builds nothing
    std::vector<int> extraParameters;
    juce::StringArray labels;
    // What a screen reader calls the control (and its options or axes); see UIContainer::setSpokenTitles.
    juce::StringArray spokenTitles;
    // What the control does, in a few words, shown while the pointer rests on it.
    juce::String tooltip;
    bool separators[2] = { false, false }; // left, right
    std::vector<float> values;
    juce::uint32 colour = 0xff000000; // set by the editor to the colour of the section that shows it
};

// A cell of a section's grid, in height units of the section.
struct SectionCell
{
    int parameterIndex = -1;
    float heightUnits = 1.0f;
    float gapUnits = 0.0f;   // empty units above the cell
    float widthSpan = 1.0f;  // width in column widths
};

struct SectionColumn
{
    std::vector<SectionCell> cells;
    float widthWeight = 1.0f;
};

// Where a section sits on a page.
struct PageSlot
{
    Section* section = nullptr;
    float widthWeight = 1.0f;
    int row = 0;
    float heightWeight = 1.0f;
};

// Dims controls depending on other parameters' values. The editor's
// listener writes currentValue and dirty from any thread; its timer reads
// them on the message thread.
struct RuleCondition
{
    RuleCondition (int index, std::vector<int> matchingValues) : parameterIndex (index), values (std::move (matchingValues)) {}
    RuleCondition (const RuleCondition& other)
        : parameterIndex (other.parameterIndex), values (other.values), currentValue (other.currentValue.load())
    {
    }

    int parameterIndex;
    std::vector<int> values;
    std::atomic<int> currentValue { 0 };
};

struct EnableRule
{
    std::vector<RuleCondition> conditions;
    std::vector<int> targets;
    bool invert = false;
    std::atomic<bool> dirty { false };
};

// Shows one group of containers, chosen by a parameter's value.
struct SwitchGroup
{
    int parameterIndex = -1;
    std::vector<std::vector<int>> groups;
    std::atomic<bool> dirty { false };
    std::atomic<int> currentValue { 0 };
};

// A product's description of its editor: size and scaling, pages and
// sections, the control of every parameter index, rules, and what the header
// shows. Refers to parameters only by index.
class PluginDesign
{
public:
    PluginDesign();
    virtual ~PluginDesign();

    PluginDesign (const PluginDesign&) = delete;
    PluginDesign& operator= (const PluginDesign&) = delete;

    // The design owns its rules and switch groups; every call returns the
    // same objects, which the editor evaluates.
    virtual std::vector<EnableRule*> enableRules() { return {}; }
    virtual std::vector<SwitchGroup*> switchGroups() { return {}; }
    virtual juce::uint32 themeColour (const juce::String& name) const;
    virtual int refreshRateHz() const { return 60; }
    virtual std::vector<Page*> createPages() = 0;
    virtual std::map<int, ContainerDescription> createLayout() = 0;
    virtual juce::Image appIconImage() const { return {}; }
    virtual juce::Image aboutImage() const { return {}; }
    virtual const juce::XmlElement* appIconDrawing() const { return nullptr; }
    virtual const juce::XmlElement* makerLogoDrawing() const = 0;
    virtual juce::StringArray browserTexts() const { return {}; }
    virtual bool browserFlag() const { return false; }

    // Once, from the editor's constructor: pages, layout and the header.
    void setUp (const juce::String& productCode);

    std::vector<Page*> pages;
    std::map<int, ContainerDescription> layout;
    std::unique_ptr<PluginHeader> header;
    juce::String productCode;
    int designWidth = 0;
    int designHeight = 0;
    float minScale = 1.0f;
    float maxScale = 1.0f;
};
