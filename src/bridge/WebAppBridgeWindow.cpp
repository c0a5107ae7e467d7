#include "bridge/WebAppBridge.h"
#include "bridge/WindowSizing.h"

#include <cmath>

namespace
{
constexpr int defaultResizeMs = 280;
constexpr int longestResizeMs = 10000;

/** Truncated toward zero; false for a value that is not finite. */
bool truncatedSide (const juce::var& value, int& side)
{
    const auto d = static_cast<double> (value);
    if (! std::isfinite (d))
        return false;
    // A side below 1 would divide by zero further on; one beyond the largest window is no size.
    side = static_cast<int> (juce::jlimit (1.0, (double) windowSizing::maximumSide * 4, std::trunc (d)));
    return true;
}

int resizeDuration (const juce::Array<juce::var>& args)
{
    if (args.size() <= 3)
        return defaultResizeMs;
    const auto d = static_cast<double> (args.getReference (3));
    return std::isfinite (d) ? static_cast<int> (juce::jlimit (0.0, (double) longestResizeMs, std::trunc (d))) : 0;
}

std::optional<juce::Rectangle<double>> userAreaHolding (juce::Rectangle<int> bounds)
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        return display->userArea.toDouble();
    return std::nullopt;
}
} // namespace

void WebAppBridge::requestWindowSize (const juce::Array<juce::var>& args)
{
    if (args.size() < 2 || host == nullptr)
        return;

    int w = 0, h = 0;
    if (! truncatedSide (args.getReference (0), w) || ! truncatedSide (args.getReference (1), h))
        return;
    const auto animate = args.size() > 2 ? args.getReference (2).operator bool() : true;
    const auto duration = resizeDuration (args);

    if (std::abs (lastRequestedWidth - w) <= 2 && std::abs (lastRequestedHeight - h) <= 2)
        return;
    lastRequestedWidth = w;
    lastRequestedHeight = h;

    auto* window = findWindow();
    if (window == nullptr)
        return;

    const auto outerHeight = h + windowSizing::chromeHeight;
    const auto aspect = static_cast<double> (w) / std::max (outerHeight, 1);

    const auto minimum = windowSizing::minimumSizeFor (w, outerHeight);
    constrainer->setMinimumSize (minimum.x, minimum.y);
    constrainer->setMaximumWidth (std::max (constrainer->getMaximumWidth(), minimum.x));
    constrainer->setMaximumHeight (std::max (constrainer->getMaximumHeight(), minimum.y));
    giveConstrainerTo (*window);

    if (std::abs (window->getWidth() - w) <= 2 && std::abs (window->getHeight() - outerHeight) <= 2)
        return;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (window, false);

    const auto target = windowSizing::targetBounds (w, outerHeight, window->getBounds(), userAreaHolding (window->getBounds()));

    if (animate && duration > 0)
    {
        constrainer->setFixedAspectRatio (0.0);
        animator.animateComponent (window, target, 1.0f, duration, false, 1.0, 1.0);
        const auto generation = ++resizeGeneration;
        juce::Timer::callAfterDelay (duration + 16, [weak = juce::WeakReference<WebAppBridge> (this),
                                                     page = browser, generation, aspect]
        {
            if (auto* bridge = weak.get())
            {
                if (bridge->resizeGeneration == generation && aspect > 0)
                    bridge->constrainer->setFixedAspectRatio (aspect);
                bridge->sendHeldEntries();
            }
            if (auto* target = page.get())
                target->emitEventIfBrowserIsVisible ("windowResizeFinished", true);
        });
        return;
    }

    if (aspect > 0)
        constrainer->setFixedAspectRatio (aspect);
    window->setBounds (target);
    send ("windowResizeFinished", true);
}
