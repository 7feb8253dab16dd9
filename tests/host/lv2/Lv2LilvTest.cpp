// The LV2 bundle as LV2 hosts see it through lilv: what its Turtle files
// declare, and the sound of the plug-in driven through its control ports
// (lilv-utils' lv2apply, and velmor-lv2-render) against the plug-in's own
// offline renderer.
#include "BundlePath.h"
#include "Lv2Parameters.h"
#include "WavFile.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

extern char** environ;

namespace
{
const std::string bundle = bundlePath ("VELMOR_LV2_BUNDLE", VELMOR_LV2_BUNDLE);
const std::string pluginUri = VELMOR_LV2_URI;

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* doapRevision = "http://usefulinc.com/ns/doap#revision";
constexpr const char* doapRelease = "http://usefulinc.com/ns/doap#release";

// The bundle loaded into a lilv world of its own, with LV2's core
// vocabulary (where the plug-in classes are defined) and nothing else.
struct LoadedBundle
{
    LoadedBundle()
    {
        for (const std::string& folder : { std::string ("/usr/lib/lv2/core.lv2/"), bundle + "/" })
        {
            LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, folder.c_str());
            lilv_world_load_bundle (world, bundleUri);
            lilv_node_free (bundleUri);
        }
        // LV2's core vocabulary, then the plug-in classes it defines.
        LilvNode* core = lilv_new_uri (world, "http://lv2plug.in/ns/lv2core");
        lilv_world_load_resource (world, core);
        lilv_node_free (core);
        lilv_world_load_plugin_classes (world);
        LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin != nullptr)
            lilv_node_free (lilv_plugin_get_name (plugin)); // loads the plug-in's data files
    }
    ~LoadedBundle()
    {
        for (auto* node : nodes)
            lilv_node_free (node);
        lilv_world_free (world);
    }

    // A URI node that lives as long as the world.
    const LilvNode* uri (const std::string& text)
    {
        nodes.push_back (lilv_new_uri (world, text.c_str()));
        return nodes.back();
    }

    // The single object of (subject, predicate), or null.
    const LilvNode* get (const LilvNode* subject, const std::string& predicate)
    {
        nodes.push_back (lilv_world_get (world, subject, uri (predicate), nullptr));
        return nodes.back();
    }

    std::set<std::string> values (const LilvNode* subject, const std::string& predicate)
    {
        std::set<std::string> result;
        LilvNodes* found = lilv_world_find_nodes (world, subject, uri (predicate), nullptr);
        LILV_FOREACH (nodes, i, found)
            result.insert (lilv_node_as_string (lilv_nodes_get (found, i)));
        lilv_nodes_free (found);
        return result;
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

float asFloat (const LilvNode* node)
{
    return node != nullptr && (lilv_node_is_float (node) || lilv_node_is_int (node)) ? lilv_node_as_float (node) : std::nanf ("");
}
} // namespace

