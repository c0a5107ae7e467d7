/*
 * Builds the path of a levelled copy: an export folder named after the batch root and target
 * level, the entry's subfolder inside it, then the file name with the output extension. The
 * finished path goes through awayFromSource, so that it never equals the source's own path.
 */
#include "export/OutputPath.h"

#include "export/DecimalText.h"

namespace
{
const juce::String levelledSuffix = "_leveled";

juce::String outputFileName (const juce::File& source, const AppSettings& settings, const juce::String& extension)
{
    const auto base = source.getFileNameWithoutExtension();
    return (settings.namingMode == AppSettings::namingSuffix ? base + levelledSuffix : base) + "." + extension;
}

// The entry's folder inside the base it was imported from, with forward slashes; empty at the top.
// Only the platform's separator divides folders: on Linux a backslash is part of a file name.
juce::String subFolderOf (const juce::String& relativePath)
{
    // "a/b/song.wav" gives "a/b"; "song.wav" has no slash and gives an empty string, as does a
    // slash in first place.
    const auto path = relativePath.replaceCharacter (juce::File::getSeparatorChar(), '/');
    const int lastSlash = path.lastIndexOfChar ('/');
    return lastSlash > 0 ? path.substring (0, lastSlash) : juce::String();
}

juce::File rootFolderFor (const juce::String& batchRoot, const juce::File& source)
{
    return batchRoot.isNotEmpty() ? juce::File (batchRoot) : source.getParentDirectory();
}

juce::File exportFolderIn (const AppSettings& settings, const juce::File& root)
{
    // A chosen output directory replaces the parent folder alone; the export folder's name still
    // comes from the root.
    const auto outputRoot = settings.outputDirectory.isNotEmpty() ? juce::File (settings.outputDirectory) : root;
    return outputRoot.getChildFile (exportFolderName (settings, root));
}
} // namespace

juce::String outputExtension (ExportFormat exportFormat)
{
    switch (exportFormat)
    {
        case ExportFormat::flac: return "flac";
        case ExportFormat::aiff: return "aiff";
        case ExportFormat::wav: break;
    }
    return "wav";
}

juce::String exportFolderName (const AppSettings& settings, const juce::File& rootFolder)
{
    return rootFolder.getFileName() + levelledSuffix + "_" + decimalText (settings.activeTarget(), 1)
         + (settings.isLufsMode() ? "LUFS" : "RMS");
}

juce::File exportFolder (const AppSettings& settings, const juce::String& batchRoot)
{
    // Needs a non-empty batchRoot: with no entry at hand, there is no source folder to fall back
    // on as in outputPathFor.
    return exportFolderIn (settings, juce::File (batchRoot));
}

juce::File outputPathFor (const FileEntry& entry, const AppSettings& settings, const juce::String& batchRoot)
{
    const auto extension = outputExtension (settings.exportFormat);
    auto folder = exportFolderIn (settings, rootFolderFor (batchRoot, entry.file));
    const auto subFolder = subFolderOf (entry.relativePath);
    if (subFolder.isNotEmpty())
        folder = folder.getChildFile (subFolder);
    const auto path = folder.getChildFile (outputFileName (entry.file, settings, extension)).withFileExtension (extension);
    return awayFromSource (path, entry.file, extension);
}

juce::File awayFromSource (const juce::File& path, const juce::File& source, const juce::String& extension)
{
    // Compares paths without following links. If both are "song.wav" in one folder, the copy
    // becomes "song_leveled.wav" beside it; a second pass over that result leaves it unchanged.
    if (path != source)
        return path;
    return source.getSiblingFile (source.getFileNameWithoutExtension() + levelledSuffix + "." + extension);
}
