#include "update/ReleaseDescription.h"

#include "update/ReleaseNotes.h"
#include "update/UrlHost.h"
#include "update/Versions.h"

#include "settings/Utf8Text.h"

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

bool isAcceptableLinuxDownload (const juce::String& url, const juce::String& productPage)
{
    const auto u = url.trim().toLowerCase();
    if (u.isEmpty() || u == productPage.trim().toLowerCase())
        return false;
    for (const auto* foreign : { ".exe", ".msi", ".zip", ".pkg", ".dmg" })
        if (u.endsWith (foreign))
            return false;
    if (u.contains ("/v1/release/download/"))
        return u.endsWith ("/linux");
    for (const auto* linux : { ".deb", ".appimage", ".tar.gz", ".tar.xz" })
        if (u.endsWith (linux))
            return true;
    return false;
}

juce::String pickDownloadUrl (const juce::var& json, const juce::String& productPage)
{
    for (const auto& candidate : { field (json, "download_url_linux", "downloadUrlLinux"), field (json, "download_url", "downloadUrl") })
        if (isAcceptableLinuxDownload (candidate, productPage))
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

std::optional<UpdateInfo> parseReleaseBody (const juce::MemoryBlock& body, const ReleaseService& service)
{
    // juce::String walks invalid UTF-8 past its end, so such a body is refused before it becomes one.
    const auto* bytes = static_cast<const char*> (body.getData());
    if (! isStrictUtf8 (bytes, body.getSize()))
        return std::nullopt;
    const auto text = juce::String::fromUTF8 (bytes, (int) body.getSize()).trim();
    juce::var json;
    if (juce::JSON::parse (text, json).failed())
        return std::nullopt;
    return parseRelease (json, service);
}
