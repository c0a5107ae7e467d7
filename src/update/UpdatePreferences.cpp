#include "update/UpdatePreferences.h"

#include "update/Versions.h"

#include "settings/Utf8Text.h"

namespace
{
// JUCE's JSON writer escapes a character past U+FFFF as a UTF-16 pair, which its own parser reads
// back as two lone surrogates, so such a version would not come back: those characters are written
// as they are (UTF-8), every other one as JUCE writes it (a lone surrogate stays escaped).
juce::String jsonQuoted (const juce::String& text)
{
    juce::String quoted ("\"");
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = juce::String::charToString (p.getAndAdvance());
        quoted += c[0] > 0xffff ? c : juce::JSON::escapeString (c);
    }
    return quoted + "\"";
}
} // namespace

UpdatePreferences::UpdatePreferences (const juce::File& folder) : file (folder.getChildFile ("update-prefs.json")) {}

juce::File UpdatePreferences::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Sonalto");
}

juce::String UpdatePreferences::loadSkippedVersion() const
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};
    // juce::String walks invalid UTF-8 past its end: such a file is unreadable, like one that is not JSON.
    const auto* text = static_cast<const char*> (bytes.getData());
    juce::var json;
    if (! isStrictUtf8 (text, bytes.getSize())
        || juce::JSON::parse (juce::String::fromUTF8 (text, (int) bytes.getSize()), json).failed())
        return {};
    const auto& value = json["skippedVersion"];
    return value.isString() ? normaliseVersion (value.toString()) : juce::String();
}

bool UpdatePreferences::saveSkippedVersion (const juce::String& version) const
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    const auto text = "{\"skippedVersion\": " + jsonQuoted (normaliseVersion (version)) + "}";

    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getDataSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // A write cut short (a full disk) is not reported by the stream: only the size on disk tells.
    if (temporary.getFile().getSize() != (juce::int64) bytes.getDataSize())
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}
