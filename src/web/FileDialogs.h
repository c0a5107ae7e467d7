#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class AppController;

// The desktop's own file dialogs (JUCE's native choosers: zenity or kdialog on Linux when one is
// installed, else JUCE's own), opened without blocking. Message thread only; completions come there.

/** The chooser's pattern list: each extension as "*.ext" (dotted or not), empty ones skipped,
    duplicates removed, joined with ";". */
juce::String fileChooserPatterns (const juce::StringArray& extensions);

/** Opens the multi-file chooser for the import's formats unless the controller is busy; the chosen
    files go to the controller's import. Each chooser keeps itself alive until it closes. */
void browseForFiles (AppController& controller);

/**
    Opens the folder chooser in `holder` (replacing an older one), starting at currentFolder when
    that is an existing folder, else in the user's Documents folder. When it closes,
    onChosen (ok, path, message): ok when the result is an existing folder, path empty after a cancel.
*/
void chooseOutputFolder (std::shared_ptr<void>& holder, const juce::String& currentFolder,
                         std::function<void (bool ok, const juce::String& path, const juce::String& message)> onChosen);

/** The folder the output chooser starts in for a saved folder. */
juce::File outputFolderStart (const juce::String& currentFolder);