TEST (Lv2Lilv, BundleDeclaresAChorusWithItsMakerVersionAndPorts)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr) << pluginUri << " in " << bundle;
    EXPECT_TRUE (lilv_plugin_verify (loaded.plugin));
    LilvNode* name = lilv_plugin_get_name (loaded.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "VELMOR Chorus");
    lilv_node_free (name);
    LilvNode* author = lilv_plugin_get_author_name (loaded.plugin);
    ASSERT_NE (author, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "VELMOR");
    lilv_node_free (author);
    LilvNode* homepage = lilv_plugin_get_author_homepage (loaded.plugin);
    ASSERT_NE (homepage, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (homepage), "https://velmor.audio");
    lilv_node_free (homepage);
    // No address rather than one that resolves to a file of the bundle.
    EXPECT_EQ (lilv_plugin_get_author_email (loaded.plugin), nullptr);

    // Hosts list it as a chorus, not uncategorised.
    const LilvPluginClass* pluginClass = lilv_plugin_get_class (loaded.plugin);
    ASSERT_NE (pluginClass, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__ChorusPlugin);

    const auto* release = loaded.get (lilv_plugin_get_uri (loaded.plugin), doapRelease);
    ASSERT_NE (release, nullptr);
    const auto* revision = loaded.get (release, doapRevision);
    ASSERT_NE (revision, nullptr);
    EXPECT_STREQ (lilv_node_as_string (revision), VELMOR_VERSION);

    // Stereo in and out, a control per parameter, then the atom input hosts
    // send their transport to (time:Position objects in a sequence, the
    // plug-in's control input, which a host may leave unconnected); nothing
    // else (no latency).
    const auto* audio = loaded.uri (LV2_CORE__AudioPort);
    const auto* control = loaded.uri (LV2_CORE__ControlPort);
    const auto* input = loaded.uri (LV2_CORE__InputPort);
    const auto* output = loaded.uri (LV2_CORE__OutputPort);
    const auto* atomPort = loaded.uri (LV2_ATOM__AtomPort);
    EXPECT_EQ (lilv_plugin_get_num_ports (loaded.plugin), 4 + lv2Parameters.size() + 1);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (loaded.plugin, audio, input, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (loaded.plugin, audio, output, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (loaded.plugin, control, input, nullptr), lv2Parameters.size());
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (loaded.plugin, atomPort, input, nullptr), 1u);
    const LilvPort* transport = lilv_plugin_get_port_by_index (loaded.plugin, uint32_t (4 + lv2Parameters.size()));
    ASSERT_NE (transport, nullptr);
    EXPECT_TRUE (lilv_port_is_a (loaded.plugin, transport, atomPort));
    EXPECT_TRUE (lilv_port_is_a (loaded.plugin, transport, input));
    EXPECT_TRUE (lilv_port_supports_event (loaded.plugin, transport, loaded.uri (LV2_TIME__Position)));
    LilvNodes* bufferTypes = lilv_port_get_value (loaded.plugin, transport, loaded.uri (LV2_ATOM__bufferType));
    EXPECT_TRUE (lilv_nodes_contains (bufferTypes, loaded.uri (LV2_ATOM__Sequence)));
    lilv_nodes_free (bufferTypes);
    EXPECT_EQ (lilv_plugin_get_port_by_designation (loaded.plugin, input, loaded.uri (LV2_CORE__control)), transport);
    EXPECT_TRUE (lilv_port_has_property (loaded.plugin, transport, loaded.uri (LV2_CORE__connectionOptional)));
    EXPECT_FALSE (lilv_plugin_has_latency (loaded.plugin));
    // A host may run it without the options it reads (block length) and
    // without a URID map (then it hears no transport).
    LilvNodes* required = lilv_plugin_get_required_features (loaded.plugin);
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);
}

TEST (Lv2Lilv, ControlPortsFollowTheParameterTable)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    const std::map<PortKind, std::set<std::string>> propertiesOf = {
        { PortKind::continuous, {} },
        { PortKind::integer, { LV2_CORE__integer } },
        { PortKind::toggled, { LV2_CORE__toggled } },
        { PortKind::enumeration, { LV2_CORE__integer, LV2_CORE__enumeration } },
    };
    const auto initial = presetFileValues (VELMOR_FACTORY_PRESET_FOLDER "/Rainbow.chprs");
    ASSERT_EQ (initial.size(), lv2Parameters.size());
    unsigned index = firstControlPort;
    for (const auto& e : lv2Parameters)
    {
        SCOPED_TRACE (e.id);
        const LilvPort* port = lilv_plugin_get_port_by_index (loaded.plugin, index++);
        ASSERT_NE (port, nullptr);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (loaded.plugin, port)), e.id);
        LilvNode* name = lilv_port_get_name (loaded.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), e.name);
        lilv_node_free (name);
        EXPECT_TRUE (lilv_port_is_a (loaded.plugin, port, loaded.uri (LV2_CORE__ControlPort)));
        EXPECT_TRUE (lilv_port_is_a (loaded.plugin, port, loaded.uri (LV2_CORE__InputPort)));

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (loaded.plugin, port, &defaultValue, &minimum, &maximum);
        EXPECT_EQ (asFloat (minimum), e.minimum);
        EXPECT_EQ (asFloat (maximum), e.maximum);
        EXPECT_NEAR (asFloat (defaultValue), initial.at (e.id), stepTolerance (initial.at (e.id)));
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        LilvNodes* units = lilv_port_get_value (loaded.plugin, port, loaded.uri (LV2_UNITS__unit));
        EXPECT_EQ (units != nullptr ? std::string (lilv_node_as_uri (lilv_nodes_get_first (units))) : "",
                   *e.unit != '\0' ? LV2_UNITS_PREFIX + std::string (e.unit) : "");
        lilv_nodes_free (units);

        std::set<std::string> properties;
        LilvNodes* found = lilv_port_get_properties (loaded.plugin, port);
        LILV_FOREACH (nodes, i, found)
        {
            const std::string property = lilv_node_as_uri (lilv_nodes_get (found, i));
            if (property != "http://lv2plug.in/ns/ext/port-props#logarithmic")
                properties.insert (property);
        }
        lilv_nodes_free (found);
        EXPECT_EQ (properties, propertiesOf.at (e.kind));

        // Scale points: each label at its step, from the minimum up.
        std::map<float, std::string> points;
        LilvScalePoints* scalePoints = lilv_port_get_scale_points (loaded.plugin, port);
        LILV_FOREACH (scale_points, i, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, i);
            points[asFloat (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
        }
        lilv_scale_points_free (scalePoints);
        std::vector<std::string> labels;
        float step = e.minimum;
        for (const auto& [value, label] : points)
        {
            EXPECT_EQ (value, step++) << label;
            labels.push_back (label);
        }
        EXPECT_EQ (labels, e.scaleLabels);
    }
}

