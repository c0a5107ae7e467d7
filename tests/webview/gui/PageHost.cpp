#include "gui/PageHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
juce::String mimeFor (const juce::String& path)
{
    if (path.endsWith (".html")) return "text/html";
    if (path.endsWith (".js")) return "text/javascript";
    if (path.endsWith (".json")) return "application/json";
    return "application/octet-stream";
}

WebView::Resource bytesOf (const juce::MemoryBlock& block, const juce::String& mime)
{
    WebView::Resource r;
    const auto* p = static_cast<const std::byte*> (block.getData());
    r.data.assign (p, p + block.getSize());
    r.mimeType = mime;
    return r;
}
} // namespace

juce::File PageHost::pageFolder()
{
    return juce::File (SONALTO_TEST_PAGE_DIR);
}

juce::File PageHost::helperExecutable()
{
    return juce::File (SONALTO_TEST_HELPER);
}

WebView::Options PageHost::baseOptions (PageHost& host, const juce::File& dataFolder)
{
    using Completion = WebView::NativeFunctionCompletion;
    using Args = juce::Array<juce::var>;

    return WebView::Options()
        .withNativeIntegrationEnabled()
        .withKeepPageLoadedWhenBrowserIsHidden()
        .withHelperExecutable (helperExecutable())
        .withDataFolder (dataFolder)
        .withBackgroundColour (juce::Colour (0xff2a7ae2))
        .withInitialisationData ("greeting", "hello")
        .withInitialisationData ("number", 42)
        .withInitialisationData ("flag", true)
        .withUserScript (pageFolder().getChildFile ("user-script.js").loadFileAsString())
        .withResourceProvider ([&host] (const juce::String& path) { return host.serve (path); })
        .withNativeFunction ("add", [] (const Args& a, Completion done) { done ((double) a[0] + (double) a[1]); })
        .withNativeFunction ("echo", [] (const Args& a, Completion done) { done (juce::var (a)); })
        .withNativeFunction ("throws", [] (const Args&, Completion) { throw std::runtime_error ("host failure"); })
        .withNativeFunction ("forgets", [] (const Args&, Completion) {})
        .withNativeFunction ("fromThread", [] (const Args& a, Completion done)
                             {
                                 const int x = a[0];
                                 std::thread ([x, done] { std::this_thread::sleep_for (std::chrono::milliseconds (30)); done (x * 2); }).detach();
                             })
        .withNativeFunction ("completesTwice", [] (const Args&, Completion done) { done ("first"); done ("second"); })
        .withNativeFunction ("slow", [&host] (const Args& a, Completion done)
                             {
                                 host.slowArguments.add (a[0].toString());
                                 host.slowCompletions.push_back (std::move (done));
                             })
        .withEventListener ("testReport", [&host] (juce::var report)
                            {
                                host.reports[report["key"].toString()].push_back (report["value"]);
                            })
        .withExternalLinkHandler ([&host] (const juce::String& url) { host.externalLinks.add (url); })
        .withPageLoadCallback ([&host] (const juce::String&, bool ok, const juce::String&) { host.pagesLoaded += ok ? 1 : 0; })
        .withHelperStateCallback ([&host] (WebView::HelperState s, const juce::String& reason)
                                  {
                                      host.states.push_back (s);
                                      host.stateReasons.add (reason);
                                  });
}

PageHost::PageHost (Tweak tweak, juce::Rectangle<int> bounds)
{
    auto options = baseOptions (*this, temp.file ("WebKit"));
    if (tweak != nullptr)
        options = tweak (options);

    top = std::make_unique<juce::Component> ("test window");
    top->setOpaque (true);
    webView = std::make_unique<WebView> (options);
    top->addAndMakeVisible (*webView);
    top->setBounds (bounds);
    webView->setBounds (top->getLocalBounds());
    top->addToDesktop (0);
    top->setVisible (true);
    top->toFront (true);
    webView->goToURL (WebView::getResourceProviderRoot());
}

PageHost::~PageHost()
{
    webView.reset();
    top.reset();
}

juce::var PageHost::latest (const juce::String& key) const
{
    const auto found = reports.find (key);
    return found == reports.end() || found->second.empty() ? juce::var() : found->second.back();
}

int PageHost::count (const juce::String& key) const
{
    const auto found = reports.find (key);
    return found == reports.end() ? 0 : (int) found->second.size();
}

std::optional<WebView::Resource> PageHost::serve (const juce::String& path)
{
    requestedPaths.add (path);
    const auto name = path.fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);

    if (name.isEmpty())
        return serve ("/index.html");

    if (name == "data.json")
    {
        const juce::String json (juce::CharPointer_UTF8 (R"({"answer": 42, "word": "ünïcødé"})"));
        return bytesOf (juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8()), "application/json");
    }

    if (name == "big.bin")
    {
        juce::MemoryBlock block (1024 * 1024);
        for (size_t i = 0; i < block.getSize(); ++i)
            block[i] = (char) (i * 7);
        return bytesOf (block, "application/octet-stream");
    }

    const auto file = pageFolder().getChildFile (name);
    if (! file.existsAsFile() || ! file.isAChildOf (pageFolder()))
        return std::nullopt;

    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block, mimeFor (name));
}

juce::Image takeScreenshot (const juce::File& png)
{
    png.deleteFile();
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", "root", png.getFullPathName() }, 0)
        || ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
        return {};

    return juce::ImageFileFormat::loadFrom (png);
}

juce::Image screenshotOnce (const juce::File& png, juce::Point<int> pixel,
                            const std::function<bool (juce::Colour)>& wanted, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::Image shot;

    do
    {
        juce::Thread::sleep (100);
        if (auto next = takeScreenshot (png); next.isValid())
            shot = next;
        if (shot.isValid() && wanted (shot.getPixelAt (pixel.x, pixel.y)))
            break;
    }
    while (juce::Time::getMillisecondCounter() < deadline);

    return shot;
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
