// Runs the chorus over an audio file from the command line.
#include "chorus/ChorusProcessor.h"
#include "parameters/TypedValue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{
const char* const usage = R"(usage: velmor-chorus-render IN OUT [options]
       velmor-chorus-render --make-demo OUT
       velmor-chorus-render --list-presets

Runs VELMOR Chorus over the audio file IN (WAV, AIFF or FLAC; mono or stereo;
any sample rate) and writes the result to OUT, whose extension (.wav, .aif,
.aiff, .flac) chooses its format. OUT is written to a temporary file first and
only replaces an existing file once rendering has succeeded.

options:
  --preset NAME    start from this factory or user preset (any case; see
                   --list-presets); --set then changes single parameters
  --set Id=value   set a parameter before rendering (repeatable); values are
                   plain values in the parameter's unit, optionally with a
                   unit in any case, e.g. DelayTime=20, DelayTime=0.02s,
                   InputFilterFrequency=2k, "InputGain=-6 dB", DryWet=50%,
                   ModulationRate=0.5, ModulationRate=2s (a period),
                   InputFilterType=High-pass, EqualDepths=Off; a decimal comma
                   is read as a point ("1,000" is refused as ambiguous);
                   out-of-range values are clamped with a warning
  --tempo BPM      the song's tempo, 1 to 1000 (default 120): with
                   ModulationSync=On the sweep lasts the ModulationNote length
                   ("ModulationNote=1/8 D") at this tempo
  --start BEATS    render as a playing song from this position, in quarter
                   notes from the song's start (0 to 1e9) at the first
                   sample, so that a stretch of a song sweeps as the whole
                   song does there; without it the transport is stopped and
                   the sweep starts at its beginning
  --block N        host block size in samples (default 512, 1 to 65536)
  --bits B         output sample format: 16, 24 or 32f (default 24; 32-bit
                   float needs WAV)
  --tail SECONDS   render this much extra time after the input ends (default 0);
                   "auto" renders the tail the plug-in reports to hosts for
                   the chosen settings
  --make-demo OUT  write a 4-second stereo test signal to OUT and exit
  --list-presets   list the presets --preset accepts and exit
  --help           show this text

exit status: 0 on success, 1 when rendering failed, 2 on a usage error
)";

// Carries an exit status and a message from any depth of the run up to main, which prints the
// message and returns the status: 2 for usage errors, 1 for everything else.
struct Failure
{
    int status;
    juce::String message;
};

// Marked noreturn, so callers such as formatFor need no return after it. The status defaults to 1,
// a rendering failure.
[[noreturn]] void fail (const juce::String& message, int status = 1)
{
    throw Failure { status, message };
}

// Filled by parseArguments and read by render. settings holds the last text given for each id,
// while settingOrder keeps the ids in the order they first appeared, so "DelayTime=10 DryWet=50
// DelayTime=20" applies DelayTime=20 first, then DryWet.
struct Options
{
    juce::File input, output;
    juce::String preset;
    juce::StringPairArray settings;
    juce::StringArray settingOrder;
    int blockSize = 512;
    juce::String bits = "24";
    double tailSeconds = 0.0;
    bool automaticTail = false;
    double tempo = 120.0;
    // Empty means the transport is stopped. A value is the song position, in quarter notes, of the
    // first rendered sample.
    std::optional<double> startBeat;
};

// The song as the render plays it, at one tempo: stopped, or playing from a
// position on, each block reporting the position of its first sample.
class SongPlayHead final : public juce::AudioPlayHead
{
public:
    SongPlayHead (double bpm, std::optional<double> start, double rate) : tempo (bpm), startBeat (start), sampleRate (rate) {}

