/*
 * Builds the chorus editor's design: its size and scale range, two logos parsed from embedded SVG
 * data, three sections (input, chorus, mix) placed on one page, a rule that enables the offset
 * knob, and a switch between the rate and note-length knobs. The page is given raw pointers to the
 * sections, so the sections must outlive it, which the destructor's order keeps. createLayout
 * separately maps each parameter slot to the title, control kind, spoken names, tooltip and labels
 * of its control.
 */
#include "chorus/ChorusDesign.h"

#include "chorus/ChorusParameterList.h"
#include "ui/framework/Containers.h"

#include <VelmorResources.h>

namespace
{
// The resource bytes are read as UTF-8 text and parsed as XML; juce::parseXML gives a null pointer
// when the text isn't well-formed, so a broken resource leaves that logo empty rather than failing
// here.
std::unique_ptr<juce::XmlElement> drawing (const char* data, int size)
{
    return juce::parseXML (juce::String::fromUTF8 (data, size));
}

// The weight sets a column's share of its section's width: 1 for the knob columns and 0.5 for the
// narrow switch columns.
SectionColumn column (std::vector<SectionCell> cells, float widthWeight = 1.0f)
{
    return { std::move (cells), widthWeight };
}
} // namespace

ChorusDesign::ChorusDesign()
{
    using namespace ChorusSlot;
    // Size in unscaled units; the editor can shrink to 0.8 or grow to 1.5 times this.
    designWidth = 692;
    designHeight = 330;
    minScale = 0.8f;
    maxScale = 1.5f;

    makerLogo = drawing (VelmorResources::MakerLogo_svg, VelmorResources::MakerLogo_svgSize);
    productIcon = drawing (VelmorResources::ProductIcon_svg, VelmorResources::ProductIcon_svgSize);

    // The filter control and the gain share the first column, and the filter type switch gets its
    // own.
    inputSection = std::make_unique<Section> (
        std::vector<SectionColumn> { column ({ { inputFilterFrequency, 2, 0, 2 }, { inputGain, 1, 0, 1 } }),
                                     column ({ { inputFilterType, 1, 2, 1 } }) },
        "INPUT", inputColour);
    // The sync switch and the depth link sit in half-width columns between
    // the knobs of the bottom row, so that the row keeps an even spacing
    // and the picture above keeps its place and size (six half columns).
    chorusSection = std::make_unique<Section> (
        std::vector<SectionColumn> { column ({ { delayLineCount, 1, 0, 1 }, { delayTime, 1, 0, 1 }, { modulationRate, 1, 0, 1 } }),
                                     column ({ { oscilloscope, 2, 0, 6 }, { modulationSync, 1, 0, 1 } }, 0.5f),
                                     column ({ { modulationDepthLeft, 1, 2, 1 } }),
                                     column ({ { equalDepths, 1, 2, 1 } }, 0.5f),
                                     column ({ { modulationDepthRight, 1, 2, 1 } }),
                                     column ({ { delayLinesOffset, 1, 0, 1 }, { stereoWidth, 1, 0, 1 }, { feedback, 1, 0, 1 } }) },
        "CHORUS", chorusColour, std::map<int, std::vector<int>> { { modulationRate, { modulationNote } } });
    // The mix section holds only the dry/wet slider in a single full-width column.
    mixSection = std::make_unique<Section> (std::vector<SectionColumn> { column ({ { dryWet, 1, 0, 1 } }) }, "MIX", mixColour);

    // The sections are laid out with weights 2, 5 and 1, so the chorus section gets the largest
    // share.
    page = std::make_unique<Page> (std::vector<PageSlot> { { inputSection.get(), 2.0f, 0, 1.0f },
                                                           { chorusSection.get(), 5.0f, 0, 1.0f },
                                                           { mixSection.get(), 1.0f, 0, 1.0f } },
                                   juce::String());

    // The offset only means something with two lines or more.
    offsetRule = std::make_unique<EnableRule>();
    // The line counts that enable the target are listed one by one, so a count of 1, or any value
    // not listed, leaves the offset knob disabled.
    offsetRule->conditions.emplace_back (delayLineCount, std::vector<int> { 2, 3, 4 });
    offsetRule->targets = { delayLinesOffset };

    // With the sync on, the Rate knob chooses a note length.
    rateGroup = std::make_unique<SwitchGroup>();
    // The sync switch's value picks the group: off shows the free Rate knob, on shows the
    // note-length knob.
    rateGroup->parameterIndex = modulationSync;
    rateGroup->groups = { { modulationRate }, { modulationNote } };
}

