#include "plugin/SettingsFile.h"

#include "presets/FileStorage.h"

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "VELMOR/" + applicationName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    // Saved only through saveSettingsFile.
    options.doNotSave = true;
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
    if (settings->needsToBeSaved())
        saveSettingsFile (*settings);
    return settings;
}

bool saveSettingsFile (juce::PropertiesFile& settings)
{
    juce::MemoryOutputStream bytes;
    {
        const juce::ScopedLock lock (settings.getLock());
        const auto& properties = settings.getAllProperties();
        // What juce::PropertiesFile writes and reads as compressed binary.
        bytes.writeInt (static_cast<int> (juce::ByteOrder::makeInt ('C', 'P', 'R', 'P')));
        juce::GZIPCompressorOutputStream zipped (bytes, 9);
        zipped.writeInt (properties.size());
        for (int i = 0; i < properties.size(); ++i)
        {
            zipped.writeString (properties.getAllKeys()[i]);
            zipped.writeString (properties.getAllValues()[i]);
        }
        zipped.flush();
    }
    if (! replaceFileContents (settings.getFile(), bytes.getData(), bytes.getDataSize()))
        return false;
    settings.setNeedsToBeSaved (false);
    return true;
}
