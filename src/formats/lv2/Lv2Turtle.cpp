// Writes the Turtle files of the LV2 bundle from the parameter table and the
// factory bank, so that what hosts read is what the binary does:
//   velmor-lv2-turtle BUNDLE-FOLDER BINARY-FILE-NAME
// manifest.ttl (plug-in, UI and presets), chorus.ttl (ports, class,
// metadata, UI) and presets.ttl (the factory presets as LV2 presets). Other
// Turtle files in the folder (an older build's) are removed.
#include "chorus/ChorusParameterList.h"
#include "chorus/ChorusProcessor.h"
#include "formats/lv2/Lv2Ports.h"
#include "plugin/StateBlob.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace
{
// Turtle's own short string syntax.
std::string quoted (const std::string& text)
{
    // Opens the literal with a double quote and escapes each character Turtle's short string form
    // cannot hold bare, so the single-line XML of a preset's state fits inside one literal; a"b
    // becomes "a\"b".
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Every other byte, including each byte of a multi-byte UTF-8 sequence, is copied
            // unchanged.
            default: out += c;
        }
    }
    return out + "\"";
}

// A decimal Turtle reads back as the same single-precision value.
std::string number (float value)
{
    char text[32];
    // Nine significant digits are enough for any float to read back exactly; 0.1f, for instance,
    // prints as 0.100000001.
    std::snprintf (text, sizeof text, "%.9g", double (value));
    std::string s = text;
    // A bare "5" would read as an integer literal, so ".0" is appended to make it "5.0"; output
    // that already has a point or an exponent is left alone.
    if (s.find_first_of (".eE") == std::string::npos)
        s += ".0";
    return s;
}

// "InputFilterFrequency" -> "Input Filter Frequency".
std::string spacedName (const std::string& id)
{
    std::string out;
    for (size_t i = 0; i < id.size(); ++i)
    {
        // A space goes in only where an upper-case letter follows a lower-case one, so runs of
        // capitals stay together: "WetLevel" becomes "Wet Level", while "LFORate" is unchanged.
        if (i > 0 && std::isupper (static_cast<unsigned char> (id[i])) && std::islower (static_cast<unsigned char> (id[i - 1])))
            out += ' ';
        out += id[i];
    }
    return out;
}

// LV2's unit for the unit word the display type shows.
std::string lv2Unit (const std::string& unit)
{
    if (unit == "dB") return "units:db";
    if (unit == "Hz") return "units:hz";
    if (unit == "ms") return "units:ms";
    if (unit == "s") return "units:s";
    if (unit == "%") return "units:pc";
    if (unit == "\xc2\xb0") return "units:degree";
    // An empty result tells the caller to write no units:unit line for the port.
    return {};
}

// Only spaces are percent-encoded; every other character of the binary's file name goes into the
// relative URI as it is.
std::string fileUri (const std::string& name)
{
    std::string out;
    for (const char c : name)
        out += c == ' ' ? std::string ("%20") : std::string (1, c);
    return out;
}

// Each of the three files starts with the whole set of prefixes, so each parses on its own.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The subject of the plug-in's description, of every preset's lv2:appliesTo and of the manifest's
// entries.
const std::string pluginUri = VELMOR_LV2_URI;

