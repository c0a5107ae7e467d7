// A program that only shows a WebView, for the test that kills a program and checks that its
// helper goes with it. Usage: webview_hold HELPER PIDFILE. Writes the helper's process id to
// PIDFILE once the helper is up, then runs until it is killed.

#include "webview/WebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HoldApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "webview_hold"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        if (args.size() < 2)
        {
            setApplicationReturnValue (2);
            quit();
            return;
        }

        const juce::File pidFile (args[1]);
        const auto options = WebView::Options()
                                 .withHelperExecutable (juce::File (args[0]))
                                 .withDataFolder (pidFile.getSiblingFile ("hold-web-data"))
                                 .withHelperStateCallback ([this, pidFile] (WebView::HelperState state, const juce::String&)
                                 {
                                     if (state == WebView::HelperState::running)
                                         pidFile.replaceWithText (juce::String (view->getHelperProcessId()));
                                 });

        window = std::make_unique<juce::Component>();
        view = std::make_unique<WebView> (options);
        window->addAndMakeVisible (*view);
        window->setBounds (0, 0, 300, 200);
        view->setBounds (window->getLocalBounds());
        window->addToDesktop (0);
        window->setVisible (true);
    }

    void shutdown() override
    {
        view.reset();
        window.reset();
    }

private:
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<WebView> view;
};

START_JUCE_APPLICATION (HoldApplication)
