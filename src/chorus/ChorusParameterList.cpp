/*
 * Fills the chorus's seventeen slots, each parameter built from a template giving range, unit and
 * flags plus a default; two helpers return a template copy carrying step names or a conversion
 * pair. The note-length table and noteLengthBeats turn the ModulationNote step into quarter notes
 * for the synced sweep. Two overrides name the slots linked together and the slots left out of
 * randomising.
 */
#include "chorus/ChorusParameterList.h"

#include "parameters/ParameterConversions.h"

#include <algorithm>

namespace
{
// Takes the template by value, so the caller's template is untouched.
ParameterTemplate named (ParameterTemplate t, std::vector<std::string> stepNames)
{
    t.stepNames = std::move (stepNames);
    return t;
}

ParameterTemplate mapped (ParameterTemplate t, ConversionFunction toPlain, ConversionFunction toNormalised)
{
    t.toPlain = toPlain;
    t.toNormalised = toNormalised;
    return t;
}
} // namespace

// The base is sized to ChorusSlot::count and slots are addressed by their enum values, so DryWet
// is slot 0 although it is added fifteenth.
ChorusParameterList::ChorusParameterList() : ParameterList (ChorusSlot::count)
{
    using namespace ChorusSlot;
    using namespace ParameterFlags;

    // Creation order is the host parameter order.
    addParameter (inputGain, "InputGain", makeTemplate (-30.0f, 12.0f, Decibels), 0.0f);
    addParameter (inputFilterFrequency, "InputFilterFrequency",
                  mapped (makeTemplate (20.0f, 20000.0f, Frequency), logFrequencyToPlain, logFrequencyToNormalised), 400.0f);
    addParameter (inputFilterResonance, "InputFilterResonance", makeTemplate (-24.0f, 24.0f, Decibels), -3.0f);
    addParameter (inputFilterType, "InputFilterType",
                  named (makeTemplate (0.0f, 1.0f, OnOff, noSmoothing), { "Low shelf", "High-pass" }), 0.0f);
    addParameter (delayTime, "DelayTime", makeTemplate (1.0f, 30.0f, Milliseconds), 15.0f);
    addParameter (delayLineCount, "DelayLineCount", makeTemplate (1.0f, 4.0f, Integer, noSmoothing), 4.0f);
    addParameter (delayLinesOffset, "DelayLinesOffset", makeTemplate (0.0f, 1.0f, Generic), 1.0f);
    addParameter (stereoWidth, "StereoWidth", makeTemplate (0.0f, 1.0f, Generic), 1.0f);
    addParameter (feedback, "Feedback", makeTemplate (0.0f, 0.98f, Generic), 0.0f);
    addParameter (modulationRate, "ModulationRate",
                  mapped (makeTemplate (0.025f, 10.0f, Rate, rateInHertz), cubicToPlain, cubicToNormalised), 1.0f);
    addParameter (equalDepths, "EqualDepths", makeTemplate (0.0f, 1.0f, OnOff, noSmoothing), 1.0f);
    addParameter (modulationDepthLeft, "ModulationDepthLeft", makeTemplate (0.0f, 100.0f, Percent), 30.0f);
    addParameter (modulationDepthRight, "ModulationDepthRight", makeTemplate (0.0f, 100.0f, Percent), 30.0f);
    // Slot 14 is added as a bare ParameterUI entry rather than through addParameter, so it has no
    // range or default.
    addEntry (oscilloscope, std::make_unique<ParameterUI> (oscilloscope, "Oscilloscope", 2));
    addParameter (dryWet, "DryWet", makeTemplate (0.0f, 100.0f, Percent), 50.0f);
    // Off: the rate in Hz; on: a note length of the song's tempo.
    addParameter (modulationSync, "ModulationSync", makeTemplate (0.0f, 1.0f, OnOff, noSmoothing), 0.0f);
    std::vector<std::string> noteNames;
    for (const auto& length : noteLengths())
        noteNames.push_back (length.name);
    // The range runs over the table's indices: twenty names give steps 0 to 19.
    auto notes = makeTemplate (0.0f, static_cast<float> (noteNames.size() - 1), Integer, noSmoothing);
    notes.choiceNames = std::move (noteNames);
    // defaultNoteLength is 3, the table's fourth entry.
    addParameter (modulationNote, "ModulationNote", notes, static_cast<float> (defaultNoteLength));
}

// A function-local static, built on the first call and shared by every later caller.
const SyncRateOptions& noteLengths()
{
    // Dotted and triplet values from the half note to the 32nd, in order of length.
    static const SyncRateOptions lengths {
        { "8 bars", 8, 1 },   { "4 bars", 4, 1 },   { "2 bars", 2, 1 },   { "1 bar", 1, 1 },   { "1/2 D", 3, 4 },
        { "1/2", 1, 2 },      { "1/4 D", 3, 8 },    { "1/2 T", 1, 3 },    { "1/4", 1, 4 },     { "1/8 D", 3, 16 },
        { "1/4 T", 1, 6 },    { "1/8", 1, 8 },      { "1/16 D", 3, 32 },  { "1/8 T", 1, 12 },  { "1/16", 1, 16 },
        { "1/32 D", 3, 64 },  { "1/16 T", 1, 24 },  { "1/32", 1, 32 },    { "1/32 T", 1, 48 }, { "1/64", 1, 64 },
    };
    return lengths;
}

// A length of numerator/denominator bars is 4 × numerator / denominator quarter notes: step 3, "1
// bar", gives 4.0; step 4, "1/2 D", gives 1.5; step 7, "1/2 T", gives 4/3. Steps below 0 read "8
// bars" (32.0) and steps above 19 read "1/64" (0.0625).
double noteLengthBeats (int step)
{
    const auto& lengths = noteLengths();
    const auto& length = lengths[static_cast<size_t> (std::clamp (step, 0, static_cast<int> (lengths.size()) - 1))];
    return 4.0 * length.numerator / length.denominator;
}

// A single group of four slots: both depths, the rate and DryWet.
std::vector<std::array<int, 4>> ChorusParameterList::linkedParameterGroups() const
{
    return { { ChorusSlot::modulationDepthLeft, ChorusSlot::modulationDepthRight, ChorusSlot::modulationRate,
               ChorusSlot::dryWet } };
}

std::vector<int> ChorusParameterList::randomizeExclusions() const
{
    // The tempo sync is a choice about the song, not about the sound.
    return { ChorusSlot::inputGain, ChorusSlot::modulationSync, ChorusSlot::modulationNote };
}
