#include "bridge/ChromeMetrics.h"

namespace
{
constexpr int windowChromeHeight = 39;
constexpr int insetOutsideWindow = 28;

const juce::DocumentWindow* findWindow (const juce::Component* host)
{
    if (host == nullptr)
        return nullptr;
    if (auto* window = dynamic_cast<const juce::DocumentWindow*> (host))
        return window;
    return host->findParentComponentOfClass<juce::DocumentWindow>();
}
} // namespace

ChromeMetrics chromeMetricsFor (bool inWindow, const juce::Displays::Display* display)
{
    ChromeMetrics m;
    m.titleBarInset = inWindow ? 0 : insetOutsideWindow;
    m.windowChromeHeight = inWindow || display != nullptr ? windowChromeHeight : 0;
    if (display != nullptr)
    {
        m.workAreaWidth = display->userArea.getWidth();
        m.workAreaHeight = display->userArea.getHeight();
    }
    return m;
}

ChromeMetrics measureChromeMetrics (const juce::Component* host)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (auto* window = findWindow (host))
        return chromeMetricsFor (true, displays.getDisplayForRect (window->getScreenBounds()));
    return chromeMetricsFor (false, displays.getPrimaryDisplay());
}

juce::var makeChromeMetricsObject (const ChromeMetrics& m)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("titleBarInset", m.titleBarInset);
    o->setProperty ("windowChromeHeight", m.windowChromeHeight);
    o->setProperty ("workAreaWidth", m.workAreaWidth);
    o->setProperty ("workAreaHeight", m.workAreaHeight);
    return o.get();
}

juce::var makeChromeMetricsObject (const juce::Component* host)
{
    return makeChromeMetricsObject (measureChromeMetrics (host));
}