// `initial` holds what a new instance plays (its default preset), in the
// list's order: a host that starts the plug-in on the ports' defaults then
// hears the sound the plug-in starts with and sees its preset unmodified.
void writePlugin (std::ostream& out, const ParameterList& list, const std::vector<float>& initial, const std::string& binary)
{
    // minorVersion and microVersion come from the second and third dot-separated parts;
    // StringArray's operator[] gives an empty string past the end, so a missing part writes 0.
    juce::StringArray version;
    version.addTokens (JucePlugin_VersionString, ".", "");
    out << prefixes;
    out << "<" << pluginUri << ">\n"
        << "\ta lv2:Plugin , lv2:ChorusPlugin , doap:Project ;\n"
        << "\tlv2:binary <" << fileUri (binary) << "> ;\n"
        << "\tdoap:name " << quoted (JucePlugin_Name) << " ;\n"
        << "\tdoap:shortdesc " << quoted ("Stereo chorus effect") << " ;\n"
        << "\tdoap:homepage <" << JucePlugin_ManufacturerWebsite << "> ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted (JucePlugin_Manufacturer) << " ;\n"
        << "\t\tfoaf:homepage <" << JucePlugin_ManufacturerWebsite << ">\n\t] ;\n"
        << "\tdoap:release [ doap:revision " << quoted (JucePlugin_VersionString) << " ] ;\n"
        << "\tlv2:minorVersion " << version[1].getIntValue() << " ;\n"
        << "\tlv2:microVersion " << version[2].getIntValue() << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << Lv2Ports::uiUri << "> ;\n";

    // The four audio ports, with the same fixed indices from Lv2Ports that the entry uses when the
    // host connects them.
    const struct
    {
        uint32_t index;
        const char* kind;
        const char* symbol;
        const char* name;
    } audioPorts[] = {
        { Lv2Ports::audioInLeft, "lv2:InputPort", "in_left", "Left In" },
        { Lv2Ports::audioInRight, "lv2:InputPort", "in_right", "Right In" },
        { Lv2Ports::audioOutLeft, "lv2:OutputPort", "out_left", "Left Out" },
        { Lv2Ports::audioOutRight, "lv2:OutputPort", "out_right", "Right Out" },
    };
    std::vector<std::string> ports;
    // Each port is built as its own bracketed block and collected, so the whole list can be joined
    // with commas at the end.
    for (const auto& a : audioPorts)
    {
        std::ostringstream port;
        port << "[\n\t\ta lv2:AudioPort , " << a.kind << " ;\n\t\tlv2:index " << a.index << " ;\n\t\tlv2:symbol \""
             << a.symbol << "\" ;\n\t\tlv2:name " << quoted (a.name);
        // Mono hosts connect the left pair only.
        if (a.index == Lv2Ports::audioInRight || a.index == Lv2Ports::audioOutRight)
            port << " ;\n\t\tlv2:portProperty lv2:connectionOptional";
        port << "\n\t]";
        ports.push_back (port.str());
    }

    // Control indices start right after the audio ports and rise by one per parameter in the
    // table's order, the order in which the entry maps ports to parameters.
    uint32_t index = Lv2Ports::firstControl;
    for (const Parameter* p : list.getParameters())
    {
        // initial is read by the port's position among the controls; at() throws if it is shorter
        // than the table, and main reports that and exits with 1.
        const float defaultValue = initial.at (index - Lv2Ports::firstControl);
        std::ostringstream port;
        port << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << index++ << " ;\n\t\tlv2:symbol \"" << p->id
             << "\" ;\n\t\tlv2:name " << quoted (spacedName (p->id)) << " ;\n\t\tlv2:default " << number (defaultValue)
             << " ;\n\t\tlv2:minimum " << number (p->minimum) << " ;\n\t\tlv2:maximum " << number (p->maximum);
        std::vector<std::string> properties;
        // Steps with names of their own (a filter type, a note length) are a
        // choice of labelled values; a plain switch stays a toggle.
        const auto& names = ! p->stepNames.empty() ? p->stepNames : p->choiceNames;
        const bool stepped = p->displayType == OnOff || p->displayType == Integer;
        // Labels are used only when they cover every step: with minimum 0 and maximum 3 there must
        // be exactly four names, written with values 0, 1, 2 and 3 (minimum plus position).
        if (stepped && ! names.empty() && names.size() == size_t (p->maximum - p->minimum) + 1)
        {
            properties = { "lv2:integer", "lv2:enumeration" };
            port << " ;\n\t\tlv2:scalePoint";
            for (size_t step = 0; step < names.size(); ++step)
                port << (step > 0 ? " ," : "") << " [ rdfs:label " << quoted (names[step]) << " ; rdf:value "
                     << number (p->minimum + float (step)) << " ]";
        }
        else if (p->displayType == OnOff)
            properties = { "lv2:toggled" };
        else if (p->displayType == Integer)
            properties = { "lv2:integer" };
        else if (p->displayType == Frequency)
            properties = { "pprops:logarithmic" };
        if (! properties.empty())
        {
            port << " ;\n\t\tlv2:portProperty ";
            for (size_t k = 0; k < properties.size(); ++k)
                port << (k > 0 ? " , " : "") << properties[k];
        }
        // The unit word comes from the display type; a word with no LV2 unit adds nothing.
        if (const auto unit = lv2Unit (parameterUnit (p->displayType)); ! unit.empty())
            port << " ;\n\t\tunits:unit " << unit;
        port << "\n\t]";
        ports.push_back (port.str());
    }
    // The host's transport, after every other port: hosts that have none,
    // or do not connect it (Audacity, lv2apply), run the plug-in free.
    std::ostringstream transport;
    // Its index follows the last control port: with ten parameters it is 4 + 10 = 14. Being
    // optional, hosts may leave it unconnected.
    transport << "[\n\t\ta lv2:InputPort , atom:AtomPort ;\n\t\tatom:bufferType atom:Sequence ;\n\t\tatom:supports time:Position ;"
              << "\n\t\tlv2:designation lv2:control ;\n\t\tlv2:index " << Lv2Ports::transport (list.getParameters().size())
              << " ;\n\t\tlv2:symbol \"" << Lv2Ports::transportSymbol << "\" ;\n\t\tlv2:name " << quoted ("Transport")
              << " ;\n\t\tlv2:portProperty lv2:connectionOptional\n\t]";
    ports.push_back (transport.str());

    // All ports form one comma-separated lv2:port list; the final " ." closes the plug-in's
    // statement.
    out << "\tlv2:port ";
    for (size_t k = 0; k < ports.size(); ++k)
        out << (k > 0 ? " , " : "") << ports[k];
    out << " .\n\n";

    // The state property: the preset's name and marks with the values, as the
    // VST3's state holds them.
    out << "<" << Lv2Ports::stateKey << ">\n"
        << "\ta rdf:Property ;\n"
        << "\trdfs:label \"state\" ;\n"
        << "\trdfs:comment \"The plug-in's state as XML: the loaded preset's name, whether it was modified, whether "
           "it is a user preset, and the parameter values.\" .\n\n";

    // The editor, embedded in the host's window (or in one of its own when
    // the host gives none and uses the show interface); it reaches the
    // plug-in's preset manager and state through instance access.
    out << "<" << Lv2Ports::uiUri << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary <" << fileUri (binary) << "> ;\n"
        << "\tlv2:requiredFeature ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:parent , ui:resize , ui:touch ;\n"
        << "\tlv2:extensionData ui:idleInterface , ui:resize , ui:showInterface .\n";
}