ChorusDesign::~ChorusDesign()
{
    // The page first, then the sections in reverse order of creation.
    page.reset();
    // The page goes first because it holds pointers obtained with get() from these sections.
    mixSection.reset();
    chorusSection.reset();
    inputSection.reset();
}

std::map<int, ContainerDescription> ChorusDesign::createLayout()
{
    using namespace ChorusSlot;
    // Controls with a single parameter leave extras empty, and only radio and on/off controls need
    // labels.
    auto entry = [] (const char* title, int kind, juce::StringArray spoken, const char* tooltip,
                     std::vector<int> extras = {}, juce::StringArray labels = {})
    {
        ContainerDescription d;
        d.title = title;
        d.kind = kind;
        d.spokenTitles = std::move (spoken);
        d.tooltip = tooltip;
        d.extraParameters = std::move (extras);
        d.labels = std::move (labels);
        return d;
    };
    // Both rate slots carry the title "Rate", so the knob keeps its name when the sync switch
    // swaps one for the other. The filter control also drives the resonance through its extra
    // parameter. The two filter type labels follow the order of the spoken names, and each on/off
    // control has the same label for both states.
    return {
        { dryWet, entry ("Dry/Wet", ContainerKind::slider, { "Dry/Wet" }, "Balance of the dry input and the chorus") },
        { inputGain, entry ("Gain", ContainerKind::knob, { "Input gain" }, "Level into the chorus") },
        { inputFilterFrequency, entry ("Filter", ContainerKind::filter, { "Filter", "Filter frequency", "Filter resonance" },
                                       "Drag: frequency left-right, resonance up-down", { inputFilterResonance }) },
        { inputFilterType, entry ("Filter Type", ContainerKind::radio, { "Filter type", "Low shelf", "High-pass" },
                                  "Low shelf or high-pass filter", {}, { "lowshelf", "hipass" }) },
        { delayTime, entry ("Time", ContainerKind::knob, { "Delay time" }, "Centre delay of the lines") },
        { delayLineCount, entry ("Delay Lines", ContainerKind::knob, { "Delay lines" }, "Delay lines per channel") },
        { delayLinesOffset, entry ("Offset", ContainerKind::knob, { "Offset" }, "Phase spread between the lines") },
        { stereoWidth, entry ("Width", ContainerKind::knob, { "Width" }, "Phase shift of the right channel") },
        { feedback, entry ("Feedback", ContainerKind::knob, { "Feedback" }, "Lines fed back into themselves") },
        { modulationRate, entry ("Rate", ContainerKind::knob, { "Rate" }, "Speed of the sweep") },
        { modulationNote, entry ("Rate", ContainerKind::knob, { "Rate" }, "Length of one sweep, in time with the song") },
        { modulationSync, entry ("", ContainerKind::onOff, { "Tempo sync" }, "Rate as a note length of the song's tempo",
                                 {}, { "SYNC", "SYNC" }) },
        { equalDepths, entry ("", ContainerKind::onOff, { "Link depths" }, "Link left and right depth", {}, { "=", "=" }) },
        { modulationDepthLeft, entry ("Left Depth", ContainerKind::knob, { "Left Depth" }, "Sweep depth, left channel") },
        { modulationDepthRight, entry ("Right Depth", ContainerKind::knob, { "Right Depth" }, "Sweep depth, right channel") },
        { oscilloscope, entry ("", ContainerKind::multiOscilloscope, { "Delay lines animation" }, "Click to pause or resume") },
    };
}
