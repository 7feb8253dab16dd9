// Loads a VST3 bundle the way a host does and prints what the host sees:
// identity, buses and every parameter with its default text.
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2 || juce::String (argv[1]) == "--help")
    {
        std::cerr << "usage: velmor-chorus-info BUNDLE.vst3\n";
        // Passing --help as the only argument exits 0. Any other argument count is a usage error
        // and exits 2.
        return argc == 2 ? 0 : 2;
    }

    // The initialiser keeps the JUCE message manager alive until main returns, which covers the
    // scan and the instance below.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the current folder; getChildFile keeps an absolute
    // path as it is.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // A bundle can declare several plug-in types. All of them are collected, but only the first is
    // reported.
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        std::cerr << "velmor-chorus-info: no VST3 plug-in found in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    const auto& d = *types.getFirst();
    std::cout << "Bundle:     " << bundle.getFullPathName() << "\n"
              << "Name:       " << d.name << "\n"
              << "Vendor:     " << d.manufacturerName << "\n"
              << "Version:    " << d.version << "\n"
              << "Category:   " << d.category << (d.isInstrument ? " (instrument)" : " (effect)") << "\n"
              << "Identifier: " << d.createIdentifierString() << "\n";

    juce::String error;
    // The instance is made at 48000 Hz with 512-sample blocks. The error text is filled only when
    // creation fails.
    auto plugin = format.createInstanceFromDescription (d, 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << "velmor-chorus-info: cannot create an instance: " << error << "\n";
        return 1;
    }

    std::cout << "Buses:      " << plugin->getTotalNumInputChannels() << " in, " << plugin->getTotalNumOutputChannels()
              << " out; MIDI in " << (plugin->acceptsMidi() ? "yes" : "no") << ", MIDI out "
              << (plugin->producesMidi() ? "yes" : "no") << "\n"
              << "Parameters:\n";
    // The bypass parameter is left out. Each other parameter prints its name padded to 22 columns,
    // then the text of its default value, both cut at 64 characters.
    for (auto* p : plugin->getParameters())
        if (p != plugin->getBypassParameter())
            std::cout << "  " << p->getName (64).paddedRight (' ', 22) << p->getText (p->getDefaultValue(), 64) << "\n";
    return 0;
}
