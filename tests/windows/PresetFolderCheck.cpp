// Saves a user preset with the plug-in's own preset manager under Windows
// (Wine) and checks where it lands: in Documents\VELMOR\VELMOR Chorus\Presets
// as the Windows shell names the Documents folder, not as JUCE does. The
// ctest script around it (PresetFolderCheck.cmake) then finds the file in the
// Wine user's Documents folder from the Linux side, together with the
// settings file under the roaming application data.
//
//   velmor_win_presets NAME
#include "chorus/ChorusProcessor.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>

namespace
{
int failures = 0;

void check (bool ok, const char* what)
{
    if (! ok)
    {
        ++failures;
        std::fprintf (stderr, "check failed: %s\n", what);
    }
}

juce::File knownFolder (REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    juce::File folder;
    if (SHGetKnownFolderPath (id, 0, nullptr, &path) == S_OK)
        folder = juce::File (juce::String (path));
    CoTaskMemFree (path);
    return folder;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velmor_win_presets NAME\n");
        return 2;
    }
    const juce::String name (argv[1]);
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto documents = knownFolder (FOLDERID_Documents);
    const auto appData = knownFolder (FOLDERID_RoamingAppData);
    check (documents.isDirectory(), "the Documents folder exists");
    const auto expectedFile = documents.getChildFile ("VELMOR\\VELMOR Chorus\\Presets").getChildFile (name + ".chprs");
    const auto expectedSettings = appData.getChildFile ("VELMOR\\VELMOR Chorus\\VELMOR Chorus.settings");
    expectedFile.deleteFile();

    {
        ChorusProcessor processor;
        auto& presets = processor.getPresetManager();
        std::printf ("preset folder: %s\n", presets.getPresetFolder().getFullPathName().toRawUTF8());
        check (presets.getPresetFolder() == expectedFile.getParentDirectory(), "the preset folder is Documents\\VELMOR\\VELMOR Chorus\\Presets");
        check (static_cast<bool> (presets.savePreset (name, {})), "savePreset");
        check (expectedFile.existsAsFile(), "the preset file is in the preset folder");
        check (expectedFile.loadFileAsString().contains ("DryWet"), "the preset file holds the parameters");
        // The saved preset is listed and loads again.
        check (presets.selectPresetByName (name, true), "the saved preset is listed");
        check (expectedSettings.existsAsFile(), "the settings file is in the roaming application data");
    }

    std::printf ("preset file: %s\nsettings file: %s\n%d failed\n", expectedFile.getFullPathName().toRawUTF8(),
                 expectedSettings.getFullPathName().toRawUTF8(), failures);
    return failures == 0 ? 0 : 1;
}
