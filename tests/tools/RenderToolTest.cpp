// The offline renderer, run as a user runs it: as a separate program.
#include "chorus/ChorusProcessor.h"
#include "parameters/TypedValueCases.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct Result
{
    int status;
    juce::String output;
};

class RenderTool : public ::testing::Test
{
protected:
    // Each test gets its own empty folder, and TearDown removes it with everything the tool wrote,
    // so no test sees another's outputs.
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    // Runs the renderer as a child process with `args` as its command line and returns its exit
    // code and everything it printed. A failed start is recorded as a test failure but the method
    // still returns, with whatever code and output the unstarted process gives.
    Result run (juce::StringArray args)
    {
        // The tool's path goes in front as argument zero, so callers pass only the tool's own
        // arguments.
        args.insert (0, VELMOR_RENDER_TOOL);
        juce::ChildProcess process;
        // Standard output and standard error are both captured into the one string, so the tests
        // can check messages whichever stream the tool prints them on.
        EXPECT_TRUE (process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        // The output is read to its end before waiting, so the wait below starts only once the
        // child has closed its output.
        const auto output = process.readAllProcessOutput();
        // The wait is at most 60000 ms, that is 60 seconds.
        process.waitForProcessToFinish (60000);
        return { int (process.getExitCode()), output };
    }

    // Every path a test uses lies inside its private folder.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A file of `channels` channels of noise-like content, 32-bit float WAV.
    juce::File writeInput (const juce::String& name, int channels, int length, double rate = 44100.0)
    {
        const auto target = file (name);
        // The file is deleted first because a JUCE file output stream on an existing file starts
        // at its end, which would leave the old bytes in front of the new WAV data.
        target.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes ownership of the released stream; both are destroyed when the function
        // returns, which completes the file before the caller reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (target.createOutputStream().release(), rate, juce::uint32 (channels), 32, {}, 0));
        juce::AudioBuffer<float> buffer (channels, length);
        // The fixed seed makes every call with the same channel count and length write identical
        // samples, so a test can rewrite "in.wav" and still compare against earlier results.
        juce::Random random (3);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return target;
    }

    // Reads any basic format (WAV and FLAC among them) into float samples; when `bits` is given it
    // also receives the file's bit depth.
    static juce::AudioBuffer<float> read (const juce::File& f, int* bits = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        // An unreadable or missing file gives an empty buffer rather than a failure; the size
        // assertions in the tests then catch it.
        if (reader == nullptr)
            return {};
        if (bits != nullptr)
            *bits = int (reader->bitsPerSample);
        juce::AudioBuffer<float> buffer (int (reader->numChannels), int (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    // A name not yet used in the temporary folder, so runs side by side do not share a folder; it
    // is only created in SetUp.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("velmor-render", "", false);
};

// What the plug-in itself makes of `input`, in blocks as the tool cuts them.
juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, double rate, int block,
                                          const std::function<void (ChorusProcessor&)>& setUp = {})
{
    ChorusProcessor processor;
    // One input channel gives a mono layout and any other count a stereo one, on both input and
    // output.
    const auto set = input.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    if (setUp)
        setUp (processor);
    processor.setRateAndBufferSizeDetails (rate, block);
    // The rate is given both ways so the processor reports it and is prepared for it before the
    // first block.
    processor.prepareToPlay (rate, block);
    // A copy of the input, processed in place: each slice below points into this buffer's own
    // memory at offset `start`.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                        juce::jmin (block, output.getNumSamples() - start));
        processor.processBlock (slice, midi);
    }
    return output;
}

// Sets a parameter by its plain value, in its own units, converting it to the 0-to-1 range the
// host interface takes. `id` must name one of the processor's parameters.
void setPlain (ChorusProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The largest absolute sample difference over all of a's channels and samples; zero means the two
// are identical as floats. `b` must have at least as many channels and samples as `a`.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace

TEST_F (RenderTool, RendersTheDemoThroughTheDefaultSound)
{
    // The tool writes its own demo file, which then serves as the input.
    ASSERT_EQ (run ({ "--make-demo", file ("demo.wav").getFullPathName() }).status, 0);
    const auto result = run ({ file ("demo.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.status, 0) << result.output;

    int bits = 0;
    const auto input = read (file ("demo.wav"));
    const auto output = read (file ("out.wav"), &bits);
    // With no --bits given the output is 24-bit.
    EXPECT_EQ (bits, 24);
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    // The plug-in's own output for the same input and blocks, to 24 bits.
    EXPECT_LT (largestDifference (renderInProcess (input, 48000.0, 512), output), 1.0f / (1 << 22));
    // The render must also differ clearly from its input, so an output that merely copied it would
    // fail.
    EXPECT_GT (largestDifference (input, output), 0.05f);
    // Only the demo and the render are in the folder: the tool leaves no other visible file
    // behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 2);
}

TEST_F (RenderTool, DryOnlyReturnsTheInputInMonoAndStereo)
{
    // The same names are reused for both channel counts; writeInput deletes the old file before
    // writing.
    for (int channels : { 1, 2 })
    {
        const auto input = writeInput ("in.wav", channels, 30000);
        // With DryWet at zero and a 32-bit float output, the result must equal the input to the
        // last bit.
        const auto result = run ({ input.getFullPathName(), file ("dry.wav").getFullPathName(), "--set", "DryWet=0",
                                   "--bits", "32f", "--block", "1000" });
        ASSERT_EQ (result.status, 0) << result.output;
        const auto output = read (file ("dry.wav"));
        EXPECT_EQ (output.getNumChannels(), channels);
        EXPECT_EQ (largestDifference (read (input), output), 0.0f);
    }
}

TEST_F (RenderTool, SettingsUnitsAndBlockSizes)
{
    ASSERT_EQ (run ({ "--make-demo", file ("demo.wav").getFullPathName() }).status, 0);
    const auto input = file ("demo.wav");
    // A rate takes its period too: 0.5 s is 2 Hz, 250 ms is 4 Hz.
    const auto a = run ({ input.getFullPathName(), file ("a.wav").getFullPathName(), "--set", "DelayTime=0.02s",
                          "--set", "DelayLineCount=2", "--set", "ModulationRate=0.5s", "--bits", "32f", "--block", "64" });
    // b: the same sound written as 24-bit FLAC in blocks of 10000, so it differs from a only in
    // format, block size and rounding.
    const auto b = run ({ input.getFullPathName(), file ("b.flac").getFullPathName(), "--set", "DelayTime=20ms",
                          "--set", "DelayLineCount=2", "--set", "ModulationRate=2Hz", "--bits", "24", "--block", "10000" });
    // c: a bare number is in the parameter's own unit (20 ms), and 250 ms is read as a 4 Hz rate.
    const auto c = run ({ input.getFullPathName(), file ("c.wav").getFullPathName(), "--set", "DelayTime=20",
                          "--set", "DelayLineCount=2", "--set", "ModulationRate=250ms", "--bits", "32f", "--block", "64" });
    ASSERT_EQ (a.status, 0) << a.output;
    ASSERT_EQ (b.status, 0) << b.output;
    ASSERT_EQ (c.status, 0) << c.output;
    // The same sound whatever the block size and file format. The LFO phase is
    // carried from block to block in single precision, so block sizes round it
    // differently: a few thousandths over four seconds of this material.
    EXPECT_LT (largestDifference (read (file ("a.wav")), read (file ("b.flac"))), 3e-3f);
    // And exactly what the plug-in makes of these settings.
    const auto expected = renderInProcess (read (input), 48000.0, 64, [] (ChorusProcessor& p) {
        // The plain values that c's texts stand for: 20 ms, two lines and 4 Hz.
        setPlain (p, "DelayTime", 20.0f), setPlain (p, "DelayLineCount", 2.0f), setPlain (p, "ModulationRate", 4.0f); });
    EXPECT_EQ (largestDifference (read (file ("c.wav")), expected), 0.0f);
    // a runs at 2 Hz and c at 4 Hz, so they must differ; this shows the rate's unit was not
    // ignored.
    EXPECT_GT (largestDifference (read (file ("a.wav")), read (file ("c.wav"))), 0.01f);
}

TEST_F (RenderTool, BadInputFailsClearlyAndLeavesNoFileBehind)
{
    // An existing file named as the output of every case below except the last four; it must
    // survive all the failures untouched.
    const auto existing = file ("keep.wav");
    existing.replaceWithText ("previous render");
    const auto stereo = writeInput ("in.wav", 2, 1000);
    file ("garbage.wav").replaceWithText ("not audio at all");
    // Three channels, which the tool refuses.
    writeInput ("surround.wav", 3, 1000);

    struct Case
    {
        juce::StringArray args;
        int status;
        const char* message;
    };
    // In this table, exit status 1 marks a problem with a file or format and 2 a problem with the
    // command line itself.
    const Case cases[] = {
        { { file ("missing.wav").getFullPathName(), existing.getFullPathName() }, 1, "cannot find" },
        { { file ("garbage.wav").getFullPathName(), existing.getFullPathName() }, 1, "cannot read" },
        { { file ("surround.wav").getFullPathName(), existing.getFullPathName() }, 1, "unsupported channel count 3" },
        { { stereo.getFullPathName(), existing.getFullPathName(), "--set", "Depth=3" }, 2, "valid ids: InputGain" },
        { { stereo.getFullPathName(), existing.getFullPathName(), "--set", "DelayTime=abc" }, 2, "not a number" },
        { { stereo.getFullPathName(), existing.getFullPathName(), "--bits", "12" }, 2, "--bits takes" },
        { { stereo.getFullPathName(), existing.getFullPathName(), "--block", "0" }, 2, "--block takes" },
        { { stereo.getFullPathName(), file ("out.mp3").getFullPathName() }, 1, "cannot write '.mp3'" },
        { { stereo.getFullPathName(), file ("out.flac").getFullPathName(), "--bits", "32f" }, 1, "cannot hold 32f" },
        { { stereo.getFullPathName(), file ("no/such/folder/out.wav").getFullPathName() }, 1, "does not exist" },
        { { stereo.getFullPathName() }, 2, "expected an input and an output" },
    };
    for (const auto& c : cases)
    {
        const auto result = run (c.args);
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // A case that starts no process, or that gives the wrong status or message, is named in
        // the failure through the trace above.
        EXPECT_EQ (result.status, c.status) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // The message is a single line: once trimmed, the output holds no newline.
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
    }
    EXPECT_EQ (existing.loadFileAsString(), "previous render");
    // Refused outputs are not created either, not even empty.
    EXPECT_FALSE (file ("out.mp3").exists());
    EXPECT_FALSE (file ("out.flac").exists());
    // Nothing else was left in the folder, hidden temporary files included.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 4);
}

TEST_F (RenderTool, PresetsByNameInAnyCase)
{
    // Listing presets takes no input or output file.
    const auto list = run ({ "--list-presets" });
    EXPECT_EQ (list.status, 0);
    EXPECT_TRUE (list.output.contains ("RAINBOW  (FACTORY)")) << list.output;
    // One line for each preset: 33 in all.
    EXPECT_EQ (juce::StringArray::fromLines (list.output.trim()).size(), 33);

    const auto input = writeInput ("in.wav", 2, 20000);
    // The preset name is given in lower case and must still match "Mono Vibrato".
    const auto a = run ({ input.getFullPathName(), file ("a.wav").getFullPathName(), "--preset", "mono vibrato",
                          "--bits", "32f" });
    const auto b = run ({ input.getFullPathName(), file ("b.wav").getFullPathName(), "--preset", "Flangus",
                          "--bits", "32f" });
    ASSERT_EQ (a.status, 0) << a.output;
    ASSERT_EQ (b.status, 0) << b.output;
    // The two presets must sound clearly different, so a preset option that had no effect would
    // fail.
    EXPECT_GT (largestDifference (read (file ("a.wav")), read (file ("b.wav"))), 0.05f);
    // No --block was given for a, so this exact match at blocks of 512 requires the tool to render
    // in blocks of that size by default.
    const auto expected = renderInProcess (read (input), 44100.0, 512, [] (ChorusProcessor& p) {
        ASSERT_TRUE (p.getPresetManager().selectPresetByName ("Mono Vibrato", true)); });
    EXPECT_EQ (largestDifference (read (file ("a.wav")), expected), 0.0f);

    const auto unknown = run ({ input.getFullPathName(), file ("c.wav").getFullPathName(), "--preset", "Nope" });
    EXPECT_EQ (unknown.status, 2);
    EXPECT_TRUE (unknown.output.contains ("unknown preset 'Nope'")) << unknown.output;
    EXPECT_FALSE (file ("c.wav").exists());

    // A user preset whose file is cut short renders nothing (not the default sound in its place).
    const auto cut = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                         .getChildFile ("VELMOR/VELMOR Chorus/Presets/Cut.chprs");
    // The preset goes into the documents folder under the folder names the preset manager is
    // expected to search; the test fails at once if the folder cannot be made.
    ASSERT_TRUE (cut.getParentDirectory().createDirectory());
    // XML cut off in the middle of a value, so the file cannot be parsed.
    ASSERT_TRUE (cut.replaceWithText ("<?xml version=\"1.0\"?><plist><dict><key>DryWet</key><real>1"));
    const auto unreadable = run ({ input.getFullPathName(), file ("d.wav").getFullPathName(), "--preset", "cut" });
    // Removed before the checks below, so a failed expectation leaves no broken preset for other
    // tests.
    cut.deleteFile();
    EXPECT_EQ (unreadable.status, 1);
    EXPECT_TRUE (unreadable.output.contains ("cannot read preset file '" + cut.getFullPathName() + "'")) << unreadable.output;
    EXPECT_EQ (unreadable.output.trim().indexOfChar ('\n'), -1) << "one line: " << unreadable.output;
    EXPECT_FALSE (file ("d.wav").exists());
}

// --tempo and --start render a synced sweep as a song plays it: a render
// that starts earlier in the song sounds the same once it gets to where the
// other starts; without --start the sweep starts at its beginning, as at the
// song's first beat; the tempo is 120 unless given.
TEST_F (RenderTool, TempoAndStartRenderTheSweepOfASongPosition)
{
    // `lead` samples of other noise go before the input; `settled` samples are skipped at the
    // start of each comparison.
    const double rate = 44100.0, tempo = 96.0;
    const int lead = 10000, length = 20000, settled = 4000;
    // The same noise after `lead` samples of other noise.
    const auto writeLonger = [this, rate] (const juce::File& from)
    {
        const auto tail = read (from);
        juce::AudioBuffer<float> longer (2, lead + tail.getNumSamples());
        juce::Random random (9);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < lead; ++i)
                longer.setSample (ch, i, random.nextFloat() - 0.5f);
            longer.copyFrom (ch, lead, tail, ch, 0, tail.getNumSamples());
        }
        const auto target = file ("longer.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (target.createOutputStream().release(), rate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (longer, 0, longer.getNumSamples());
        return target;
    };
    const auto input = writeInput ("in.wav", 2, length);
    const auto longer = writeLonger (input);
    // Every render here syncs the sweep to a dotted-free eighth-note triplet at full left depth,
    // so the sweep's position shows plainly in the sound.
    const auto render = [&] (const juce::File& in, const char* name, juce::StringArray extra)
    {
        juce::StringArray args { in.getFullPathName(), file (name).getFullPathName(), "--set", "ModulationSync=On",
                                 "--set", "ModulationNote=1/8 T", "--set", "ModulationDepthLeft=100", "--bits", "32f" };
        args.addArray (extra);
        const auto result = run (args);
        EXPECT_EQ (result.status, 0) << result.output;
        return read (file (name));
    };
    // The part of `b` from sample `from` on, in a new buffer.
    const auto tail = [] (const juce::AudioBuffer<float>& b, int from)
    {
        juce::AudioBuffer<float> rest (b.getNumChannels(), b.getNumSamples() - from);
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            rest.copyFrom (ch, 0, b, ch, from, rest.getNumSamples());
        return rest;
    };
    const auto settledOf = [&] (const juce::AudioBuffer<float>& b) { return tail (b, settled); };

    // `start` is a song position in beats; `earlier` lies `lead` samples of beats before it: 10000
    // / 44100 s is about 0.2268 s, times 96 / 60 is about 0.3628 beats, so `earlier` is about
    // 999.887.
    const double start = 1000.25, earlier = start - lead * tempo / 60.0 / rate;
    // Blocks of 333 here but the default in the other render, so the two are cut differently.
    const auto fromStart = render (input, "start.wav", { "--tempo", "96", "--start", juce::String (start, 9), "--block", "333" });
    // Twelve decimals keep `earlier` as precise as the double it came from, so the later part of
    // this render lines up with the other to well under a sample.
    const auto fromEarlier = render (longer, "earlier.wav", { "--tempo", "96", "--start", juce::String (earlier, 12) });
    // (Both in single precision within their blocks, cut differently: on
    // noise that leaves some 1e-5 between them.)
    EXPECT_LT (largestDifference (settledOf (fromStart), settledOf (tail (fromEarlier, lead))), 1e-3f);
    // Elsewhere in the song, or at another tempo, the sweep stands elsewhere.
    EXPECT_GT (largestDifference (settledOf (fromStart), settledOf (render (input, "later.wav", { "--tempo", "96", "--start", "1000.5" }))),
               0.01f);
    // The same start at 97 instead of 96 per minute gives a different position too.
    EXPECT_GT (largestDifference (settledOf (fromStart), settledOf (render (input, "faster.wav", { "--tempo", "97", "--start",
                                                                                            juce::String (start, 9) }))),
               0.01f);

    // Stopped, the sweep starts where the song's first beat has it.
    EXPECT_LT (largestDifference (render (input, "stopped.wav", { "--tempo", "96" }),
                                  render (input, "first-beat.wav", { "--tempo", "96", "--start", "0" })),
               1e-3f);
    // Without --tempo the render is identical to one at 120.
    EXPECT_EQ (largestDifference (render (input, "default.wav", {}), render (input, "at-120.wav", { "--tempo", "120" })), 0.0f);
}

TEST_F (RenderTool, OutOfRangeValuesAreClampedWithAWarning)
{
    const auto input = writeInput ("in.wav", 2, 20000);
    // 3 is outside Feedback's range; the tool still renders, with a warning.
    const auto result = run ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--set", "Feedback=3",
                               "--bits", "32f" });
    EXPECT_EQ (result.status, 0);
    EXPECT_TRUE (result.output.contains ("warning: Feedback=3 is outside")) << result.output;
    // 0.98 is treated here as the end of Feedback's range, where 3 must be clamped to.
    const auto atTheEnd = run ({ input.getFullPathName(), file ("max.wav").getFullPathName(), "--set", "Feedback=0.98",
                                 "--bits", "32f" });
    ASSERT_EQ (atTheEnd.status, 0) << atTheEnd.output;
    // The clamped value is the one used: the same sound as at the range's end.
    EXPECT_EQ (largestDifference (read (file ("out.wav")), read (file ("max.wav"))), 0.0f);
    // The feedback must change the sound, so the equality above cannot come from two dry renders.
    EXPECT_GT (largestDifference (read (input), read (file ("max.wav"))), 0.05f);
}

TEST_F (RenderTool, MalformedNumbersAndAnOutputThatIsTheInputAreRefused)
{
    const auto input = writeInput ("in.wav", 2, 1000);
    // The input's bytes before and after every refused command are compared at the end.
    juce::MemoryBlock before, after;
    input.loadFileAsData (before);
    struct Case
    {
        juce::StringArray extra;
        const char* names;
    };
    // Each case is a number with trailing or extra characters, a unit that does not belong to the
    // parameter, a value out of the option's range (a zero period, tempo 0, -120 or 5000, start
    // -1, 2e9 or beyond), nan or inf, or a missing value; each must be refused by name.
    const Case cases[] = {
        { { "--set", "DryWet=--5" }, "DryWet" },          { { "--set", "DelayTime=1.2.3" }, "DelayTime" },
        { { "--set", "DelayTime=5e" }, "DelayTime" },      { { "--set", "InputGain=-" }, "InputGain" },
        { { "--set", "DelayTime=20Hz" }, "DelayTime" },
        { { "--set", "ModulationRate=0s" }, "ModulationRate" }, { { "--set", "DryWet=nan" }, "DryWet" },
        { { "--set", "Feedback=0x1" }, "Feedback" },      { { "--tail", "abc" }, "--tail" },
        { { "--tail", "5e" }, "--tail" },                  { { "--tail", "-" }, "--tail" },
        { { "--tail", "inf" }, "--tail" },
        { { "--tempo", "0" }, "--tempo" },                 { { "--tempo", "-120" }, "--tempo" },
        { { "--tempo", "5000" }, "--tempo" },              { { "--tempo", "nan" }, "--tempo" },
        { { "--tempo", "inf" }, "--tempo" },               { { "--tempo", "fast" }, "--tempo" },
        { { "--tempo" }, "--tempo" },                      { { "--start", "-1" }, "--start" },
        { { "--start", "1e999" }, "--start" },             { { "--start", "2e9" }, "--start" },
        { { "--start", "nan" }, "--start" },               { { "--start", "bar 3" }, "--start" },
    };
    for (const auto& c : cases)
    {
        auto args = juce::StringArray { input.getFullPathName(), file ("out.wav").getFullPathName() };
        args.addArray (c.extra);
        const auto result = run (args);
        SCOPED_TRACE (c.extra.joinIntoString (" "));
        EXPECT_EQ (result.status, 2) << result.output;
        EXPECT_TRUE (result.output.contains (c.names)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        // A refused command creates no output file.
        EXPECT_FALSE (file ("out.wav").exists());
    }
    // Deleted anyway, so the step below starts without an "out.wav".
    file ("out.wav").deleteFile();

    // The input's own path, and the same file spelled through "/./": the tool must see both as the
    // input, not only an identical string.
    for (const auto& output : { input.getFullPathName(), folder.getFullPathName() + "/./in.wav" })
    {
        const auto result = run ({ input.getFullPathName(), output });
        EXPECT_EQ (result.status, 2) << result.output;
        EXPECT_TRUE (result.output.contains ("would replace the input")) << result.output;
    }
    input.loadFileAsData (after);
    // Neither refusal touched the input's bytes.
    EXPECT_EQ (after, before);
}

TEST_F (RenderTool, SetReadsTypedTextsAsTheValueEntryDoes)
{
    // Rows of the table the parser's own test reads: refused with the usual
    // message, or rendered exactly as the plug-in sounds at the table's value,
    // with a warning when it was beyond the range.
    const auto input = writeInput ("in.wav", 2, 4000);
    const auto dry = read (input);
    for (const auto& c : TypedValueCases::cases)
    {
        // Rows meant only for the value entry are skipped.
        if (! c.inRenderer)
            continue;
        const auto id = juce::String (c.id), text = juce::String::fromUTF8 (c.text);
        SCOPED_TRACE (id + "=" + text);
        const auto output = file ("out.wav");
        // Deleted before each run, so a file from the row before cannot stand in for a missing
        // render.
        output.deleteFile();
        const auto result = run ({ input.getFullPathName(), output.getFullPathName(), "--set", id + "=" + text, "--bits", "32f" });
        if (refused (c))
        {
            EXPECT_EQ (result.status, 2) << result.output;
            EXPECT_TRUE (result.output.contains ("is not a number in the units of " + id)) << result.output;
            continue;
        }
        ASSERT_EQ (result.status, 0) << result.output;
        // The warning appears exactly when the row's outcome is a clamped value.
        EXPECT_EQ (result.output.contains ("warning: " + id + "=" + text + " is outside"), c.outcome == TypedValueCases::clamped)
            << result.output;
        const auto expected = renderInProcess (dry, 44100.0, 512, [&c] (ChorusProcessor& p) { setPlain (p, c.id, c.value); });
        EXPECT_EQ (largestDifference (read (output), expected), 0.0f);
        // The row's value must sound different from the defaults; otherwise the exact match above
        // would show nothing.
        EXPECT_GT (largestDifference (renderInProcess (dry, 44100.0, 512), expected), 0.0f) << "not the default sound";
    }
}

TEST_F (RenderTool, AutomaticTailRendersTheTailThePlugInReports)
{
    const auto input = writeInput ("in.wav", 2, 44100);
    const auto result = run ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--set", "Feedback=0.6",
                               "--set", "DelayTime=25", "--tail", "auto", "--bits", "32f" });
    ASSERT_EQ (result.status, 0) << result.output;

    // A processor with the same settings, in its own process, tells the tail length the tool
    // should have used.
    ChorusProcessor processor;
    setPlain (processor, "Feedback", 0.6f);
    setPlain (processor, "DelayTime", 25.0f);
    processor.prepareToPlay (44100.0, 512);
    const double tail = processor.getTailLengthSeconds();
    EXPECT_GT (tail, 0.2);
    // The output is the input's 44100 samples plus the tail rounded to whole samples: a tail of
    // 0.5 s would add 22050, making 66150.
    EXPECT_EQ (read (file ("out.wav")).getNumSamples(), 44100 + int (std::llround (tail * 44100.0)));
}