TEST (Lv2Lilv, EditorIsAnX11UiTheHostCanResize)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    LilvUIs* uis = lilv_plugin_get_uis (loaded.plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_TRUE (lilv_ui_is_a (ui, loaded.uri (LV2_UI__X11UI)));
    const auto* uiUri = lilv_ui_get_uri (ui);
    EXPECT_EQ (loaded.values (uiUri, LV2_CORE__requiredFeature),
               (std::set<std::string> { LV2_INSTANCE_ACCESS_URI, LV2_UI__idleInterface }));
    const auto optional = loaded.values (uiUri, LV2_CORE__optionalFeature);
    EXPECT_TRUE (optional.count (LV2_UI__resize)) << "the host may tell it its size";
    EXPECT_TRUE (optional.count (LV2_UI__parent)) << "embedded, or shown in its own window";
    EXPECT_FALSE (optional.count (LV2_UI__noUserResize) || loaded.values (uiUri, LV2_CORE__requiredFeature).count (LV2_UI__noUserResize));
    EXPECT_EQ (loaded.values (uiUri, LV2_CORE__extensionData),
               (std::set<std::string> { LV2_UI__idleInterface, LV2_UI__resize, LV2_UI__showInterface }));
    lilv_uis_free (uis);
}

TEST (Lv2Lilv, TheFactoryBankIsTheBundlesPresets)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    size_t factoryFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator (VELMOR_FACTORY_PRESET_FOLDER))
        factoryFiles += entry.path().extension() == ".chprs" ? 1 : 0;
    ASSERT_EQ (factoryFiles, 32u);

    LilvNodes* presets = lilv_plugin_get_related (loaded.plugin, loaded.uri (LV2_PRESETS__Preset));
    EXPECT_EQ (lilv_nodes_size (presets), factoryFiles);
    std::set<std::string> labels;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (loaded.world, preset);
        const auto* label = loaded.get (preset, rdfsLabel);
        ASSERT_NE (label, nullptr) << lilv_node_as_uri (preset);
        labels.insert (lilv_node_as_string (label));
    }
    lilv_nodes_free (presets);
    EXPECT_EQ (labels.size(), factoryFiles) << "one label each";
    EXPECT_TRUE (labels.count ("RAINBOW"));
}

