// A program that only shows a WebView, for the test that kills a program and checks that its
// helper goes with it. Usage: webview_hold HELPER PIDFILE. Writes the helper's process id to
// PIDFILE once its page has loaded (so WebKit's own processes run too), then runs until killed.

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
                                 .withResourceProvider ([] (const juce::String&)
                                 {
                                     const std::string page = "<html><body>holding</body></html>";
                                     WebView::Resource r;
                                     r.mimeType = "text/html";
                                     for (const auto c : page)
                                         r.data.push_back (static_cast<std::byte> (c));
                                     return std::optional<WebView::Resource> (std::move (r));
                                 })
                                 .withPageLoadCallback ([this, pidFile] (const juce::String&, bool ok, const juce::String&)
                                 {
                                     if (ok)
                                         pidFile.replaceWithText (juce::String (view->getHelperProcessId()));
                                 });

        window = std::make_unique<juce::Component>();
        view = std::make_unique<WebView> (options);
        window->addAndMakeVisible (*view);
        window->setBounds (0, 0, 300, 200);
        view->setBounds (window->getLocalBounds());
        window->addToDesktop (0);
        window->setVisible (true);
        view->goToURL (WebView::getResourceProviderRoot());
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
