// The LV2 bundle as LV2 hosts see it through lilv: what its Turtle files
// declare, and the sound of the plug-in driven by patch:Set messages
// (velmor-lv2-render) against the plug-in's own offline renderer.
#include "BundlePath.h"
#include "Lv2Parameters.h"
#include "WavFile.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>

extern char** environ;

namespace
{
const std::string bundle = bundlePath ("VELMOR_LV2_BUNDLE", VELMOR_LV2_BUNDLE);
const std::string pluginUri = VELMOR_LV2_URI;

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

// The bundle loaded into a lilv world of its own.
struct LoadedBundle
{
    LoadedBundle()
    {
        LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, (bundle + "/").c_str());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);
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

    float number (const LilvNode* subject, const std::string& predicate)
    {
        const auto* node = get (subject, predicate);
        return node != nullptr && (lilv_node_is_float (node) || lilv_node_is_int (node)) ? lilv_node_as_float (node) : std::nanf ("");
    }

    std::string text (const LilvNode* subject, const std::string& predicate)
    {
        const auto* node = get (subject, predicate);
        return node != nullptr ? lilv_node_as_string (node) : "";
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

} // namespace

TEST (Lv2Lilv, BundleDeclaresThePluginItsPortsAndMaker)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr) << pluginUri << " in " << bundle;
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
    EXPECT_TRUE (lilv_plugin_verify (loaded.plugin));

    // No preset that only selects the one program (it would change nothing).
    LilvNodes* presets = lilv_plugin_get_related (loaded.plugin, loaded.uri ("http://lv2plug.in/ns/ext/presets#Preset"));
    EXPECT_EQ (lilv_nodes_size (presets), 0u);
    lilv_nodes_free (presets);

    // Stereo in and out, and an atom input that takes parameter messages.
    const auto* audio = loaded.uri (LV2_CORE__AudioPort);
    const auto* input = loaded.uri (LV2_CORE__InputPort);
    const auto* output = loaded.uri (LV2_CORE__OutputPort);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (loaded.plugin, audio, input, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (loaded.plugin, audio, output, nullptr), 2u);
    const auto* atomPort = loaded.uri (LV2_ATOM__AtomPort);
    bool takesMessages = false;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (loaded.plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (loaded.plugin, i);
        if (lilv_port_is_a (loaded.plugin, port, atomPort) && lilv_port_is_a (loaded.plugin, port, input))
            takesMessages = takesMessages || lilv_port_supports_event (loaded.plugin, port, loaded.uri (LV2_PATCH__Message));
    }
    EXPECT_TRUE (takesMessages);
}