namespace
{
// Runs a program with these arguments and, added to ours, these environment
// variables; returns its exit status.
int run (std::vector<std::string> args, std::vector<std::string> environment = {})
{
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : environment)
        envp.push_back (e.data());
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back (*e);
    envp.push_back (nullptr);
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// Far from the default sound, every parameter changed.
const Settings farSettings = {
    { "InputGain", "-6" },        { "InputFilterType", "1" },     { "InputFilterFrequency", "150" },
    { "InputFilterResonance", "3" }, { "DelayTime", "22" },       { "DelayLineCount", "2" },
    { "DelayLinesOffset", "0.5" }, { "StereoWidth", "0.6" },      { "Feedback", "0.3" },
    { "ModulationRate", "2.5" },  { "EqualDepths", "0" },         { "ModulationDepthLeft", "45" },
    { "ModulationDepthRight", "80" }, { "DryWet", "70" },
};

class Lv2Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("velmor-lv2-render-" + std::to_string (::getpid()));
        std::filesystem::create_directories (folder);
        // Stereo saws with a little noise, 48 kHz, 2 s; and its left side alone.
        WavFile input, mono;
        input.sampleRate = mono.sampleRate = 48000.0;
        input.channels.assign (2, std::vector<float> (96000));
        uint32_t noise = 1;
        for (size_t i = 0; i < input.length(); ++i)
            for (size_t c = 0; c < 2; ++c)
            {
                noise = noise * 1664525u + 1013904223u;
                const double t = double (i) / input.sampleRate;
                const double saw = 2.0 * std::fmod ((c == 0 ? 220.0 : 329.63) * t, 1.0) - 1.0;
                input.channels[c][i] = float (0.3 * saw + 0.05 * (double (noise >> 8) / 16777216.0 - 0.5));
            }
        mono.channels = { input.channels[0] };
        WavFile doubled = mono;
        doubled.channels.push_back (mono.channels[0]);
        ASSERT_TRUE (writeWav (path ("in.wav"), input));
        ASSERT_TRUE (writeWav (path ("mono.wav"), mono));
        ASSERT_TRUE (writeWav (path ("doubled.wav"), doubled));
    }
    void TearDown() override { std::filesystem::remove_all (folder); }

    std::string path (const std::string& name) const { return (folder / name).string(); }

    WavFile read (const std::string& name)
    {
        WavFile result;
        std::string error;
        EXPECT_TRUE (readWav (path (name), result, error)) << error;
        return result;
    }

    // velmor-lv2-render: the bundle through lilv, ports set by symbol.
    WavFile lv2 (const std::string& output, const Settings& settings, std::vector<std::string> more = {},
                 const std::string& input = "in.wav")
    {
        std::vector<std::string> args = { VELMOR_LV2_RENDER, bundle, pluginUri, path (input), path (output) };
        for (const auto& [symbol, value] : settings)
            args.insert (args.end(), { "--set", symbol + "=" + value });
        args.insert (args.end(), more.begin(), more.end());
        EXPECT_EQ (run (args), 0);
        return read (output);
    }

    // The plug-in's own offline renderer (32-bit float). Its sound depends a
    // little on the block length (the filter takes its coefficients at each
    // block's start, for one), so it renders in the blocks the LV2 host uses.
    WavFile reference (const std::string& output, const Settings& settings, std::vector<std::string> more = {},
                       const std::string& input = "in.wav", const std::string& block = "512")
    {
        std::vector<std::string> args = { VELMOR_RENDER_TOOL, path (input), path (output), "--bits", "32f", "--block", block };
        for (const auto& [id, value] : settings)
            args.insert (args.end(), { "--set", id + "=" + value });
        args.insert (args.end(), more.begin(), more.end());
        EXPECT_EQ (run (args), 0);
        return read (output);
    }

    std::filesystem::path folder;
};

float largestDifference (const WavFile& a, const WavFile& b, size_t channels = 2)
{
    EXPECT_EQ (a.length(), b.length());
    float worst = a.length() == b.length() ? 0.0f : INFINITY;
    for (size_t c = 0; c < std::min ({ channels, a.channels.size(), b.channels.size() }); ++c)
        for (size_t i = 0; i < std::min (a.length(), b.length()); ++i)
            worst = std::max (worst, std::abs (a.channels[c][i] - b.channels[c][i]));
    return worst;
}

// One step of a 24-bit sample.
constexpr float lsb24 = 1.0f / 8388608.0f;
} // namespace

