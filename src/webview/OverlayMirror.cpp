#include "webview/OverlayMirror.h"

#include <cmath>

namespace
{
constexpr int repaintIntervalMs = 33;

/** The image's pixels row after row, as premultiplied ARGB32 in native byte order (cairo's). */
std::string packPixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<size_t> (data.width) * 4;
    std::string pixels;
    pixels.resize (rowBytes * static_cast<size_t> (data.height));

    for (int y = 0; y < data.height; ++y)
    {
        auto* dest = pixels.data() + rowBytes * static_cast<size_t> (y);

        if (data.pixelFormat == juce::Image::ARGB && data.pixelStride == 4)
        {
            std::memcpy (dest, data.getLinePointer (y), rowBytes);
            continue;
        }

        for (int x = 0; x < data.width; ++x)
        {
            auto argb = data.getPixelColour (x, y).getPixelARGB();
            argb.premultiply();
            const auto value = argb.getNativeARGB();
            std::memcpy (dest + x * 4, &value, 4);
        }
    }

    return pixels;
}
} // namespace

OverlayMirror::OverlayMirror (juce::Component& view, Sender s) : webView (view), sender (std::move (s))
{
}

OverlayMirror::~OverlayMirror()
{
    for (auto& entry : entries)
        if (auto* c = entry.component.getComponent())
            c->removeComponentListener (this);
}

void OverlayMirror::add (juce::Component& overlay, bool takesClicks)
{
    for (auto& entry : entries)
        if (entry.component == &overlay)
            return;

    Entry entry;
    entry.component = &overlay;
    entry.id = ++lastId;
    entry.takesClicks = takesClicks;
    entries.push_back (std::move (entry));
    overlay.addComponentListener (this);
    update();
}

void OverlayMirror::remove (juce::Component& overlay)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->component == &overlay)
        {
            overlay.removeComponentListener (this);
            hide (*it);
            entries.erase (it);
            return;
        }
    }
}

void OverlayMirror::setScale (double deviceScale)
{
    if (std::abs (deviceScale - scale) < 1.0e-6)
        return;

    scale = deviceScale;
    update();
}

void OverlayMirror::resendAll()
{
    for (auto& entry : entries)
    {
        entry.shown = false;
        entry.sentPixels.clear();
    }

    update();
}

void OverlayMirror::update()
{
    bool anyVisible = false;

    for (auto& entry : entries)
    {
        updateEntry (entry);
        anyVisible = anyVisible || entry.shown;
    }

    if (anyVisible && ! isTimerRunning())
        startTimer (repaintIntervalMs);
    else if (! anyVisible)
        stopTimer();
}

void OverlayMirror::updateEntry (Entry& entry)
{
    auto* overlay = entry.component.getComponent();

    if (overlay == nullptr || ! overlay->isVisible() || overlay->getParentComponent() == nullptr)
    {
        hide (entry);
        return;
    }

    const auto bounds = deviceBoundsOf (*overlay);
    if (bounds.isEmpty())
    {
        hide (entry);
        return;
    }

    const auto image = overlay->createComponentSnapshot (overlay->getLocalBounds(), true, (float) scale)
                           .rescaled (bounds.getWidth(), bounds.getHeight(), juce::Graphics::lowResamplingQuality);
    auto pixels = packPixels (image);

    if (entry.shown && bounds == entry.sentBounds && pixels == entry.sentPixels)
        return;

    sender (HelperMessage::of (HelperMessageType::showOverlay)
                .set (ShowOverlayField::overlayId, entry.id)
                .set (ShowOverlayField::x, bounds.getX())
                .set (ShowOverlayField::y, bounds.getY())
                .set (ShowOverlayField::width, bounds.getWidth())
                .set (ShowOverlayField::height, bounds.getHeight())
                .set (ShowOverlayField::takesClicks, entry.takesClicks)
                .set (ShowOverlayField::imageWidth, image.getWidth())
                .set (ShowOverlayField::imageHeight, image.getHeight())
                .set (ShowOverlayField::pixels, pixels));
    entry.shown = true;
    entry.sentBounds = bounds;
    entry.sentPixels = std::move (pixels);
}

void OverlayMirror::hide (Entry& entry)
{
    if (! entry.shown)
        return;

    sender (HelperMessage::of (HelperMessageType::hideOverlay).set (HideOverlayField::overlayId, entry.id));
    entry.shown = false;
    entry.sentPixels.clear();
}

juce::Rectangle<int> OverlayMirror::deviceBoundsOf (juce::Component& overlay) const
{
    const auto logical = webView.getLocalArea (overlay.getParentComponent(), overlay.getBounds());
    const auto device = logical.toDouble() * scale;
    return juce::Rectangle<int> ((int) std::lround (device.getX()), (int) std::lround (device.getY()),
                                 (int) std::lround (device.getWidth()), (int) std::lround (device.getHeight()));
}

void OverlayMirror::componentVisibilityChanged (juce::Component&) { update(); }
void OverlayMirror::componentMovedOrResized (juce::Component&, bool, bool) { update(); }

void OverlayMirror::componentBeingDeleted (juce::Component& overlay)
{
    remove (overlay);
}

void OverlayMirror::timerCallback()
{
    update();
}
