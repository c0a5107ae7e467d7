#include "web/WebAppComponent.h"

#include "update/ApplicationVersion.h"
#include "update/ExternalLinks.h"
#include "web/DropImport.h"
#include "web/FileDialogs.h"
#include "web/HostFont.h"
#include "web/HostTexts.h"
#include "web/PageStartup.h"

#include <sonalto/BuildSettings.h>

namespace
{
constexpr int busyTopMargin = 60;
constexpr int busyBottomMargin = 26;
} // namespace

WebAppComponent::WebAppComponent (AppController& c) : WebAppComponent (c, Setup {}) {}

WebAppComponent::WebAppComponent (AppController& c, Setup setup)
    : controller (c),
      resources (setup.resources),
      bridge (std::make_unique<WebAppBridge> (c, std::move (setup.services)))
{
    errorLabel.setJustificationType (juce::Justification::centred);
    errorLabel.setColour (juce::Label::textColourId, juce::Colour (0xff8b0000));
    addChildComponent (errorLabel);

    controller.addListener (this);
    setOpaque (true);
    palette = paletteForTheme (controller.isDarkTheme());

    if (! resources.isAvailable())
    {
        showFailure (resourcesMissingText());
        return;
    }

    const auto options = makeOptions (setup);
    if (! WebView::areOptionsSupported (options))
    {
        showFailure (webRuntimeMissingText());
        return;
    }

    webView = std::make_unique<WebView> (options);
    page = std::make_unique<WebViewPage> (*webView);
    bridge->attachBrowser (page.get());
    bridge->scheduleStartupCall();
    bridge->attachHost (this);
    bridge->setDialogs ({ [&c] { browseForFiles (c); },
                          [&c] (const juce::String& current)
                          {
                              chooseOutputFolder (c.outputFolderChooserSlot(), current,
                                                  [&c] (bool ok, const juce::String& path, const juce::String&)
                                                  {
                                                      if (ok)
                                                          c.setOutputDirectory (path, {});
                                                  });
                          } });
    bridge->applyThemeAndChrome();
    addAndMakeVisible (*webView);
    webView->goToURL (WebView::getResourceProviderRoot());

    dropOverlay = std::make_unique<ImportDropOverlay>();
    dropOverlay->setPalette (palette);
    addChildComponent (*dropOverlay);
    webView->addOverlay (*dropOverlay, false);

    webView->setFileDropHooks ({ [this] (const juce::StringArray& paths) { return canImport (controller, paths); },
                                 [this] (const juce::StringArray& paths) { importDropped (paths); },
                                 [this] (bool active) { setDragActive (active); } });

    bridge->applyThemeAndChrome();
    scheduleRefreshes();

    busyOverlay = std::make_unique<BusyOverlayComponent>();
    busyOverlay->setPalette (palette);
    busyOverlay->repaint();
    addChildComponent (*busyOverlay);
    webView->addOverlay (*busyOverlay, true);
}

void WebAppComponent::startHelperEarly()
{
    if (UiResourceSource (UiResourceSource::Locations::standard()).isAvailable())
        WebView::startHelperEarly (WebView::Options());
}

WebAppComponent::~WebAppComponent()
{
    controller.removeListener (this);
    if (webView != nullptr)
    {
        webView->clearFileDropHooks();
        if (busyOverlay != nullptr)
            webView->removeOverlay (*busyOverlay);
        if (dropOverlay != nullptr)
            webView->removeOverlay (*dropOverlay);
    }
    bridge->attachBrowser (nullptr);
    bridge->attachHost (nullptr);
    busyOverlay.reset();
    dropOverlay.reset();
    page.reset();
    webView.reset();
    bridge.reset();
    masterReference.clear();
}

