// The host state blob: what a fresh instance saves, what a restore brings
// back, and that malformed blobs restore nothing.
#include "chorus/ChorusProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Copies whatever the processor writes at this moment into a fresh block, so one instance's state
// can be handed to another or saved twice and compared.
juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Parses the saved block with JUCE's binary-XML reader; the result is null when the block is not
// in that format, so callers check it before reading attributes.
std::unique_ptr<juce::XmlElement> stateXml (juce::AudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), int (block.getSize()));
}

// The blob layout: magic "VC2!", the text length (the real one unless given),
// the text and a zero byte; `keep` cuts the block short.
juce::MemoryBlock blob (const juce::String& xml, int lengthField = -1, int keep = -1)
{
    // -1 means the true UTF-8 byte count; any other value, including 0 or a negative one, is
    // written unchanged so a test can make the header disagree with the text.
    if (lengthField == -1)
        lengthField = int (xml.getNumBytesAsUTF8());
    juce::MemoryBlock block;
    {
        // The stream trims the block to what it wrote when it goes away, so
        // it must be gone before the block is cut short.
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // The length is written exactly as given. With the valid FLANGUS text, 30 cuts the text
        // inside the tag, and 1 << 30 claims far more than the block holds.
        out.writeInt (lengthField);
        // The UTF-8 bytes are written without a terminator, so the explicit zero byte that follows
        // supplies one and the length field does not count it.
        out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        out.writeByte (0);
    }
    // keep counts bytes from the start of the block. For example, keep 8 with empty text leaves
    // the 4-byte magic and the 4-byte length and drops the zero byte, while keep 5 leaves the
    // magic and one byte of the length.
    if (keep >= 0)
        block.setSize (size_t (keep));
    return block;
}

// Takes a plain value in the parameter's own units and converts it through the parameter's range.
// The id must name an existing parameter, because the pointer is used unchecked. Going through
// setValueNotifyingHost informs listeners, which is what flips the preset's modified mark.
void set (ChorusProcessor& p, const char* id, float plain)
{
    auto* parameter = p.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

// A fresh instance saves RAINBOW as unmodified, with one PARAM child for each of the 16
// parameters.
TEST (HostState, FreshInstanceSavesItsPresetAndValues)
{
    ChorusProcessor processor;
    const auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("PresetName"), "RAINBOW");
    EXPECT_EQ (xml->getStringAttribute ("HasPresetBeenModified"), "0");
    // The same 16 ids appear in order in the hostile-values test below.
    EXPECT_EQ (xml->getNumChildElements(), 16);
    for (auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        if (param->getStringAttribute ("id") == "DelayTime")
        {
            EXPECT_NEAR (param->getDoubleAttribute ("value"), 7.67, 0.01);
        }
    }

    // Any edit after a preset load sets the modified mark, and the next save writes it as "1".
    set (processor, "Feedback", 0.4f);
    EXPECT_EQ (stateXml (processor)->getStringAttribute ("HasPresetBeenModified"), "1");
}

// Round trip: a non-default preset plus nine edits, saved from one instance and restored into a
// second, fresh one.
TEST (HostState, RestoreReproducesEveryParameterAndThePresetStatus)
{
    ChorusProcessor source;
    source.getPresetManager().selectPresetByName ("DEEP CHORUS", true);
    const std::pair<const char*, float> changes[] = {
        { "InputFilterFrequency", 1234.5f }, { "ModulationRate", 3.3f }, { "DelayLineCount", 2.0f },
        { "InputFilterType", 1.0f },         { "DryWet", 66.0f },        { "EqualDepths", 0.0f },
        { "ModulationDepthRight", 12.0f },   { "ModulationSync", 1.0f }, { "ModulationNote", 9.0f },
    };
    // Each change goes through set, so after the loop the source holds DEEP CHORUS and is marked
    // modified.
    for (auto [id, v] : changes)
        set (source, id, v);
    const auto state = saveState (source);

    ChorusProcessor copy;
    copy.setStateInformation (state.getData(), int (state.getSize()));
    // Walks every parameter of the source and finds the copy's counterpart by id, not by position.
    // The cast relies on each parameter being a RangedAudioParameter so its id can be read. The
    // 0.0005 tolerance is half the 0.001 step, so a value rounded to the nearest step still
    // passes.
    for (auto* parameter : source.getParameters().processor.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        auto* other = copy.getParameters().getParameter (ranged->getParameterID());
        // Custom-mapped values survive to their 0.001 normalised step.
        EXPECT_NEAR (other->getValue(), ranged->getValue(), 0.0005f) << ranged->getParameterID();
    }
    // DryWet is also checked through its raw plain value, 66, not only its normalised one.
    EXPECT_NEAR (copy.getParameters().getRawParameterValue ("DryWet")->load(), 66.0f, 1e-4f);
    auto& presets = copy.getPresetManager();
    // The preset name and its modified mark come back with the values; pendingPresetName holds the
    // restored name as well.
    EXPECT_EQ (presets.lastLoadedPresetName(), "DEEP CHORUS");
    EXPECT_TRUE (presets.modified.load());
    EXPECT_EQ (presets.pendingPresetName, "DEEP CHORUS");
}