    // When stopped, only the tempo and 4/4 metre are reported, with no position. Example: start 8,
    // 120 BPM, 48000 Hz gives startSample = 8 × 60 / 120 × 48000 = 192000. At render sample 24000
    // the block reports 216000 samples, 4.5 s and ppq 8 + 24000 × 120 / 60 / 48000 = 9.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (startBeat.has_value());
        if (startBeat)
        {
            // The song's sample and beat counts at this tempo.
            const auto startSample = static_cast<juce::int64> (std::llround (*startBeat * 60.0 / tempo * sampleRate));
            info.setTimeInSamples (startSample + sample);
            info.setTimeInSeconds (static_cast<double> (startSample + sample) / sampleRate);
            info.setPpqPosition (*startBeat + static_cast<double> (sample) * tempo / 60.0 / sampleRate);
        }
        return info;
    }

    // The sample of the render the next block starts at.
    juce::int64 sample = 0;

private:
    const double tempo;
    const std::optional<double> startBeat;
    const double sampleRate;
};

// A number that is the whole text ("1.5", "-2", "3e2", "0,5"); nothing else.
bool parseNumber (const juce::String& text, double& result)
{
    // result is written only on success, so refused text leaves the caller's value as it was.
    const auto number = readNumber (text.toStdString());
    if (number)
        result = *number;
    return number.has_value();
}

// Reads every argument in one pass. Options may come in any order, even between the two file
// names, and every error throws a Failure with status 2.
Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray files;
    auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the argument after the option and moves i past it, so the loop never reads that
        // value again as an option or a file. An option at the end of the list is an error.
        auto value = [&]() -> juce::String
        {
            if (i + 1 >= args.size())
                fail (arg + " needs a value", 2);
            return args[++i];
        };

        if (arg == "--preset")
        {
            options.preset = value();
        }
        else if (arg == "--set")
        {
            const auto setting = value();
            if (! setting.containsChar ('='))
                fail ("--set takes Id=value, not '" + setting + "'", 2);
            const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            // A later --set for the same id replaces the earlier text but keeps that id's first
            // place in settingOrder.
            options.settings.set (id, setting.fromFirstOccurrenceOf ("=", false, false).trim());
            options.settingOrder.addIfNotAlreadyThere (id);
        }
        else if (arg == "--block")
        {
            const auto text = value();
            options.blockSize = text.getIntValue();
            // getIntValue alone would accept text such as "512x"; the digits-only test refuses it.
            // The range test refuses 0, and empty text, which reads as 0.
            if (! text.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                fail ("--block takes a whole number from 1 to 65536", 2);
        }
        else if (arg == "--tempo")
        {
            const auto text = value();
            // The negated range test also refuses NaN, because every comparison with NaN is false.
            if (! parseNumber (text, options.tempo) || ! (options.tempo >= 1.0 && options.tempo <= 1000.0))
                fail ("--tempo takes beats per minute from 1 to 1000, not '" + text + "'", 2);
        }
        else if (arg == "--start")
        {
            const auto text = value();
            double beat = 0.0;
            if (! parseNumber (text, beat) || ! (beat >= 0.0 && beat <= 1.0e9))
                fail ("--start takes a song position in quarter notes from 0 to 1e9, not '" + text + "'", 2);
            options.startBeat = beat;
        }
        else if (arg == "--bits")
        {
            options.bits = value();
            if (options.bits != "16" && options.bits != "24" && options.bits != "32f")
                fail ("--bits takes 16, 24 or 32f", 2);
        }
        else if (arg == "--tail")
        {
            const auto text = value();
            // With "auto" no seconds are read here. render asks the processor for its tail once
            // the settings are in place.
            options.automaticTail = text == "auto";
            if (! options.automaticTail
                && (! parseNumber (text, options.tailSeconds) || options.tailSeconds < 0.0 || options.tailSeconds > 600.0))
                fail ("--tail takes seconds from 0 to 600 or auto, not '" + text + "'", 2);
        }
        else if (arg.startsWith ("--"))
        {
            fail ("unknown option " + arg + " (see --help)", 2);
        }
        else
        {
            files.add (arg);
        }
    }
    // Non-option arguments are the files: the first is the input, the second the output.
    if (files.size() != 2)
        fail ("expected an input and an output file (see --help)", 2);
    options.input = cwd.getChildFile (files[0]);
    options.output = cwd.getChildFile (files[1]);
    std::error_code ignored;
    // Equal paths are caught directly. filesystem::equivalent also catches two different paths to
    // one file, such as through a link. With the error_code overload it returns false instead of
    // throwing when the output does not exist yet.
    if (options.input == options.output
        || std::filesystem::equivalent (options.input.getFullPathName().toStdString(),
                                        options.output.getFullPathName().toStdString(), ignored))
        fail ("the output would replace the input " + options.input.getFullPathName() + "; choose another output file", 2);
    return options;
}

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
{
    // The extension is compared in lower case, so ".WAV" works. Any other extension fails with
    // status 1.
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
#if JUCE_USE_FLAC // off in the Windows build (no MinGW FLAC library in Debian)
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
#endif
    fail ("cannot write '" + extension + "' files: name the output .wav, .aif, .aiff or .flac");
}

