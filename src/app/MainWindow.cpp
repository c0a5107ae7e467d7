#include "app/MainWindow.h"

namespace
{
const juce::Colour startBackground (0xffe0e5ec);
}

MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, startBackground, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setBackgroundColour (startBackground);
    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    centreWithSize (initialWidth, initialHeight);
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

juce::String MainWindow::windowTitle (const juce::String& devBuildId)
{
    auto title = juce::String (juce::CharPointer_UTF8 ("Sonalto 声衡器")).removeCharacters (" \t\r\n");
    if (devBuildId.isNotEmpty())
        title << " [" << devBuildId << "]";
    return title;
}