WebView::Options WebAppComponent::makeOptions (const Setup& setup)
{
    const auto settings = controller.settings();
    PageStartup startup { palette, controller.isDarkTheme(), settings.followSystemTheme,
                          settings.uiLanguage == AppSettings::languageEnglish, sonalto::build::devBuildId,
                          currentApplicationVersion() };

    auto options = withPageStartup (WebView::Options().withNativeIntegrationEnabled().withKeepPageLoadedWhenBrowserIsHidden(), startup)
                       .withResourceProvider ([this] (const juce::String& path) -> std::optional<WebView::Resource>
                       {
                           auto found = resources.lookup (path);
                           if (! found.has_value())
                               return std::nullopt;
                           return WebView::Resource { std::move (found->data), found->mimeType };
                       });
    for (auto& [name, function] : bridge->nativeFunctions())
        options = options.withNativeFunction (name, std::move (function));
    options = options.withEventListener (WebAppBridge::bridgeReadyEvent,
                                         [weak = juce::WeakReference<WebAppComponent> (this)] (juce::var)
                                         {
                                             if (auto* self = weak.get())
                                                 self->bridge->bridgeReady();
                                         })
                  .withBackgroundColour (palette.background())
                  .withExternalLinkHandler ([] (const juce::String& url) { openUrl (url); })
                  .withHelperStateCallback ([weak = juce::WeakReference<WebAppComponent> (this)] (WebView::HelperState state, const juce::String&)
                                            {
                                                // A helper that cannot be kept running leaves only the text.
                                                if (auto* self = weak.get(); self != nullptr && state == WebView::HelperState::failed)
                                                    self->showFailure (webRuntimeMissingText());
                                            });
    if (setup.helperExecutable.has_value())
        options = options.withHelperExecutable (*setup.helperExecutable);
    return options;
}

void WebAppComponent::showFailure (const juce::String& text)
{
    useTypefaceWithChineseGlyphs();
    errorLabel.setText (text, juce::dontSendNotification);
    errorLabel.setVisible (true);
    errorLabel.toFront (false);
    if (webView != nullptr)
        webView->setVisible (false);
    resized();
    repaint();
}

void WebAppComponent::scheduleRefreshes()
{
    for (int delay : { 50, 200, 500, 1200 })
        juce::Timer::callAfterDelay (delay, [weak = juce::WeakReference<WebAppComponent> (this)]
        {
            if (auto* self = weak.get())
            {
                self->bridge->applyThemeAndChrome();
                self->resized();
            }
        });
}

//==============================================================================
void WebAppComponent::paint (juce::Graphics& g)
{
    g.fillAll (palette.background());
}

void WebAppComponent::resized()
{
    const auto area = getLocalBounds();
    errorLabel.setBounds (area);
    if (webView != nullptr)
        webView->setBounds (area);
    if (dropOverlay != nullptr)
        dropOverlay->setBounds (area);
    if (busyOverlay != nullptr)
        busyOverlay->setBounds (0, busyTopMargin, getWidth(),
                                std::max (std::max (getHeight() - busyTopMargin, 0) - busyBottomMargin, 0));
}

void WebAppComponent::appStateChanged (AppController&)
{
    reevaluateTheme();
    updateBusyOverlay();
}

void WebAppComponent::appBusyChanged (AppController&, bool busy)
{
    updateBusyOverlay();
    if (busy && dropOverlay != nullptr && dropOverlay->isActive())
        dropOverlay->setActive (false);
}

void WebAppComponent::reevaluateTheme()
{
    const auto& next = paletteForTheme (controller.isDarkTheme());
    if (next.sameBackgroundAs (palette))
        return;
    palette = next;
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
    if (dropOverlay != nullptr)
        dropOverlay->setPalette (palette);
    if (busyOverlay != nullptr)
        busyOverlay->setPalette (palette);
    if (webView != nullptr)
        webView->setBackgroundColour (palette.background());
    bridge->applyThemeAndChrome();
}

void WebAppComponent::updateBusyOverlay()
{
    if (busyOverlay == nullptr)
        return;
    if (! controller.isBusy())
    {
        if (busyOverlay->isVisible())
            busyOverlay->deactivate();
        return;
    }
    switch (controller.jobKind())
    {
        case JobKind::import:
        case JobKind::analyze:
            if (controller.hasBatch())
                busyOverlay->deactivate();
            else
                busyOverlay->activate();
            break;
        case JobKind::preview:
        case JobKind::exportFiles:
            busyOverlay->activate();
            break;
        default:
            break;
    }
}

//==============================================================================
void WebAppComponent::importDropped (const juce::StringArray& paths)
{
    ::importDropped (controller, bridge.get(), paths);
}

void WebAppComponent::setDragActive (bool active)
{
    if (dropOverlay == nullptr)
        return;
    if (active)
        dropOverlay->toFront (false);
    dropOverlay->setActive (active);
}

bool WebAppComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return canImport (controller, files);
}

void WebAppComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (dropOverlay != nullptr && canImport (controller, files))
        setDragActive (true);
}

void WebAppComponent::fileDragExit (const juce::StringArray&)
{
    setDragActive (false);
}

void WebAppComponent::filesDropped (const juce::StringArray& files, int, int)
{
    setDragActive (false);
    importDropped (files);
}
