#include "web/DropImport.h"

#include "analysis/FileAnalysis.h"
#include "bridge/WebAppBridge.h"
#include "controller/AppController.h"
#include "jobs/ImportPath.h"

namespace
{
const juce::StringArray& importExtensions()
{
    static const auto extensions = []
    {
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        return supportedExtensions (formats);
    }();
    return extensions;
}
} // namespace

bool canImport (const AppController& controller, const juce::StringArray& paths)
{
    if (controller.isBusy())
        return false;
    for (const auto& path : paths)
    {
        const auto item = resolveImportPath (path);
        if (! item.has_value())
            continue;
        if (item->isDirectory() || (item->existsAsFile() && isSupportedExtension (importExtensions(), item->getFileExtension())))
            return true;
    }
    return false;
}

void importDropped (AppController& controller, WebAppBridge* bridge, const juce::StringArray& paths)
{
    if (controller.isBusy() || paths.isEmpty())
        return;
    if (bridge != nullptr && ! controller.hasBatch())
        bridge->forgetSentWaveforms();
    controller.importPaths (paths);
}