// Writes through a temporary file beside the target, so that a failure never
// leaves a half-written output behind.
void writeAudio (const juce::File& target, const juce::String& bits, double sampleRate, int channels,
                 const std::function<bool (juce::AudioFormatWriter&)>& render)
{
    auto format = formatFor (target);
    // "32f" means 32-bit float; "16" and "24" are integer depths. A 32f request must pass both the
    // format's own bit-depth list and the WAV-only test.
    const int bitDepth = bits == "32f" ? 32 : bits.getIntValue();
    const bool floatCapable = dynamic_cast<juce::WavAudioFormat*> (format.get()) != nullptr;
    if (! format->getPossibleBitDepths().contains (bitDepth) || (bits == "32f" && ! floatCapable))
        fail (format->getFormatName() + " cannot hold " + bits + "-bit samples");

    if (! target.getParentDirectory().isDirectory())
        fail ("the output folder " + target.getParentDirectory().getFullPathName() + " does not exist");

    // The hidden temporary file sits beside the target, in the same folder. If a Failure is thrown
    // before the swap, its destructor deletes it and the target is left untouched.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // This scope ends the writer's life before the swap below, so its destructor has finished
        // the file and closed the stream first.
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            fail ("cannot write to " + target.getParentDirectory().getFullPathName());

        // Until the writer exists the unique_ptr owns the stream, so a failed createWriterFor
        // still frees it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), sampleRate, static_cast<unsigned> (channels), bitDepth, {}, 0));
        if (writer == nullptr)
            fail (format->getFormatName() + " cannot be written at " + juce::String (sampleRate) + " Hz with "
                  + juce::String (channels) + " channel(s)");
        stream.release(); // the writer owns the stream now

        // render returns false when a write fails. The Failure then abandons the temporary file.
        if (! render (*writer))
            fail ("writing " + target.getFullPathName() + " failed");
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        fail ("cannot replace " + target.getFullPathName());
}

// Draws a 40-column text bar on stderr, redrawn in place through a carriage return.
class Progress
{
public:
    // The bar is also disabled when total is 0, which keeps update from dividing by zero.
    explicit Progress (juce::int64 total) : total (total), enabled (::isatty (STDERR_FILENO) && total > 0) {}

    void update (juce::int64 done)
    {
        if (! enabled)
            return;
        // Example: total 120000 and done 60000 give 50%, drawn as 20 '#' and 20 '.'. The bar is
        // redrawn only when the whole percentage changes.
        const int percent = static_cast<int> (100 * done / total);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const int width = 40, filled = percent * width / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string (size_t (filled), '#').c_str(),
                      std::string (size_t (width - filled), '.').c_str(), percent);
        // The last call, at done == total, ends the line so that later messages start on a line of
        // their own.
        if (done >= total)
            std::fputs ("\n", stderr);
        std::fflush (stderr);
    }

private:
    const juce::int64 total;
    const bool enabled;
    int lastPercent = -1;
};

