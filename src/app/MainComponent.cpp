#include "app/MainComponent.h"

#include "settings/SettingsStore.h"
#include "web/HostFont.h"

MainComponent::MainComponent() : MainComponent (SettingsStore::defaultApplicationDataFolder()) {}

MainComponent::MainComponent (const juce::File& settingsFolder)
    : controller (settingsFolder, hostOptions())
{
    setOpaque (true);
    webApp = std::make_unique<WebAppComponent> (controller);
    addAndMakeVisible (*webApp);
}

MainComponent::~MainComponent()
{
    webApp.reset();
    controller.shutdown();
}

AppController::Options MainComponent::hostOptions()
{
    AppController::Options options;
    options.showWarning = [] (const juce::String& title, const juce::String& message)
    {
        useTypefaceWithChineseGlyphs();
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };
    options.systemDarkMode = [] { return juce::Desktop::getInstance().isDarkModeActive(); };
    return options;
}

void MainComponent::importPaths (const juce::StringArray& paths)
{
    if (webApp != nullptr)
        webApp->importDropped (paths);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (webApp != nullptr ? webApp->getPalette().background() : juce::Colour (0xffe0e5ec));
}

void MainComponent::resized()
{
    if (webApp != nullptr)
        webApp->setBounds (getLocalBounds());
}

bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return webApp != nullptr && webApp->isInterestedInFileDrag (files);
}

void MainComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (webApp != nullptr)
        webApp->filesDropped (files, x, y);
}