// One factory preset as written out: a unique URI, the name as label, the state as single-line
// XML, and each parameter's plain value by its id.
struct FactoryPreset
{
    std::string uri, label, state;
    std::vector<std::pair<std::string, float>> values;
};

// The slug keeps letters and digits in lower case and turns each run of other characters into one
// hyphen, with none leading or trailing: "Slow & Wide" gives "slow-wide".
std::string presetUri (const std::string& name, std::set<std::string>& taken)
{
    std::string slug;
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char> (c);
        if (std::isalnum (u))
            slug += char (std::tolower (u));
        else if (! slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (! slug.empty() && slug.back() == '-')
        slug.pop_back();
    std::string unique = slug;
    // insert reports false for a slug already used, so counts from 2 are tried until one is new; a
    // second "Slow Wide" becomes "slow-wide-2".
    for (int n = 2; ! taken.insert (unique).second; ++n)
        unique = slug + "-" + std::to_string (n);
    return pluginUri + "#preset-" + unique;
}

// Each factory preset applied as the editor applies it; its values and the
// state a host would save right after.
std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> result;
    std::set<std::string> taken;
    // A throwaway processor: loading each preset changes its parameters, so the values and state
    // are read right after each load.
    ChorusProcessor processor;
    auto& manager = processor.getPresetManager();
    auto& list = *processor.getKernel().getParameterList();
    for (const auto& preset : manager.getPresets())
    {
        if (preset->type != Factory)
            continue;
        // An unreadable factory preset throws before the bundle folder is touched, so main exits
        // with 1 and leaves the existing files in place.
        if (manager.load (preset.get()) == PresetManager::LoadResult::unreadable)
            throw std::runtime_error ("cannot read the factory preset " + preset->name.toStdString());
        FactoryPreset entry;
        entry.label = preset->name.toStdString();
        entry.uri = presetUri (entry.label, taken);
        for (const Parameter* p : list.getParameters())
        {
            auto* parameter = processor.getParameters().getParameter (juce::String (p->id));
            // The normalised value is converted back to the parameter's own range, the range the
            // control ports declare.
            entry.values.emplace_back (p->id, parameter->convertFrom0to1 (parameter->getValue()));
        }
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        // The state blob is decoded to XML; a blob that does not decode throws rather than writing
        // a preset without state.
        const auto xml = decodeStateBlob (blob.getData(), int (blob.getSize()));
        if (xml == nullptr)
            throw std::runtime_error ("no state for the factory preset " + entry.label);
        // No header and no line breaks, so the XML sits in one short Turtle string after escaping.
        entry.state = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
        result.push_back (std::move (entry));
    }
    return result;
}

