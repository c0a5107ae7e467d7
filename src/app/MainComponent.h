#pragma once

#include "controller/AppController.h"
#include "web/WebAppComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The main window's content: owns the controller and, after it, the web view host. Destruction
    runs the other way: the host (bridge, web view, overlays) first, so no page callback reaches the
    controller, then the controller's shutdown. Message thread only.
*/
class MainComponent : public juce::Component,
                      public juce::FileDragAndDropTarget
{
public:
    MainComponent();
    /** With a settings folder of its own (tests). */
    explicit MainComponent (const juce::File& settingsFolder);
    ~MainComponent() override;

    /** Imports paths as a drop on the window would. */
    void importPaths (const juce::StringArray& paths);

    AppController& getController() noexcept { return controller; }
    WebAppComponent* getWebApp() const noexcept { return webApp.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The controller's host options: the asynchronous warning box and the system's dark mode. */
    static AppController::Options hostOptions();

private:
    AppController controller;
    std::unique_ptr<WebAppComponent> webApp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
