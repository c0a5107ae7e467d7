#pragma once

#include "batch/FileEntry.h"
#include "settings/AppSettings.h"

#include <juce_core/juce_core.h>

// Where the export puts each levelled file: a folder named after the batch's root folder and the
// target, the entry's sub-folder mirrored inside it, the kept or suffixed name with the output
// extension. Pure functions of their arguments (nothing is created): callable from any thread.

/** "wav", "flac" or "aiff" for the export format setting. */
juce::String outputExtension (ExportFormat exportFormat);

/** The root folder's name + "_leveled_" + the current mode's target with one decimal + "LUFS" or "RMS". */
juce::String exportFolderName (const AppSettings& settings, const juce::File& rootFolder);

/** The folder one export writes into: the output directory when set, else the batch's root folder,
    then the export folder name. The controller reveals this folder; the writer mirrors inside it. */
juce::File exportFolder (const AppSettings& settings, const juce::String& batchRoot);

/** The levelled file of an entry, before it is made unique within its export. With no root folder at
    all (a batch with no import root) the source's own folder stands in as the root. */
juce::File outputPathFor (const FileEntry& entry, const AppSettings& settings, const juce::String& batchRoot);

/** A path that equals the source's own path becomes the source's folder / base name + "_leveled." +
    extension. Existing paths compare as the platform compares them (case-sensitive here). */
juce::File awayFromSource (const juce::File& path, const juce::File& source, const juce::String& extension);
