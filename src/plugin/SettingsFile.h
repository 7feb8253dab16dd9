#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Opens the per-user settings file "<name>.settings" in the folder
// "VELMOR/<name>" under the user's application-data folder, records the
// application name in it and saves it if that changed anything.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName);

// Writes the settings in JUCE's compressed binary format, replacing the file
// whole or leaving it as it was (false). The file object itself never saves:
// its own writer does not notice a short write on a full disk.
bool saveSettingsFile (juce::PropertiesFile& settings);
