#include "update/ReleaseDescription.h"

#include "update/ReleaseNotes.h"
#include "update/UrlHost.h"
#include "update/Versions.h"

namespace
{
juce::String field (const juce::var& json, const char* name, const char* alternative = nullptr)
{
    auto read = [&json] (const char* key) {
        const auto& value = json[key];
        return value.isString() ? value.toString().trim() : juce::String();
    };
    auto value = read (name);
    if (value.isEmpty() && alternative != nullptr)
        value = read (alternative);
    return value;
}
} // namespace

bool isAcceptableWindowsDownload (const juce::String& url, const juce::String& productPage)
{
    const auto u = url.trim().toLowerCase();
    if (u.isEmpty() || u == productPage.trim().toLowerCase() || u.contains ("-mac.pkg") || u.endsWith (".pkg"))
        return false;
    if (u.contains ("/v1/release/download/"))
        return u.endsWith ("/win");
    if (u.contains ("-win-setup.exe") || u.contains ("-win-beta-setup.exe") || u.contains ("-win.zip"))
        return true;
    return u.contains ("sonalto") && u.endsWith (".exe");
}

juce::String pickDownloadUrl (const juce::var& json, const juce::String& productPage)
{
    for (const auto& candidate : { field (json, "download_url_win", "downloadUrlWin"), field (json, "download_url", "downloadUrl") })
        if (isAcceptableWindowsDownload (candidate, productPage))
            return candidate;
    return {};
}

bool isTrustedDownloadHost (const juce::String& url, const juce::String& trustedDomain)
{
    const auto host = hostOfUrl (url).toLowerCase();
    const auto domain = trustedDomain.trim().toLowerCase();
    return host.isNotEmpty() && domain.isNotEmpty() && (host == domain || host.endsWith ("." + domain));
}

std::optional<UpdateInfo> parseRelease (const juce::var& json, const ReleaseService& service)
{
    if (! json.isObject())
        return std::nullopt;
    UpdateInfo info;
    info.version = normaliseVersion (field (json, "version"));
    if (info.version.isEmpty())
        return std::nullopt;
    info.releaseNotes = extractReleaseNotes (json);
    info.downloadUrl = pickDownloadUrl (json, service.productPage);
    if (info.downloadUrl.isNotEmpty() && ! isTrustedDownloadHost (info.downloadUrl, service.trustedDownloadDomain))
        info.downloadUrl = service.productPage;
    return info;
}
