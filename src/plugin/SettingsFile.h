#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Opens the per-user settings file "<name>.settings" in the folder
// "VELMOR/<name>" under the user's application-data folder, records the
// application name in it and saves it if that changed anything.
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName);
