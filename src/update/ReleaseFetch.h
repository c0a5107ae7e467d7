#pragma once

#include "update/ReleaseService.h"
#include "update/UpdateCheckResult.h"

#include <atomic>
#include <optional>

/** The most of a response body that is read; a longer body is cut there (and then seldom parses). */
inline constexpr int maxReleaseBodyBytes = 1048576;

/**
    Asks one endpoint for its release: an HTTP GET with JSON accepted, the service's timeout and the
    framework's redirect limit. No connection, a status outside 2xx, a body that is not a JSON release,
    or cancellation meanwhile all yield nothing. Blocking: call on a check's own thread.
*/
std::optional<UpdateInfo> fetchRelease (const juce::String& url, const ReleaseService&, const std::atomic<bool>& cancelled);

/**
    One check's endpoint sequence: the latest-release endpoint, then (manual checks only, when it
    yielded nothing) the static release description. Stops early once cancelled is set.
    Blocking: call on a check's own thread.
*/
UpdateCheckResult checkReleaseEndpoints (const ReleaseService&, const juce::String& currentVersion, bool manual,
                                         const std::atomic<bool>& cancelled);