void writePresets (std::ostream& out, const std::vector<FactoryPreset>& presets)
{
    out << prefixes;
    for (const auto& preset : presets)
    {
        // Port values are matched by symbol, which is each parameter's id, as the control ports
        // declare it.
        out << "<" << preset.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label "
            << quoted (preset.label) << " ;\n\tlv2:port ";
        for (size_t k = 0; k < preset.values.size(); ++k)
            out << (k > 0 ? " , " : "") << "[\n\t\tlv2:symbol \"" << preset.values[k].first << "\" ;\n\t\tpset:value "
                << number (preset.values[k].second) << "\n\t]";
        // The preset's name and marks, as the editor shows them after loading it.
        out << " ;\n\tstate:state [\n\t\t<" << Lv2Ports::stateKey << "> " << quoted (preset.state) << "\n\t] .\n\n";
    }
}

void writeManifest (std::ostream& out, const std::string& binary, const std::vector<FactoryPreset>& presets)
{
    out << prefixes;
    // The manifest only names the plug-in and each preset and points to the file holding the rest.
    out << "<" << pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << fileUri (binary) << "> ;\n\trdfs:seeAlso <chorus.ttl> .\n\n";
    for (const auto& preset : presets)
        out << "<" << preset.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri
            << "> ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
}

void writeFile (const std::filesystem::path& path, const std::string& text)
{
    // The file is truncated first; the stream's state is checked after writing, so a failed write
    // throws.
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    if (! file.good())
        throw std::runtime_error ("cannot write " + path.string());
}
} // namespace

int main (int argc, char** argv)
{
    // A wrong argument count exits with 2, apart from the 1 returned for failures while building
    // or writing.
    if (argc != 3)
    {
        std::cerr << "usage: velmor-lv2-turtle BUNDLE-FOLDER BINARY-FILE-NAME\n";
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    const std::string binary = argv[2];
    try
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        const auto presets = factoryPresets();
        // A new processor, left untouched, supplies the values every new instance starts with;
        // these become the ports' defaults.
        ChorusProcessor fresh;
        std::vector<float> initial;
        for (const Parameter* p : fresh.getKernel().getParameterList()->getParameters())
        {
            auto* parameter = fresh.getParameters().getParameter (juce::String (p->id));
            initial.push_back (parameter->convertFrom0to1 (parameter->getValue()));
        }
        // The table must list the same parameters, in the same order, as the kernel's list that
        // initial came from, since writePlugin pairs them by position.
        const ChorusParameterList table;
        std::ostringstream plugin, presetText, manifest;
        writePlugin (plugin, table, initial, binary);
        writePresets (presetText, presets);
        writeManifest (manifest, binary, presets);

        // All three texts are built before the folder is created or changed.
        std::filesystem::create_directories (bundle);
        // Every .ttl file in the folder is removed, including any not written by this tool, so
        // only the three written next remain.
        for (const auto& entry : std::filesystem::directory_iterator (bundle))
            if (entry.path().extension() == ".ttl")
                std::filesystem::remove (entry.path());
        writeFile (bundle / "chorus.ttl", plugin.str());
        writeFile (bundle / "presets.ttl", presetText.str());
        writeFile (bundle / "manifest.ttl", manifest.str());
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmor-lv2-turtle: " << e.what() << "\n";
        return 1;
    }
    // Success only after all three files were written.
    return 0;
}