// Applies the --set values in settingOrder. render calls it after any preset is loaded, so these
// values override the preset.
void applySettings (ChorusProcessor& processor, const Options& options)
{
    auto& state = processor.getParameters();
    auto& list = *processor.getKernel().getParameterList();
    for (const auto& id : options.settingOrder)
    {
        // Each id is looked up twice: in the kernel's list for its range and unit reading, and in
        // the host state for the parameter that is set. An id missing from either fails and lists
        // every valid id.
        const Parameter* parameter = list.findById (id.toStdString());
        auto* host = state.getParameter (id);
        if (parameter == nullptr || host == nullptr)
        {
            juce::StringArray ids;
            for (const auto* p : list.getParameters())
                ids.add (p->id);
            fail ("unknown parameter '" + id + "'; valid ids: " + ids.joinIntoString (", "), 2);
        }

        const auto text = options.settings[id];
        // readTypedValue turns the text into a plain value in the parameter's unit. Text that
        // gives no value fails with status 2.
        const auto typed = readTypedValue (*parameter, text.toStdString());
        if (! typed.isValue())
            fail ("--set " + id + "=" + text + ": '" + text + "' is not a number in the units of " + id, 2);
        // A nonzero end marks a value outside the range. The warning names the range and the
        // clamped value, which is what gets used.
        const auto ranged = limitToRange (*parameter, typed.value);
        if (ranged.end != 0)
            std::cerr << "velmor-chorus-render: warning: " << id << "=" << text << " is outside "
                      << parameter->minimum << "…" << parameter->maximum << "; using " << ranged.value << "\n";
        // convertTo0to1 maps the plain value into the parameter's normalised range before it is
        // set.
        host->setValueNotifyingHost (host->convertTo0to1 (ranged.value));
    }
}

// Steps run in this order: buses, preset, --set values, then play head and preparation. That way
// "--tail auto" asks for the tail under the final settings and sample rate.
void render (const Options& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! options.input.existsAsFile())
        fail ("cannot find the input file " + options.input.getFullPathName());
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        fail ("cannot read " + options.input.getFullPathName() + " (not a WAV, AIFF or FLAC file, or damaged)");

    // Only mono and stereo files are accepted. Below, the input and output buses both get the
    // file's layout.
    const int channels = static_cast<int> (reader->numChannels);
    if (channels != 1 && channels != 2)
        fail ("unsupported channel count " + juce::String (channels) + ": the chorus takes mono or stereo files");
    const double sampleRate = reader->sampleRate;
    if (sampleRate < 8000.0 || sampleRate > 384000.0)
        fail ("unsupported sample rate " + juce::String (sampleRate) + " Hz");

    // Made before the processor, which holds on to it until it goes.
    SongPlayHead song (options.tempo, options.startBeat, sampleRate);
    ChorusProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    if (options.preset.isNotEmpty())
    {
        auto& presets = processor.getPresetManager();
        auto* preset = presets.findPresetByName (options.preset);
        if (preset == nullptr)
            fail ("unknown preset '" + options.preset + "' (see --list-presets)", 2);
        // Rendering the default sound in its place would pass unnoticed.
        if (presets.load (preset) == PresetManager::LoadResult::unreadable)
            fail ("cannot read preset file '" + (preset->filePath.isNotEmpty() ? preset->filePath : preset->name) + "'");
    }
    applySettings (processor, options);
    processor.setPlayHead (&song);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    const auto inputLength = reader->lengthInSamples;
    // Example: 96000 input samples with a 0.5 s tail at 48000 Hz give total = 96000 + 24000 =
    // 120000 samples.
    const double tailSeconds = options.automaticTail ? processor.getTailLengthSeconds() : options.tailSeconds;
    const auto total = inputLength + static_cast<juce::int64> (std::llround (tailSeconds * sampleRate));

    writeAudio (options.output, options.bits, sampleRate, channels,
                [&] (juce::AudioFormatWriter& writer)
                {
                    juce::AudioBuffer<float> buffer (channels, options.blockSize);
                    juce::MidiBuffer midi;
                    Progress progress (total);
                    for (juce::int64 position = 0; position < total;)
                    {
                        // Every block is a full block except the last. With total 120000 and block
                        // 512, 234 full blocks cover 119808 samples and the last one holds 192.
                        const int count = static_cast<int> (juce::jmin<juce::int64> (options.blockSize, total - position));
                        // Resizing for the last block keeps the allocation. clear() then makes
                        // every sample past the input's end silent, which is what feeds the tail.
                        buffer.setSize (channels, count, false, false, true);
                        buffer.clear();
                        // Reads into the start of the block; for a mono file only the left channel
                        // is requested.
                        if (position < inputLength)
                            reader->read (&buffer, 0, static_cast<int> (juce::jmin<juce::int64> (count, inputLength - position)),
                                          position, true, channels > 1);
                        // Set before processBlock so that the play head reports the position of
                        // this block's first sample.
                        song.sample = position;
                        processor.processBlock (buffer, midi);
                        // A failed write returns false, which writeAudio turns into a Failure.
                        if (! writer.writeFromAudioSampleBuffer (buffer, 0, count))
                            return false;
                        position += count;
                        progress.update (position);
                    }
                    return true;
                });
}

