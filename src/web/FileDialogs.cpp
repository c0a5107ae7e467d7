#include "web/FileDialogs.h"

#include "analysis/FileAnalysis.h"
#include "controller/AppController.h"
#include "web/HostTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::String fileChooserPatterns (const juce::StringArray& extensions)
{
    juce::StringArray patterns;
    for (const auto& extension : extensions)
    {
        if (extension.isEmpty())
            continue;
        patterns.addIfNotAlreadyThere (extension.startsWithChar ('.') ? "*" + extension : "*." + extension);
    }
    return patterns.joinIntoString (";");
}

void browseForFiles (AppController& controller)
{
    if (controller.isBusy())
        return;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    auto chooser = std::make_shared<juce::FileChooser> (browseFilesTitle(), juce::File(),
                                                        fileChooserPatterns (supportedExtensions (formats)), true);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::canSelectMultipleItems;
    // The controller outlives every dialog: the window's content owns it and closes with the program.
    chooser->launchAsync (flags, [chooser, &controller] (const juce::FileChooser& closed)
    {
        juce::StringArray paths;
        for (const auto& file : closed.getResults())
            if (file != juce::File())
                paths.add (file.getFullPathName());
        if (! paths.isEmpty())
            controller.importPaths (paths);
    });
}

juce::File outputFolderStart (const juce::String& currentFolder)
{
    if (juce::File::isAbsolutePath (currentFolder) && juce::File (currentFolder).isDirectory())
        return juce::File (currentFolder);
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void chooseOutputFolder (std::shared_ptr<void>& holder, const juce::String& currentFolder,
                         std::function<void (bool, const juce::String&, const juce::String&)> onChosen)
{
    auto chooser = std::make_shared<juce::FileChooser> (chooseOutputFolderTitle(), outputFolderStart (currentFolder), "", true);
    holder = chooser;
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The chooser lives in the holder; a newer one there replaces it and drops this one.
    chooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& closed)
    {
        const auto result = closed.getResult();
        const auto path = result == juce::File() ? juce::String() : result.getFullPathName();
        if (onChosen)
            onChosen (result.isDirectory(), path, {});
    });
}
