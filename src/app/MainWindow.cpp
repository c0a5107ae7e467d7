#include "app/MainWindow.h"

namespace
{
const juce::Colour startBackground (0xffe0e5ec);
}

MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, startBackground, juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    setBackgroundColour (startBackground);
    setContentOwned (new MainComponent(), true);
    if (auto* webApp = getMainComponent()->getWebApp())
        setConstrainer (&webApp->getBridge().getConstrainer());
    setResizable (true, true);
    centreWithSize (initialWidth, initialHeight);
    // On the desktop only now, once: each change of title bar, resizability or constrainer of a
    // window there recreates its native window, and a window manager that had mapped the old one
    // may leave the new one at a stale size (about 128 x 128 under openbox).
    addToDesktop (getDesktopWindowStyleFlags());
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
