#pragma once

#include "app/MainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The process's application: opens the main window at start and takes it down at the end, the
    window's content first. Every start is an independent instance. Paths on the command line are
    imported as a drop on the window would import them; nothing else on it is read.
*/
class SonaltoApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Sonalto"; }
    const juce::String getApplicationVersion() override { return "0.8.3"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};
