#include "app/SonaltoApplication.h"

#include "app/CommandLinePaths.h"

#include <sonalto/BuildSettings.h>

void SonaltoApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MainWindow> (MainWindow::windowTitle (sonalto::build::devBuildId));

    const auto paths = commandLinePaths (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());
    if (! paths.isEmpty())
        if (auto* content = mainWindow->getMainComponent())
            content->importPaths (paths);
}

void SonaltoApplication::shutdown()
{
    if (mainWindow != nullptr)
        mainWindow->clearContentComponent();
    mainWindow.reset();
}