void listPresets()
{
    ChorusProcessor processor;
    // Prints each preset name, followed by its category in parentheses when it has one.
    for (const auto* preset : processor.getPresetManager().filteredPresets())
        std::cout << preset->name << (preset->category != nullptr ? "  (" + preset->category->name + ")" : juce::String())
                  << "\n";
}

// A short stereo signal with chords and a sweep, to hear what the chorus does.
void makeDemo (const juce::File& output)
{
    const double sampleRate = 48000.0;
    // 4 s at 48000 Hz is 192000 samples, built in one buffer and written in one call.
    const int length = static_cast<int> (4.0 * sampleRate);
    writeAudio (output, "24", sampleRate, 2,
                [&] (juce::AudioFormatWriter& writer)
                {
                    juce::AudioBuffer<float> buffer (2, length);
                    const double notes[] = { 220.0, 277.18, 329.63, 440.0 };
                    for (int i = 0; i < length; ++i)
                    {
                        const double t = i / sampleRate;
                        // The envelope restarts every second, falling from 1 towards exp(-2),
                        // about 0.135, within each second.
                        const double envelope = std::exp (-2.0 * std::fmod (t, 1.0));
                        double left = 0.0, right = 0.0;
                        for (int k = 0; k < 4; ++k)
                        {
                            // Each frequency drives a sawtooth from -1 to 1. The first and third
                            // go to the left channel, the second and fourth to the right, so each
                            // channel peaks at 2 × 0.12 = 0.24.
                            const double phase = std::fmod (notes[k] * t, 1.0);
                            const double saw = 2.0 * phase - 1.0;
                            (k % 2 == 0 ? left : right) += 0.12 * envelope * saw;
                        }
                        buffer.setSample (0, i, static_cast<float> (left));
                        buffer.setSample (1, i, static_cast<float> (right));
                    }
                    return writer.writeFromAudioSampleBuffer (buffer, 0, length);
                });
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // --help or -h anywhere prints the usage and exits 0. No arguments at all also prints it, but
    // exits 2 as a usage error.
    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        // --list-presets and --make-demo are recognised only as the first argument. Anywhere else,
        // parseArguments refuses them as unknown options.
        if (args[0] == "--list-presets")
        {
            listPresets();
            return 0;
        }
        if (args[0] == "--make-demo")
        {
            if (args.size() != 2)
                fail ("--make-demo takes one output file", 2);
            makeDemo (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
            return 0;
        }
        render (parseArguments (args));
        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "velmor-chorus-render: " << failure.message << "\n";
        return failure.status;
    }
}
