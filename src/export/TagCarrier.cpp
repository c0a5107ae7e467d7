#include "export/TagCarrier.h"

#include "export/TagFile.h"

namespace
{
// Keys of the gain tags, as TagLib's properties name them in every container.
bool isGainTag (const TagLib::String& key)
{
    const auto upper = key.upper();
    return upper.startsWith ("REPLAYGAIN_") || upper.startsWith ("R128_") || upper == "COMMENT:ITUNNORM"
        || upper == "ITUNNORM";
}

TagLib::PropertyMap withoutGainTags (const TagLib::PropertyMap& properties)
{
    TagLib::PropertyMap kept;
    for (const auto& [key, values] : properties)
        if (! isGainTag (key))
            kept.insert (key, values);
    return kept;
}

TagFileKind kindOfExportFormat (ExportFormat exportFormat)
{
    switch (exportFormat)
    {
        case ExportFormat::flac: return TagFileKind::flac;
        case ExportFormat::aiff: return TagFileKind::aiff;
        case ExportFormat::wav: break;
    }
    return TagFileKind::wav;
}
} // namespace

TagCarryResult carryTags (const juce::File& source, const juce::String& sourceFormatName,
                          const juce::File& copy, ExportFormat exportFormat)
{
    const auto kind = kindOfExportFormat (exportFormat);
    if (! canHoldTags (copy, kind)) // an RF64 copy: dropped, never a second write of gigabytes
        return TagCarryResult::carried;
    auto contents = readTagContents (source, tagFileKindForFormatName (sourceFormatName));
    contents.properties = withoutGainTags (contents.properties);
    if (contents.empty())
        return TagCarryResult::carried;
    return writeTagContents (copy, kind, contents) ? TagCarryResult::carried : TagCarryResult::saveFailed;
}
