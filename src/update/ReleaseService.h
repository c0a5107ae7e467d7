#pragma once

#include <juce_core/juce_core.h>

#include <sonalto/BuildSettings.h>

/**
    Where the release service lives and how long to wait for it. The defaults are settings of the
    build; tests and special builds pass their own.
*/
struct ReleaseService
{
    /** The service's latest-release endpoint (path /v1/release/latest); tried first, and alone by automatic checks. */
    juce::String latestReleaseEndpoint = sonalto::build::releaseEndpointPrimary;
    /** The static release description (path /public/release-latest-sq.json); manual checks fall back to it. */
    juce::String releaseDescriptionEndpoint = sonalto::build::releaseEndpointFallback;
    /** Offered instead of a download address on a foreign host (path /sq/). */
    juce::String productPage = sonalto::build::productPage;
    /** Download addresses on this domain or its subdomains are offered as they are. */
    juce::String trustedDownloadDomain = sonalto::build::trustedDownloadDomain;
    /** The connection timeout of each request; the transfer also gives up when it stalls this long. */
    int timeoutMs = 8000;
};
