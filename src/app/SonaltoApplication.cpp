#include "app/SonaltoApplication.h"

#include "app/CommandLinePaths.h"

#include <sonalto/BuildSettings.h>

void SonaltoApplication::initialise (const juce::String&)
{
    // The web view's helper first: loading WebKit takes longer than building the window and the
    // controller, and both now happen meanwhile. A helper the window did not take ends here.
    WebAppComponent::startHelperEarly();
    mainWindow = std::make_unique<MainWindow> (MainWindow::windowTitle (sonalto::build::devBuildId));
    WebView::dropEarlyHelper();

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