// Projects saved before the tempo sync existed hold no value for it: they
// play with the sync off and the note at its default, whatever the instance
// had, and the preset they name stays unmodified. States saved now carry both.
TEST (HostState, StatesFromBeforeTheTempoSyncRestoreItOffAndNewOnesCarryIt)
{
    ChorusProcessor processor;
    // Sync on and a non-default note, so the restore below must overwrite them rather than leave
    // them in place.
    set (processor, "ModulationSync", 1.0f);
    set (processor, "ModulationNote", 12.0f);
    // Builds a state by hand that lists every parameter except the two sync ones, using the
    // instance's current values.
    juce::String older = "<Parameters PresetName=\"RAINBOW\" HasPresetBeenModified=\"0\">";
    // Iterates the kernel's own parameter list, so a parameter added later is included without
    // editing this test.
    for (auto* p : processor.getKernel().getParameterList()->getParameters())
        if (p->id != "ModulationSync" && p->id != "ModulationNote")
            older << "<PARAM id=\"" << p->id << "\" value=\""
                  << processor.getParameters().getRawParameterValue (p->id)->load() << "\"/>";
    // Wraps the text in the same header the processor writes, so only the missing values differ
    // from a real state.
    const auto state = blob (older + "</Parameters>");
    processor.setStateInformation (state.getData(), int (state.getSize()));
    // 0 and 3 are the values expected when the keys are absent. They are not read from the blob,
    // which carries neither.
    EXPECT_EQ (processor.getParameters().getRawParameterValue ("ModulationSync")->load(), 0.0f);
    EXPECT_EQ (processor.getParameters().getRawParameterValue ("ModulationNote")->load(), 3.0f);
    // Filling in the absent values does not count as a change to RAINBOW.
    EXPECT_FALSE (processor.getPresetManager().modified.load());

    set (processor, "ModulationSync", 1.0f);
    set (processor, "ModulationNote", 9.0f);
    // A state saved now carries both sync values exactly as set.
    const auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "ModulationSync")->getDoubleAttribute ("value"), 1.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "ModulationNote")->getDoubleAttribute ("value"), 9.0);
}

TEST (HostState, MalformedBlobsRestoreNothing)
{
    // DryWet 12, FLANGUS and the modified mark all differ from a fresh instance (50, RAINBOW,
    // unmodified), so even a partial restore would show.
    const juce::String valid = "<Parameters PresetName=\"FLANGUS\" HasPresetBeenModified=\"1\">"
                               "<PARAM id=\"DryWet\" value=\"12\"/></Parameters>";
    const int length = int (valid.getNumBytesAsUTF8());
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };
    // Starts from a correct blob and overwrites only its first byte, leaving the length and text
    // intact so that just the magic is wrong.
    juce::MemoryBlock wrongMagic = blob (valid, length);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // Each case breaks one thing. For example, length 30 keeps "<Parameters PresetName=\"FLANGU",
    // which ends inside an attribute value.
    const Case cases[] = {
        { "empty", {} },
        { "header only", blob ({}, 0, 8) },
        { "short", blob (valid, length, 5) },
        { "wrong magic", wrongMagic },
        { "zero length", blob (valid, 0) },
        { "negative length", blob (valid, -5) },
        { "broken xml", blob ("<Parameters><PARAM id=") },
        { "another root", blob ("<Other><PARAM id=\"DryWet\" value=\"12\"/></Other>") },
        { "text cut short by the length", blob (valid, 30) },
    };
    for (const auto& c : cases)
    {
        // A fresh processor for each case, so one case's partial restore cannot carry into the
        // next.
        ChorusProcessor processor;
        processor.setStateInformation (c.data.getData(), int (c.data.getSize()));
        // Every case must leave all three observations at a fresh instance's values.
        EXPECT_EQ (processor.getParameters().getRawParameterValue ("DryWet")->load(), 50.0f) << c.name;
        EXPECT_EQ (processor.getPresetManager().lastLoadedPresetName(), "RAINBOW") << c.name;
        EXPECT_FALSE (processor.getPresetManager().modified.load()) << c.name;
    }

    // A length beyond the data uses the bytes present.
    ChorusProcessor processor;
    // A declared length of 1 << 30 exceeds the block, yet the text that is present still applies
    // DryWet 12, FLANGUS and the modified mark.
    const auto huge = blob (valid, 1 << 30);
    processor.setStateInformation (huge.getData(), int (huge.getSize()));
    EXPECT_EQ (processor.getParameters().getRawParameterValue ("DryWet")->load(), 12.0f);
    EXPECT_EQ (processor.getPresetManager().lastLoadedPresetName(), "FLANGUS");
    EXPECT_TRUE (processor.getPresetManager().modified.load());
}

