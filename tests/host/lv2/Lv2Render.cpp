// A small LV2 host on lilv, the library LV2 hosts build on: loads one bundle,
// sets the plug-in's control ports by symbol (plain values, as LV2 hosts do),
// optionally applies one of the bundle's presets, and runs a WAV file through
// the plug-in. A mono file goes through the left pair of ports only. Ports it
// has nothing for and the plug-in lets it leave alone (the transport's atom
// input) stay unconnected, as Audacity leaves them.
#include "WavFile.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Printed when fewer than four positional arguments are given, and main then returns 2. Every
// option after them takes exactly one value.
constexpr const char* usage =
    "usage: velmor-lv2-render BUNDLE.lv2 PLUGIN-URI IN.wav OUT.wav [--set SYMBOL=value ...] [--block N]\n"
    "         [--block-option int32|int64|none] [--preset PRESET-URI] [--again OUT2.wav]\n"
    "  values are plain numbers in the port's own range (lv2:minimum..lv2:maximum);\n"
    "  --block-option: how the longest block is announced (buf-size:maxBlockLength\n"
    "  as a 4-byte or an 8-byte atom:Int, or not at all); --again renders the\n"
    "  file once more after deactivating and activating the same instance\n";

// Exits with status 1 by default. Argument mistakes pass 2, matching the return code main uses for
// a short command line.
[[noreturn]] void fail (const std::string& message, int status = 1)
{
    std::cerr << "velmor-lv2-render: " << message << "\n";
    std::exit (status);
}

// URIDs for the plug-in: every URI gets the next number, and keeps it.
struct UridMap
{
    // Maps each URI to its number, so asking for the same URI again returns the number it already
    // has.
    std::map<std::string, LV2_URID> ids;
    // Element urid - 1 holds the URI numbered urid. Numbering starts at 1, so 0 is never handed
    // out.
    std::vector<std::string> uris;

    // emplace inserts only if the URI is new, and either way returns the entry for it. For
    // example, the first URI gets 1 and the second gets 2, and asking for the first one again
    // returns 1 without growing uris.
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, LV2_URID (uris.size() + 1));
        if (added)
            uris.emplace_back (uri);
        return it->second;
    }

    // The handle must be the UridMap whose address was put in the LV2_URID_Map or LV2_URID_Unmap
    // struct.
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); }
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        const auto& uris = static_cast<UridMap*> (handle)->uris;
        // Returns null for 0 and for any number larger than the count of mapped URIs.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }
};