// lilv-utils' lv2apply, as a user runs it with -c SYMBOL VALUE (it runs the
// plug-in one sample at a time): the plug-in starts on the values it is
// given, so the result is the renderer's from the first sample on.
TEST_F (Lv2Render, Lv2applyWithControlValuesMatchesTheRenderer)
{
    std::vector<std::string> args = { VELMOR_LV2APPLY, "-i", path ("in.wav"), "-o", path ("lv2apply.wav") };
    for (const auto& [symbol, value] : farSettings)
        args.insert (args.end(), { "-c", symbol, value });
    args.push_back (pluginUri);
    ASSERT_EQ (run (args, { "LV2_PATH=" + std::filesystem::path (bundle).parent_path().string() }), 0);
    const auto applied = read ("lv2apply.wav");
    const auto expected = reference ("reference.wav", farSettings, {}, "in.wav", "1");
    const auto defaults = reference ("defaults.wav", {});
    ASSERT_EQ (applied.channels.size(), 2u);
    const float difference = largestDifference (applied, expected);
    std::printf ("lv2apply against the renderer: largest difference %g\n", double (difference));
    EXPECT_LE (difference, lsb24);
    EXPECT_GT (largestDifference (applied, defaults), 0.1f) << "every value took effect";
}

// The longest block reaches the plug-in as a 4-byte or an 8-byte integer
// (Audacity), or not at all (lv2apply, lv2bench); any block up to it, or of
// any length when none was announced, renders the same sound.
TEST_F (Lv2Render, BlockLengthInAnyIntegerWidthOrNone)
{
    const struct
    {
        const char* option;
        const char* block;
    } cases[] = { { "int32", "4096" }, { "int64", "4096" }, { "int64", "64" }, { "none", "512" }, { "none", "10000" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.option) + ", blocks of " + c.block);
        const auto rendered = lv2 ("lv2.wav", farSettings, { "--block-option", c.option, "--block", c.block });
        EXPECT_EQ (largestDifference (rendered, reference ("reference.wav", farSettings, {}, "in.wav", c.block)), 0.0f);
    }
}

// A host resets the plug-in (deactivate, activate) before each bounce: the
// same instance then renders the same input to the same bits.
TEST_F (Lv2Render, RendersAfterReactivationAreBitIdentical)
{
    const auto first = lv2 ("first.wav", farSettings, { "--again", path ("second.wav") });
    const auto second = read ("second.wav");
    EXPECT_EQ (largestDifference (first, second), 0.0f);
}

// A preset the host applies through lilv (its port values and its state)
// sounds as the preset the editor loads.
TEST_F (Lv2Render, PresetsSoundAsTheEditorLoadsThem)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    std::map<std::string, std::string> uriOf;
    LilvNodes* presets = lilv_plugin_get_related (loaded.plugin, loaded.uri (LV2_PRESETS__Preset));
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (loaded.world, preset);
        if (const auto* label = loaded.get (preset, rdfsLabel))
            uriOf[lilv_node_as_string (label)] = lilv_node_as_uri (preset);
    }
    lilv_nodes_free (presets);

    for (const char* name : { "RAINBOW", "HARSH RESONATOR", "LOFI - XQV", "SLOW PANNER", "MONO VIBRATO" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (uriOf.count (name));
        const auto applied = lv2 ("preset.wav", {}, { "--preset", uriOf[name] });
        const auto loadedByEditor = reference ("editor.wav", {}, { "--preset", name });
        EXPECT_EQ (largestDifference (applied, loadedByEditor), 0.0f);
    }
}

// A mono host connects the left pair only: its signal goes to both sides of
// the stereo chorus, whose left side comes back.
TEST_F (Lv2Render, MonoHostsHearTheLeftSideOfTheSignalOnBothSides)
{
    const auto mono = lv2 ("mono-out.wav", farSettings, {}, "mono.wav");
    const auto doubled = reference ("doubled-out.wav", farSettings, {}, "doubled.wav");
    ASSERT_EQ (mono.channels.size(), 1u);
    EXPECT_EQ (largestDifference (mono, doubled, 1), 0.0f);
}

TEST_F (Lv2Render, UnknownPortIsRefused)
{
    EXPECT_EQ (run ({ VELMOR_LV2_RENDER, bundle, pluginUri, path ("in.wav"), path ("out.wav"), "--set", "Loudness=3" }), 2);
}
