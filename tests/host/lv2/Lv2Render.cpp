// A small LV2 host on lilv, the library LV2 hosts build on: loads one bundle,
// sets parameters the way LV2 hosts do (patch:Set messages on the plug-in's
// atom input, with plain values), and runs a WAV file through the plug-in.
#include "WavFile.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* usage =
    "usage: velmor-lv2-render BUNDLE.lv2 PLUGIN-URI IN.wav OUT.wav [--set Id=value ...] [--block N]\n"
    "  values are plain numbers in the parameter's own range (lv2:minimum..lv2:maximum)\n";

[[noreturn]] void fail (const std::string& message, int status = 1)
{
    std::cerr << "velmor-lv2-render: " << message << "\n";
    std::exit (status);
}

// URIDs for the plug-in: every URI gets the next number, and keeps it.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, LV2_URID (uris.size() + 1));
        if (added)
            uris.emplace_back (uri);
        return it->second;
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); }
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        const auto& uris = static_cast<UridMap*> (handle)->uris;
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }
};

template <typename T, void (*Free) (T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype (Free), Free>>;
using Node = Owned<LilvNode, lilv_node_free>;
using World = Owned<LilvWorld, lilv_world_free>;
using Instance = Owned<LilvInstance, lilv_instance_free>;
using Nodes = Owned<LilvNodes, lilv_nodes_free>;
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
    for (int i = 5; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            fail ("missing value after " + arg, 2);
        const std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--set" && value.find ('=') != std::string::npos)
        {
            const auto text = value.substr (value.find ('=') + 1);
            const float number = std::strtof (text.c_str(), &end);
            if (text.empty() || *end != '\0')
                fail ("not a plain number: " + value, 2);
            settings.emplace_back (value.substr (0, value.find ('=')), number);
        }
        else if (arg == "--block")
        {
            blockSize = uint32_t (std::strtoul (value.c_str(), &end, 10));
            if (*end != '\0' || blockSize < 1 || blockSize > 65536)
                fail ("--block takes 1 to 65536", 2);
        }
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

    // Every parameter set must be one the plug-in declares writable.
    const Node writableNode (lilv_new_uri (world.get(), LV2_PATCH__writable));
    const Nodes writable (lilv_plugin_get_value (plugin, writableNode.get()));
    for (const auto& [id, value] : settings)
    {
        const Node parameter (lilv_new_uri (world.get(), (pluginUri + ":" + id).c_str()));
        if (writable == nullptr || ! lilv_nodes_contains (writable.get(), parameter.get()))
            fail ("the plug-in has no writable parameter " + id, 2);
    }

    UridMap urids;
    LV2_URID_Map map { &urids, UridMap::mapCallback };
    LV2_URID_Unmap unmap { &urids, UridMap::unmapCallback };
    const int32_t minBlock = 1, maxBlock = int32_t (blockSize);
    const float rate = float (input.sampleRate);
    const LV2_URID intType = map.map (map.handle, LV2_ATOM__Int), floatType = map.map (map.handle, LV2_ATOM__Float);
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) },
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    Instance instance (lilv_plugin_instantiate (plugin, input.sampleRate, features));
    if (instance == nullptr)
        fail ("cannot instantiate " + pluginUri);

    // Ports: audio in and out, the atom ports, and control ports at their defaults.
    const Node audioClass (lilv_new_uri (world.get(), LV2_CORE__AudioPort)),
        inputClass (lilv_new_uri (world.get(), LV2_CORE__InputPort)),
        controlClass (lilv_new_uri (world.get(), LV2_CORE__ControlPort)),
        atomClass (lilv_new_uri (world.get(), LV2_ATOM__AtomPort));
    const uint32_t portCount = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (portCount, 0.0f);
    std::vector<uint32_t> audioIn, audioOut;
    constexpr size_t atomCapacity = 8192;
    // 64-bit words keep the sequences aligned as LV2 requires.
    std::vector<uint64_t> atomIn (atomCapacity / 8), atomOut (atomCapacity / 8);
    bool haveAtomIn = false;
    for (uint32_t index = 0; index < portCount; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass.get());
        if (lilv_port_is_a (plugin, port, audioClass.get()))
            (isInput ? audioIn : audioOut).push_back (index);
        else if (lilv_port_is_a (plugin, port, controlClass.get()))
        {
            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
            controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
            lilv_node_free (maximum);
            lilv_instance_connect_port (instance.get(), index, &controls[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass.get()))
        {
            haveAtomIn = haveAtomIn || isInput;
            lilv_instance_connect_port (instance.get(), index, isInput ? atomIn.data() : atomOut.data());
        }
        else
            fail ("port " + std::to_string (index) + " is of a kind this host does not know");
    }
    if (! haveAtomIn)
        fail ("the plug-in has no atom input for parameter messages");
    if (audioIn.size() != input.channels.size() || audioOut.size() != input.channels.size())
        fail ("the plug-in has " + std::to_string (audioIn.size()) + " inputs and " + std::to_string (audioOut.size())
              + " outputs; the file has " + std::to_string (input.channels.size()) + " channels");

    const size_t channelCount = input.channels.size();
    std::vector<std::vector<float>> inBlocks (channelCount, std::vector<float> (blockSize)),
        outBlocks (channelCount, std::vector<float> (blockSize));
    for (size_t c = 0; c < channelCount; ++c)
    {
        lilv_instance_connect_port (instance.get(), audioIn[c], inBlocks[c].data());
        lilv_instance_connect_port (instance.get(), audioOut[c], outBlocks[c].data());
    }

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    const LV2_URID patchSet = map.map (map.handle, LV2_PATCH__Set),
                   patchProperty = map.map (map.handle, LV2_PATCH__property),
                   patchValue = map.map (map.handle, LV2_PATCH__value),
                   chunkType = map.map (map.handle, LV2_ATOM__Chunk);

    WavFile output;
    output.sampleRate = input.sampleRate;
    output.channels.assign (channelCount, std::vector<float> (input.length()));

    lilv_instance_activate (instance.get());
    for (size_t start = 0; start < input.length(); start += blockSize)
    {
        const auto count = uint32_t (std::min<size_t> (blockSize, input.length() - start));

        // The parameter messages go with the first block, at its first frame.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [id, value] : start == 0 ? settings : decltype (settings) {})
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, map.map (map.handle, (pluginUri + ":" + id).c_str()));
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        if (forge.offset >= atomCapacity)
            fail ("too many parameter messages for one block");

        // The output sequence: the host offers its whole capacity every block.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        out->atom.type = chunkType;
        out->atom.size = uint32_t (atomCapacity - sizeof (LV2_Atom));

        for (size_t c = 0; c < channelCount; ++c)
        {
            std::copy_n (input.channels[c].begin() + long (start), count, inBlocks[c].begin());
            std::fill (outBlocks[c].begin(), outBlocks[c].end(), 0.0f);
        }
        lilv_instance_run (instance.get(), count);
        for (size_t c = 0; c < channelCount; ++c)
            std::copy_n (outBlocks[c].begin(), count, output.channels[c].begin() + long (start));
    }
    lilv_instance_deactivate (instance.get());

    if (! writeWav (outputPath, output))
        fail ("cannot write " + outputPath);
    return 0;
}
