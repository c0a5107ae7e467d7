#include "settings/SettingsStore.h"

#include "settings/XmlText.h"

#include "settings/SettingsFileFormat.h"

namespace
{
juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    return options;
}
// The properties file does not notice a write that failed part-way (a full disk) and would put a
// cut-off file in place of good settings. So the values go to a temporary file beside the target,
// are read back, and replace the settings only when every one of them arrived.
bool writeVerified (const juce::StringPairArray& values, const juce::File& target)
{
    if (target.getParentDirectory().createDirectory().failed())
        return false;
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + "-" + juce::Uuid().toString() + ".tmp");
    bool written = false;
    {
        juce::PropertiesFile staged (temporary, fileOptions());
        for (int i = 0; i < values.size(); ++i)
            staged.setValue (values.getAllKeys()[i], values.getAllValues()[i]);
        written = staged.save();
        staged.setNeedsToBeSaved (false);
    }
    written = written && juce::PropertiesFile (temporary, fileOptions()).getAllProperties() == values
           && temporary.moveFileTo (target);
    if (! written)
        temporary.deleteFile();
    return written;
}

// JUCE's loader turns a value's first child node into text, and a text node there makes it pass a
// null name to strlen. The values this program writes are attributes; one with children is unusable.
bool valuesHaveNoChildren (const juce::MemoryBlock& bytes)
{
    const auto xml = juce::parseXML (bytes.toString());
    if (xml == nullptr)
        return true; // JUCE's loader finds no values in it either
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getFirstChildElement() != nullptr)
            return false;
    return true;
}

// A file JUCE's XML reader must not see (isReadableAsXmlText), or its settings loader (above), is
// passed over as unusable, as one that does not parse is. A missing file is fine.
bool isReadableAsXml (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return true;
    return isReadableAsXmlText (static_cast<const char*> (bytes.getData()), bytes.getSize()) && valuesHaveNoChildren (bytes);
}
} // namespace

SettingsStore::SettingsStore (juce::File applicationDataFolder) : folder (std::move (applicationDataFolder)) {}

juce::File SettingsStore::defaultApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File SettingsStore::settingsFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Sonalto").getChildFile ("Sonalto.settings");
}

juce::File SettingsStore::legacySettingsFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Ombrel").getChildFile ("Ombrel.settings");
}

void SettingsStore::migrateLegacyFile() const
{
    const auto target = settingsFile();
    const auto legacy = legacySettingsFile();
    if (target == juce::File() || target.existsAsFile() || ! legacy.existsAsFile())
        return;
    // copyFileTo deletes an existing target first; a folder in the way makes it fail, unreported.
    if (target.getParentDirectory().createDirectory())
        legacy.copyFileTo (target);
}

AppSettings SettingsStore::load() const
{
    if (settingsFile() == juce::File())
        return {};
    migrateLegacyFile();
    if (! isReadableAsXml (settingsFile()))
        return readSettings (juce::PropertySet());
    const juce::PropertiesFile file (settingsFile(), fileOptions());
    return readSettings (file);
}

bool SettingsStore::save (const AppSettings& settings) const
{
    if (settingsFile() == juce::File())
        return false;
    // An unusable file (see isReadableAsXml) loaded as defaults; it is replaced as a whole.
    if (! isReadableAsXml (settingsFile()))
    {
        juce::PropertySet fresh;
        writeSettings (settings, fresh);
        return writeVerified (fresh.getAllProperties(), settingsFile());
    }
    juce::PropertiesFile file (settingsFile(), fileOptions());
    writeSettings (settings, file);
    if (! file.needsToBeSaved())
        return true;
    // Never written in place, and a failed write is not retried when the file object goes.
    file.setNeedsToBeSaved (false);
    return writeVerified (file.getAllProperties(), settingsFile());
}