// A unique_ptr whose deleter is the lilv free function fixed in the type, so each owned object is
// freed when it leaves scope. Locals are destroyed in reverse order, so nodes, the instance and
// the state declared after world are freed before it.
template <typename T, void (*Free) (T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype (Free), Free>>;
using Node = Owned<LilvNode, lilv_node_free>;
using World = Owned<LilvWorld, lilv_world_free>;
using Instance = Owned<LilvInstance, lilv_instance_free>;
using State = Owned<LilvState, lilv_state_free>;

// Passed through the user pointer of lilv_state_restore to setPortValue.
struct Controls
{
    const LilvPlugin* plugin;
    std::vector<float>* values;
};

// lilv's callback for a preset's port values.
void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
{
    // The value's type URID is not checked. Only its size decides whether it is taken as a float.
    auto& controls = *static_cast<Controls*> (user);
    (void) type;
    if (size != sizeof (float))
        fail (std::string ("the preset gives ") + symbol + " a value that is no float");
    // Searches every port for the symbol. The index i is also the element of values that main
    // connected to that port.
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (controls.plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (controls.plugin, i);
        if (std::strcmp (lilv_node_as_string (lilv_port_get_symbol (controls.plugin, port)), symbol) == 0)
        {
            // Writes into the buffer already connected to the port, so the instance sees the
            // preset value on its next run.
            std::memcpy (&(*controls.values)[i], value, sizeof (float));
            return;
        }
    }
    // A preset that names a symbol no port has stops the program.
    fail (std::string ("the preset sets an unknown port ") + symbol);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::cerr << usage;
        return 2;
    }
    const std::string bundlePath = argv[1], pluginUri = argv[2], inputPath = argv[3], outputPath = argv[4];
    std::vector<std::pair<std::string, float>> settings;
    uint32_t blockSize = 512;
    std::string blockOption = "int32", presetUri, againPath;
    // Each option consumes its value here, so the loop advances two arguments at a time.
    for (int i = 5; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            fail ("missing value after " + arg, 2);
        const std::string value = argv[++i];
        char* end = nullptr;
        // A --set without '=' matches no branch and ends in "unknown argument".
        if (arg == "--set" && value.find ('=') != std::string::npos)
        {
            const auto text = value.substr (value.find ('=') + 1);
            // end must reach the end of the text, so "DelayTime=25ms" fails with end at 'm', while
            // "DelayTime=25" gives 25.
            const float number = std::strtof (text.c_str(), &end);
            if (text.empty() || *end != '\0')
                fail ("not a plain number: " + value, 2);
            settings.emplace_back (value.substr (0, value.find ('=')), number);
        }
        else if (arg == "--block")
        {
            // A value of 0 or one above 65536 is rejected, and so are trailing characters after
            // the digits.
            blockSize = uint32_t (std::strtoul (value.c_str(), &end, 10));
            if (*end != '\0' || blockSize < 1 || blockSize > 65536)
                fail ("--block takes 1 to 65536", 2);
        }
        else if (arg == "--block-option" && (value == "int32" || value == "int64" || value == "none"))
            blockOption = value;
        else if (arg == "--preset")
            presetUri = value;
        else if (arg == "--again")
            againPath = value;
        else
            fail ("unknown argument " + arg, 2);
    }

    WavFile input;
    std::string error;
    if (! readWav (inputPath, input, error))
        fail (error);

    World world (lilv_world_new());
    // Only this bundle: whatever else is installed on the machine stays out.
    const Node bundleUri (lilv_new_file_uri (world.get(), nullptr, (bundlePath + "/").c_str()));
    lilv_world_load_bundle (world.get(), bundleUri.get());
    const Node uriNode (lilv_new_uri (world.get(), pluginUri.c_str()));
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uriNode.get());
    if (plugin == nullptr)
        fail ("no plug-in " + pluginUri + " in " + bundlePath);

    UridMap urids;
    LV2_URID_Map map { &urids, UridMap::mapCallback };
    LV2_URID_Unmap unmap { &urids, UridMap::unmapCallback };
    // The option list stores pointers to these locals, which stay alive until main returns.
    const int32_t minBlock = 1, maxBlock32 = int32_t (blockSize);
    const int64_t maxBlock64 = int64_t (blockSize);
    const float rate = float (input.sampleRate);
    const LV2_URID intType = map.map (map.handle, LV2_ATOM__Int), floatType = map.map (map.handle, LV2_ATOM__Float);
    std::vector<LV2_Options_Option> options = {
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
    };
    // With "none", maxBlockLength is left out of the list entirely.
    const LV2_URID maxKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    if (blockOption == "int32")
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (int32_t), intType, &maxBlock32 });
    else if (blockOption == "int64")
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxKey, sizeof (int64_t), intType, &maxBlock64 });
    // An entry with key 0 and a null value ends the option array the plug-in reads.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    // boundedBlockLength tells the plug-in that every run stays within the announced block
    // lengths. render keeps to this, since each count is between 1 and blockSize.
    const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        optionsFeature { LV2_OPTIONS__options, options.data() }, boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // The instance runs at the input file's sample rate, which is the same rate given in the
    // options.
    Instance instance (lilv_plugin_instantiate (plugin, input.sampleRate, features));
    if (instance == nullptr)
        fail ("cannot instantiate " + pluginUri);

    // Ports: audio in and out, control ports at their defaults.
    const Node audioClass (lilv_new_uri (world.get(), LV2_CORE__AudioPort)),
        inputClass (lilv_new_uri (world.get(), LV2_CORE__InputPort)),
        controlClass (lilv_new_uri (world.get(), LV2_CORE__ControlPort)),
        optional (lilv_new_uri (world.get(), LV2_CORE__connectionOptional));
    const uint32_t portCount = lilv_plugin_get_num_ports (plugin);
    // Sized to every port and never resized afterwards, so the addresses connected below stay
    // valid. The element index equals the port index.
    std::vector<float> controls (portCount, 0.0f);
    std::vector<uint32_t> audioIn, audioOut;
    for (uint32_t index = 0; index < portCount; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass.get());
        // Audio ports are collected in port order, so the first input and the first output form
        // the pair a mono file uses.
        if (lilv_port_is_a (plugin, port, audioClass.get()))
            (isInput ? audioIn : audioOut).push_back (index);
        else if (lilv_port_is_a (plugin, port, controlClass.get()) && isInput)
        {
            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
            // A control input with no declared default starts at 0.
            controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
            lilv_node_free (maximum);
            lilv_instance_connect_port (instance.get(), index, &controls[index]);
        }
        else if (lilv_port_has_property (plugin, port, optional.get()))
            lilv_instance_connect_port (instance.get(), index, nullptr);
        else
            fail ("port " + std::to_string (index) + " is of a kind this host does not know");
    }

    // The preset is applied over the defaults, and --set values come after it, so they win. For
    // example, a preset with DelayTime 10 followed by --set DelayTime=25 runs with 25.
    if (! presetUri.empty())
    {
        const Node preset (lilv_new_uri (world.get(), presetUri.c_str()));
        // Loads the preset's own data into the world so that a state can be built from it.
        lilv_world_load_resource (world.get(), preset.get());
        const State state (lilv_state_new_from_world (world.get(), &map, preset.get()));
        if (state == nullptr)
            fail ("no preset " + presetUri);
        Controls target { plugin, &controls };
        lilv_state_restore (state.get(), instance.get(), setPortValue, &target, 0, features);
    }
    for (const auto& [symbol, value] : settings)
    {
        const Node symbolNode (lilv_new_string (world.get(), symbol.c_str()));
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbolNode.get());
        if (port == nullptr || ! lilv_port_is_a (plugin, port, controlClass.get()))
            fail ("the plug-in has no control port " + symbol, 2);
        // Stores the value in the element connected to the port, as the preset did.
        controls[lilv_port_get_index (plugin, port)] = value;
    }

    const size_t channelCount = input.channels.size();
    // Only the first channelCount audio ports on each side are connected to buffers.
    if (audioIn.size() < channelCount || audioOut.size() < channelCount)
        fail ("the plug-in has " + std::to_string (audioIn.size()) + " inputs and " + std::to_string (audioOut.size())
              + " outputs; the file has " + std::to_string (channelCount) + " channels");
    // The block buffers are connected once and keep their addresses for every render.
    std::vector<std::vector<float>> inBlocks (channelCount, std::vector<float> (blockSize)),
        outBlocks (channelCount, std::vector<float> (blockSize));
    for (size_t c = 0; c < channelCount; ++c)
    {
        lilv_instance_connect_port (instance.get(), audioIn[c], inBlocks[c].data());
        lilv_instance_connect_port (instance.get(), audioOut[c], outBlocks[c].data());
    }

    // Each call activates the instance, runs the whole file and deactivates it again, so the file
    // rendered with --again comes from a reactivated instance.
    const auto render = [&] (const std::string& path)
    {
        WavFile output;
        output.sampleRate = input.sampleRate;
        output.channels.assign (channelCount, std::vector<float> (input.length()));
        lilv_instance_activate (instance.get());
        // For example, 1000 samples with a block of 512 give runs of 512 and then 488.
        for (size_t start = 0; start < input.length(); start += blockSize)
        {
            // On the last, shorter run, input past count keeps the previous block's samples, but
            // the plug-in is told to read only count of them.
            const auto count = uint32_t (std::min<size_t> (blockSize, input.length() - start));
            for (size_t c = 0; c < channelCount; ++c)
            {
                std::copy_n (input.channels[c].begin() + long (start), count, inBlocks[c].begin());
                // Cleared before each run, so any sample the plug-in leaves unwritten comes out as
                // silence rather than the previous block's output.
                std::fill (outBlocks[c].begin(), outBlocks[c].end(), 0.0f);
            }
            lilv_instance_run (instance.get(), count);
            for (size_t c = 0; c < channelCount; ++c)
                std::copy_n (outBlocks[c].begin(), count, output.channels[c].begin() + long (start));
        }
        // The instance is deactivated before writing, so a second render starts from a fresh
        // activation.
        lilv_instance_deactivate (instance.get());
        if (! writeWav (path, output))
            fail ("cannot write " + path);
    };
    render (outputPath);
    if (! againPath.empty())
        render (againPath);
    return 0;
}
