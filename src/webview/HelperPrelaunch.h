#pragma once

#include "webview/HelperProcess.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

/**
    At most one helper process started before its web view exists (WebView::startHelperEarly), so
    that loading WebKit, which takes a tenth of a second and more, runs beside the program's own
    start. The first web view whose helper is started the same way takes it over.

    Message thread only.
*/
namespace HelperPrelaunch
{
/** Starts a helper now; one started before and not taken is ended first. False when it cannot start. */
bool start (const HelperProcess::Launch&);

/** The helper started early with exactly this launch, or nothing; one started differently is ended. */
std::unique_ptr<HelperProcess> take (const HelperProcess::Launch&);

/**
    Whether the helper started early from this executable can run: nothing when there is none;
    false when it has already ended, as a helper that starts waits for its configuration and only
    ends when it cannot run (its libraries missing).
*/
std::optional<bool> verdictFor (const juce::File& executable);

/** Ends a helper started early that nobody took. */
void drop();
} // namespace HelperPrelaunch
