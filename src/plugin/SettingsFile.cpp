#include "plugin/SettingsFile.h"

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "VELMOR/" + applicationName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;

#if JUCE_LINUX || JUCE_BSD
    // JUCE's default on Linux is a folder in the home directory; keep the
    // file with the other applications' settings instead.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile (options.folderName)
                          .getChildFile (applicationName + options.filenameSuffix);
#else
    const auto file = options.getDefaultFile();
#endif
    file.getParentDirectory().createDirectory();

    auto settings = std::make_unique<juce::PropertiesFile> (file, options);
    settings->setValue ("appName", applicationName);
    settings->saveIfNeeded();
    return settings;
}