TEST (Lv2Lilv, TurtleDeclaresTheFourteenParametersWithRangesDefaultsAndLabels)
{
    LoadedBundle loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    LilvNodes* writable = lilv_plugin_get_value (loaded.plugin, loaded.uri (LV2_PATCH__writable));
    ASSERT_NE (writable, nullptr);
    EXPECT_EQ (lilv_nodes_size (writable), lv2Parameters.size());

    for (const auto& e : lv2Parameters)
    {
        SCOPED_TRACE (e.id);
        const auto* parameter = loaded.uri (pluginUri + ":" + e.id);
        EXPECT_TRUE (lilv_nodes_contains (writable, parameter));
        EXPECT_EQ (loaded.text (parameter, rdfsLabel), e.id);
        EXPECT_EQ (loaded.text (parameter, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"), LV2_CORE_PREFIX "Parameter");
        EXPECT_FLOAT_EQ (loaded.number (parameter, LV2_CORE__minimum), e.minimum);
        EXPECT_FLOAT_EQ (loaded.number (parameter, LV2_CORE__maximum), e.maximum);
        EXPECT_NEAR (loaded.number (parameter, LV2_CORE__default), e.defaultValue, 0.003f * std::abs (e.defaultValue) + 1e-6f);

        LilvNodes* properties = lilv_world_find_nodes (loaded.world, parameter, loaded.uri (LV2_CORE__portProperty), nullptr);
        const bool toggled = properties != nullptr && lilv_nodes_contains (properties, loaded.uri (LV2_CORE__toggled));
        lilv_nodes_free (properties);
        EXPECT_EQ (toggled, e.toggled);

        // Scale points: each label at its plain value, in the parameter's range.
        std::map<float, std::string> points;
        LilvNodes* scalePoints = lilv_world_find_nodes (loaded.world, parameter, loaded.uri (LV2_CORE__scalePoint), nullptr);
        LILV_FOREACH (nodes, i, scalePoints)
        {
            const auto* point = lilv_nodes_get (scalePoints, i);
            points[loaded.number (point, rdfValue)] = loaded.text (point, rdfsLabel);
        }
        lilv_nodes_free (scalePoints);
        std::vector<std::string> labels;
        for (const auto& [value, label] : points)
        {
            EXPECT_NEAR (value, std::stof (label == "Off" ? "0" : label == "On" ? "1" : label), 1e-6f) << label;
            labels.push_back (label);
        }
        EXPECT_EQ (labels, e.scaleLabels);
    }
    lilv_nodes_free (writable);
}

namespace
{
// Runs a program with these arguments; returns its exit status.
int run (std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

class Lv2Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("velmor-lv2-render-" + std::to_string (::getpid()));
        std::filesystem::create_directories (folder);
        // Stereo saws with a little noise, 48 kHz, 3 s.
        WavFile input;
        input.sampleRate = 48000.0;
        input.channels.assign (2, std::vector<float> (144000));
        uint32_t noise = 1;
        for (size_t i = 0; i < input.length(); ++i)
            for (size_t c = 0; c < 2; ++c)
            {
                noise = noise * 1664525u + 1013904223u;
                const double t = double (i) / input.sampleRate;
                const double saw = 2.0 * std::fmod ((c == 0 ? 220.0 : 329.63) * t, 1.0) - 1.0;
                input.channels[c][i] = float (0.3 * saw + 0.05 * (double (noise >> 8) / 16777216.0 - 0.5));
            }
        ASSERT_TRUE (writeWav (path ("in.wav"), input));
    }
    void TearDown() override { std::filesystem::remove_all (folder); }

    std::string path (const std::string& name) const { return (folder / name).string(); }

    WavFile render (const std::string& program, const std::string& output, const std::vector<std::string>& settings)
    {
        std::vector<std::string> args;
        if (program == "lv2")
            args = { VELMOR_LV2_RENDER, bundle, pluginUri, path ("in.wav"), path (output), "--block", "512" };
        else
            args = { VELMOR_RENDER_TOOL, path ("in.wav"), path (output), "--bits", "32f", "--block", "512" };
        for (const auto& s : settings)
            args.insert (args.end(), { "--set", s });
        EXPECT_EQ (run (args), 0) << program;
        WavFile result;
        std::string error;
        EXPECT_TRUE (readWav (path (output), result, error)) << error;
        return result;
    }

    std::filesystem::path folder;
};

float largestDifference (const WavFile& a, const WavFile& b, size_t from, size_t to = SIZE_MAX)
{
    float worst = 0.0f;
    for (size_t c = 0; c < a.channels.size(); ++c)
        for (size_t i = from; i < std::min (to, a.length()); ++i)
            worst = std::max (worst, std::abs (a.channels[c][i] - b.channels[c][i]));
    return worst;
}
} // namespace

TEST_F (Lv2Render, DefaultSoundMatchesTheRenderer)
{
    const auto lv2 = render ("lv2", "lv2.wav", {});
    const auto reference = render ("renderer", "reference.wav", {});
    ASSERT_EQ (lv2.channels.size(), 2u);
    ASSERT_EQ (lv2.length(), reference.length());
    const float difference = largestDifference (lv2, reference, 0);
    std::printf ("default sound: largest difference %g\n", double (difference));
    EXPECT_LE (difference, 1e-6f);
}

TEST_F (Lv2Render, ParametersSetByMessageMatchTheRenderer)
{
    // Everything but the rate: a host's change glides over about 20 ms, and a
    // gliding rate leaves the modulation's phase shifted for good, which the
    // renderer (whose settings apply before the first sample) cannot share.
    const std::vector<std::string> settings = {
        "InputGain=-6",          "InputFilterType=1",   "InputFilterFrequency=150", "InputFilterResonance=3",
        "DelayTime=22",          "DelayLineCount=2",    "DelayLinesOffset=0.5",     "StereoWidth=0.6",
        "Feedback=0.3",          "EqualDepths=0",       "ModulationDepthLeft=45",   "ModulationDepthRight=80",
        "DryWet=70",
    };
    const auto lv2 = render ("lv2", "lv2.wav", settings);
    const auto reference = render ("renderer", "reference.wav", settings);
    const auto defaults = render ("renderer", "defaults.wav", {});
    ASSERT_EQ (lv2.length(), reference.length());

    // The host's changes glide from the default sound; the renderer starts on
    // the new values. Once the glides and what the filter and the delay lines
    // remember of them have faded, the two agree to the last bit; far from
    // the default sound, so every message took effect.
    for (size_t start = 0; start < lv2.length(); start += 12000)
        std::printf ("settings by message: %.2f s: largest difference %g\n", double (start) / 48000.0,
                     double (largestDifference (lv2, reference, start, start + 12000)));
    EXPECT_LE (largestDifference (lv2, reference, 24000), 2e-5f) << "after 0.5 s";
    EXPECT_EQ (largestDifference (lv2, reference, 96000), 0.0f) << "after 2 s";
    EXPECT_GT (largestDifference (lv2, defaults, 24000), 0.1f);
}

TEST_F (Lv2Render, UnknownParameterIsRefused)
{
    EXPECT_EQ (run ({ VELMOR_LV2_RENDER, bundle, pluginUri, path ("in.wav"), path ("out.wav"), "--set", "Loudness=3" }), 2);
}