TEST (HostState, MissingAttributesAndUnknownNames)
{
    ChorusProcessor processor;
    // No PresetName and no HasPresetBeenModified: the PARAM still applies, while the preset side
    // stays empty and unmodified.
    const auto noAttributes = blob ("<Parameters><PARAM id=\"DryWet\" value=\"70\"/></Parameters>");
    processor.setStateInformation (noAttributes.getData(), int (noAttributes.getSize()));
    EXPECT_EQ (processor.getParameters().getRawParameterValue ("DryWet")->load(), 70.0f);
    EXPECT_EQ (processor.getPresetManager().pendingPresetName, "");
    EXPECT_FALSE (processor.getPresetManager().modified.load());
    // A state that names no preset loads none: saving must not overwrite the one loaded before.
    EXPECT_EQ (processor.getPresetManager().getLastLoadedPreset(), nullptr);
}

TEST (HostState, HostileValuesRestoreAsMissingOrClampedAndEveryValueIsSavedInOrder)
{
    // What a state without any values restores.
    ChorusProcessor reference;
    // An empty Parameters element restores every value as missing. The reference records what that
    // gives, so the hostile case can be compared without hard-coding defaults.
    const auto empty = blob ("<Parameters/>");
    reference.setStateInformation (empty.getData(), int (empty.getSize()));

    ChorusProcessor processor;
    // These values are set first so the comparison shows they were replaced rather than kept.
    set (processor, "DryWet", 80.0f);
    set (processor, "DelayTime", 9.0f);
    // Values a broken host or an edited project may carry, in another order
    // than the parameters', several missing.
    const auto hostile = blob ("<Parameters PresetName=\"RAINBOW\">"
                               "<PARAM id=\"StereoWidth\" value=\"7\"/>"
                               "<PARAM id=\"DryWet\" value=\"nan\"/>"
                               "<PARAM id=\"DelayTime\" value=\"inf\"/>"
                               "<PARAM id=\"Feedback\" value=\"-inf\"/>"
                               "<PARAM id=\"InputGain\" value=\"1e999\"/>"
                               "<PARAM id=\"ModulationDepthLeft\" value=\"-40\"/>"
                               "<PARAM id=\"ModulationRate\"/>"
                               "</Parameters>");
    // nan, inf, -inf and 1e999 (which overflows to infinity) must behave like ModulationRate with
    // no value and like the parameters left out entirely.
    processor.setStateInformation (hostile.getData(), int (hostile.getSize()));

    auto valueOf = [] (ChorusProcessor& p, const char* id) { return p.getParameters().getRawParameterValue (id)->load(); };
    // All seven ids must equal the reference: four non-finite values, one without a value, and two
    // absent ones.
    for (const char* id : { "DryWet", "DelayTime", "Feedback", "InputGain", "ModulationRate", "DelayLineCount", "InputFilterFrequency" })
        EXPECT_EQ (valueOf (processor, id), valueOf (reference, id)) << id;
    // Finite values out of range are clamped: StereoWidth 7 becomes 1 and ModulationDepthLeft -40
    // becomes 0.
    EXPECT_EQ (valueOf (processor, "StereoWidth"), 1.0f);
    EXPECT_EQ (valueOf (processor, "ModulationDepthLeft"), 0.0f);

    const auto xml = stateXml (processor);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* param : xml->getChildIterator())
    {
        ids.add (param->getStringAttribute ("id"));
        // This is an ASSERT so that a child without a value stops before the finite check reads a
        // default.
        ASSERT_TRUE (param->hasAttribute ("value")) << param->toString();
        EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << param->toString();
    }
    // The saved order is the parameters' creation order, not the order of the restored XML.
    EXPECT_EQ (ids.joinIntoString (","), "InputGain,InputFilterFrequency,InputFilterResonance,InputFilterType,DelayTime,"
                                         "DelayLineCount,DelayLinesOffset,StereoWidth,Feedback,ModulationRate,EqualDepths,"
                                         "ModulationDepthLeft,ModulationDepthRight,DryWet,ModulationSync,ModulationNote");

    // The audio stays finite.
    processor.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    // 20 blocks of 128 samples; block * 128 + i keeps the sine's phase continuous across block
    // edges.
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (ch, i, std::sin (0.05f * float (block * 128 + i)));
        // Processing runs after the hostile restore, so any non-finite value that got through
        // would show up in the output.
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}
