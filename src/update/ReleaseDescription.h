#pragma once

#include "update/ReleaseService.h"
#include "update/UpdateInfo.h"

#include <optional>

// Reading the release service's JSON description of its latest release. Pure functions.

/**
    The release of a parsed JSON value: an object with a non-blank "version". The download address is
    the first acceptable one (pickDownloadUrl); one on a host outside the trusted domain becomes the
    product page. Nothing when the value is not an object or has no version.
*/
std::optional<UpdateInfo> parseRelease (const juce::var& json, const ReleaseService&);

/** The release of a response body: UTF-8 JSON text (blanks around it allowed), read as parseRelease reads it.
    Nothing when the body is not valid UTF-8 or not JSON. */
std::optional<UpdateInfo> parseReleaseBody (const juce::MemoryBlock& body, const ReleaseService&);

/** "download_url_linux" (or "downloadUrlLinux") when acceptable, else "download_url" (or "downloadUrl"), else empty. */
juce::String pickDownloadUrl (const juce::var& json, const juce::String& productPage);

/**
    Whether an address is a Linux download this program offers: not the product page, never a
    Windows or macOS installer or a zip archive; a service download ending in "/linux", or a Debian
    package, an AppImage or a tar archive by its name.
*/
bool isAcceptableLinuxDownload (const juce::String& url, const juce::String& productPage);

/** Whether the address's host, lower-cased, is the domain or one of its subdomains. */
bool isTrustedDownloadHost (const juce::String& url, const juce::String& trustedDomain);
